// Service table of the TIN files and its standalone defaults.
#include "tin/tin_file_services.h"

namespace {

// Sends file opening, rewriting and the step after a save through one table of function pointers,
// which starts with the standalone defaults. The wrappers read the table at each call, so a new
// one takes effect at once.
FILE* standaloneOpen(const char* path, const char* mode) { return std::fopen(path, mode); }
MtRewrite* standaloneRewrite(const char*) { return nullptr; }
void standaloneAfterSave(const char*, MtTIN*) {}

const TinFileServices kStandalone = {standaloneOpen, standaloneRewrite, standaloneAfterSave};
TinFileServices current = kStandalone;

template <typename F>
F chosen(F given, F fallback) { return given != nullptr ? given : fallback; }

}  // namespace

void setTinFileServices(const TinFileServices& services)
{
    // A null member falls back to the standalone function, not to the one installed before, so the
    // wrappers can call each pointer without a test.
    current.open = chosen(services.open, kStandalone.open);
    current.openRewrite = chosen(services.openRewrite, kStandalone.openRewrite);
    current.afterSave = chosen(services.afterSave, kStandalone.afterSave);
}

void resetTinFileServices() { current = kStandalone; }

FILE* tinOpenFile(const char* path, const char* mode) { return path != nullptr ? current.open(path, mode) : nullptr; }

std::unique_ptr<MtRewrite> tinOpenRewrite(const char* path)
{
    return std::unique_ptr<MtRewrite>(path != nullptr ? current.openRewrite(path) : nullptr);
}

void tinAfterSave(const char* path, MtTIN* tin) { current.afterSave(path, tin); }
