// Reading the coordinate file for the editor and the drawing start.
#include "editor/load_data_file.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "coordfiles/crd_loader.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "host/pending.h"

int crd_read_once = 0;

void load_data_file(PopDialog* dialog, const char*, int)
{
    int r = read_crd_file();
    if (r == RTCAN) return;
    if (r != RTNORM) {
        // The code-table dialog shows it in its "message" tile; the command line stands in for it.
        // The file, when one was named, on a line of its own.
        if (CRDName[0]) acutPrintf("\nError reading file.\n%s", CRDName);
        else acutPrintf("\nError reading file.");
        while (pt_root) {
            FieldPoint* next = pt_root->next;
            acad_free(pt_root);
            pt_root = next;
        }
        num_pnts = 0;
        CRDName[0] = '\0';
        return;
    }
    normalize_point_codes(dialog);
    if (crd_read_once) write_settings_ini();
    crd_read_once = 1;
}
