// Reader and evaluator of the host's AutoLISP scripts.
#include "cadhost/script.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace cadhost {
namespace {

// One parsed form. Int uses ival, Real uses rval, and Str and Sym use text; List holds its
// elements in items, and Quote holds exactly one. line is where the form starts and ends up in
// error messages.
struct Node {
    enum Kind { Int, Real, Str, Sym, List, Quote } kind = Sym;
    long long ival = 0;
    double rval = 0;
    std::string text;
    std::vector<Node> items;
    int line = 0;
};

// Thrown by the reader and the evaluator alike; run_script turns it into a failed result.
struct Failure {
    int line;
    std::string message;
};

// (exit N): the script stops here with status N.
struct ExitRequest {
    // A type apart from Failure, because (exit 0) ends the script early and still counts as
    // success.
    int line;
    int status;
};

// Lists and quotes nest at most this deep; reading, evaluating and freeing a form recurse on it.
constexpr int kMaxNesting = 256;
// A list value holds at most this many result buffers ((setq a (list a a)) doubles a value).
constexpr size_t kMaxListItems = 100000;

// ---- reader ----

class Reader {
public:
    // Keeps only a reference, so the string must outlive the reader.
    explicit Reader(const std::string& t) : text_(t) {}

    // Reads every top-level form.
    std::vector<Node> read_all()
    {
        std::vector<Node> forms;
        for (;;) {
            skip_blanks();
            if (pos_ >= text_.size()) return forms;
            // Has to be caught here: read_atom stops in front of a ')' without consuming it, so
            // this loop would add empty atoms forever.
            if (text_[pos_] == ')') throw Failure{line_, "unexpected ')'"};
            forms.push_back(read_form());
        }
    }

private:
    // Newlines are counted here, in block comments and in strings. Any new code that moves past a
    // newline must count it too, or reported lines drift.
    void skip_blanks()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == ';') {
                // A line comment stops in front of its newline, which the outer loop then counts.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '|') skip_block_comment();
                else
                    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    void skip_block_comment()
    {
        // An unclosed comment is reported at the line where it opens, not at the end of the file.
        int start = line_;
        // Steps over both opening characters, so the '|' in ";|;" cannot also serve as the closing
        // one.
        pos_ += 2;
        while (pos_ + 1 < text_.size() && !(text_[pos_] == '|' && text_[pos_ + 1] == ';')) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ + 1 >= text_.size()) throw Failure{start, "unclosed comment ;|"};
        pos_ += 2;
    }

    Node read_form()
    {
        // The destructor lowers the count on every way out, whether by return or by exception.
        struct Depth {
            int& d;
            explicit Depth(int& v) : d(v) { ++d; }
            ~Depth() { --d; }
        } depth(depth_);
        // An atom counts as a level as well, so 255 lists around one atom are accepted and 256 are
        // not. Limiting the depth here also limits the recursion of the evaluator and of the Node
        // destructors, which follow the same tree.
        if (depth_ > kMaxNesting) throw Failure{line_, "forms nested deeper than " + std::to_string(kMaxNesting)};
        skip_blanks();
        if (pos_ >= text_.size()) throw Failure{line_, "unexpected end of file"};
        char c = text_[pos_];
        Node n;
        // Taken after the blanks are skipped, so it is the line of the form itself.
        n.line = line_;
        if (c == '(') {
            ++pos_;
            n.kind = Node::List;
            for (;;) {
                skip_blanks();
                if (pos_ >= text_.size()) throw Failure{n.line, "missing ')' for the list opened here"};
                if (text_[pos_] == ')') {
                    ++pos_;
                    return n;
                }
                // Only a dot followed by white space is refused; ".5" goes on to read_form as a
                // number.
                if (text_[pos_] == '.' && pos_ + 1 < text_.size() &&
                    std::isspace(static_cast<unsigned char>(text_[pos_ + 1])))
                    throw Failure{line_, "dotted pairs are not supported"};
                n.items.push_back(read_form());
            }
        }
        if (c == '\'') {
            ++pos_;
            n.kind = Node::Quote;
            // eval relies on a quote having exactly this one item.
            n.items.push_back(read_form());
            return n;
        }
        if (c == '"') return read_string();
        return read_atom();
    }

