// CodeTable::DrawPoints: a drawing run over given coordinate-file points that hands back entity
// records instead of drawing.
//
// State: replaces the module's field points for the run and releases them at its end; sets the
// erase settings to 0, the drawing mode and the range "ALL".
#include "coordfiles/crd_loader.h"
#include "coordfiles/crd_point.h"
#include "dialogs/resource_library.h"
#include "editor/code_table_driver.h"
#include "engine/codetable.h"
#include "engine/description_normalize.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"

#include "cadhost/adscodes.h"

namespace {

constexpr int kStartWithDialog = 0;
constexpr int kStartCurrentSettings = 3;

}  // namespace

void CodeTable::DrawPoints(const CrdPoint* points, int count, EntityRecordList* list, int drawingMode, int withDialog)
{
    ResourceLibrarySwitch resources(0, nullptr);
    resources.UseLibraryResources();
    if (!points || count <= 0) return;
    if (Start(rooter ? 0 : 1) < 0 || !rooter) return;
    release_field_points();
    FieldPoint** tail = &pt_root;
    for (int i = 0; i < count; ++i) {
        FieldPoint* pt = new_field_point_from_crd(&points[i]);
        if (!pt) break;
        *tail = pt;
        tail = &pt->next;
        ++num_pnts;
    }
    normalize_point_codes(nullptr);
    erase_old = 0;
    erase_old_in_range = 0;
    drawing_mode = drawingMode;
    rons = "ALL";
    field_to_tarnex(nullptr, withDialog ? kStartWithDialog : kStartCurrentSettings, 0, list);
    release_field_points();
}
