// UpdateSpotLabels: the "LABSPOT" labels of a TIN file re-labelled from the saved surface.
#include "tin/spot_labels.h"

#include "cadhost/db.h"
#include "cadhost/selection.h"
#include "tin/mt_tin.h"
#include "util/db_helpers.h"
#include "util/message_box.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Returns a pointer into the chain, not a copy, so the result is good only until the chain is
// released, and writing through it edits the chain that acdbEntMod later receives.
resbuf* findGroup(resbuf* chain, short type)
{
    for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext)
        if (rb->restype == type) return rb;
    return nullptr;
}

// The new text of a label: z with as many decimals as the old text has characters after its
// first '.'.
void relabel(resbuf* text, double z)
{
    const char* old = text->resval.rstring != nullptr ? text->resval.rstring : "";
    const char* dot = std::strchr(old, '.');
    // "12.50" has two characters after the dot, so 13.4567 becomes "13.46"; a text with no dot
    // gives "13". The cap of 15 keeps the longest possible double within the buffer.
    const int decimals = dot != nullptr ? static_cast<int>(std::min<size_t>(std::strlen(dot + 1), 15)) : 0;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, z);
    // The old string goes only now because old and dot point into it.
    acad_free(text->resval.rstring);
    text->resval.rstring = acad_strdup(buffer);
}

// Expects the extended data to hold a 1040 elevation directly followed by a 1000 file path and a
// 1010 point. A label with another layout, or one that names a different TIN file, is left as it
// is.
void updateLabel(ads_name ent, const char* tinPath, MtTIN* tin)
{
    resbuf* data = get_xdata(ent, "LABSPOT");
    if (data == nullptr) return;
    resbuf* elevation = find_resbuf(data, 1040);
    resbuf* file = elevation != nullptr ? elevation->rbnext : nullptr;
    resbuf* at = file != nullptr ? file->rbnext : nullptr;
    const bool shaped = file != nullptr && file->restype == 1000 && at != nullptr && at->restype == 1010 &&
                        file->resval.rstring != nullptr && std::strlen(file->resval.rstring) < 260 &&
                        strcasecmp(file->resval.rstring, tinPath) == 0;
    if (!shaped) {
        acutRelRb(data);
        return;
    }
    const double p[3] = {at->resval.rpoint[0], at->resval.rpoint[1], at->resval.rpoint[2]};
    const int t = tin->TriangleAt(p, 1);
    const double z = t != -1 ? tin->ElevationInTriangle(t, p) : kTinNoValue;
    // No triangle under the point, no elevation there, or a change of at most 1e-6 leaves the
    // entity unmodified.
    if (t == -1 || z == kTinNoValue || std::fabs(z - elevation->resval.rreal) <= 1e-6) {
        acutRelRb(data);
        return;
    }
    elevation->resval.rreal = z;
    // The application name is passed on its own, so a leading 1001 group is stepped over.
    set_xdata(ent, "LABSPOT", data->restype == 1001 ? data->rbnext : data);
    // elevation, file and at point into this chain and are dead from here on; z is a plain copy.
    acutRelRb(data);
    resbuf* entity = acdbEntGet(ent);
    if (entity == nullptr) return;
    bool changed = false;
    resbuf* kind = findGroup(entity, 0);
    resbuf* text = findGroup(entity, 1);
    if (kind != nullptr && kind->resval.rstring != nullptr && strcasecmp(kind->resval.rstring, "TEXT") == 0 &&
        text != nullptr) {
        relabel(text, z);
        changed = true;
    }
    // A label inserted at height 0 stays flat; only one that already carries a height follows the
    // surface.
    if (resbuf* insertion = findGroup(entity, 10); insertion != nullptr && insertion->resval.rpoint[2] != 0.0) {
        insertion->resval.rpoint[2] = z;
        changed = true;
    }
    if (changed) {
        acdbEntMod(entity);
        acdbEntUpd(ent);
    }
    acutRelRb(entity);
}

}  // namespace

void UpdateSpotLabels(const char* tinPath, MtTIN* tin)
{
    if (tinPath == nullptr || tin == nullptr) return;
    ads_name ss;
    if (!ssget_by_xdata_app(ss, "LABSPOT")) return;
    long n = 0;
    acedSSLength(ss, &n);
    for (long i = 0; i < n; ++i) {
        ads_name ent;
        if (acedSSName(ss, i, ent) == RTNORM) updateLabel(ent, tinPath, tin);
    }
    acedSSFree(ss);
}
