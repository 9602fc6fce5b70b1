// The answers file: reader, event queue, message-box answers, object picks (acedEntSel and the
// user selection of acedSSGet) and canned AutoLISP functions.
//
// State (one per process, reset by clear_answers):
//   queue       events not yet consumed, in file order
//   cannedNames AutoLISP functions defined here for `lisp` events (undefined again on clear)
//   calls       every call of a canned function, as an AutoLISP form
//   unanswered  requests that found no event of their kind
#include "cadhost/answers.h"
#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/input.h"
#include "cadhost/selection.h"
#include "cadhost/lisp.h"
#include "cadhost/painter.h"
#include "cadhost/screen.h"
#include "cadhost/msgbox.h"
#include "lisp_literal.h"
#include "typed_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace cadhost {
namespace {

// Turns the lines of a text script into queued events and hands them out when the host asks a
// question. load_answers_text splits and checks the lines, then queues them; message boxes, object
// picks and canned AutoLISP calls draw from the queue through take_answer, which looks for the
// first event of the wanted kind. Order therefore holds within a kind, not between kinds. A
// request that finds no event is counted and printed, and the asker falls back to a cancel or nil
// result. Loading also installs the message box and selection answerers, and clear_answers removes
// them together with the shared state.
struct AnswersState {
    std::deque<Answer> queue;
    std::set<std::string> cannedNames;
    std::vector<std::string> calls;
    int unanswered = 0;
    int failures = 0;  // gestures that could not be carried out
};

// The function-local static is built on the first call, so the state is usable even from code that
// runs during static initialisation of another unit.
AnswersState& state()
{
    static AnswersState s;
    return s;
}

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which plain char can give for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; quotes keep blanks; '#' outside quotes ends the line.
bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash inside quotes takes the next character as it stands, so "a\"b"
                // becomes a"b. The bounds test keeps a backslash at the very end of the line from
                // reading past it; the string then counts as unterminated.
                if (d == '\\' && i < line.size()) d = line[i++];
                w += d;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            // An empty pair of quotes still pushes a word, the empty one, so it counts towards the
            // word limits in parse_event.
            words.push_back(w);
        } else {
            std::string w;
            // An opening quote ends a bare word as a blank does, so a"b c" gives the two words a
            // and b c.
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"')
                w += line[i++];
            words.push_back(w);
        }
    }
    return true;
}

// The line without its comment (for lisp events, which are re-read as AutoLISP literals).
std::string strip_comment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Skipping the character after a backslash keeps an escaped quote from ending the string,
        // which would make a later '#' inside that string look like a comment.
        if (line[i] == '\\' && quoted) ++i;
        else if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

bool known_button(const std::string& name)
{
    static const char* names[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
    return std::find(std::begin(names), std::end(names), lower(name)) != std::end(names);
}

bool is_integer(const std::string& s)
{
    // Without this test an empty string would pass, because strtol leaves end on the terminator.
    // Signs are accepted, so "-3" is an integer here and the caller has to check the range itself.
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

// An empty item between commas is kept: "1A,,2B" gives three items, and the pick check then
// rejects the empty one. An empty string gives no items at all, and a trailing comma adds none.
std::vector<std::string> split_commas(const std::string& s)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, ',')) out.push_back(item);
    return out;
}

