// Code tokens: cutting point descriptions into codes, special codes and sign codes.
//
// The tokenizers keep their walk in module-wide state: one walk at a time. getcode reads the
// coding method and the special-code texts from the settings; getcode_in takes them and its walk
// explicitly (the module-wide getcode is a thin wrapper over it).
#pragma once

struct FieldPoint;

// Capacity of the tokenizer's copy of a description and of its token (longer texts are cut).
constexpr int kTokenTextSize = 1024;

// The keyword list: every keyword with a blank on both sides.
extern const char* const kSpecialKeywords;
// Sign codes: a token that begins with one of them is a special code.
extern const char* const kSignCodes[];
extern const int kSignCodeCount;

// 1 when word (without blanks) is a keyword of kSpecialKeywords; the comparison keeps case.
int is_special_keyword(const char* word);
// 1 when text begins with a sign code.
int begins_with_sign_code(const char* text);

// Where next_token_in stands: the place and the end of the text it walks.
struct TokenWalk {
    char* begin = nullptr;
    char* place = nullptr;
    char* end = nullptr;
};

// next_token_in over an explicit walk. A text starts a new walk. Without separators and length
// the place only moves by step (clamped to the text, backwards too) and is returned. Otherwise separators and
// NUL characters are skipped, the token's length stored and the place moved behind it; the result
// is the token's start (null when its length is 0). The text is not changed.
char* next_token_in_walk(TokenWalk& walk, char* text, const char* separators, int* length, int step);
// The same over the module-wide walk (the one getcode uses).
char* next_token_in(char* text, const char* separators, int* length, int step);

// The coding method and the user's texts that getcode reads. Null texts count as empty.
struct CodeWords {
    int eaglePoint = 0;  // Eagle Point coding
    const char* epCode = nullptr;
    const char* epDescriptionInserter = nullptr;
    const char* epClose = nullptr;
    const char* epLineEnd = nullptr;
    const char* epParallelogram = nullptr;
    const char* epArc = nullptr;
    const char* face3D = nullptr;
    const char* hole3D = nullptr;
    const char* block3D = nullptr;
    const char* wall3D = nullptr;
    const char* jog = nullptr;
    // The user's texts of the special codes, any of which makes a word special (ignoring case).
    static constexpr int kUserWordCount = 28;
    const char* userWords[kUserWordCount] = {};
    // With wordsPacked, the user words made of at most 8 ASCII letters, lower-cased, packed and
    // sorted (packedCount of them): a word of letters that short is one of userWords only when
    // found there. Made by pack_user_words.
    bool wordsPacked = false;
    int packedCount = 0;
    unsigned long long packedUserWords[kUserWordCount] = {};
};
// Packs w's user words for their lookup; again whenever their texts may have changed.
void pack_user_words(CodeWords& w);

// One tokenizer: its walk, its copy of the description and its token buffer.
struct CodeTokenizer {
    TokenWalk walk;
    char text[kTokenTextSize] = {};
    char token[kTokenTextSize] = {};
};

// getcode over an explicit tokenizer, words and point list (for point names after JPN, ROT, ...).
const char* getcode_in(CodeTokenizer& tok, const CodeWords& words, FieldPoint* points,
                       const char* desc, int* isSpecial);
// The words of the current settings.
CodeWords current_code_words();
// The next code token of desc (a given desc starts a new walk), or null at the end. With isSpecial
// the token is classified and special tokens may take in point names and numbers; the result
// lives in a module-wide buffer that the next call overwrites. A given empty desc is returned.
const char* getcode(const char* desc, int* isSpecial);

// 1 when token (of *length characters) begins with special (any case); a point name of list that
// follows the special is taken into the token (*length and the walk's place are moved).
int match_special_point_in(TokenWalk& walk, const char* token, int* length, const char* special,
                           FieldPoint* list);
int match_special_point(const char* token, int* length, const char* special, FieldPoint* list);

// 1 when a token of desc begins with special (case-sensitive) and, unless prefixOk, no letter
// follows it; *value = the number after special in that token (0.0 when none), *rest = the place
// in desc behind special (null when not found). Restarts getcode's walk.
int find_special(const char* desc, const char* special, double* value, char** rest, int prefixOk);

// The characters that begin the blank-cut tokens of a text. When special's first character
// begins none, find_special(text, special, ...) finds nothing and leaves nothing but a restarted
// walk (which no caller continues): the call can be left out. Several specials looked for in one
// text so cut it once.
class TokenStarts {
public:
    explicit TokenStarts(const char* text);
    // False only when find_special(text, special, ...) finds nothing (an empty special may match).
    bool may_begin(const char* special) const
    {
        if (!special || !special[0]) return true;
        const unsigned char u = static_cast<unsigned char>(special[0]);
        return (bits_[u >> 6] >> (u & 63)) & 1;
    }

private:
    unsigned long long bits_[4] = {};
};

// Character helpers.
int is_number_char(char c);                // '.', '-', '+' or a digit
int char_in_set(char c, const char* set);  // c occurs in set
void rtrim(char* s);                       // trailing white space removed in place
void remove_spaces(char* s);               // every white-space character removed in place
