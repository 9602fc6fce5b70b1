// The command line: reads the answers of acedCommand/acedCmd and runs the host commands.
//
// State: `pending` (the command that waits for more answers across calls, PLINE; null when none),
// `table` (the commands by name, built on first use).
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace cadhost::cmd {
namespace {

struct InterpreterState {
    std::unique_ptr<PendingCommand> pending;
    std::vector<std::pair<std::string, CommandFn>> table;
};

InterpreterState& state()
{
    static InterpreterState s;
    if (s.table.empty()) {
        register_draw_commands(s.table);
        register_modify_commands(s.table);
        register_text_commands(s.table);
        register_table_commands(s.table);
        register_view_commands(s.table);
    }
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "_.-LINE" -> "LINE".
std::string bare_name(const std::string& word)
{
    size_t i = word.find_first_not_of("_.-'");
    return i == std::string::npos ? "" : upper(word.substr(i));
}

constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

// The decimal exponent of a (10^e <= a < 10^(e+1)), 1e-3 <= a < 1e14; one off near a power of ten.
int decade_of(double a)
{
    int e = 0;
    if (a >= 1) {
        while (e < 13 && a >= kTens[e + 1]) ++e;
    } else {
        while (e > -3 && a * kTens[-e] < 1) --e;
    }
    return e;
}

// a scaled by 10^(5-e) with one rounding (the powers are exact).
double scaled_to_six(double a, int e) { return e <= 5 ? a * kTens[5 - e] : a / kTens[e - 5]; }

// Six significant digits of a with their exponent, rounded as the exact value would be; false
// where the scaled value lies too close to a half for its rounding error (or a is out of range).
bool six_digits(double a, long& digits, int& exponent)
{
    if (!(a >= 1e-3 && a < 1e14)) return false;
    int e = decade_of(a);
    double m = scaled_to_six(a, e);
    if (m >= 1e6) m = scaled_to_six(a, ++e);
    else if (m < 1e5) m = scaled_to_six(a, --e);
    if (m < 1e5 || m >= 1e6) return false;
    double whole = std::floor(m);
    double frac = m - whole;
    if (std::fabs(frac - 0.5) < 1e-6) return false;  // the error of m is below 1e-9
    digits = static_cast<long>(whole) + (frac > 0.5 ? 1 : 0);
    if (digits == 1000000) {
        digits = 100000;
        ++e;
    }
    exponent = e;
    return true;
}

// "%.6g" of six digits d (100000..999999) at exponent e, -4 <= e < 100.
void append_six_digits(std::string& out, bool negative, long d, int e)
{
    char digit[6];
    for (int i = 5; i >= 0; --i, d /= 10) digit[i] = static_cast<char>('0' + d % 10);
    int used = 6;
    while (used > 1 && digit[used - 1] == '0') --used;  // %g drops trailing zeros
    if (negative) out += '-';
    if (e >= 6) {
        out += digit[0];
        if (used > 1) {
            out += '.';
            out.append(digit + 1, used - 1);
        }
        out += "e+";
        out += static_cast<char>('0' + e / 10);
        out += static_cast<char>('0' + e % 10);
    } else if (e >= 0) {
        out.append(digit, std::min(used, e + 1));
        if (used > e + 1) {
            out += '.';
            out.append(digit + e + 1, used - e - 1);
        }
        if (used < e + 1) out.append(e + 1 - used, '0');
    } else {
        out += "0.";
        out.append(-e - 1, '0');
        out.append(digit, used);
    }
}

// Appends v as "%.6g" writes it: by integer digits where they are sure, else through to_chars.
void append_number(std::string& out, double v)
{
    long digits = 0;
    int exponent = 0;
    if (six_digits(std::fabs(v), digits, exponent)) return append_six_digits(out, v < 0, digits, exponent);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, r.ptr);
}

const CommandFn* find_command(const std::string& name)
{
    for (const auto& [n, fn] : state().table)
        if (n == name) return &fn;
    return nullptr;
}

// The echo of a command and its answers; CMDECHO 0 keeps it off the command line (and unmade).
template <class MakeText>
void echo(MakeText make)
{
    if (sysvar_int("CMDECHO", 1) != 0) print_command_echo(make());
}

// Runs the commands of one call. RTNORM, or RTERROR after the first failure.
int run_answers(Answers& a)
{
    InterpreterState& s = state();
    if (s.pending) {
        a.start_echo();
        Outcome o = s.pending->resume(a);
        echo([&] { return "\n" + s.pending->name() + a.echo() + "\n"; });
        if (o == Outcome::Failed) {
            s.pending->cancel();
            s.pending.reset();
            return RTERROR;
        }
        if (o == Outcome::Pending) return RTNORM;
        s.pending.reset();
    }
    while (!a.at_end()) {
        const Token* t = a.next();
        if (t->kind != Token::Word) {
            echo([&] { return "\nCommand: " + t->shown() + "\n"; });
            fail("Unknown command \"" + t->shown() + "\".  Press F1 for help.");
            return RTERROR;
        }
        if (t->text.empty()) continue;  // Enter at the command prompt repeats nothing here
        const CommandFn* fn = find_command(bare_name(t->text));
        if (!fn) {
            echo([&] { return "\nCommand: " + t->text + "\n"; });
            fail("Unknown command \"" + bare_name(t->text) + "\".  Press F1 for help.");
            return RTERROR;
        }
        a.start_echo();
        std::unique_ptr<PendingCommand> pending;
        Outcome o = (*fn)(a, &pending);
        echo([&] { return "\nCommand: " + t->text + a.echo() + "\n"; });
        if (o == Outcome::Failed) return RTERROR;
        if (o == Outcome::Pending) {
            s.pending = std::move(pending);
            return RTNORM;
        }
    }
    return RTNORM;
}

}  // namespace

std::string Token::shown() const
{
    std::string out;
    append_shown(out);
    return out;
}

void Token::append_shown(std::string& out) const
{
    switch (kind) {
    case Word: out += text.empty() ? "\"\"" : text; break;
    case Point:
        append_number(out, pt[0]);
        out += ',';
        append_number(out, pt[1]);
        if (is3d) {
            out += ',';
            append_number(out, pt[2]);
        }
        break;
    case Number: append_number(out, value); break;
    case Name:
    case Selection: out += "<Entity name: " + handle_text(name) + ">"; break;
    case Picks: out += "<Selection set>"; break;
    }
}

bool tokens_of_chain(const resbuf* rb, std::vector<Token>& out, std::string& error)
{
    for (; rb; rb = rb->rbnext) {
        Token t;
        switch (rb->restype) {
        case RTNONE: return true;
        case RTSTR: t.text = rb->resval.rstring ? rb->resval.rstring : ""; break;
        case RTPOINT:
        case RT3DPOINT:
            t.kind = Token::Point;
            t.is3d = rb->restype == RT3DPOINT;
            for (int i = 0; i < 3; ++i) t.pt[i] = rb->resval.rpoint[i];
            if (!t.is3d) t.pt[2] = current_elevation();
            break;
        case RTREAL:
        case RTANG:
            t.kind = Token::Number;
            t.value = rb->resval.rreal;
            break;
        case RTSHORT:
            t.kind = Token::Number;
            t.value = rb->resval.rint;
            break;
        case RTLONG:
            t.kind = Token::Number;
            t.value = rb->resval.rlong;
            break;
        case RTENAME:
        case RTPICKS:
            t.kind = rb->restype == RTENAME ? Token::Name : Token::Picks;
            t.name[0] = rb->resval.rlname[0];
            t.name[1] = rb->resval.rlname[1];
            break;
        case RTLB: {  // an entity selection: (name point)
            const resbuf* n = rb->rbnext;
            const resbuf* p = n ? n->rbnext : nullptr;
            const resbuf* e = p ? p->rbnext : nullptr;
            if (!n || n->restype != RTENAME || !p || (p->restype != RTPOINT && p->restype != RT3DPOINT) || !e ||
                e->restype != RTLE) {
                error = "a list must be an entity and its pick point";
                return false;
            }
            t.kind = Token::Selection;
            t.name[0] = n->resval.rlname[0];
            t.name[1] = n->resval.rlname[1];
            for (int i = 0; i < 3; ++i) t.pt[i] = p->resval.rpoint[i];
            if (p->restype == RTPOINT) t.pt[2] = current_elevation();
            rb = e;
            break;
        }
        default: error = "the command line takes no value of type " + std::to_string(rb->restype); return false;
        }
        out.push_back(t);
    }
    return true;
}

const Token* Answers::next()
{
    if (at_end()) return nullptr;
    return &tokens_[pos_++];
}

std::string Answers::echo() const
{
    std::string text;
    for (size_t i = echoFrom_; i < pos_; ++i) {
        text += ' ';
        tokens_[i].append_shown(text);
    }
    return text;
}

bool Answers::enter()
{
    const Token* t = peek();
    if (!t || t->kind != Token::Word || !t->text.empty()) return false;
    next();
    return true;
}

bool Answers::word(std::string& out)
{
    const Token* t = peek();
    if (!t || t->kind != Token::Word || t->text.empty()) return false;
    out = t->text;
    next();
    return true;
}

bool Answers::option(const char* name, size_t abbrev)
{
    const Token* t = peek();
    if (!t || t->kind != Token::Word) return false;
    std::string w = t->text;
    size_t i = w.find_first_not_of("_");
    if (i == std::string::npos) return false;
    w = upper(w.substr(i));
    std::string n = upper(name);
    if (w.size() < abbrev || w.size() > n.size() || n.compare(0, w.size(), w) != 0) return false;
    next();
    return true;
}

bool Answers::point(double out[3])
{
    const Token* t = peek();
    if (!t) return false;
    if (t->kind == Token::Point) {
        for (int i = 0; i < 3; ++i) out[i] = t->pt[i];
        next();
        return true;
    }
    if (t->kind != Token::Word) return false;
    double v[3] = {0, 0, current_elevation()};
    size_t start = 0;
    int n = 0;
    for (; n < 3; ++n) {
        size_t comma = t->text.find(',', start);
        if (!number_word(t->text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v[n]))
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (n < 1 || n > 2) return false;
    for (int i = 0; i < 3; ++i) out[i] = v[i];
    next();
    return true;
}

bool Answers::number(double& out)
{
    const Token* t = peek();
    if (!t) return false;
    if (t->kind == Token::Number) out = t->value;
    else if (t->kind != Token::Word || !number_word(t->text, out)) return false;
    next();
    return true;
}

bool Answers::entity(long out[2], double pick[3], bool* picked)
{
    const Token* t = peek();
    if (!t || (t->kind != Token::Name && t->kind != Token::Selection)) return false;
    out[0] = t->name[0];
    out[1] = t->name[1];
    if (picked) *picked = t->kind == Token::Selection;
    if (pick) {
        for (int i = 0; i < 3; ++i) pick[i] = t->pt[i];
    }
    next();
    return true;
}

Outcome fail(const std::string& message)
{
    print("\n" + message + "\n");
    return Outcome::Failed;
}

Outcome missing(Answers& a)
{
    if (a.at_end()) return fail("*Cancel*");
    const Token* t = a.next();
    return fail("*Invalid* " + t->shown());
}

bool number_word(const std::string& s, double& v)
{
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0' && end != s.c_str();
}

double current_elevation() { return sysvar_real("ELEVATION", 0.0); }

int colour_number(const std::string& word)
{
    static const char* names[] = {"RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA", "WHITE"};
    std::string w = upper(word);
    if (w == "BYLAYER") return 256;
    if (w == "BYBLOCK") return 0;
    for (int i = 0; i < 7; ++i)
        if (w == names[i]) return i + 1;
    double v = 0;
    if (number_word(w, v) && v == std::floor(v) && v >= 1 && v <= 255) return int(v);
    return -1;
}

EntityList::EntityList(const char* type, bool withCurrent) : withCurrent_(withCurrent)
{
    groups_.reserve(16);  // room for the groups of a simple entity
    groups_.push_back(db::make_str(0, type));
}

EntityList::EntityList(const db::Group& type, bool withCurrent) : withCurrent_(withCurrent)
{
    groups_.reserve(16);
    groups_.push_back(type);
}

EntityList& EntityList::group(const db::Group& g)
{
    groups_.push_back(g);
    return *this;
}

// Each value as acutBuildList stores it for its code's kind.
EntityList& EntityList::str(int code, const std::string& s)
{
    groups_.push_back(db::make_str(code, s));
    return *this;
}

EntityList& EntityList::integer(int code, int v)
{
    int64_t n = value_kind(code) == ValueKind::Short ? static_cast<short>(v) : static_cast<int32_t>(v);
    groups_.push_back(db::make_int(code, n));
    return *this;
}

EntityList& EntityList::real(int code, double v)
{
    groups_.push_back(db::make_real(code, v));
    return *this;
}

EntityList& EntityList::point(int code, const double p[3])
{
    groups_.push_back(db::make_pt(code, p[0], p[1], p[2]));
    return *this;
}

EntityList& EntityList::point(int code, double x, double y, double z)
{
    double p[3] = {x, y, z};
    return point(code, p);
}

int EntityList::make()
{
    if (withCurrent_) {
        withCurrent_ = false;
        std::string colour = sysvar_str("CECOLOR", "BYLAYER");
        int c = colour_number(colour);
        if (c >= 0 && c != 256) integer(62, c);
        std::string lt = sysvar_str("CELTYPE", "BYLAYER");
        if (upper(lt) != "BYLAYER") str(6, lt);
        if (current_space() == Space::Paper) integer(67, 1);
    }
    return db::make_entity_from_groups(groups_, nullptr);
}

int run_tokens(std::vector<Token> tokens)
{
    if (tokens.empty()) {  // only the terminator: Esc
        if (state().pending) {
            cadhost::print("\n*Cancel*\n");
            state().pending->cancel();
            state().pending.reset();
        }
        return RTNORM;
    }
    Answers a(std::move(tokens));
    return run_answers(a);
}

}  // namespace cadhost::cmd

using namespace cadhost::cmd;

int acedCmd(const struct resbuf* rbp)
{
    std::vector<Token> tokens;
    std::string error;
    if (!tokens_of_chain(rbp, tokens, error)) {
        fail("Error: " + error);
        return RTERROR;
    }
    return run_tokens(std::move(tokens));
}

// acedCommand reads its arguments into resbufs of its own (strings not copied) as acutBuildList
// would build them, then the chain as acedCmd does.
int acedCommand(int rtype, ...)
{
    va_list ap;
    va_start(ap, rtype);
    std::vector<resbuf> items;
    bool known = true;
    for (int type = rtype; type != 0 && type != RTNONE && known; type = va_arg(ap, int)) {
        resbuf rb{};
        rb.restype = static_cast<short>(type);
        switch (type) {
        case RTSTR: {
            const char* text = va_arg(ap, const char*);
            rb.resval.rstring = const_cast<char*>(text ? text : "");  // read only
            break;
        }
        case RTREAL:
        case RTANG: rb.resval.rreal = va_arg(ap, double); break;
        case RTPOINT:
        case RT3DPOINT: {
            const double* p = va_arg(ap, const double*);
            for (int i = 0; i < 3; ++i) rb.resval.rpoint[i] = p ? p[i] : 0.0;
            if (type == RTPOINT) rb.resval.rpoint[2] = 0.0;
            break;
        }
        case RTSHORT: rb.resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case RTLONG: rb.resval.rlong = static_cast<int32_t>(va_arg(ap, int)); break;
        case RTENAME:
        case RTPICKS: {
            const long* n = va_arg(ap, const long*);
            rb.resval.rlname[0] = n ? n[0] : 0;
            rb.resval.rlname[1] = n ? n[1] : 0;
            break;
        }
        case RTLB:
        case RTLE: break;
        default: known = false; break;
        }
        if (known) items.push_back(rb);
    }
    va_end(ap);
    if (!known) {
        fail("Error: the command line takes no value of this type");
        return RTERROR;
    }
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i].rbnext = &items[i + 1];
    return acedCmd(items.empty() ? nullptr : items.data());
}

namespace cadhost {

bool command_pending() { return static_cast<bool>(state().pending); }

void reset_commands()
{
    state().pending.reset();  // nothing of it is kept
    reset_view_history();
}

}  // namespace cadhost
