// Prompts on the command line, answered from the answers file.
//
// State: `pending` (flags and keywords of acedInitGet, for the next call only; reset by every
// input call), `lastInput` (the keyword or text of the last RTKWORD, read by acedGetInput).
#include "cadhost/input.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/sysvar.h"
#include "typed_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Answers the command-line input calls from scripted answers instead of a keyboard. The point,
// number and keyword requests take the settings left by acedInitGet, then loop: next_typed shows
// the prompt and wraps one answer as a Typed, common_outcome settles cancel, Enter and keywords,
// and the request then tries its own kind of value. A refused answer leads to a new prompt with
// the same settings. A keyword, or free text let through by take_other, stays in the shared state,
// where acedGetInput picks it up after RTKWORD.
constexpr double kPi = 3.14159265358979323846;

struct InitGet {
    int flags = 0;
    std::vector<std::string> keywords;
};

struct InputState {
    InitGet pending;
    std::string lastInput;
};

InputState& state()
{
    static InputState s;
    return s;
}

// Takes the acedInitGet settings of this call and resets them for the next.
InitGet take_initget()
{
    // The copy must come before the reset. The caller keeps it through its whole retry loop, so
    // later answers meet the same flags and keywords.
    InitGet g = state().pending;
    state().pending = InitGet();
    return g;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Number of leading capitals of a keyword: its shortest abbreviation (the whole word when none).
size_t abbreviation_length(const std::string& k)
{
    // Only the leading run counts, digits included: LType gives 2, while eXit stops at 0 and so
    // needs all 4 letters.
    size_t n = 0;
    while (n < k.size() && (std::isupper(static_cast<unsigned char>(k[n])) || std::isdigit(static_cast<unsigned char>(k[n])))) ++n;
    return n == 0 ? k.size() : n;
}

// The keyword that the text abbreviates; empty when none.
std::string match_keyword(const std::vector<std::string>& keywords, const std::string& text)
{
    if (text.empty()) return "";
    std::string t = upper(text);
    // Case is ignored and the first fit in list order wins. With LType, "lt" matches, "l" is
    // shorter than the abbreviation and "ltypes" is longer than the word.
    for (const std::string& k : keywords) {
        std::string u = upper(k);
        if (t.size() <= u.size() && u.compare(0, t.size(), t) == 0 && t.size() >= abbreviation_length(k)) return k;
    }
    return "";
}

std::string trim_newlines(const std::string& s)
{
    size_t b = s.find_first_not_of("\r\n");
    size_t e = s.find_last_not_of("\r\n");
    // For text made only of line breaks both searches give npos; substr would throw on that start,
    // so the empty result is chosen first.
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}


// One answer as the command line receives it.
struct Typed {
    // Missing is the default because next_typed returns an untouched Typed when there is no
    // answer.
    enum Kind { Text, Point, Enter, Esc, Missing } kind = Missing;
    std::string text;
    ads_point point = {0, 0, 0};
};

// Shows the prompt and takes the next prompt answer, echoing it as the host does.
Typed next_typed(const char* request, const char* prompt)
{
    std::string shown = prompt ? prompt : "";
    cadhost::print(shown);
    Typed t;
    auto a = cadhost::take_answer(cadhost::AnswerKind::Prompt);
    if (!a) {
        // Running out of answers also ends the retry loops: common_outcome turns Missing into
        // RTCAN, where prompting again could never succeed.
        cadhost::report_unanswered(std::string(request) + ": " + trim_newlines(shown));
        return t;
    }
    if (a->verb == "enter") {
        t.kind = Typed::Enter;
        cadhost::print("\n");
    } else if (a->verb == "esc") {
        t.kind = Typed::Esc;
        cadhost::print("*Cancel*\n");
    } else if (a->verb == "point") {
        t.kind = Typed::Point;
        cadhost::parse_point_text(a->words[0], t.point);
        // One comma means that only X and Y were given, so Z comes from ELEVATION: 3,4 lands at
        // the current elevation, 3,4,0 does not.
        if (std::count(a->words[0].begin(), a->words[0].end(), ',') == 1) t.point[Z] = cadhost::sysvar_real("ELEVATION");
        t.text = a->words[0];
        cadhost::print(t.text + "\n");
    } else {
        t.kind = Typed::Text;
        t.text = a->words[0];
        cadhost::print(t.text + "\n");
    }
    return t;
}

// A typed answer that reads as a point becomes one.
bool as_point(Typed& t)
{
    if (t.kind == Typed::Point) return true;
    if (t.kind != Typed::Text) return false;
    // Parsed into a local, so text that is no point leaves t as it was and the caller can still
    // offer it to take_other.
    ads_point p;
    if (!cadhost::parse_point_text(t.text, p)) return false;
    if (std::count(t.text.begin(), t.text.end(), ',') == 1) p[Z] = cadhost::sysvar_real("ELEVATION");
    ads_point_set(p, t.point);
    t.kind = Typed::Point;
    return true;
}

// Handles the answers every request treats alike. Returns a status when the call is over.
std::optional<int> common_outcome(const Typed& t, const InitGet& g, const char* nullMessage)
{
    if (t.kind == Typed::Missing || t.kind == Typed::Esc) return RTCAN;
    if (t.kind == Typed::Enter) {
        // An empty result does not mean the answer is usable. A refused Enter goes back to the
        // caller, whose own checks turn it down as well before the loop prompts again.
        if (g.flags & RSG_NONULL) {
            cadhost::print(nullMessage);
            return std::nullopt;
        }
        return RTNONE;
    }
    if (t.kind == Typed::Text) {
        // Keywords are tried before the caller parses a number or point, so they win over both.
        // The stored form is the full keyword from the list, not the abbreviation typed.
        std::string k = match_keyword(g.keywords, t.text);
        if (!k.empty()) {
            state().lastInput = k;
            return RTKWORD;
        }
    }
    return std::nullopt;
}

// Arbitrary input under RSG_OTHER.
bool take_other(const Typed& t, const InitGet& g)
{
    // The requests call this last, so text that reads as a valid value never ends up here.
    if (!(g.flags & RSG_OTHER) || t.kind != Typed::Text) return false;
    state().lastInput = t.text;
    return true;
}

// Checks of RSG_NOZERO and RSG_NONEG; prints the host's message when refused.
bool number_allowed(double v, const InitGet& g)
{
    // The two flags are independent: under RSG_NONEG alone, 0 still passes. False makes the caller
    // prompt again rather than end the call.
    if ((g.flags & RSG_NOZERO) && v == 0) {
        cadhost::print("\nValue must be nonzero.\n");
        return false;
    }
    if ((g.flags & RSG_NONEG) && v < 0) {
        cadhost::print("\nValue must be positive.\n");
        return false;
    }
    return true;
}

double distance(const ads_point a, const ads_point b, bool plan)
{
    // For points 3, 4 and 12 apart in X, Y and Z the result is 13, or 5 in plan.
    double dz = plan ? 0 : b[Z] - a[Z];
    return std::sqrt((b[X] - a[X]) * (b[X] - a[X]) + (b[Y] - a[Y]) * (b[Y] - a[Y]) + dz * dz);
}

int get_point(const char* request, const ads_point base, const char* prompt, ads_point result)
{
    (void)base;
    // Taken before the null check, so a call that fails there does not leave its settings to the
    // next request.
    InitGet g = take_initget();
    if (!result) return RTERROR;
    for (;;) {
        Typed t = next_typed(request, prompt);
        if (auto rc = common_outcome(t, g, "\nPoint or option keyword required.\n")) return *rc;
        if (as_point(t)) {
            // result is written only here, so it keeps its old value on cancel, Enter or a
            // keyword.
            ads_point_set(t.point, result);
            return RTNORM;
        }
        if (take_other(t, g)) return RTKWORD;
        cadhost::print("\nInvalid point.\n");
    }
}

// A number of a distance or angle prompt: typed, or from points.
int get_measure(const char* request, const ads_point base, const char* prompt, ads_real* result, bool angle)
{
    InitGet g = take_initget();
    if (!result) return RTERROR;
    for (;;) {
        Typed t = next_typed(request, prompt);
        if (auto rc = common_outcome(t, g, angle ? "\nRequires valid numeric angle or second point.\n"
                                                 : "\nRequires numeric distance or two points.\n"))
            return *rc;
        double v = 0;
        if (t.kind == Typed::Text && cadhost::parse_real_text(t.text, v)) {
            // Typed angles are degrees and the result is radians: 90 becomes about 1.5708. Unlike
            // an angle from points, it is not brought into the range from 0 to 2 pi.
            if (angle) v = v * kPi / 180.0;
        } else if (as_point(t)) {
            ads_point from;
            if (base) {
                ads_point_set(base, from);
            } else {
                // Without a base point the first answer becomes the start, and t is reused for the
                // second point.
                ads_point_set(t.point, from);
                t = next_typed(request, "\nSecond point: ");
                // Enter at the second point cancels the request, since a start point alone gives
                // no value; a keyword still ends it with RTKWORD.
                if (auto rc = common_outcome(t, g, "")) return *rc == RTNONE ? RTCAN : *rc;
                if (!as_point(t)) {
                    cadhost::print("\nInvalid point.\n");
                    // Starts over with the original prompt; the first point is dropped.
                    continue;
                }
            }
            v = angle ? std::atan2(t.point[Y] - from[Y], t.point[X] - from[X]) : distance(from, t.point, g.flags & RSG_2D);
            // atan2 gives -pi to pi, and negative results move up a full turn: straight down is
            // -pi/2 and becomes 3 pi/2.
            if (angle && v < 0) v += 2 * kPi;
        } else {
            if (take_other(t, g)) return RTKWORD;
            cadhost::print(angle ? "\nRequires valid numeric angle or second point.\n"
                                 : "\nRequires numeric distance or two points.\n");
            continue;
        }
        // Values measured from points are checked too: picking the same point twice gives distance
        // 0, which RSG_NOZERO refuses.
        if (!number_allowed(v, g)) continue;
        *result = v;
        return RTNORM;
    }
}

}  // namespace