bool is_hex(const std::string& s)
{
    // Sixteen hex digits are 64 bits, the width of the uint64_t that holds a handle.
    return !s.empty() && s.size() <= 16 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The handles of a pick event ("last" is the last main entity); false for a name that is no entity.
bool picked_handles(const Answer& a, std::vector<uint64_t>& out)
{
    // Stops at the first name that fails, so out may already hold the earlier handles when the
    // result is false. Erased entities count as missing. The names are resolved when the pick is
    // used, not at load, so "last" means the last entity at that moment.
    for (const std::string& h : split_commas(a.words[0])) {
        ads_name e;
        if (lower(h) == "last") {
            if (acdbEntLast(e) != RTNORM) return false;
            out.push_back(handle_of_name(e));
        } else if (acdbHandEnt(h.c_str(), e) == RTNORM && !is_erased(e)) {
            out.push_back(handle_of_name(e));
        } else {
            return false;
        }
    }
    return true;
}

// Answers a selection request from the next pick event. "none" returns RTNORM with no handles
// added, an empty selection, while "esc" and a missing answer both give RTCAN.
int answer_user_selection(const std::string& mode, const std::string& prompt, std::vector<uint64_t>* handles)
{
    // With no pick left but a prompt answer queued, nothing is consumed and nothing is reported:
    // RTNONE goes back to the caller and the prompt event stays in the queue. Picks win whenever
    // one is queued, even if a prompt event stands earlier in the file.
    if (!answer_waiting(AnswerKind::Pick) && answer_waiting(AnswerKind::Prompt)) return RTNONE;
    auto a = take_answer(AnswerKind::Pick);
    if (!a) {
        report_unanswered("selection " + mode + (prompt.empty() ? "" : ": " + prompt));
        return RTCAN;
    }
    std::string first = lower(a->words[0]);
    if (first == "esc") return RTCAN;
    if (first == "none") return RTNORM;
    if (!picked_handles(*a, *handles)) {
        print("\n[bad answer] " + a->where + ": no such entity " + a->words[0] + "\n");
        return RTERROR;
    }
    return RTNORM;
}

// The AutoLISP part of a lisp event: "NAME ARG... => VALUE".
struct CannedCall {
    std::string name;
    std::vector<LispValue> args;
    LispValue value;
};

// Splits the text at the first arrow outside quotes and reads each side as literals. For foo
// "a=>b" 2 => 7 the arrow in the string is passed over, giving the name foo, the arguments "a=>b"
// and 2, and the value 7. The call is filled only after every check has passed.
bool parse_canned(const std::string& text, CannedCall& call, std::string& error)
{
    const std::string& body = text;
    // The arrow outside strings.
    bool quoted = false;
    size_t arrow = std::string::npos;
    // The bound is written as i + 1 < size because size() - 1 would wrap round for an empty body;
    // it also keeps body[i + 1] in range.
    for (size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] == '\\' && quoted) ++i;
        else if (body[i] == '"') quoted = !quoted;
        else if (!quoted && body[i] == '=' && body[i + 1] == '>') {
            arrow = i;
            break;
        }
    }
    if (arrow == std::string::npos) {
        error = "lisp needs NAME ARG... => VALUE";
        return false;
    }
    std::vector<LispValue> left;
    std::vector<LispValue> right;
    if (!read_lisp_literals(body.substr(0, arrow), left, error)) return false;
    if (!read_lisp_literals(body.substr(arrow + 2), right, error)) return false;
    if (left.empty() || left[0].kind != LispValue::Sym) {
        error = "lisp needs a function name";
        return false;
    }
    if (right.size() != 1) {
        error = "lisp needs exactly one value after =>";
        return false;
    }
    call.name = left[0].text;
    call.args.assign(left.begin() + 1, left.end());
    call.value = right[0];
    return true;
}

