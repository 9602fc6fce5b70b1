// AutoLISP literals of the answers file: read, compared with argument chains, turned into results.
#pragma once
#include "cadhost/adscodes.h"
#include <string>
#include <vector>

namespace cadhost {

struct LispValue {
    enum Kind { Nil, T, Int, Real, Str, Sym, List, Any } kind = Nil;
    long long ival = 0;
    double rval = 0;
    std::string text;              // Str and Sym
    std::vector<LispValue> items;  // List
};

// Reads blank-separated literals: integers, reals, "strings", nil, T, (lists), symbols; * is Any.
bool read_lisp_literals(const std::string& text, std::vector<LispValue>& out, std::string& error);
// The values of an argument chain (RTLB..RTLE and points become lists).
std::vector<LispValue> lisp_values_of_chain(const struct resbuf* rb);
// Pattern against value: Any matches all; numbers compare as numbers; nil equals the empty list.
bool lisp_value_matches(const LispValue& pattern, const LispValue& value);
// An owned chain as a function returns it (nil = nullptr; a list as RTLB ... RTLE).
struct resbuf* chain_of_lisp_value(const LispValue& v);
// As prin1 shows it.
std::string format_lisp_value(const LispValue& v);

}  // namespace cadhost
