// The coordinate-file picker and point loader.
#include "coordfiles/crd_loader.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "coordfiles/crd_file.h"
#include "drawing/run_report.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/progress.h"

#include <cmath>
#include <cstring>

int read_named_crd = 0;

static_assert(kFieldTextSize >= kCrdNameSize && kPointNameSize >= kCrdNameSize,
              "a field point and highest_point keep every character of a point name");

namespace {

// Asks for the coordinate file; true with CRDName and "crdfile2" set to the choice.
bool choose_coordinate_file()
{
    resbuf* chosen = acutNewRb(RTSTR);
    if (!chosen) return false;
    chosen->resval.rstring = static_cast<char*>(acad_calloc(kPathSize, 1));
    int rc = chosen->resval.rstring ? my_getfiled("Select Coordinate File to Read", tmpdir, "crd;cgc;mdb;zak", 0, chosen)
                                    : RTERROR;
    if (rc != RTNORM) {
        acutRelRb(chosen);
        return false;
    }
    bounded_copy(CRDName, chosen->resval.rstring);
    acutRelRb(chosen);
    set_lisp_str("crdfile2", CRDName);
    return true;
}

}  // namespace

int read_crd_file()
{
    if (!read_named_crd && !choose_coordinate_file()) {
        acutPrintf("\nCancelling load file dialog box.");
        return RTCAN;
    }
    release_field_points();
    bounded_copy(highest_point, "0");
    begin_point_read_report();

    CrdFile file;
    if (!file.Open(CRDName, 0, -1)) return RTERROR;
    file.SetRange(nullptr);
    FieldPoint* tail = nullptr;
    // The highest name so far is the name of a field point (it keeps every character of a point
    // name), written into highest_point when the read ends.
    const char* highest = "0";
    int rc = RTNORM;
    CrdPoint p;
    while (file.Next(&p)) {
        ++run_report.pointsRead;
        // The host refuses an entity through such a point: it is named and left out here.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            note_point_not_finite(p.name, CRDName);
            continue;
        }
        FieldPoint* fp = user_break() ? nullptr : new_field_point_from_crd(&p);
        if (!fp) {
            rc = RTERROR;
            break;
        }
        if (tail) tail->next = fp;
        else pt_root = fp;
        tail = fp;
        ++num_pnts;
        if (natural_compare(fp->name, highest) > 0) highest = fp->name;
    }
    bounded_copy(highest_point, highest);
    if (rc == RTNORM) file.Close();
    return rc;
}
