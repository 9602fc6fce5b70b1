// Hands the TIN files the host's path shim and rewrite helper, and runs what follows a save: the
// sewer-network check and the spot-label update.
#include "tin/mt_tin.h"
#include "tin/sewer_link.h"
#include "tin/spot_labels.h"
#include "tin/tin_file_services.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

namespace {

class HostRewrite : public MtRewrite {
public:
    explicit HostRewrite(const char* path) : rewrite(path) {}
    bool Ok() const { return rewrite.Ok(); }
    bool Put(const void* data, size_t size) override { return rewrite.Write(data, size); }
    bool Commit() override { return rewrite.Commit(); }

private:
    SafeRewrite rewrite;
};

MtRewrite* openHostRewrite(const char* path)
{
    auto* rewrite = new HostRewrite(path);
    if (rewrite->Ok()) return rewrite;
    delete rewrite;
    return nullptr;
}

void afterHostSave(const char* path, MtTIN* tin)
{
    CheckSewerNetworks(path, tin);
    UpdateSpotLabels(path, tin);
}

struct HostFiles {
    HostFiles() { setTinFileServices({open_file, openHostRewrite, afterHostSave}); }
};

const HostFiles link;

}  // namespace
