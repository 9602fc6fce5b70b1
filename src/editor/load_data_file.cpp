// Reading the coordinate file for the editor and the drawing start.
#include "editor/load_data_file.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "coordfiles/crd_loader.h"
#include "dialogs/pop_dialog.h"
#include "editor/editor_state.h"
#include "editor/main_dialog.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "host/pending.h"

int crd_read_once = 0;

void load_data_file(PopDialog* dialog, const char*, int)
{
    show_message(dialog, "Reading data file ...");
    int r = read_crd_file();
    if (r == RTCAN) return;
    if (r != RTNORM) {
        if (dialog) {
            show_message(dialog, "Error reading file.");
            // No coordinate file is current any more: nothing to build codes from or edit.
            dialog->EnableTile("crd2def", 0);
            dialog->EnableTile("CFU", 0);
        }
        // The command line names the file, when one was named, on a line of its own.
        if (CRDName[0]) acutPrintf("\nError reading file.\n%s", CRDName);
        else acutPrintf("\nError reading file.");
        while (pt_root) {
            FieldPoint* next = pt_root->next;
            acad_free(pt_root);
            pt_root = next;
        }
        num_pnts = 0;
        CRDName[0] = '\0';
        show_file_names(dialog);
        return;
    }
    if (dialog) {
        dialog->EnableTile("crd2def", 1);
        dialog->EnableTile("CFU", 1);
    }
    normalize_point_codes(dialog);
    show_file_names(dialog);
    if (crd_read_once) write_settings_ini();
    crd_read_once = 1;
    show_message(dialog, "");
}