    // Reads up to the closing quote and decodes escapes on the way. Line breaks inside a string
    // are kept as text, and an unclosed string is reported at its opening line.
    Node read_string()
    {
        Node n;
        n.kind = Node::Str;
        n.line = line_;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size()) throw Failure{n.line, "unclosed string"};
            char c = text_[pos_++];
            if (c == '"') return n;
            if (c == '\n') ++line_;
            if (c != '\\') {
                n.text += c;
                continue;
            }
            if (pos_ >= text_.size()) throw Failure{n.line, "unclosed string"};
            char e = text_[pos_++];
            switch (e) {
            case 'n': n.text += '\n'; break;
            case 'r': n.text += '\r'; break;
            case 't': n.text += '\t'; break;
            case 'e': n.text += '\x1b'; break;
            case '\\': n.text += '\\'; break;
            case '"': n.text += '"'; break;
            default:
                // An octal escape takes up to three digits: \101 runs through 1, 8 and 65, giving
                // 'A'. Larger values keep their low eight bits, so \777 becomes 255.
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++k)
                        v = v * 8 + (text_[pos_++] - '0');
                    n.text += static_cast<char>(v & 0xFF);
                } else {
                    // For an unknown escape the backslash is dropped and the character kept.
                    n.text += e;
                }
            }
        }
    }

    // Stops in front of the delimiter, so a ')' right after a word is left for the list loop in
    // read_form.
    Node read_atom()
    {
        Node n;
        n.line = line_;
        size_t start = pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '\'' || c == '"' ||
                c == ';')
                break;
            ++pos_;
        }
        std::string word = text_.substr(start, pos_ - start);
        n.text = word;
        classify_number(n, word);
        return n;
    }

    // Tries an integer first, then a real, and requires the whole word to be used up. "12" is an
    // Int, "1.5" and "1e5" are Reals, and "12ab" fits neither and stays a symbol.
    static void classify_number(Node& n, const std::string& w)
    {
        n.kind = Node::Sym;
        if (w.empty()) return;
        const char* s = w.c_str();
        char* end = nullptr;
        bool digits = false;
        for (char c : w) digits |= std::isdigit(static_cast<unsigned char>(c)) != 0;
        // strtod also accepts words such as "inf" and "nan"; without a digit they must remain
        // symbols.
        if (!digits) return;
        errno = 0;
        long long iv = std::strtoll(s, &end, 10);
        if (*end == '\0') {
            // Integers are held to 32 bits, which the cast to int in make_int depends on.
            if (errno == ERANGE || iv > 2147483647LL || iv < -2147483648LL)
                throw Failure{n.line, "integer out of range: " + w};
            n.kind = Node::Int;
            n.ival = iv;
            return;
        }
        double rv = std::strtod(s, &end);
        if (*end == '\0') {
            n.kind = Node::Real;
            n.rval = rv;
        }
    }

    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;  // forms being read
};

// ---- values (owned resbuf chains; null = nil) ----

struct RbFree {
    void operator()(resbuf* rb) const { acutRelRb(rb); }
};
using Value = std::unique_ptr<resbuf, RbFree>;

Value atom(resbuf* rb) { return Value(rb); }

// Values that fit 16 bits become RTSHORT and larger ones RTLONG: 100 is short, 40000 is long. Code
// that accepts integers therefore has to check for both types.
Value make_int(long long v)
{
    if (v >= -32768 && v <= 32767) return atom(acutBuildList(RTSHORT, static_cast<int>(v), 0));
    return atom(acutBuildList(RTLONG, static_cast<int>(v), 0));
}

// Wraps element chains (each one value) into RTLB ... RTLE; nil elements become RTNIL.
Value make_list(std::vector<Value>& elems)
{
    // The empty list and nil are the same value, a null pointer.
    if (elems.empty()) return nullptr;
    resbuf* head = acutNewRb(RTLB);
    resbuf* tail = head;
    for (Value& e : elems) {
        // A nil element needs a buffer of its own, or it would vanish from the list: 1 and nil
        // give RTLB, RTSHORT, RTNIL, RTLE. release() passes the element's buffers on to the new
        // list.
        resbuf* chain = e ? e.release() : acutNewRb(RTNIL);
        tail->rbnext = chain;
        // An element can itself be a whole list, so the next one is linked after its last buffer,
        // not its first.
        tail = chain_last(chain);
    }
    tail->rbnext = acutNewRb(RTLE);
    return Value(head);
}

