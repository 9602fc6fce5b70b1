// What the TIN files need of their host: opening a file by a module path, the rewrite of a file
// (a temporary file renamed over it only when everything was written), and what follows a save.
//
// State: the service table, set by setTinFileServices (the module installs the host's path shim,
// its rewrite helper and the post-save checks at load). Standalone, files open with fopen, no
// rewrite can be made (a save fails) and nothing follows a save.
#pragma once

#include "tin/mt_buffered_file.h"

#include <cstdio>
#include <memory>

class MtTIN;

// A rewrite in progress; destroyed without Commit it leaves the old file as it was.
class MtRewrite : public MtByteSink {
public:
    virtual bool Commit() = 0;  // true when the file now holds what was written
};

struct TinFileServices {
    FILE* (*open)(const char* path, const char* mode);
    MtRewrite* (*openRewrite)(const char* path);         // null when it cannot be started
    void (*afterSave)(const char* path, MtTIN* tin);     // sewer networks and spot labels
};

// Installs a table; null members keep the standalone behaviour for that service.
void setTinFileServices(const TinFileServices& services);
void resetTinFileServices();

FILE* tinOpenFile(const char* path, const char* mode);
std::unique_ptr<MtRewrite> tinOpenRewrite(const char* path);
void tinAfterSave(const char* path, MtTIN* tin);