int acedInitGet(int val, const char* kwl)
{
    InitGet g;
    g.flags = val;
    std::istringstream in(kwl ? kwl : "");
    std::string k;
    while (in >> k) {
        // A lone underscore ends the list, so "Yes No _ Yes No" yields two keywords.
        if (k == "_") break;
        g.keywords.push_back(k);
    }
    // Replaces the earlier settings as a whole; of two calls in a row only the second counts.
    state().pending = g;
    return RTNORM;
}

int acedGetString(int cronly, const char* prompt, char* result)
{
    // Taken only to clear them: neither flags nor keywords affect a string request.
    take_initget();
    if (!result) return RTERROR;
    Typed t = next_typed("acedGetString", prompt);
    if (t.kind == Typed::Missing || t.kind == Typed::Esc) return RTCAN;
    std::string s = t.kind == Typed::Enter ? "" : t.text;
    // Without cronly the text ends at the first space, so "Layer one" gives "Layer". With no
    // space, find returns npos and substr keeps everything.
    if (!cronly) s = s.substr(0, s.find(' '));
    // The caller's real buffer size is unknown here, so result must have room for
    // CADHOST_INPUT_SIZE characters.
    cadhost::copy_bounded(result, CADHOST_INPUT_SIZE, s);
    return RTNORM;
}