// A list of two or three reals becomes a point argument.
resbuf* as_argument(Value v)
{
    // An argument always occupies at least one buffer; eval_call needs a non-null chain to find
    // the next link.
    if (!v) return acutNewRb(RTNIL);
    resbuf* rb = v.get();
    if (rb->restype == RTLB) {
        double c[3] = {0, 0, 0};
        int n = 0;
        const resbuf* p = rb->rbnext;
        // Counts to four at most, which is enough to tell that a list is too long for a point, and
        // stores only the first three.
        for (; p && p->restype == RTREAL && n < 4; p = p->rbnext) {
            if (n < 3) c[n] = p->resval.rreal;
            ++n;
        }
        // The reals must be followed directly by the end of the list. (list 1.0 2.0) becomes an
        // RTPOINT, while (list 1 2) holds integers and stays a list.
        if (p && p->restype == RTLE && !p->rbnext && (n == 2 || n == 3)) {
            // The list is still owned by v and is freed on return; the new point buffer takes its
            // place.
            return acutBuildList(n == 2 ? RTPOINT : RT3DPOINT, c, 0);
        }
    }
    return v.release();
}

// ---- evaluator ----

class Evaluator {
public:
    // Returns a chain the caller owns, with null for nil. Errors leave as exceptions, so null
    // never signals a failure.
    Value eval(const Node& n)
    {
        switch (n.kind) {
        case Node::Int: return make_int(n.ival);
        case Node::Real: return atom(acutBuildList(RTREAL, n.rval, 0));
        case Node::Str: return atom(acutBuildList(RTSTR, n.text.c_str(), 0));
        case Node::Sym: return symbol_value(n);
        case Node::Quote: return data(n.items[0]);
        case Node::List: return eval_list(n);
        }
        return nullptr;
    }

private:
    static std::string lower(std::string s)
    {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    Value symbol_value(const Node& n)
    {
        // Lower case is used only to recognise nil and t; the lookup gets the name as written.
        std::string name = lower(n.text);
        if (name == "nil") return nullptr;
        if (name == "t") return atom(acutBuildList(RTT, 0));
        resbuf* v = nullptr;
        if (acedGetSym(n.text.c_str(), &v) != RTNORM) throw Failure{n.line, "cannot read symbol " + n.text};
        // A lone RTNIL is turned into null, because tests such as the one in eval_if look only at
        // the pointer.
        if (v && v->restype == RTNIL && !v->rbnext) {
            acutRelRb(v);
            return nullptr;
        }
        return Value(v);
    }

    // Turns a quoted form into a value without running it: lists become list values element by
    // element, and numbers and strings go through eval. Of the symbols only nil and t are
    // accepted.
    Value data(const Node& n)
    {
        switch (n.kind) {
        case Node::Sym: {
            std::string name = lower(n.text);
            if (name == "nil") return nullptr;
            if (name == "t") return atom(acutBuildList(RTT, 0));
            throw Failure{n.line, "quoted symbols are not supported: " + n.text};
        }
        case Node::Quote: throw Failure{n.line, "nested quote is not supported"};
        case Node::List: {
            std::vector<Value> elems;
            for (const Node& c : n.items) elems.push_back(data(c));
            return make_list(elems);
        }
        default: return eval(n);
        }
    }

    // Built-in forms are tested first, by lower-case name, so a defined function with the same
    // name is not reached through a call. Other names go to eval_call in their original spelling.
    Value eval_list(const Node& n)
    {
        if (n.items.empty()) return nullptr;
        const Node& head = n.items[0];
        if (head.kind != Node::Sym) throw Failure{head.line, "bad function in a call"};
        std::string name = lower(head.text);
        if (name == "quote") {
            if (n.items.size() != 2) throw Failure{n.line, "quote takes one argument"};
            return data(n.items[1]);
        }
        if (name == "setq") return eval_setq(n);
        if (name == "progn") {
            // Each assignment frees the value before it; a progn without forms yields nil.
            Value last;
            for (size_t i = 1; i < n.items.size(); ++i) last = eval(n.items[i]);
            return last;
        }
        if (name == "list") {
            std::vector<Value> elems;
            size_t items = 2;  // RTLB and RTLE
            for (size_t i = 1; i < n.items.size(); ++i) {
                elems.push_back(eval(n.items[i]));
                for (const resbuf* p = elems.back().get(); p && items <= kMaxListItems; p = p->rbnext) ++items;
                // Checked after each element, so an overlong list stops before its remaining
                // elements are evaluated. The count above gives up as soon as the limit is passed.
                if (items > kMaxListItems) throw Failure{n.line, "list too long"};
            }
            return make_list(elems);
        }
        if (name == "princ" || name == "prin1" || name == "print") return eval_print(n, name);
        if (name == "if") return eval_if(n);
        if (name == "not" || name == "null") return truth(!eval(one_argument(n, name)));
        if (name == "exit") return eval_exit(n);
        if (name == "findfile") return eval_findfile(n);
        if (name == "sslength") return eval_sslength(n);
        if (name == "=") return eval_equal(n);
        return eval_call(n, head.text);
    }

    static Value truth(bool b) { return b ? atom(acutBuildList(RTT, 0)) : nullptr; }

    static const Node& one_argument(const Node& n, const std::string& name)
    {
        // The size includes the function name itself, so 2 means one argument.
        if (n.items.size() != 2) throw Failure{n.line, name + " takes one argument"};
        return n.items[1];
    }

    // (if test then [else]): only the branch chosen is evaluated.
    Value eval_if(const Node& n)
    {
        if (n.items.size() != 3 && n.items.size() != 4) throw Failure{n.line, "if takes a test, a then form and an optional else form"};
        // Whatever is not nil counts as true, including 0 and an empty string.
        if (eval(n.items[1])) return eval(n.items[2]);
        if (n.items.size() == 4) return eval(n.items[3]);
        return nullptr;
    }

    // Leaves by exception in every case, so no form after it runs, however deeply the call is
    // nested. Without an argument the status is 0.
    Value eval_exit(const Node& n)
    {
        if (n.items.size() > 2) throw Failure{n.line, "exit takes at most one argument"};
        int status = 0;
        if (n.items.size() == 2) {
            Value v = eval(n.items[1]);
            // make_int picks the type by size, so a status out of range such as 40000 arrives as
            // RTLONG and is then refused by the range check below.
            if (!v || v->rbnext || (v->restype != RTSHORT && v->restype != RTLONG))
                throw Failure{n.line, "exit needs an integer status"};
            status = v->restype == RTSHORT ? v->resval.rint : v->resval.rlong;
            if (status < 0 || status > 255) throw Failure{n.line, "exit status out of 0..255"};
        }
        throw ExitRequest{n.line, status};
    }

    // (findfile name): name when a file of that name can be opened for reading, else nil.
    Value eval_findfile(const Node& n)
    {
        Value v = eval(one_argument(n, "findfile"));
        if (!v || v->restype != RTSTR || v->rbnext) throw Failure{n.line, "findfile needs a file name"};
        // Opens the name exactly as given; no other folders are tried.
        std::ifstream in(v->resval.rstring ? v->resval.rstring : "", std::ios::binary);
        return in ? std::move(v) : nullptr;
    }

    Value eval_sslength(const Node& n)
    {
        Value v = eval(one_argument(n, "sslength"));
        if (!v || v->restype != RTPICKS || v->rbnext) throw Failure{n.line, "sslength needs a selection set"};
        long length = 0;
        if (acedSSLength(v->resval.rlname, &length) != RTNORM) throw Failure{n.line, "sslength: no such selection set"};
        return make_int(length);
    }

    // (= a b): numbers by value, strings by their text.
    Value eval_equal(const Node& n)
    {
        if (n.items.size() != 3) throw Failure{n.line, "= takes two arguments"};
        Value a = eval(n.items[1]);
        Value b = eval(n.items[2]);
        double x = 0, y = 0;
        // Both numbers are compared as doubles, so (= 1 1.0) is true; 32-bit integers convert
        // without loss.
        if (number_of(a.get(), &x) && number_of(b.get(), &y)) return truth(x == y);
        if (a && b && a->restype == RTSTR && b->restype == RTSTR && !a->rbnext && !b->rbnext)
            return truth(std::strcmp(a->resval.rstring ? a->resval.rstring : "", b->resval.rstring ? b->resval.rstring : "") == 0);
        // Mixed types, lists and nil stop the script here instead of comparing as unequal.
        throw Failure{n.line, "= compares two numbers or two strings"};
    }

    // Accepts a single buffer holding one of the three number types; out is written only when it
    // returns true.
    static bool number_of(const resbuf* v, double* out)
    {
        if (!v || v->rbnext) return false;
        switch (v->restype) {
        case RTSHORT: *out = v->resval.rint; return true;
        case RTLONG: *out = v->resval.rlong; return true;
        case RTREAL: *out = v->resval.rreal; return true;
        default: return false;
        }
    }

    Value eval_setq(const Node& n)
    {
        // The count includes setq itself, so a valid form has an odd size: (setq a 1 b 2) has five
        // items.
        if (n.items.size() < 3 || n.items.size() % 2 == 0) throw Failure{n.line, "setq takes pairs of symbol and value"};
        Value last;
        // Pairs are assigned one after another, so (setq a 1 b a) gives b the new value of a. When
        // a pair fails, those before it stay set.
        for (size_t i = 1; i + 1 < n.items.size(); i += 2) {
            const Node& sym = n.items[i];
            if (sym.kind != Node::Sym) throw Failure{sym.line, "setq needs a symbol"};
            std::string s = lower(sym.text);
            if (s == "nil" || s == "t") throw Failure{sym.line, "cannot set " + sym.text};
            last = eval(n.items[i + 1]);
            // last keeps ownership of the chain, since it is also the result of the form. A nil
            // value is passed as a null pointer.
            if (acedPutSym(sym.text.c_str(), last.get()) != RTNORM) throw Failure{sym.line, "cannot set " + sym.text};
        }
        return last;
    }

    Value eval_print(const Node& n, const std::string& name)
    {
        if (n.items.size() > 2) throw Failure{n.line, name + " takes at most one argument"};
        // Without an argument nothing is printed, not even the line break of print.
        if (n.items.size() == 1) return nullptr;
        Value v = eval(n.items[1]);
        // princ writes strings as they are, while prin1 and print add quotes and escapes.
        std::string text = format_value(v.get(), name != "princ");
        if (name == "print") text = "\n" + text + " ";
        print(text);
        return v;
    }

    Value eval_call(const Node& n, const std::string& fname)
    {
        // Checked before the arguments are evaluated, so a call to an unknown function has no side
        // effects from them.
        if (!function_defined(fname)) throw Failure{n.line, "unknown function " + fname};
        resbuf* args = nullptr;
        // tail is the address of the link to fill next, so the first argument needs no special
        // case.
        resbuf** tail = &args;
        for (size_t i = 1; i < n.items.size(); ++i) {
            resbuf* a = as_argument(eval(n.items[i]));
            *tail = a;
            tail = &chain_last(a)->rbnext;
        }
        // From here on the arguments are freed on every way out, including the exception below.
        Value owned(args);
        resbuf* result = nullptr;
        int rc = invoke(fname, args, &result);
        if (rc != RTNORM) {
            // A failing function may still have set a result, and it has to be released before the
            // exception leaves.
            acutRelRb(result);
            std::string why = last_failure();
            throw Failure{n.line, "function " + fname + " failed" + (why.empty() ? "" : ": " + why)};
        }
        // A single buffer that means "no value" becomes null, the evaluator's form of nil.
        if (result && (result->restype == RTVOID || result->restype == RTNIL || result->restype == RTNONE) &&
            !result->rbnext) {
            acutRelRb(result);
            return nullptr;
        }
        return Value(result);
    }
};

// Writes six significant digits and keeps reals distinguishable from integers: 2.0 is printed as
// "2" first and then gets ".0". An exponent, "inf" or "nan" is recognised by its letters and left
// alone.
std::string format_real(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Uses the escapes that read_string understands, so printed text can be read back as the same
// string. A null pointer is written as an empty pair of quotes.
std::string quote_string(const char* s)
{
    std::string out = "\"";
    for (const char* p = s ? s : ""; *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\x1b': out += "\\e"; break;
        default: out += *p;
        }
    }
    return out + "\"";
}

std::string format_atom(const resbuf* rb, bool quoted)
{
    char buf[96];
    switch (rb->restype) {
    case RTSHORT: return std::to_string(rb->resval.rint);
    case RTLONG: return std::to_string(rb->resval.rlong);
    case RTREAL: case RTANG: case RTORINT: return format_real(rb->resval.rreal);
    case RTSTR: return quoted ? quote_string(rb->resval.rstring) : std::string(rb->resval.rstring ? rb->resval.rstring : "");
    case RTPOINT: return "(" + format_real(rb->resval.rpoint[0]) + " " + format_real(rb->resval.rpoint[1]) + ")";
    case RT3DPOINT:
        return "(" + format_real(rb->resval.rpoint[0]) + " " + format_real(rb->resval.rpoint[1]) + " " +
               format_real(rb->resval.rpoint[2]) + ")";
    case RTENAME:
        // Only the first word of the name is shown, in hexadecimal.
        std::snprintf(buf, sizeof buf, "<Entity name: %lx>", static_cast<unsigned long>(rb->resval.rlname[0]));
        return buf;
    case RTPICKS:
        std::snprintf(buf, sizeof buf, "<Selection set: %lx>", static_cast<unsigned long>(rb->resval.rlname[0]));
        return buf;
    case RTT: return "T";
    case RTNIL: return "nil";
    case RTVOID: case RTNONE: return "";
    case RTDOTE: return ".";
    default:
        // Types without a format of their own show their number, so they remain visible in the
        // output.
        std::snprintf(buf, sizeof buf, "<type %d>", rb->restype);
        return buf;
    }
}

}  // namespace

