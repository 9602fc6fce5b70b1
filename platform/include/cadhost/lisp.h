// AutoLISP: function registry, invocation, return values and symbols.
//
// A module defines functions with acedDefun while the host sends it a message; a function
// is called by sending the module the function-invocation message with acedGetFunCode set.
// Every chain the host hands out (arguments, symbol values, invoke results) is an owned copy
// that the caller releases with acutRelRb.
#pragma once
#include "cadhost/adscodes.h"
#include <functional>
#include <string>

// Defines a function of the module that is being sent a message now. RTNORM, or 0 on failure.
int acedDefun(const char* name, int fcode);
// Removes a function of the current module by code. RTNORM or RTERROR.
int acedUndef(const char* name, int fcode);
// The code of the function being invoked; negative (RTERROR) outside an invocation.
int acedGetFunCode();
// The arguments of the function being invoked (owned copy, nullptr when none).
struct resbuf* acedGetArgs();

int acedRetName(const ads_name name, int type);  // type RTENAME or RTPICKS
int acedRetList(const struct resbuf* list);      // the chain is the list's elements (nested lists as RTLB..RTLE)
int acedRetVal(const struct resbuf* value);
int acedRetStr(const char* s);
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetPoint(const ads_point p);
int acedRetNil();
int acedRetT();
int acedRetVoid();

// Calls an AutoLISP function: args starts with its name (RTSTR). RTERROR for an undefined function.
// The result is an owned copy: a list comes as RTLB, elements, RTLE; a single value bare.
int acedInvoke(const struct resbuf* args, struct resbuf** result);

// Reports a failure of the current function on the command line.
void acdbFail(const char* message);

// AutoLISP symbols. acedGetSym gives an owned copy (RTNIL when unset); acedPutSym with RTNIL or
// nullptr clears the symbol. Symbol names are compared without case.
int acedGetSym(const char* name, struct resbuf** value);
int acedPutSym(const char* name, struct resbuf* value);

namespace cadhost {

// A function implemented by the host or a stand-in: gets the arguments (may be null), returns
// its value through *result (owned by the host afterwards; nullptr = nil). Returns RTNORM or RTERROR.
using NativeFunction = std::function<int(const struct resbuf* args, struct resbuf** result)>;

// Registers a native function under an AutoLISP name (replaces an earlier one).
void define_native(const std::string& name, NativeFunction fn);
void undefine_native(const std::string& name);
// True when a function of that name is defined (native or by a module).
bool function_defined(const std::string& name);

// Calls a function by name with an argument chain. The value comes as acedInvoke gives it.
// Returns RTNORM, or RTERROR for an undefined function or a failure (acdbFail).
int invoke(const std::string& name, const struct resbuf* args, struct resbuf** result);

// The last message given to acdbFail (empty when none since the last clear).
const std::string& last_failure();
void clear_last_failure();

// Removes every symbol (a fresh AutoLISP session).
void clear_symbols();

}  // namespace cadhost
