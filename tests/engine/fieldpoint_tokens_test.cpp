// getcode over explicit words: descriptions against the tokens and special marks they give, for
// the module's own coding, Eagle Point coding and CAiCE coding.
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

// The special-code texts at their defaults.
CodeWords default_words(int eaglePoint)
{
    CodeWords w;
    w.eaglePoint = eaglePoint;
    w.epCode = ".";
    w.epDescriptionInserter = "*";
    w.epClose = "+";
    w.epLineEnd = "!";
    w.epParallelogram = "#";
    w.epArc = "-";
    w.face3D = "FACE3D";
    w.hole3D = "HOLE3D";
    w.block3D = "BLOCK3D";
    w.wall3D = "WALL3D";
    w.jog = "JOG";
    // The order here decides each word's index in userWords. Too many words would not compile; too
    // few would leave null pointers at the end.
    const char* user[CodeWords::kUserWordCount] = {
        "//", "3RD", "2ND", "SMO", "CIR", "OFL", "OFB", "CLO", "SZ", "ROT", "AZI", "DIST", "RECT", "MULT",
        "NE", "NOS", "OH", "OV", "PC", "PT", "BEG", "END", "JPN", "JOG", "FACE3D", "HOLE3D", "BLOCK3D",
        "WALL3D"};
    for (int i = 0; i < CodeWords::kUserWordCount; ++i) w.userWords[i] = user[i];
    return w;
}

