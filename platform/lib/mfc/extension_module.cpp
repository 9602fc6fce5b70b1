// Stand-ins of the MFC extension-module calls: they keep the state and count the calls.
#include "cadhost/mfc.h"

#include <algorithm>
#include <vector>

namespace {

struct MfcState {
    cadhost::MfcCalls calls;
    bool failInit = false;
    std::vector<CDynLinkLibrary*> libraries;  // live objects, owned by their module state
};

// A static inside a function is built on first use, so module objects constructed during static
// initialisation already find it ready.
MfcState& state()
{
    static MfcState s;
    return s;
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE handle)
{
    // Counted before the failure switch is read, so refused attempts count too. A refused module
    // is left unchanged.
    ++state().calls.inits;
    if (state().failInit) return FALSE;
    module.bInitialized = TRUE;
    module.hModule = handle;
    module.hResource = handle;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL)
{
    ++state().calls.terms;
    // The matches are collected first because each delete runs the destructor, which removes the
    // object from state().libraries and would upset a loop over that vector.
    std::vector<CDynLinkLibrary*> mine;
    for (CDynLinkLibrary* lib : state().libraries)
        if (lib->m_pModule == &module) mine.push_back(lib);
    for (CDynLinkLibrary* lib : mine) delete lib;
    module.bInitialized = FALSE;
}

// Copies the module handle at construction, so AfxInitExtensionModule has to run first for
// m_hModule to hold it.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL) : m_pModule(&module), m_hModule(module.hModule)
{
    ++state().calls.libraries;
    ++state().calls.liveLibraries;
    state().libraries.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    auto& libs = state().libraries;
    libs.erase(std::remove(libs.begin(), libs.end(), this), libs.end());
    --state().calls.liveLibraries;
}

namespace cadhost {

MfcCalls mfc_calls() { return state().calls; }

void reset_mfc_calls()
{
    // The live count survives a reset: the objects still exist, and their destructors would
    // otherwise take it below zero.
    int live = state().calls.liveLibraries;
    state().calls = MfcCalls{};
    state().calls.liveLibraries = live;
}

void fail_extension_init(bool fail) { state().failInit = fail; }

}  // namespace cadhost