int acedGetPoint(const ads_point pt, const char* prompt, ads_point result)
{
    return get_point("acedGetPoint", pt, prompt, result);
}

int acedGetCorner(const ads_point pt, const char* prompt, ads_point result)
{
    if (!pt) return RTERROR;  // the other corner needs the first one
    return get_point("acedGetCorner", pt, prompt, result);
}

int acedGetInt(const char* prompt, int* result)
{
    InitGet g = take_initget();
    if (!result) return RTERROR;
    for (;;) {
        Typed t = next_typed("acedGetInt", prompt);
        if (auto rc = common_outcome(t, g, "\nRequires an integer value.\n")) return *rc;
        double v = 0;
        // A whole value is not enough, it must also be written as an integer: 5.0 and 1e3 are
        // refused because of the characters in them.
        if (t.kind == Typed::Text && cadhost::parse_real_text(t.text, v) && v == std::floor(v) &&
            t.text.find_first_of(".eE") == std::string::npos) {
            // Tested on the double, before the cast to int, so an oversized number is refused
            // instead of overflowing.
            if (v < -32768 || v > 32767) {
                cadhost::print("\nRequires an integer between -32768 and 32767.\n");
                continue;
            }
            if (!number_allowed(v, g)) continue;
            *result = static_cast<int>(v);
            return RTNORM;
        }
        if (take_other(t, g)) return RTKWORD;
        cadhost::print("\nRequires an integer value.\n");
    }
}

