// The host's wildcard match.
//
// Grammar (per comma-separated alternative):  # digit   @ letter   . neither letter nor digit
//   * any run (also empty)   ? any one character   [abc] [a-z] one of   [~abc] none of
//   `x the character x itself (also , # @ . * ? ~ [ ] `)   ~ at the start: anything but the rest.
// A text matches when any alternative matches. acutWcMatch compares case-sensitively.
#include "drawing.h"

#include "cadhost/geometry.h"

#include <cctype>
#include <vector>

namespace {

enum class TokKind { Literal, Digit, Alpha, NonAlnum, Any, Star, Set };

// ch is used by Literal only; negated and ranges are used by Set only.
struct Token {
    TokKind kind = TokKind::Literal;
    char ch = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;  // Set: inclusive ranges
};

struct Alternative {
    bool negated = false;
    std::vector<Token> tokens;
};

// Splits the pattern in one pass. "~A*,B#" gives two alternatives: a negated one with the literal
// A and a star, and a plain one with the literal B and a digit. An empty pattern gives one
// alternative without tokens, which matches only empty text.
std::vector<Alternative> parse(const std::string& p)
{
    std::vector<Alternative> alts(1);
    size_t i = 0;
    bool atStart = true;
    while (i < p.size()) {
        char c = p[i];
        // Fetched again in each round, because adding an alternative can move the vector's
        // elements.
        Alternative& a = alts.back();
        Token t;
        if (c == ',') {
            alts.emplace_back();
            atStart = true;
            ++i;
            continue;
        }
        // Only the first ~ of an alternative negates it. In "~~A" the second one is an ordinary
        // character.
        if (c == '~' && atStart) {
            a.negated = true;
            atStart = false;
            ++i;
            continue;
        }
        atStart = false;
        if (c == '`' && i + 1 < p.size()) {
            t.ch = p[i + 1];
            i += 2;
        } else if (c == '#') {
            t.kind = TokKind::Digit, ++i;
        } else if (c == '@') {
            t.kind = TokKind::Alpha, ++i;
        } else if (c == '.') {
            t.kind = TokKind::NonAlnum, ++i;
        } else if (c == '?') {
            t.kind = TokKind::Any, ++i;
        } else if (c == '*') {
            t.kind = TokKind::Star, ++i;
        } else if (c == '[' && p.find(']', i + 1) != std::string::npos) {
            t.kind = TokKind::Set;
            ++i;
            if (i < p.size() && p[i] == '~') t.negated = true, ++i;
            // A ']' directly after '[' or '[~' is a member of the set and does not close it, so
            // "[]a]" means ']' or 'a'.
            bool first = true;
            while (i < p.size() && (p[i] != ']' || first)) {
                char lo = p[i];
                if (lo == '`' && i + 1 < p.size()) lo = p[++i];
                char hi = lo;
                // A '-' forms a range only when something other than ']' follows it. "[a-c]" gives
                // one range a to c, while "[a-]" gives the two single characters 'a' and '-'.
                if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                    hi = p[i + 2];
                    i += 2;
                }
                t.ranges.push_back({lo, hi});
                ++i;
                first = false;
            }
            ++i;  // the ']'
        } else {
            // Characters without a special role end here, and so do a '[' with no ']' after it, a
            // backquote at the very end and a '~' past the start.
            t.ch = c;
            ++i;
        }
        a.tokens.push_back(std::move(t));
    }
    return alts;
}

char fold(char c, bool ignoreCase)
{
    // The cast is needed because toupper is undefined for negative char values other than EOF.
    return ignoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
}

bool token_matches(const Token& t, char c, bool ic)
{
    unsigned char u = static_cast<unsigned char>(c);
    switch (t.kind) {
    case TokKind::Literal: return fold(t.ch, ic) == fold(c, ic);
    case TokKind::Digit: return std::isdigit(u) != 0;
    case TokKind::Alpha: return std::isalpha(u) != 0;
    case TokKind::NonAlnum: return std::isalnum(u) == 0;
    case TokKind::Any: return true;
    case TokKind::Star: return true;
    case TokKind::Set: {
        // Both bounds and the character are folded alike, so with ignoreCase "[a-c]" also accepts
        // 'B'.
        bool in = false;
        for (auto [lo, hi] : t.ranges)
            if (fold(c, ic) >= fold(lo, ic) && fold(c, ic) <= fold(hi, ic)) in = true;
        return in != t.negated;
    }
    }
    return false;
}

// Classic backtracking over the last star: linear in practice, never exponential.
bool match_tokens(const std::vector<Token>& toks, const std::string& s, bool ic)
{
    // starT is the last star seen and starS the text position where its run currently ends. For
    // "*ab" on "aab", the first 'a' matches but the next one is not 'b', so the star takes one
    // character and matching resumes at position 1, where "ab" fits.
    size_t ti = 0, si = 0, starT = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (ti < toks.size() && toks[ti].kind == TokKind::Star) {
            starT = ti++;
            starS = si;
        } else if (ti < toks.size() && token_matches(toks[ti], s[si], ic)) {
            ++ti;
            ++si;
        } else if (starT != std::string::npos) {
            ti = starT + 1;
            // The last star takes one more character and the tokens after it are tried again.
            // Earlier stars need no second try, because the last one can absorb whatever they
            // could have.
            si = ++starS;
        } else {
            return false;
        }
    }
    while (ti < toks.size() && toks[ti].kind == TokKind::Star) ++ti;
    // With the text used up, only stars may remain, since they also match an empty run.
    return ti == toks.size();
}

}  // namespace

namespace cadhost::db {

bool wc_match(const std::string& text, const std::string& pattern, bool ignoreCase)
{
    // One alternative is enough, so negated ones widen a list: "A,~B" matches everything but B,
    // and "~A,~B" matches every text.
    for (const Alternative& a : parse(pattern))
        if (match_tokens(a.tokens, text, ignoreCase) != a.negated) return true;
    return false;
}

}  // namespace cadhost::db

int acutWcMatch(const char* string, const char* pattern)
{
    // A null argument gives the same RTERROR as a text that does not match.
    if (!string || !pattern) return RTERROR;
    return cadhost::db::wc_match(string, pattern, false) ? RTNORM : RTERROR;
}
