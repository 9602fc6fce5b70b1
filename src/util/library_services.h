// The two host services of the libraries that build without the host (the geometry library and the
// string class): command-line text and the modal message.
//
// State:
//   the service table  set by setLibraryServices (the module installs the host's command line and
//                      message box at load); until then text goes to standard output and messages
//                      to standard error.
#pragma once

struct LibraryServices {
    void (*print)(const char* text);       // command-line output, text as given (no format)
    void (*messageBox)(const char* text);  // modal message with only an OK button
};

// Installs a table; null members keep the standalone behaviour for that service.
void setLibraryServices(const LibraryServices& services);

void libraryPrint(const char* text);
void libraryMessageBox(const char* text);