// Checks the words of an event; fills verb and words.
bool parse_event(const std::vector<std::string>& w, const std::string& rawText, Answer& a, std::string& error)
{
    std::string verb = lower(w[0]);
    // Counts the words after the verb, so w must not be empty; load_answers_text skips blank lines
    // before it gets here. For prompt events the answer type is included in the count: "prompt
    // text hello" has two words.
    auto need = [&](size_t lo, size_t hi) {
        if (w.size() - 1 < lo || w.size() - 1 > hi) {
            error = verb + ": wrong number of words";
            return false;
        }
        return true;
    };
    a.words.assign(w.begin() + 1, w.end());
    if (verb == "prompt") {
        if (w.size() < 2) {
            error = "prompt needs text, point, keyword, enter or esc";
            return false;
        }
        a.kind = AnswerKind::Prompt;
        a.verb = lower(w[1]);
        // The answer type moves into verb and only its value stays in words: "prompt point 1,2"
        // ends with verb point and words {"1,2"}. For enter and esc words is empty, so readers
        // must check before taking words[0].
        a.words.assign(w.begin() + 2, w.end());
        if (a.verb == "enter" || a.verb == "esc") return need(1, 1);
        if (a.verb == "text" || a.verb == "keyword") return need(2, 2);
        if (a.verb == "point") {
            ads_point p;
            if (!need(2, 2)) return false;
            if (!parse_point_text(a.words[0], p)) {
                error = "prompt point needs X,Y or X,Y,Z";
                return false;
            }
            return true;
        }
        error = "prompt: unknown answer " + w[1];
        return false;
    }
    a.verb = verb;
    if (verb == "msgbox") {
        a.kind = AnswerKind::MessageBox;
        if (!need(1, 2)) return false;
        if (!known_button(a.words[0])) {
            error = "msgbox: unknown button " + a.words[0];
            return false;
        }
        return true;
    }
    if (verb == "file") {
        a.kind = AnswerKind::File;
        // The limits set here are what the consumers index by: choose_from_answers, for one, reads
        // words[1] of a chooser event without a length check of its own.
        return need(2, 2);
    }
    if (verb == "chooser") {
        a.kind = AnswerKind::Chooser;
        return need(2, 2);
    }
    if (verb == "tile" || verb == "press") {
        a.kind = AnswerKind::Dcl;
        if (verb == "press") return need(2, 2);
        if (!need(3, 4)) return false;
        if (a.words.size() == 4 && lower(a.words[3]) != "dclick") {
            error = "tile: the fourth word may only be dclick";
            return false;
        }
        return true;
    }
    if (verb == "pick") {
        a.kind = AnswerKind::Pick;
        if (!need(1, 2)) return false;
        std::string first = lower(a.words[0]);
        // "none" and "esc" are accepted only without a pick point. With one, they fall through to
        // the handle check and are refused there, since neither is hexadecimal.
        if ((first == "none" || first == "esc") && a.words.size() == 1) return true;
        for (const std::string& h : split_commas(a.words[0]))
            if (lower(h) != "last" && !is_hex(h)) {
                error = "pick: not a handle " + h;
                return false;
            }
        // The point is parsed only to check it, so that a bad one fails at load with its line
        // number; entity_pick parses it again when the event is used.
        ads_point p;
        if (a.words.size() == 2 && !parse_point_text(a.words[1], p)) {
            error = "pick: the pick point needs X,Y or X,Y,Z";
            return false;
        }
        return true;
    }
    if (verb == "break") {
        a.kind = AnswerKind::Break;
        if (!need(1, 1)) return false;
        // is_integer lets zero and negative numbers through, so the lower limit of 1 is tested
        // separately.
        if (!is_integer(a.words[0]) || std::atoi(a.words[0].c_str()) < 1) {
            error = "break needs a poll number from 1";
            return false;
        }
        return true;
    }
    if (verb == "lisp") {
        a.kind = AnswerKind::Lisp;
        CannedCall call;
        // Works on the raw text rather than the split words, because splitting drops the quotes
        // that tell a string from a symbol. The verb is found in a lower-case copy, which has the
        // same length, so the offset fits the original.
        size_t at = lower(rawText).find("lisp");
        if (!parse_canned(rawText.substr(at + 4), call, error)) return false;
        a.words = {call.name, rawText.substr(at + 4)};  // the name, and the call with its value
        return true;
    }
    static const char* gestures[] = {"dialog", "type", "leave", "enter", "click", "choose", "select",
                                     "dclick", "esc", "close", "wait", "expect"};
    if (std::find(std::begin(gestures), std::end(gestures), verb) != std::end(gestures)) {
        a.kind = AnswerKind::Gesture;
        return true;
    }
    error = "unknown event " + w[0];
    return false;
}

std::string button_word(int id)
{
    switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "";
    }
}

