// AutoLISP function registry, invocation and return values; AutoLISP symbols.
#include "cadhost/lisp.h"
#include "cadhost/console.h"
#include "module_internal.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace {

using cadhost::Module;

// Keeps functions under upper-case names, runs them by name and holds symbols as owned resbuf
// chains. A function is either a host callable, called directly, or a module and a code, reached
// by sending kInvkSubrMsg to that module's entry. While it handles the message, the module reads
// its code and arguments from the top Invocation and leaves its result there through the acedRet
// functions, which store with set_result. A handler reports failure with acdbFail, whose text
// invoke checks once the message returns. Everything shares one LispState, used without locking.
struct Function {
    Module* module = nullptr;        // defined by a module with this code ...
    int fcode = -1;
    cadhost::NativeFunction native;  // ... or by the host
};

// One function call in progress (calls nest when a handler invokes another function).
struct Invocation {
    int fcode = -1;
    resbuf* args = nullptr;    // owned
    resbuf* result = nullptr;  // owned; null = nil
    bool returned = false;
};

// Registry state: functions by upper-case name, calls in progress, symbols by upper-case name.
struct LispState {
    std::map<std::string, Function> functions;
    // Only module functions get an entry. A host function returns its value through the pointer
    // that invoke passes to it.
    std::vector<Invocation> calls;
    std::map<std::string, resbuf*, std::less<>> symbols;  // owned chains; null: unset
    // Empty means no failure, which is why acdbFail stores "error" when it is given no text.
    std::string lastFailure;
    Module* currentModule = nullptr;
};

LispState& state()
{
    static LispState s;
    return s;
}

std::string upper(const std::string& s)
{
    std::string u = s;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Takes ownership of value on every path: with no call in progress it is released here, otherwise
// it replaces and releases an earlier result. The last value a handler returns is therefore the
// one that counts. Null stands for nil.
int set_result(resbuf* value)
{
    if (state().calls.empty()) {
        acutRelRb(value);
        return RTERROR;
    }
    Invocation& call = state().calls.back();
    acutRelRb(call.result);
    call.result = value;
    call.returned = true;
    return RTNORM;
}

}  // namespace

namespace cadhost {

Module* current_module() { return state().currentModule; }
void set_current_module(Module* m) { state().currentModule = m; }

// Must run before the Module is destroyed, because the table holds bare pointers to it.
void forget_module_functions(const Module* m)
{
    auto& fns = state().functions;
    for (auto it = fns.begin(); it != fns.end();) {
        if (it->second.module == m) it = fns.erase(it);
        else ++it;
    }
}

void define_native(const std::string& name, NativeFunction fn)
{
    Function f;
    f.native = std::move(fn);
    // An existing entry of the same name is replaced, whether the host or a module defined it.
    state().functions[upper(name)] = std::move(f);
}

void undefine_native(const std::string& name) { state().functions.erase(upper(name)); }

bool function_defined(const std::string& name) { return state().functions.count(upper(name)) != 0; }

// Runs the named function and gives the caller ownership of the result chain, or releases it when
// result is null. An unknown name or a failed call returns RTERROR with *result null. A nil result
// also leaves *result null, so the return code is what tells the two apart.
int invoke(const std::string& name, const resbuf* args, resbuf** result)
{
    if (result) *result = nullptr;
    auto it = state().functions.find(upper(name));
    if (it == state().functions.end()) return RTERROR;
    Function fn = it->second;  // a handler may redefine functions while it runs
    state().lastFailure.clear();
    if (fn.native) {
        resbuf* value = nullptr;
        int rc = fn.native(args, &value);
        if (rc != RTNORM) {
            // A host function may have built a value before it failed, and that value is still
            // owned here.
            acutRelRb(value);
            return RTERROR;
        }
        if (result) *result = value;
        else acutRelRb(value);
        return RTNORM;
    }
    Invocation call;
    call.fcode = fn.fcode;
    call.args = copy_chain(args);
    state().calls.push_back(call);
    // The entry's return code is not looked at; failure is known from lastFailure alone.
    send_message(fn.module, AcRx::kInvkSubrMsg);
    // set_result wrote to the stacked entry, not to the local call, so the outcome must be read
    // back from the stack. Nested calls have popped their own entries by now, which leaves this
    // one on top.
    Invocation done = state().calls.back();
    state().calls.pop_back();
    acutRelRb(done.args);
    if (!state().lastFailure.empty()) {
        acutRelRb(done.result);
        return RTERROR;
    }
    if (result) *result = done.result;
    else acutRelRb(done.result);
    return RTNORM;
}

const std::string& last_failure() { return state().lastFailure; }
void clear_last_failure() { state().lastFailure.clear(); }

void clear_symbols()
{
    for (auto& kv : state().symbols) acutRelRb(kv.second);
    state().symbols.clear();
}

}  // namespace cadhost

// Works only while a module is handling a message, since that module becomes the owner. Failure
// returns 0, not RTERROR.
int acedDefun(const char* name, int fcode)
{
    Module* m = cadhost::current_module();
    if (!name || !*name || !m || fcode < 0) return 0;
    Function f;
    f.module = m;
    f.fcode = fcode;
    state().functions[upper(name)] = f;
    return RTNORM;
}

