// The MFC extension-module calls a module makes at load and unload. The host has no MFC: these
// stand-ins keep the module state and count their calls so tests can check the set-up.
#pragma once
#include "cadhost/win32types.h"

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
};

// Initialises the state for the module; FALSE when it fails (see fail_extension_init).
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Tears the state down and deletes the CDynLinkLibrary objects made on it.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// Links the module's resources into the host's chain. Made with new; AfxTermExtensionModule of
// its state deletes it.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    AFX_EXTENSION_MODULE* m_pModule;
    HMODULE m_hModule;
};

namespace cadhost {

struct MfcCalls {
    int inits = 0;          // AfxInitExtensionModule calls
    int terms = 0;          // AfxTermExtensionModule calls
    int libraries = 0;      // CDynLinkLibrary objects made
    int liveLibraries = 0;  // of those, not yet deleted
};
MfcCalls mfc_calls();
void reset_mfc_calls();  // counts only; live objects stay
// Makes the next AfxInitExtensionModule calls fail (tests).
void fail_extension_init(bool fail);

}  // namespace cadhost