// The buttons of a box type, in order.
std::vector<int> box_buttons(UINT type)
{
    // The low four bits of a box type select its button set; the rest holds icon and
    // default-button flags, which must be masked off before the comparison.
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Esc on a box: Cancel where it has one; otherwise No, Abort or OK.
int cancel_button(UINT type)
{
    std::vector<int> b = box_buttons(type);
    if (std::find(b.begin(), b.end(), IDCANCEL) != b.end()) return IDCANCEL;
    if (std::find(b.begin(), b.end(), IDNO) != b.end()) return IDNO;
    // Reached only for boxes with neither Cancel nor No: the first button is Abort for
    // abort/retry/ignore and OK for a plain box.
    return b.front();
}

int answer_message_box(const std::string& caption, const std::string& text, UINT type)
{
    // An event without a title pattern fits any box. One whose pattern does not match stays queued
    // for a later box, and the search goes on behind it.
    auto a = take_answer(AnswerKind::MessageBox, [&](const Answer& e) {
        return e.words.size() < 2 || title_matches(e.words[1], caption);
    });
    if (!a) {
        report_unanswered("message box [" + caption + "] " + text);
        return cancel_button(type);
    }
    std::string want = lower(a->words[0]);
    for (int id : box_buttons(type))
        if (button_word(id) == want) return id;
    // The event is already consumed at this point. With "msgbox ok" on a yes/no box, no button
    // matches, the message is printed and the result is No, from cancel_button.
    print("\n[bad answer] " + a->where + ": the box [" + caption + "] has no button " + a->words[0] + "\n");
    return cancel_button(type);
}

std::string form_of_call(const std::string& name, const std::vector<LispValue>& args)
{
    std::string s = "(" + name;
    for (const LispValue& v : args) s += " " + format_lisp_value(v);
    return s + ")";
}

// The last live main entity whose plan extents hold the point (exact bounds test).
bool entity_at(const ads_point p, ads_name ent)
{
    std::vector<uint64_t> all = entity_handles();
    // Runs from the newest handle down, so where extents overlap the later entity wins. The test
    // and decrement in one expression let the unsigned index stop after 0. Bounds are inclusive
    // and Z is ignored.
    for (size_t i = all.size(); i-- > 0;) {
        ads_name e;
        double lo[3], hi[3];
        if (!name_of_handle(all[i], e) || !entity_extents(e, lo, hi)) continue;
        if (p[X] >= lo[X] && p[X] <= hi[X] && p[Y] >= lo[Y] && p[Y] <= hi[Y]) {
            ads_name_set(e, ent);
            return true;
        }
    }
    return false;
}

// A pick through the prompt answers: a point picks the entity there; Enter or text picks nothing.
int entity_pick_by_prompt(ads_name ent, ads_point pt)
{
    // The result is dereferenced unchecked, which holds only because entity_pick calls this after
    // answer_waiting has found a prompt event. Keep that test in front of any new call.
    auto a = take_answer(AnswerKind::Prompt);
    if (a->verb == "esc") {
        print("*Cancel*\n");
        return RTCAN;
    }
    std::string word = a->words.empty() ? "" : a->words[0];
    print(word + "\n");
    ads_point p;
    // The order matters: p is set by parse_point_text before entity_at reads it. Typed text counts
    // as a point too if it parses as one. Empty space and unreadable text both end in RTERROR.
    if ((a->verb == "point" || a->verb == "text") && parse_point_text(word, p) && entity_at(p, ent)) {
        ads_point_set(p, pt);
        return RTNORM;
    }
    print("\n*Invalid selection*\n");
    return RTERROR;
}

int entity_pick(const char* prompt, ads_name ent, ads_point pt)
{
    std::string shown = prompt ? prompt : "\nSelect object: ";
    print(shown);
    if (!answer_waiting(AnswerKind::Pick) && answer_waiting(AnswerKind::Prompt)) return entity_pick_by_prompt(ent, pt);
    auto a = take_answer(AnswerKind::Pick);
    if (!a) {
        size_t b = shown.find_first_not_of("\r\n");
        report_unanswered("acedEntSel: " + (b == std::string::npos ? "" : shown.substr(b)));
        return RTCAN;
    }
    std::string first = lower(a->words[0]);
    // Echoes the event without its verb, so "pick 1A 2,3" shows 1A 2,3. If the text has no blank,
    // find gives npos, adding 1 wraps to 0 and the whole text is shown.
    print(a->text.substr(a->text.find(' ') + 1) + "\n");
    if (first == "esc") return RTCAN;
    std::vector<uint64_t> handles;
    // The test for an empty list protects handles[0]: a pick of "" passes the load check, having
    // no items to refuse, and yields no handles. When several are listed, only the first is used.
    if (first == "none" || !picked_handles(*a, handles) || handles.empty()) return RTERROR;
    name_of_handle(handles[0], ent);
    ads_point p = {0, 0, 0};
    double lo[3], hi[3];
    // Without a pick point the middle of the extents stands in: corners 0,0,0 and 4,2,0 give
    // 2,1,0. An entity without extents leaves the point at the origin.
    if (a->words.size() == 2) parse_point_text(a->words[1], p);
    else if (entity_extents(ent, lo, hi))
        for (int i = 0; i < 3; ++i) p[i] = (lo[i] + hi[i]) / 2;  // a pick on the object
    ads_point_set(p, pt);
    return RTNORM;
}

int run_canned(const std::string& name, const resbuf* args, resbuf** result)
{
    std::vector<LispValue> actual = lisp_values_of_chain(args);
    std::string form = form_of_call(name, actual);
    // Recorded before the search, so calls that find no event are in the list as well.
    state().calls.push_back(form);
    CannedCall found;
    // The event must match in name, ignoring case, in argument count and in each argument. Since
    // take_answer stops at the first event that fits, found holds the value of the very event
    // being consumed. Each event serves one call; a call without one returns nil.
    auto a = take_answer(AnswerKind::Lisp, [&](const Answer& e) {
        CannedCall c;
        std::string ignored;
        if (!parse_canned(e.words[1], c, ignored) || lower(c.name) != lower(name)) return false;
        if (c.args.size() != actual.size()) return false;
        for (size_t i = 0; i < actual.size(); ++i)
            if (!lisp_value_matches(c.args[i], actual[i])) return false;
        found = c;
        return true;
    });
    if (!a) {
        report_unanswered(form);
        *result = nullptr;
        return RTNORM;
    }
    *result = chain_of_lisp_value(found.value);
    return RTNORM;
}

void install_canned(const std::string& name)
{
    std::string key = lower(name);
    // Several events may name the same function, but it is defined once. It stays defined after
    // its events are used up, so further calls still reach run_canned and are reported as
    // unanswered.
    if (state().cannedNames.count(key)) return;
    state().cannedNames.insert(key);
    define_native(name, [name](const resbuf* args, resbuf** result) { return run_canned(name, args, result); });
}

}  // namespace