// Name, code and current module must all match, so a module cannot remove a function that another
// module defined.
int acedUndef(const char* name, int fcode)
{
    if (!name) return RTERROR;
    auto it = state().functions.find(upper(name));
    if (it == state().functions.end() || it->second.fcode != fcode ||
        it->second.module != cadhost::current_module())
        return RTERROR;
    state().functions.erase(it);
    return RTNORM;
}

int acedGetFunCode()
{
    if (state().calls.empty()) return RTERROR;
    return state().calls.back().fcode;
}

// The caller gets its own copy and must release it. Null means either no arguments or no call in
// progress.
struct resbuf* acedGetArgs()
{
    if (state().calls.empty()) return nullptr;
    return cadhost::copy_chain(state().calls.back().args);
}

int acedRetName(const ads_name name, int type)
{
    if (type != RTENAME && type != RTPICKS) return RTERROR;
    return set_result(acutBuildList(type, name, 0));
}

// Wraps a copy of the list in RTLB and RTLE, so a chain of two values becomes four nodes. A null
// list returns nil.
int acedRetList(const struct resbuf* list)
{
    if (!list) return set_result(nullptr);
    resbuf* lb = acutNewRb(RTLB);
    lb->rbnext = cadhost::copy_chain(list);
    cadhost::chain_last(lb)->rbnext = acutNewRb(RTLE);
    return set_result(lb);
}

// Copies the first node only; whatever follows it in the chain is ignored.
int acedRetVal(const struct resbuf* value)
{
    if (!value || value->restype == RTNIL) return set_result(nullptr);
    return set_result(cadhost::copy_one(value));
}

int acedRetStr(const char* s) { return set_result(acutBuildList(RTSTR, s ? s : "", 0)); }

int acedRetInt(int value)
{
    if (value >= -32768 && value <= 32767) return set_result(acutBuildList(RTSHORT, value, 0));
    return set_result(acutBuildList(RTLONG, value, 0));
}

int acedRetReal(ads_real value) { return set_result(acutBuildList(RTREAL, value, 0)); }
int acedRetPoint(const ads_point p) { return set_result(acutBuildList(RT3DPOINT, p, 0)); }
int acedRetNil() { return set_result(nullptr); }
int acedRetT() { return set_result(acutBuildList(RTT, 0)); }
int acedRetVoid() { return set_result(acutBuildList(RTVOID, 0)); }

// The first node holds the function name and the nodes after it are passed on as the arguments.
int acedInvoke(const struct resbuf* args, struct resbuf** result)
{
    if (result) *result = nullptr;
    if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
    return cadhost::invoke(args->resval.rstring, args->rbnext, result);
}

// Does not stop the handler: it prints and records the message, and invoke turns the call into an
// error once the handler returns.
void acdbFail(const char* message)
{
    std::string m = message ? message : "";
    state().lastFailure = m.empty() ? std::string("error") : m;
    cadhost::print("\nError: " + m + "\n");
}

namespace {

// A symbol name in upper case as upper makes it, held on the stack when short.
class SymbolKey {
public:
    explicit SymbolKey(const char* name) : size_(std::strlen(name))
    {
        if (size_ > sizeof held_) long_.resize(size_);
        // Names of up to 48 characters use held_ and longer ones use long_. The view method
        // repeats the same size test, so both must change together.
        char* out = size_ > sizeof held_ ? long_.data() : held_;
        for (size_t i = 0; i < size_; ++i) out[i] = ascii_upper(name[i]);
    }
    // Points into this object, so it must not outlive the key. That is why acedPutSym builds a
    // std::string from it for a new entry.
    std::string_view view() const { return {size_ > sizeof held_ ? long_.data() : held_, size_}; }

private:
    // The host runs in the C locale: toupper changes the ASCII letters only.
    static char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
    size_t size_;
    char held_[48];
    std::string long_;
};

}  // namespace

// An unset symbol is not an error: the caller receives a single RTNIL node and RTNORM. The chain
// is always the caller's to release.
int acedGetSym(const char* name, struct resbuf** value)
{
    if (!name || !value) return RTERROR;
    const SymbolKey key(name);
    auto it = state().symbols.find(key.view());
    if (it == state().symbols.end() || !it->second) {
        *value = acutBuildList(RTNIL, 0);
        return RTNORM;
    }
    *value = cadhost::copy_chain(it->second);
    return *value ? RTNORM : RTERROR;
}

int acedPutSym(const char* name, struct resbuf* value)
{
    if (!name || !*name) return RTERROR;
    auto& symbols = state().symbols;
    const SymbolKey key(name);
    auto it = symbols.find(key.view());
    const bool nil = !value || value->restype == RTNIL;
    resbuf* copy = nil ? nullptr : cadhost::copy_chain(value);
    // Unset (nil, or a chain that cannot be copied): its entry stays, empty, for the next value.
    if (it != symbols.end()) {
        acutRelRb(it->second);
        it->second = copy;
    } else if (copy) {
        symbols.emplace(std::string(key.view()), copy);
    }
    // Setting nil succeeds, while a chain that cannot be copied leaves the symbol unset and
    // returns RTERROR.
    return nil || copy ? RTNORM : RTERROR;
}
