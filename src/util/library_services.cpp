// Service table of the host-free libraries and its standalone defaults.
#include "util/library_services.h"

#include <cstdio>

namespace {

// fputs takes the text literally, so a '%' prints as itself and no line feed is added.
void standalonePrint(const char* text) { std::fputs(text, stdout); }
void standaloneMessageBox(const char* text) { std::fprintf(stderr, "%s\n", text); }

LibraryServices current = {standalonePrint, standaloneMessageBox};

}  // namespace

void setLibraryServices(const LibraryServices& services)
{
    // Each pointer falls back on its own, so the table never holds null and the two calls below
    // need no test.
    current.print = services.print ? services.print : standalonePrint;
    current.messageBox = services.messageBox ? services.messageBox : standaloneMessageBox;
}

void libraryPrint(const char* text) { current.print(text); }
void libraryMessageBox(const char* text) { current.messageBox(text); }