// Compares whole strings without regard to case; '*' stands for any run of characters, including
// none. An empty pattern fits only an empty title.
bool title_matches(const std::string& pattern, const std::string& title)
{
    std::string p = lower(pattern), t = lower(title);
    // Greedy match with backtracking over the last '*'.
    size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star != std::string::npos) {
            // On a mismatch the last star swallows one more character and matching restarts behind
            // it. For "*ab" against "aab", the second a fails against b, mark moves from 0 to 1,
            // and "ab" then matches from there.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool load_answers_text(const std::string& text, const std::string& name, std::string* error)
{
    // Events are collected here first and applied only once every line has parsed, so a bad line
    // leaves the queue, the canned functions and the break untouched.
    std::vector<Answer> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        std::string why;
        std::string where = name + ":" + std::to_string(number);
        if (!split_words(line, words, why)) {
            if (error) *error = where + ": " + why;
            return false;
        }
        if (words.empty()) continue;
        Answer a;
        std::string body = strip_comment(line);
        while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.pop_back();
        if (!parse_event(words, body, a, why)) {
            if (error) *error = where + ": " + why;
            return false;
        }
        a.where = where;
        a.text = body.substr(body.find_first_not_of(" \t"));
        events.push_back(a);
    }
    for (Answer& a : events) {
        // Breaks are armed at load and never enter the queue. The other events are appended, so a
        // second load continues behind what is left of the first.
        if (a.kind == AnswerKind::Break) {
            raise_user_break_at(std::atoi(a.words[0].c_str()));
            continue;
        }
        if (a.kind == AnswerKind::Lisp) install_canned(a.words[0]);
        state().queue.push_back(a);
    }
    set_message_box_answerer(answer_message_box);
    set_user_selection(answer_user_selection);
    return true;
}