struct Token {
    std::string text;
    int special;
    // The defaulted comparison lets whole token lists be compared at once, text and mark together.
    bool operator==(const Token&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Token.
// Without it a failed comparison would not show the token as readable text.
void PrintTo(const Token& t, std::ostream* os) { *os << "{\"" << t.text << "\", " << t.special << "}"; }

// A list of field points with the given names, freed at the end of the test.
class PointList {
public:
    explicit PointList(std::initializer_list<const char*> names)
    {
        // tail holds the address of the link to fill next, first head_ and then the next field of
        // the last point. The names therefore keep their order, and the first needs no special
        // case.
        FieldPoint** tail = &head_;
        for (const char* name : names) {
            FieldPoint* pt = new_field_point();
            std::snprintf(pt->name, sizeof pt->name, "%s", name);
            *tail = pt;
            tail = &pt->next;
        }
    }
    ~PointList()
    {
        while (head_) {
            // The link is read before the point is freed, because it lies inside the point.
            FieldPoint* next = head_->next;
            acad_free(head_);
            head_ = next;
        }
    }
    FieldPoint* head() const { return head_; }

private:
    FieldPoint* head_ = nullptr;
};

// Walks a description to its end. The first call passes the text and the later ones pass null,
// which continues from the place kept in the tokenizer. A new tokenizer for each description keeps
// one walk from affecting the next.
std::vector<Token> tokens_of(const char* desc, const CodeWords& words, FieldPoint* points)
{
    auto tok = std::make_unique<CodeTokenizer>();
    std::vector<Token> out;
    // Starts at a value no expected token has, so a first token whose mark was not written shows
    // up as -1 instead of passing for 0.
    int special = -1;
    for (const char* t = getcode_in(*tok, words, points, desc, &special); t;
         t = getcode_in(*tok, words, points, nullptr, &special)) {
        out.push_back({t, special});
        // Stops after 21 tokens, more than a table row expects, so an endless walk ends as a
        // failed comparison and not as a hang.
        if (out.size() > 20) break;  // a walk that never ends
    }
    return out;
}

// The same walk with a null special pointer, which asks for the tokens without classifying them.
// No point names are needed then.
std::vector<std::string> plain_tokens_of(const char* desc, const CodeWords& words)
{
    auto tok = std::make_unique<CodeTokenizer>();
    std::vector<std::string> out;
    for (const char* t = getcode_in(*tok, words, nullptr, desc, nullptr); t;
         t = getcode_in(*tok, words, nullptr, nullptr, nullptr)) {
        out.push_back(t);
        if (out.size() > 20) break;
    }
    return out;
}

struct TokenCase {
    const char* desc;
    std::vector<Token> expected;
};

class TokenTable : public ::testing::Test {
protected:
    void SetUp() override { cadhost::clear_transcript(); }
    void check(const std::vector<TokenCase>& cases, const CodeWords& words, FieldPoint* points)
    {
        // The description is added to the failure message, since the rows of a table share this
        // one line.
        for (const auto& c : cases) EXPECT_EQ(tokens_of(c.desc, words, points), c.expected) << c.desc;
    }
};

TEST_F(TokenTable, OwnCodingSpecialCodesAndSignCodes)
{
    // "10" is the beginning of both "101" and "10 5", so a match that stopped at the first fitting
    // name would cut the token short. JPN101 must stay whole, and "JPN10 5" must become one token
    // because "10 5" is a point.
    PointList points{"10", "101", "10 5", "2"};
    // Signs count only at the start of a token and only with a listed code: "+7" is special, "+9"
    // and "12+50" are not, and "*4X" is special although text follows the code. JOG takes the rest
    // of the description, so "JOG 5 10" is one token. User words match in any case but only whole:
    // "pc" is special, "PCX" is not.
    check(
        {
            {"FENCE PC TREE", {{"FENCE", 0}, {"PC", 1}, {"TREE", 0}}},
            {"  FENCE   PT  ", {{"FENCE", 0}, {"PT", 1}}},
            {"FENCE +7", {{"FENCE", 0}, {"+7", 1}}},
            {"CURB -08 -80", {{"CURB", 0}, {"-08", 1}, {"-80", 1}}},
            {"CURB *4X +9", {{"CURB", 0}, {"*4X", 1}, {"+9", 0}}},
            {"EP -04 -5", {{"EP", 0}, {"-04", 1}, {"-5", 1}}},
            {"TREE SZ2.5 ROT45", {{"TREE", 0}, {"SZ2.5", 1}, {"ROT45", 1}}},
            {"FENCE JPN101 ABC", {{"FENCE", 0}, {"JPN101", 1}, {"ABC", 0}}},
            {"FENCE JPN10 5 ABC", {{"FENCE", 0}, {"JPN10 5", 1}, {"ABC", 0}}},
            {"SIGN 2ND101 3RD2", {{"SIGN", 0}, {"2ND101", 1}, {"3RD2", 1}}},
            {"EDGE JOG 5 10", {{"EDGE", 0}, {"JOG 5 10", 1}}},
            {"PAD FACE3D HOLE3D101 X", {{"PAD", 0}, {"FACE3D", 1}, {"HOLE3D101", 1}, {"X", 0}}},
            {"BLDG BLOCK3D12 WALL3D2", {{"BLDG", 0}, {"BLOCK3D12", 1}, {"WALL3D2", 1}}},
            {"FENCE CLO SCA2 COAL", {{"FENCE", 0}, {"CLO", 1}, {"SCA2", 1}, {"COAL", 1}}},
            {"FENCE OH2 OV-1 OFL3 OFB4", {{"FENCE", 0}, {"OH2", 1}, {"OV-1", 1}, {"OFL3", 1}, {"OFB4", 1}}},
            {"FENCE BEG END", {{"FENCE", 0}, {"BEG", 1}, {"END", 1}}},
            {"FENCE pc PCX 12", {{"FENCE", 0}, {"pc", 1}, {"PCX", 0}, {"12", 0}}},
            {"FENCE 12+50", {{"FENCE", 0}, {"12+50", 0}}},
            {"A MULT B", {{"A", 0}, {"MULT", 1}, {"B", 0}}},
        },
        default_words(0), points.head());
}

TEST_F(TokenTable, EaglePointCodingDesignators)
{
    PointList points{"101"};
    // Designators are split off even without blanks, so "FENCE!TREE" gives three tokens. A single
    // "." only separates, while ".." is a token of its own, and "*" gives none. A token that
    // starts with digits keeps its first plus and its decimal point: "12+50.25+7" gives
    // "12+50.25", then the designator "+", then "7".
    check(
        {
            {"FENCE !", {{"FENCE", 0}, {"!", 1}}},
            {"FENCE!", {{"FENCE", 0}, {"!", 1}}},
            {"FENCE..", {{"FENCE", 0}, {"..", 1}}},
            {"FENCE .. TREE", {{"FENCE", 0}, {"..", 1}, {"TREE", 0}}},
            {"FENCE - +", {{"FENCE", 0}, {"-", 1}, {"+", 1}}},
            {"FENCE #", {{"FENCE", 0}, {"#", 1}}},
            {"FENCE!TREE", {{"FENCE", 0}, {"!", 1}, {"TREE", 0}}},
            {"!FENCE", {{"!", 1}, {"FENCE", 0}}},
            {"FENCE.TREE", {{"FENCE", 0}, {"TREE", 0}}},
            {"FENCE *", {{"FENCE", 0}}},
            {"FENCE+X", {{"FENCE", 0}, {"+", 1}, {"X", 0}}},
            {"12+50 FENCE", {{"12+50", 0}, {"FENCE", 0}}},
            {"12+50.25+7", {{"12+50.25", 0}, {"+", 1}, {"7", 0}}},
            {"FENCE PC ROT101", {{"FENCE", 0}, {"PC", 1}, {"ROT101", 1}}},
        },
        default_words(1), points.head());
}

TEST_F(TokenTable, EaglePointDesignatorsOfTheUser)
{
    CodeWords w = default_words(1);
    w.epLineEnd = "%";
    // A designator of two characters must come back as one token, not as two single marks.
    w.epParallelogram = "##";
    check({{"FENCE ##", {{"FENCE", 0}, {"##", 1}}}, {"CURB % TREE", {{"CURB", 0}, {"%", 1}, {"TREE", 0}}}},
          w, nullptr);
}

TEST_F(TokenTable, CaiceCodingNumericCodes)
{
    // Codes that begin with digits, with or without letters after them, are ordinary tokens. The
    // special codes behind them are still recognised as they are after a word.
    check(
        {
            {"42C7 PC", {{"42C7", 0}, {"PC", 1}}},
            {"0042 +7", {{"0042", 0}, {"+7", 1}}},
            {"42C7B -08", {{"42C7B", 0}, {"-08", 1}}},
            {"TREE 12", {{"TREE", 0}, {"12", 0}}},
        },
        default_words(0), nullptr);
}

TEST_F(TokenTable, WithoutClassificationTokensComeBackUnmarked)
{
    EXPECT_EQ(plain_tokens_of("FENCE PC TREE", default_words(0)),
              (std::vector<std::string>{"FENCE", "PC", "TREE"}));
    EXPECT_EQ(plain_tokens_of("FENCE ! +7", default_words(1)), (std::vector<std::string>{"FENCE", "!", "+7"}));
    // Without classification JOG does not take the rest of the text, so the description that gives
    // one token elsewhere gives three here.
    EXPECT_EQ(plain_tokens_of("JOG 5 10", default_words(0)), (std::vector<std::string>{"JOG", "5", "10"}));
}

TEST_F(TokenTable, NoPointsMeansNoNameIsTakenAndNothingIsPrinted)
{
    // The blank in "10 5" is taken into a token only when a point has that name. Without a list
    // the token ends at JPN10, and "5" follows as a plain token.
    check({{"FENCE JPN10 5", {{"FENCE", 0}, {"JPN10", 1}, {"5", 0}}}}, default_words(0), nullptr);
    EXPECT_EQ(cadhost::transcript(), "");
}

TEST(Getcode, EmptyDescriptionIsReturnedAndNullEndsTheWalk)
{
    auto tok = std::make_unique<CodeTokenizer>();
    CodeWords w = default_words(0);
    int special = 7;
    const char* empty = "";
    // Both sides are char pointers, so this compares addresses: the caller's own empty string must
    // come back, not a copy. special goes from 7 to 0, which shows that it was written.
    EXPECT_EQ(getcode_in(*tok, w, nullptr, empty, &special), empty);
    EXPECT_EQ(special, 0);
    EXPECT_EQ(getcode_in(*tok, w, nullptr, nullptr, &special), nullptr);
    // A text of blanks alone ends the walk on the first call, unlike the empty text, which is
    // handed back once.
    EXPECT_EQ(getcode_in(*tok, w, nullptr, "   ", &special), nullptr);
}

TEST(Getcode, LongDescriptionIsCutToTheBuffer)
{
    std::string desc(3000, 'A');
    auto tok = std::make_unique<CodeTokenizer>();
    const char* t = getcode_in(*tok, default_words(0), nullptr, desc.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    // One place of the buffer is kept for the terminator, so kTokenTextSize - 1 characters remain
    // of the 3000.
    EXPECT_EQ(std::string(t), std::string(kTokenTextSize - 1, 'A'));
}

TEST(Getcode, JogTakesTheRestOfALongDescriptionWithinTheBuffer)
{
    std::string desc = "JOG " + std::string(2000, '5');
    auto tok = std::make_unique<CodeTokenizer>();
    int special = 0;
    const char* t = getcode_in(*tok, default_words(0), nullptr, desc.c_str(), &special);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(special, 1);
    EXPECT_EQ(std::strlen(t), static_cast<size_t>(kTokenTextSize - 1));
    // JOG has taken everything that was left, including what did not fit the buffer, so no second
    // token may appear.
    EXPECT_EQ(getcode_in(*tok, default_words(0), nullptr, nullptr, &special), nullptr);
}

TEST(NextTokenIn, WalksTokensWithoutChangingTheText)
{
    TokenWalk walk;
    // By position: AB starts at 1, C at 5 and D at 7. Neighbouring separators count as one, and
    // those at the start or end give no empty token. The end is reported as null with length 0.
    // The length is handed back in place of a terminator written into the text, so the text stays
    // whole.
    char text[] = ",AB,,C D,";
    int length = -1;
    char* t = next_token_in_walk(walk, text, ", ", &length, 0);
    ASSERT_EQ(t, text + 1);
    EXPECT_EQ(length, 2);
    t = next_token_in_walk(walk, nullptr, ", ", &length, 0);
    ASSERT_EQ(t, text + 5);
    EXPECT_EQ(length, 1);
    t = next_token_in_walk(walk, nullptr, ", ", &length, 0);
    ASSERT_EQ(t, text + 7);
    EXPECT_EQ(next_token_in_walk(walk, nullptr, ", ", &length, 0), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(text, ",AB,,C D,");
}

TEST(NextTokenIn, StepModeMovesThePlaceWithinTheText)
{
    TokenWalk walk;
    char text[] = "ABCDEF";
    // A step other than 0 moves the place instead of looking for a token. It is held within the
    // text: 100 stops at the terminator, text + 6, and -100 at the first character.
    EXPECT_EQ(next_token_in_walk(walk, text, nullptr, nullptr, 2), text + 2);
    EXPECT_EQ(next_token_in_walk(walk, nullptr, nullptr, nullptr, 100), text + 6);
    EXPECT_EQ(next_token_in_walk(walk, nullptr, nullptr, nullptr, -100), text);
    TokenWalk fresh;
    int length = 5;
    // A walk that was never given a text has nowhere to continue, so it answers null.
    EXPECT_EQ(next_token_in_walk(fresh, nullptr, " ", &length, 0), nullptr);
}

TEST(MatchSpecialPoint, TakesAPointNameWithABlankIntoTheToken)
{
    PointList points{"10", "10 5"};
    TokenWalk walk;
    char text[] = "JPN10 5 X";
    int length = 0;
    char* token = next_token_in_walk(walk, text, " ", &length, 0);
    // The plain walk stops at the blank, so the token is JPN10 with length 5. The match then finds
    // the point "10 5", raises the length to 7 and moves walk.place along. If the place stayed
    // behind, "5" would be read again as the next token. The keyword is given in lower case to
    // show that case does not count.
    ASSERT_EQ(length, 5);
    EXPECT_EQ(match_special_point_in(walk, token, &length, "jpn", points.head()), 1);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(walk.place, text + 7);
    EXPECT_EQ(match_special_point_in(walk, token, &length, "ROT", points.head()), 0);
    // Length 2 is shorter than the keyword. The match must respect the given length even though
    // the characters behind it would complete JPN.
    int shortLength = 2;
    EXPECT_EQ(match_special_point_in(walk, token, &shortLength, "JPN", points.head()), 0);
}

TEST(SignCodes, EveryListedCodeIsRecognised)
{
    for (int i = 0; i < kSignCodeCount; ++i) EXPECT_EQ(begins_with_sign_code(kSignCodes[i]), 1) << kSignCodes[i];
    EXPECT_EQ(begins_with_sign_code("+9"), 0);
    EXPECT_EQ(begins_with_sign_code("*1"), 0);
    EXPECT_EQ(begins_with_sign_code("7+"), 0);
    EXPECT_EQ(is_special_keyword("SCA"), 1);
    EXPECT_EQ(is_special_keyword("CO"), 0);
    // The built-in keywords are compared in their exact case. A lower-case "pc" becomes special in
    // the token tests through the user words, which ignore case.
    EXPECT_EQ(is_special_keyword("pc"), 0);
}

TEST(SpecialKeywords, WholeKeywordsOnlyAndRunsOfThemWithBlanks)
{
    // Two keywords joined by exactly one blank pass, as in "NE NOS". Two blanks, a leading blank
    // or parts of keywords ("E NO") do not.
    const std::pair<const char*, int> cases[] = {
        {"COAL", 1}, {"MULT", 1}, {"BLOCK3D", 1}, {"NE", 1},  {"N", 0},      {"NEX", 0},     {"OAL", 0},
        {"BLOCK3DX", 0}, {"MULTMULT", 0}, {"", 0},  {"NE NOS", 1}, {"E NO", 0}, {"NE  NOS", 0}, {" NE", 0},
        {"Ne", 0},
    };
    for (const auto& [word, expect] : cases) EXPECT_EQ(is_special_keyword(word), expect) << '"' << word << '"';
}

TEST(CharHelpers, NumberCharsSetsAndSpaces)
{
    for (char c : std::string("0123456789.-+")) EXPECT_EQ(is_number_char(c), 1) << c;
    for (char c : std::string("aE ,*/")) EXPECT_EQ(is_number_char(c), 0) << c;
    EXPECT_EQ(char_in_set('b', "abc"), 1);
    EXPECT_EQ(char_in_set('d', "abc"), 0);
    // The terminator of the set is not a member. A plain strchr would find it and answer yes.
    EXPECT_EQ(char_in_set('\0', "abc"), 0);
    // The helpers edit the text in place, so these are writable arrays and not literals.
    char a[] = "AB \t\r\n";
    rtrim(a);
    EXPECT_STREQ(a, "AB");
    char b[] = " A B\tC\n";
    remove_spaces(b);
    EXPECT_STREQ(b, "ABC");
    char c[] = "";
    // With nothing to trim, the backward scan must not step in front of the first character.
    rtrim(c);
    remove_spaces(c);
    EXPECT_STREQ(c, "");
}

}  // namespace

// A special whose first character begins no token is let past only when find_special finds
// nothing; one that may begin a token is let through. Texts and specials of every kind: at the
// start, after one or more blanks, inside a token, a blank special, an empty one.
TEST(TokenStartsTest, LetsPastOnlyWhatFindSpecialMisses)
{
    const char* texts[] = {"", " ", "CIR", "CIR5 X", "X CIR", "XCIR", "A  SZ2", "TREE OAK", "  PC", "A B",
                           "+4 CURB", "MH\tNE", "JPN12 ROT+45", "x cir"};
    const char* specials[] = {"CIR", "SZ", "PC", "OAK", "NE", "ROT", "JPN", "+4", " ", "B", "X", "cir", "A B", ""};
    for (const char* text : texts) {
        const TokenStarts starts(text);
        for (const char* special : specials) {
            // find_special takes a writable text, so each special gets its own copy, terminator
            // included.
            std::vector<char> copy(text, text + std::strlen(text) + 1);
            const int found = find_special(copy.data(), special, nullptr, nullptr, 1);
            // Checked in one direction only: what find_special finds must be let through, but a
            // special that is let through need not be found.
            if (found) {
                EXPECT_TRUE(starts.may_begin(special)) << '"' << text << "\" " << special;
            }
            // Works out the exact answer separately: the special's first character opens the text
            // or follows a blank. For "CIR", "X CIR" passes and "XCIR" does not. A tab does not
            // count as a blank, so "NE" is held back in "MH\tNE". An empty special is let through
            // for every text.
            const bool begins = special[0] && (std::strncmp(text, special, 1) == 0 ||
                                               std::strstr(text, (std::string(" ") + special[0]).c_str()));
            EXPECT_EQ(starts.may_begin(special), !special[0] || begins) << '"' << text << "\" " << special;
        }
    }
    const TokenStarts none(nullptr);
    EXPECT_TRUE(none.may_begin("CIR"));  // find_special reports the missing text itself
}

// Packed user words classify every word as the plain walk over them does: user words of letters
// in any case, short and long (past 8 letters), with digits or signs, empty and missing ones.
TEST(PackedUserWords, ClassifyAsTheWordsThemselves)
{
    CodeWords plain = default_words(0);
    const char* own[] = {"Beg", "eNd", "LONGWORDER", "LONGWORDS", "AB1", "", nullptr, "q", "HOLD-UP"};
    // Only the first nine words are replaced; the rest keep their defaults, BEG and END among
    // them.
    for (int i = 0; i < 9; ++i) plain.userWords[i] = own[i];
    // The copy is made before packing, so plain keeps the unpacked words and serves as the measure
    // for packed.
    CodeWords packed = plain;
    pack_user_words(packed);
    // LONGWORD has eight letters and begins two of the user words, so comparing only the first
    // eight would wrongly accept it. ABCDEFGH and ABCDEFGHI lie on either side of that length and
    // match no user word.
    const char* descs[] = {"X BEG END", "X beg eNd BEGX", "X longworder LONGWORDERS LONGWORD LONGWORDS",
                           "X AB1 AB ab1", "X Q QQ q", "X HOLD HOLD-UP", "X SMO smo DIST dist3",
                           "X ABCDEFGH ABCDEFGHI ZZ"};
    for (const char* desc : descs) EXPECT_EQ(tokens_of(desc, packed, nullptr), tokens_of(desc, plain, nullptr)) << desc;
    // Packed again after the texts change, the new ones count and the old ones no longer.
    char changed[] = "FOO";
    packed.userWords[2] = changed;
    pack_user_words(packed);
    plain.userWords[2] = changed;
    for (const char* desc : {"X FOO foo LONGWORDER", "X longworder"})
        EXPECT_EQ(tokens_of(desc, packed, nullptr), tokens_of(desc, plain, nullptr)) << desc;
    // Spelled out, because the comparisons above would also hold if both sides were wrong in the
    // same way.
    EXPECT_EQ(tokens_of("X foo longworder", packed, nullptr),
              (std::vector<Token>{{"X", 0}, {"foo", 1}, {"longworder", 0}}));
}