int acedGetReal(const char* prompt, ads_real* result)
{
    InitGet g = take_initget();
    if (!result) return RTERROR;
    for (;;) {
        Typed t = next_typed("acedGetReal", prompt);
        if (auto rc = common_outcome(t, g, "\nRequires numeric value.\n")) return *rc;
        double v = 0;
        if (t.kind == Typed::Text && cadhost::parse_real_text(t.text, v)) {
            if (!number_allowed(v, g)) continue;
            *result = v;
            return RTNORM;
        }
        if (take_other(t, g)) return RTKWORD;
        cadhost::print("\nRequires numeric value.\n");
    }
}

int acedGetDist(const ads_point pt, const char* prompt, ads_real* result)
{
    return get_measure("acedGetDist", pt, prompt, result, false);
}

int acedGetAngle(const ads_point pt, const char* prompt, ads_real* result)
{
    return get_measure("acedGetAngle", pt, prompt, result, true);
}

int acedGetKword(const char* prompt, char* result)
{
    InitGet g = take_initget();
    if (!result) return RTERROR;
    for (;;) {
        Typed t = next_typed("acedGetKword", prompt);
        // A point answer has no meaning here, but its text is kept, so it can go through keyword
        // matching like other text.
        if (t.kind == Typed::Point) t.kind = Typed::Text;
        // Handled ahead of common_outcome, which would return RTNONE without emptying result.
        if (t.kind == Typed::Enter && !(g.flags & RSG_NONULL)) {
            result[0] = '\0';
            return RTNONE;
        }
        if (auto rc = common_outcome(t, g, "\nInvalid option keyword.\n")) {
            // Here a keyword is the value asked for, so RTKWORD becomes RTNORM and the full
            // keyword is copied out.
            if (*rc != RTKWORD) return *rc;
            cadhost::copy_bounded(result, CADHOST_INPUT_SIZE, state().lastInput);
            return RTNORM;
        }
        if (t.kind == Typed::Text && take_other(t, g)) {
            cadhost::copy_bounded(result, CADHOST_INPUT_SIZE, t.text);
            return RTNORM;
        }
        // A refused Enter has already had this message from common_outcome, so only text prints it
        // here.
        if (t.kind == Typed::Text) cadhost::print("\nInvalid option keyword.\n");
    }
}

int acedGetInput(char* str)
{
    if (!str) return RTERROR;
    // Reading does not clear the text; it stays until the next keyword or free text replaces it.
    cadhost::copy_bounded(str, CADHOST_INPUT_SIZE, state().lastInput);
    return RTNORM;
}
