// The command line: reads the answers of acedCommand/acedCmd and runs the host commands.
//
// State: `pending` (the command that waits for more answers across calls, PLINE; null when none),
// `table` (the commands by name, built on first use); kept for speed only: the groups of the
// current colour, linetype and space (until a system variable changes), the room of group lists
// gone and of the last echo line.
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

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
        // From below: the binary exponent times a little less than log10(2), then counted up.
        int binary = static_cast<int>(std::bit_cast<uint64_t>(a) >> 52) - 1023;
        e = binary * 1233 >> 12;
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
    double whole = static_cast<double>(static_cast<long>(m));  // floor: m is positive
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

// The three digits of each number below 1000, so that six digits take two steps.
struct ThreeDigits {
    char text[1000][3];
    constexpr ThreeDigits() : text()
    {
        for (int i = 0; i < 1000; ++i) {
            text[i][0] = static_cast<char>('0' + i / 100);
            text[i][1] = static_cast<char>('0' + i / 10 % 10);
            text[i][2] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr ThreeDigits kThreeDigits;

// Room for one number as write_number writes it (the digits go in steps of eight).
constexpr size_t kNumberRoom = 32;

// Writes the first n (at most eight) of the sixteen chars at s; the end.
char* write_up_to_eight(char* p, const char* s, int n)
{
    std::memcpy(p, s, 8);
    return p + n;
}

constexpr char kZeros[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

// "%.6g" of six digits d (100000..999999) at exponent e, -4 <= e < 100, written at p; the end.
char* write_six_digits(char* p, bool negative, long d, int e)
{
    char digit[16] = {};
    std::memcpy(digit, kThreeDigits.text[d / 1000], 3);
    std::memcpy(digit + 3, kThreeDigits.text[d % 1000], 3);
    int used = 6;
    while (used > 1 && digit[used - 1] == '0') --used;  // %g drops trailing zeros
    if (negative) *p++ = '-';
    if (e >= 6) {
        *p++ = digit[0];
        if (used > 1) {
            *p++ = '.';
            p = write_up_to_eight(p, digit + 1, used - 1);
        }
        *p++ = 'e';
        *p++ = '+';
        *p++ = static_cast<char>('0' + e / 10);
        *p++ = static_cast<char>('0' + e % 10);
    } else if (e >= 0) {
        p = write_up_to_eight(p, digit, std::min(used, e + 1));
        if (used > e + 1) {
            *p++ = '.';
            p = write_up_to_eight(p, digit + e + 1, used - e - 1);
        }
        if (used < e + 1) p = write_up_to_eight(p, kZeros, e + 1 - used);
    } else {
        *p++ = '0';
        *p++ = '.';
        p = write_up_to_eight(p, kZeros, -e - 1);
        p = write_up_to_eight(p, digit, used);
    }
    return p;
}

// Writes v at p (kNumberRoom free) as "%.6g" writes it: by integer digits where they are sure,
// else through to_chars. The end.
char* format_number(char* p, double v)
{
    long digits = 0;
    int exponent = 0;
    if (six_digits(std::fabs(v), digits, exponent)) return write_six_digits(p, v < 0, digits, exponent);
    return std::to_chars(p, p + kNumberRoom, v, std::chars_format::general, 6).ptr;
}

// The text format_number gave for a number, kept by the number's bits.
struct NumberText {
    uint64_t bits = 0;
    size_t size = 0;  // 0: none kept
    char text[24];
};

// The texts kept, by a hash of the bits: an echo repeats its numbers (the scales, the elevation of
// both points, the row of a direction point).
NumberText g_keptNumbers[64];

NumberText& kept_number(uint64_t bits) { return g_keptNumbers[(bits * 0x9E3779B97F4A7C15ull) >> 58]; }

// format_number of v at p, kept in k for v's bits (the room of p holds a whole kept text).
[[gnu::noinline]] char* write_and_keep_number(char* p, double v, NumberText& k)
{
    char* end = format_number(p, v);
    const size_t n = static_cast<size_t>(end - p);
    if (n <= sizeof k.text) {
        k.bits = std::bit_cast<uint64_t>(v);
        k.size = n;
        std::memcpy(k.text, p, sizeof k.text);  // within the room of p
    }
    return end;
}

// format_number of v, the text kept for v's bits given again.
inline char* write_number(char* p, double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    NumberText& k = kept_number(bits);
    if (k.size == 0 || k.bits != bits) return write_and_keep_number(p, v, k);
    std::memcpy(p, k.text, sizeof k.text);  // within the room of p
    return p + k.size;
}

// The command of a word as bare_name reads it, without making the name.
const CommandFn* find_command(const std::string& word)
{
    size_t i = word.find_first_not_of("_.-'");
    std::string_view name = i == std::string::npos ? std::string_view() : std::string_view(word).substr(i);
    for (const auto& [n, fn] : state().table)
        if (same_upper(name, n)) return &fn;
    return nullptr;
}

// CMDECHO as the echo reads it: 0 keeps commands off the command line.
bool echo_on()
{
    static SysvarNumber cmdecho("CMDECHO", 1);
    return static_cast<int>(cmdecho.get()) != 0;
}

// The room of CommandEcho's line, kept for the next echo; taken while an echo is open.
struct EchoRoom {
    std::string room;
    bool taken = false;
};

EchoRoom& echo_room()
{
    static EchoRoom kept;
    return kept;
}

constexpr size_t kEchoRoom = 256;  // room for the usual echo line

// The echo of a command and its answers, written by append into one line kept for the next echo;
// CMDECHO 0 keeps it off the command line (and unmade).
template <class Append>
void echo(Append append)
{
    if (!echo_on()) return;
    static std::string line;
    line.clear();
    append(line);
    print_command_echo(line);
}

// Runs the commands of one call. RTNORM, or RTERROR after the first failure.
int run_answers(Answers& a)
{
    InterpreterState& s = state();
    if (s.pending) {
        a.start_echo();
        Outcome o = s.pending->resume(a);
        echo([&](std::string& line) {
            line += '\n';
            line += s.pending->name();
            a.append_echo(line);
            line += '\n';
        });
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
            echo([&](std::string& line) {
                line += "\nCommand: ";
                t->append_shown(line);
                line += '\n';
            });
            fail("Unknown command \"" + t->shown() + "\".  Press F1 for help.");
            return RTERROR;
        }
        if (t->text.empty()) continue;  // Enter at the command prompt repeats nothing here
        const CommandFn* fn = find_command(t->text);
        if (!fn) {
            echo([&](std::string& line) {
                line += "\nCommand: ";
                line += t->text;
                line += '\n';
            });
            fail("Unknown command \"" + bare_name(t->text) + "\".  Press F1 for help.");
            return RTERROR;
        }
        a.start_echo();
        std::unique_ptr<PendingCommand> pending;
        Outcome o = (*fn)(a, &pending);
        echo([&](std::string& line) {
            line += "\nCommand: ";
            line += t->text;
            a.append_echo(line);
            line += '\n';
        });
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

namespace {

// Room for what write_numbers writes.
constexpr size_t kNumbersRoom = 3 * kNumberRoom;

// The shown text of a Point or Number token, written at p; the end.
char* write_numbers(const Token& t, char* p)
{
    if (t.kind == Token::Number) return write_number(p, t.value);
    p = write_number(p, t.pt[0]);
    *p++ = ',';
    p = write_number(p, t.pt[1]);
    if (t.is3d) {
        *p++ = ',';
        p = write_number(p, t.pt[2]);
    }
    return p;
}

}  // namespace

void Token::append_shown(std::string& out) const
{
    switch (kind) {
    case Word: out += text.empty() ? "\"\"" : text; break;
    case Point:
    case Number: {
        char buf[kNumbersRoom];
        out.append(buf, write_numbers(*this, buf));
        break;
    }
    case Name:
    case Selection:
        out += "<Entity name: ";
        out += handle_text(name);
        out += '>';
        break;
    case Picks: out += "<Selection set>"; break;
    }
}

bool tokens_of_chain(const resbuf* rb, std::vector<Token>& out, std::string& error)
{
    // The elevation of the 2D points, read once for the chain.
    std::optional<double> elevation;
    auto elevation_of_2d = [&] {
        if (!elevation) elevation = current_elevation();
        return *elevation;
    };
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
            if (!t.is3d) t.pt[2] = elevation_of_2d();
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
            if (p->restype == RTPOINT) t.pt[2] = elevation_of_2d();
            rb = e;
            break;
        }
        default: error = "the command line takes no value of type " + std::to_string(rb->restype); return false;
        }
        out.push_back(std::move(t));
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
    append_echo(text);
    return text;
}

void Answers::append_echo(std::string& out) const
{
    for (size_t i = echoFrom_; i < pos_; ++i) {
        const Token& t = tokens_[i];
        if (t.kind == Token::Point || t.kind == Token::Number) {  // the numbers and their space at once
            char buf[1 + kNumbersRoom];
            buf[0] = ' ';
            out.append(buf, write_numbers(t, buf + 1));
        } else {
            out += ' ';
            t.append_shown(out);
        }
    }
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
    size_t i = t->text.find_first_not_of("_");
    if (i == std::string::npos) return false;
    std::string_view w = std::string_view(t->text).substr(i), n = name;
    if (w.size() < abbrev || w.size() > n.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
        if (db::ascii_upper(w[k]) != db::ascii_upper(n[k])) return false;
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

CommandEcho::CommandEcho(const char* name) : on_(echo_on())
{
    if (!on_) return;
    EchoRoom& kept = echo_room();
    if (!kept.taken) {
        kept.taken = shared_ = true;
        room_ = &kept.room;
    }
    if (room_->size() < kEchoRoom) room_->resize(kEchoRoom);
    append("\nCommand: ");
    append(name);
}

CommandEcho::~CommandEcho()
{
    if (shared_) echo_room().taken = false;
}

void CommandEcho::grow(size_t n) { room_->resize(std::max(2 * room_->size(), used_ + n)); }

void CommandEcho::append(std::string_view s)
{
    std::memcpy(room(s.size()), s.data(), s.size());
    used_ += s.size();
}

CommandEcho& CommandEcho::word(std::string_view w)
{
    if (!on_) return *this;
    if (w.empty()) w = "\"\"";
    char* p = room(1 + w.size());
    *p = ' ';
    std::memcpy(p + 1, w.data(), w.size());
    used_ += 1 + w.size();
    return *this;
}

// Appends " a[,b[,c]]": count numbers, at most three.
void CommandEcho::coordinates(const double* p, int count)
{
    char* start = room(1 + kNumbersRoom);
    char* end = start;
    *end++ = ' ';
    for (int i = 0; i < count; ++i) {
        if (i > 0) *end++ = ',';
        end = write_number(end, p[i]);
    }
    used_ += static_cast<size_t>(end - start);
}

CommandEcho& CommandEcho::point(const double p[3])
{
    if (on_) coordinates(p, 3);
    return *this;
}

CommandEcho& CommandEcho::plan_point(const double p[2])
{
    if (on_) coordinates(p, 2);
    return *this;
}

CommandEcho& CommandEcho::number(double v)
{
    if (on_) coordinates(&v, 1);
    return *this;
}

void CommandEcho::print()
{
    if (!on_) return;
    append("\n");
    print_command_echo(std::string_view(room_->data(), used_));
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

double SysvarNumber::get()
{
    if (!known_ || readAt_ != sysvar_changes()) {
        value_ = sysvar_real(name_, fallback_);
        readAt_ = sysvar_changes();
        known_ = true;
    }
    return value_;
}

double current_elevation()
{
    static SysvarNumber elevation("ELEVATION", 0.0);
    return elevation.get();
}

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

namespace {

// Group lists of entity lists gone, emptied, kept with their room for the next ones.
std::vector<db::Groups>& spare_lists()
{
    static std::vector<db::Groups> spare;
    return spare;
}

db::Groups take_list()
{
    std::vector<db::Groups>& spare = spare_lists();
    db::Groups g;
    if (spare.empty()) {
        g.reserve(16);  // room for the groups of a simple entity
    } else {
        g = std::move(spare.back());
        spare.pop_back();
    }
    return g;
}

}  // namespace

EntityList::EntityList(const char* type, bool withCurrent) : groups_(take_list()), withCurrent_(withCurrent)
{
    groups_.push_back(db::make_str(0, type));
}

EntityList::EntityList(const db::Group& type, bool withCurrent) : groups_(take_list()), withCurrent_(withCurrent)
{
    groups_.push_back(type);
}

EntityList::~EntityList()
{
    std::vector<db::Groups>& spare = spare_lists();
    if (spare.size() >= 8) return;
    groups_.clear();
    spare.push_back(std::move(groups_));
}

// Each value as acutBuildList stores it for its code's kind.
EntityList& EntityList::str(int code, std::string_view s)
{
    db::Group& g = groups_.emplace_back();
    g.code = code;
    g.text.assign(s.data(), s.size());
    return *this;
}

EntityList& EntityList::point(int code, double x, double y, double z)
{
    double p[3] = {x, y, z};
    return point(code, p);
}

namespace {

// The groups a new entity takes for the current colour (62), linetype (6) and space (67), worked
// out from CECOLOR, CELTYPE, TILEMODE and CVPORT again only after a system variable changed.
struct CurrentGroups {
    bool known = false;
    uint64_t changes = 0;  // sysvar_changes() when worked out
    db::Groups groups;
};

const db::Groups& current_groups()
{
    static CurrentGroups current;
    if (current.known && current.changes == sysvar_changes()) return current.groups;
    current.groups.clear();
    int c = colour_number(sysvar_str("CECOLOR", "BYLAYER"));
    if (c >= 0 && c != 256) current.groups.push_back(db::make_int(62, c));
    std::string lt = sysvar_str("CELTYPE", "BYLAYER");
    if (upper(lt) != "BYLAYER") current.groups.push_back(db::make_str(6, lt));
    if (current_space() == Space::Paper) current.groups.push_back(db::make_int(67, 1));
    current.known = true;
    current.changes = sysvar_changes();
    return current.groups;
}

}  // namespace

EntityList& EntityList::restart(const db::Group& type, bool withCurrent)
{
    groups_.clear();
    groups_.push_back(type);
    withCurrent_ = withCurrent;
    return *this;
}

int EntityList::make()
{
    if (withCurrent_) {
        withCurrent_ = false;
        const db::Groups& current = current_groups();
        groups_.insert(groups_.end(), current.begin(), current.end());
    }
    int made = db::make_entity_from_groups(std::move(groups_), nullptr);
    groups_.clear();  // taken apart; the room is kept for the next list
    return made;
}

EntityList& EntityList::begin_normal_form()
{
    static const db::Group kEntityMarker = db::make_str(100, "AcDbEntity");
    groups_.push_back(kEntityMarker);
    if (!withCurrent_) return *this;
    withCurrent_ = false;
    const db::Groups& current = current_groups();
    for (int code : {67, 6, 62})  // the order of the normal form
        for (const db::Group& g : current)
            if (g.code == code) groups_.push_back(g);
    return *this;
}

namespace {

// Whether an entity can be given the layer group itself: a name a table takes (else the list goes
// without one and takes it where the drawing puts it in).
bool layer_to_give(const db::Group& layer)
{
    static auto* lastValid = new db::GroupText;  // held: its text keeps its index
    if (!layer.text.empty() && layer.text == *lastValid) return true;
    if (!db::valid_table_name(layer.text.str())) return false;
    *lastValid = layer.text;
    return true;
}

const db::Group* current_group(const db::Groups& current, int code)
{
    for (const db::Group& g : current)
        if (g.code == code) return &g;
    return nullptr;
}

}  // namespace

NormalData::NormalData(const db::Group& type, size_t more) : type_(type)
{
    static const db::Group kEntityMarker = db::make_str(100, "AcDbEntity");
    const db::Groups& current = current_groups();
    const db::Group* space = current_group(current, 67);
    if (space && space->num == 0) space = nullptr;  // model space goes without
    const db::Group& layer = db::current_layer_group();
    const bool giveLayer = layer_to_give(layer);
    const db::Group* linetype = current_group(current, 6);
    const db::Group* colour = current_group(current, 62);
    data_.reserve(1 + (space ? 1 : 0) + (giveLayer ? 1 : 0) + (linetype ? 1 : 0) + (colour ? 1 : 0) + more);
    data_.push_back(kEntityMarker);
    if (space) data_.push_back(*space);
    if (giveLayer) data_.push_back(layer);
    if (linetype) data_.push_back(*linetype);
    if (colour) data_.push_back(*colour);
}

NormalData& NormalData::str(int code, std::string_view s)
{
    db::Group& g = data_.emplace_back();
    g.code = code;
    g.text.assign(s.data(), s.size());
    return *this;
}

int NormalData::make() { return db::make_entity_from_normal_data(type_, std::move(data_), nullptr); }

int EntityList::make_in_normal_form()
{
    int made = db::make_entity_in_normal_form(std::move(groups_), nullptr);
    groups_.clear();  // taken apart; the room is kept for the next list
    return made;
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
    tokens.reserve(8);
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
    items.reserve(16);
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
