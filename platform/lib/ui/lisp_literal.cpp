// AutoLISP literals of the answers file.
#include "lisp_literal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace cadhost {
namespace {

// Lists nest at most this deep; reading and freeing a literal recurse on it.
constexpr int kMaxListNesting = 256;

// A recursive descent reader around one cursor, pos_. read_one chooses the reader by the first
// character, and on success each reader leaves pos_ just behind what it used. A false result sets
// error and is passed straight up, ending the whole read.
class LiteralReader {
public:
    explicit LiteralReader(const std::string& t) : text_(t) {}

    bool read_all(std::vector<LispValue>& out, std::string& error)
    {
        for (;;) {
            skip_blanks();
            // Reaching the end between values is success, so blank text yields true and adds
            // nothing.
            if (pos_ >= text_.size()) return true;
            LispValue v;
            if (!read_one(v, error)) return false;
            out.push_back(std::move(v));
        }
    }

private:
    void skip_blanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    bool read_one(LispValue& v, std::string& error)
    {
        // Callers skip blanks and check for the end first, so there is a character to look at.
        char c = text_[pos_];
        if (c == ')') {
            error = "unexpected ')'";
            return false;
        }
        if (c == '(') return read_list(v, error);
        if (c == '"') return read_string(v, error);
        std::string atom;
        // An atom also ends at a parenthesis or quote, so abc(1) is a symbol and a list. The first
        // character is none of these, so the cursor always advances.
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
               text_[pos_] != '(' && text_[pos_] != ')' && text_[pos_] != '"')
            atom += text_[pos_++];
        classify_atom(atom, v);
        return true;
    }

    bool read_list(LispValue& v, std::string& error)
    {
        // The count is tested before it goes up: 256 nested lists are read, the 257th is refused.
        if (depth_ >= kMaxListNesting) {
            error = "lists nested deeper than " + std::to_string(kMaxListNesting);
            return false;
        }
        ++depth_;
        bool ok = read_items(v, error);
        --depth_;
        return ok;
    }

    bool read_items(LispValue& v, std::string& error)
    {
        ++pos_;
        v.kind = LispValue::List;
        for (;;) {
            skip_blanks();
            if (pos_ >= text_.size()) {
                error = "missing ')'";
                return false;
            }
            if (text_[pos_] == ')') {
                ++pos_;
                // An empty list is stored as Nil, as lisp_values_of_chain does too, so () and nil
                // match each other.
                if (v.items.empty()) v.kind = LispValue::Nil;
                return true;
            }
            LispValue item;
            if (!read_one(item, error)) return false;
            v.items.push_back(std::move(item));
        }
    }

    bool read_string(LispValue& v, std::string& error)
    {
        ++pos_;
        v.kind = LispValue::Str;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return true;
            // The escaped character is consumed here, before the quote test can see it, so \" does
            // not close the string. Characters other than n, t and r stand for themselves.
            if (c == '\\' && pos_ < text_.size()) {
                char e = text_[pos_++];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            }
            v.text += c;
        }
        error = "unterminated string";
        return false;
    }

    static void classify_atom(const std::string& atom, LispValue& v)
    {
        char* end = nullptr;
        // Integers are tried first because strtod would also accept them. The whole atom must be
        // used up: 12 is Int, 12.5 stops at the dot and becomes Real, 12abc fails both and becomes
        // a symbol.
        long long i = std::strtoll(atom.c_str(), &end, 10);
        if (!atom.empty() && *end == '\0') {
            v.kind = LispValue::Int;
            v.ival = i;
            return;
        }
        double r = std::strtod(atom.c_str(), &end);
        if (!atom.empty() && *end == '\0') {
            v.kind = LispValue::Real;
            v.rval = r;
            return;
        }
        // The capitals serve only to recognise nil and t in either case; a symbol keeps its own
        // spelling.
        std::string up;
        for (char c : atom) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up == "NIL") v.kind = LispValue::Nil;
        else if (up == "T") v.kind = LispValue::T;
        else if (atom == "*") v.kind = LispValue::Any;
        else {
            v.kind = LispValue::Sym;
            v.text = atom;
        }
    }

    // Held by reference, so the text must outlive the reader.
    const std::string& text_;
    size_t pos_ = 0;
    int depth_ = 0;  // lists being read
};

LispValue real_value(double r)
{
    LispValue v;
    v.kind = LispValue::Real;
    v.rval = r;
    return v;
}

bool is_number(const LispValue& v) { return v.kind == LispValue::Int || v.kind == LispValue::Real; }
double number_of(const LispValue& v) { return v.kind == LispValue::Int ? double(v.ival) : v.rval; }

void append(resbuf*& head, resbuf*& tail, resbuf* rb)
{
    if (!rb) return;
    if (!head) head = rb;
    else tail->rbnext = rb;
    // rb may be a whole chain, as for a nested list, so the tail moves to its last node and not to
    // rb itself.
    tail = chain_last(rb);
}

resbuf* element_chain(const LispValue& v)
{
    switch (v.kind) {
    case LispValue::Nil: return acutBuildList(RTNIL, 0);
    case LispValue::T: return acutBuildList(RTT, 0);
    case LispValue::Int:
        // The 16-bit range decides the type: 32767 goes out as RTSHORT, 32768 as RTLONG. The int
        // casts matter because variadic arguments are not converted to the type the callee reads.
        if (v.ival >= -32768 && v.ival <= 32767) return acutBuildList(RTSHORT, int(v.ival), 0);
        return acutBuildList(RTLONG, int(v.ival), 0);
    case LispValue::Real: return acutBuildList(RTREAL, v.rval, 0);
    // Strings and symbols both leave as RTSTR, so the receiver cannot tell them apart.
    case LispValue::Str:
    case LispValue::Sym:
    case LispValue::Any: return acutBuildList(RTSTR, v.text.c_str(), 0);
    case LispValue::List: {
        resbuf* head = acutBuildList(RTLB, 0);
        resbuf* tail = head;
        // A nested list brings its own RTLB and RTLE and is spliced in whole; a nil inside a list
        // is an RTNIL node, so it keeps its place.
        for (const LispValue& item : v.items) append(head, tail, element_chain(item));
        append(head, tail, acutBuildList(RTLE, 0));
        return head;
    }
    }
    return nullptr;
}