std::string format_value(const resbuf* value, bool quoted)
{
    if (!value) return "nil";
    std::string out;
    // Set after a value or a closing parenthesis and cleared after an opening one. RTLB, 1, 2.0,
    // RTLE therefore prints as "(1 2.0)", with no blank inside the parentheses.
    bool needSpace = false;
    for (const resbuf* p = value; p; p = p->rbnext) {
        if (p->restype == RTLE) {
            out += ")";
            needSpace = true;
            continue;
        }
        if (needSpace) out += " ";
        if (p->restype == RTLB) {
            out += "(";
            needSpace = false;
            continue;
        }
        out += format_atom(p, quoted);
        needSpace = true;
    }
    return out;
}

// Reads and evaluates a script and reports the outcome in the result; the script's own errors do
// not leave as exceptions.
ScriptResult run_script(const std::string& text)
{
    ScriptResult r;
    try {
        Reader reader(text);
        // The whole text is read before anything runs, so a syntax error on the last line prevents
        // even the first form from being evaluated.
        std::vector<Node> forms = reader.read_all();
        Evaluator ev;
        // The value of a top-level form is dropped. The first failure ends the loop, and what
        // earlier forms did stays done.
        for (const Node& f : forms) ev.eval(f);
    } catch (const Failure& f) {
        r.ok = false;
        r.line = f.line;
        r.message = f.message;
    } catch (const ExitRequest& e) {
        // Only status 0 counts as success, but the line and the status are recorded either way.
        r.ok = e.status == 0;
        r.line = e.line;
        r.exitStatus = e.status;
        if (e.status != 0) r.message = "the script stopped with (exit " + std::to_string(e.status) + ")";
    } catch (const std::exception& e) {
        // Exceptions from the library, such as a failed allocation, carry no script line, so
        // r.line is left as it was.
        r.ok = false;
        r.message = e.what();
    }
    return r;
}

ScriptResult run_script_file(const std::string& path)
{
    // Binary mode passes the bytes on unchanged. In files with CR LF line ends the reader skips
    // the CR as a blank and counts the LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptResult r;
        r.ok = false;
        r.message = std::string("cannot read the script file: ") + std::strerror(errno);
        return r;
    }
    std::stringstream ss;
    // An empty file leaves ss empty, which runs as a script without forms.
    ss << in.rdbuf();
    return run_script(ss.str());
}

}  // namespace cadhost