bool load_answers_file(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ":0: cannot read the answers file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return load_answers_text(ss.str(), path, error);
}

void clear_answers()
{
    // Must run before the reset, which discards the names to undefine. The reset also drops the
    // recorded calls and both counters, so read them beforehand.
    for (const std::string& n : state().cannedNames) undefine_native(n);
    state() = AnswersState();
    set_message_box_answerer(nullptr);
    set_user_selection(nullptr);
}

// Removes and returns the first event of the kind that also satisfies fits; events passed over
// keep their places. Without one, an open screen can supply a gesture or a prompt answer from a
// person, and otherwise the result is empty. Reporting is left to the caller.
std::optional<Answer> take_answer(AnswerKind kind, const std::function<bool(const Answer&)>& fits)
{
    flush_console();  // everything up to the question is out before it is answered
    if (kind == AnswerKind::Gesture) write_changed_dialog_pictures();  // the dialog as it waits
    auto& q = state().queue;
    if (kind == AnswerKind::Gesture && !fits && screen_is_open() && !answer_waiting(kind)) {
        // The file's gestures are used up: a person's input on the screen is queued instead, and
        // the dialog takes it as after a gesture that waited no time.
        if (!wait_for_screen_input()) return std::nullopt;
        Answer a;
        a.kind = AnswerKind::Gesture;
        a.verb = "wait";
        a.words = {"0"};
        a.where = "screen";
        a.text = "wait 0";
        return a;
    }
    if (kind == AnswerKind::Prompt && screen_is_open() && !answer_waiting(kind)) {
        // With the windows on the screen, the command line is the terminal's: a line typed there.
        std::string line;
        if (!std::getline(std::cin, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Answer a;
        a.kind = AnswerKind::Prompt;
        // A typed line is taken as it is, not parsed as an event: an empty one means Enter, and
        // everything else, even the word esc, arrives as text.
        a.verb = line.empty() ? "enter" : "text";
        if (!line.empty()) a.words = {line};
        a.where = "terminal";
        a.text = line;
        return a;
    }
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (it->kind != kind || (fits && !fits(*it))) continue;
        // Copied before the erase, which destroys the queued element and invalidates the iterator.
        Answer a = *it;
        q.erase(it);
        return a;
    }
    return std::nullopt;
}

bool answer_waiting(AnswerKind kind)
{
    const auto& q = state().queue;
    return std::any_of(q.begin(), q.end(), [kind](const Answer& a) { return a.kind == kind; });
}

void report_unanswered(const std::string& what)
{
    ++state().unanswered;
    print("\n[no answer] " + what + "\n");
}

int unanswered_requests() { return state().unanswered; }

void report_script_failure(const std::string& where, const std::string& what)
{
    ++state().failures;
    print("\n[script failed] " + where + ": " + what + "\n");
}

int script_failures() { return state().failures; }

// Lists what is still queued with its file position, in file order. Breaks do not appear, because
// they are never queued.
std::vector<std::string> leftover_answers()
{
    std::vector<std::string> out;
    for (const Answer& a : state().queue) out.push_back(a.where + ": " + a.text);
    return out;
}

// Refers to the live list: later canned calls extend it and clear_answers empties it, so copy it
// if it has to outlast either.
const std::vector<std::string>& recorded_lisp_calls() { return state().calls; }

// The progress unit's break at the n-th poll; a null address where that unit is not linked in.
void raise_user_break_at_poll(int n) __attribute__((weak));

void raise_user_break_at(int poll)
{
    if (raise_user_break_at_poll) raise_user_break_at_poll(poll);
}

}  // namespace cadhost

int acedEntSel(const char* prompt, ads_name ent, ads_point pt)
{
    // Both outputs are written without further checks below, so they are tested here. A null
    // prompt is allowed and becomes the default text.
    if (!ent || !pt) return RTERROR;
    return cadhost::entity_pick(prompt, ent, pt);
}