std::string format_real(double r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", r);
    std::string s = buf;
    // Keeps a real recognisable as one: 2 prints as 2.0, while 1234567 becomes 1.23457e+06 and
    // needs nothing added.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

bool read_lisp_literals(const std::string& text, std::vector<LispValue>& out, std::string& error)
{
    // Values are appended to out without clearing it, and those read before an error remain there.
    return LiteralReader(text).read_all(out, error);
}

std::vector<LispValue> lisp_values_of_chain(const resbuf* rb)
{
    std::vector<LispValue> top;
    std::vector<std::vector<LispValue>> open;  // lists being read (RTLB without its RTLE yet)
    // Finished values go to the innermost open list, or to the top level when none is open.
    auto out = [&]() -> std::vector<LispValue>& { return open.empty() ? top : open.back(); };
    for (; rb; rb = rb->rbnext) {
        LispValue v;
        switch (rb->restype) {
        case RTLB: open.emplace_back(); continue;
        case RTLE:
            // A stray RTLE has no list to close and is skipped.
            if (open.empty()) continue;
            v.kind = open.back().empty() ? LispValue::Nil : LispValue::List;
            v.items = open.back();
            // Popped before the push at the end of the loop, so that out() then names the
            // enclosing list.
            open.pop_back();
            break;
        // The dot leaves no trace: a dotted pair reads as a plain list of two items.
        case RTDOTE: continue;
        case RTSHORT: v.kind = LispValue::Int; v.ival = rb->resval.rint; break;
        case RTLONG: v.kind = LispValue::Int; v.ival = rb->resval.rlong; break;
        case RTREAL:
        case RTANG: v = real_value(rb->resval.rreal); break;
        case RTSTR: v.kind = LispValue::Str; v.text = rb->resval.rstring ? rb->resval.rstring : ""; break;
        case RTNIL:
        case RTNONE: v.kind = LispValue::Nil; break;
        case RTT: v.kind = LispValue::T; break;
        case RTPOINT:
        case RT3DPOINT:
            v.kind = LispValue::List;
            // A point matches a list pattern of reals: two for RTPOINT, three for RT3DPOINT.
            for (int i = 0; i < (rb->restype == RTPOINT ? 2 : 3); ++i) v.items.push_back(real_value(rb->resval.rpoint[i]));
            break;
        default: {
            char buf[64];
            // Other types become a symbol made of the type code and first name word in hex, such
            // as <7:ff> for type 7 and 255.
            std::snprintf(buf, sizeof buf, "<%d:%lx>", rb->restype, rb->resval.rlname[0]);
            v.kind = LispValue::Sym;
            v.text = buf;
        }
        }
        out().push_back(v);
    }
    while (!open.empty()) {  // an unbalanced chain: close what is open
        LispValue v;
        v.kind = LispValue::List;
        // The innermost list closes first, so each one lands in its parent before the parent is
        // closed.
        v.items = open.back();
        open.pop_back();
        out().push_back(v);
    }
    return top;
}

bool lisp_value_matches(const LispValue& p, const LispValue& v)
{
    if (p.kind == LispValue::Any) return true;
    // Int and Real compare by value, so 2 matches 2.0. The tolerance grows with the pattern: 1e-9
    // at 0, about 1e-6 at 1000.
    if (is_number(p) && is_number(v)) return std::fabs(number_of(p) - number_of(v)) <= 1e-9 * (1 + std::fabs(number_of(p)));
    if (p.kind != v.kind) return false;
    switch (p.kind) {
    case LispValue::Str:
    case LispValue::Sym: return p.text == v.text;
    case LispValue::List:
        // Lengths must agree, so * inside a list stands for exactly one item, not for the rest.
        if (p.items.size() != v.items.size()) return false;
        for (size_t i = 0; i < p.items.size(); ++i)
            if (!lisp_value_matches(p.items[i], v.items[i])) return false;
        return true;
    // Nil and T carry no data, so equal kinds are enough.
    default: return true;
    }
}

resbuf* chain_of_lisp_value(const LispValue& v)
{
    // Only an outermost nil becomes a null chain; element_chain builds a node for one inside a
    // list.
    if (v.kind == LispValue::Nil) return nullptr;
    return element_chain(v);
}

std::string format_lisp_value(const LispValue& v)
{
    switch (v.kind) {
    case LispValue::Nil: return "nil";
    case LispValue::T: return "T";
    case LispValue::Int: return std::to_string(v.ival);
    case LispValue::Real: return format_real(v.rval);
    case LispValue::Sym: return v.text;
    case LispValue::Any: return "*";
    case LispValue::Str: {
        std::string s = "\"";
        for (char c : v.text) {
            // Quotes and backslashes get a backslash and a line break becomes \n, so read_string
            // restores the same text.
            if (c == '"' || c == '\\') s += '\\';
            if (c == '\n') {
                s += "\\n";
                continue;
            }
            s += c;
        }
        return s + "\"";
    }
    case LispValue::List: {
        std::string s = "(";
        for (size_t i = 0; i < v.items.size(); ++i) s += (i ? " " : "") + format_lisp_value(v.items[i]);
        return s + ")";
    }
    }
    return "";
}

}  // namespace cadhost
