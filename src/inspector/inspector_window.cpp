// "vx:tnx_inspector": the docked inspector window, its tiles and actions, and its settings file.
#include "inspector/inspector_window.h"

#include "dialogs/dock_dialog.h"
#include "dialogs/dwg_preview_button.h"
#include "dialogs/resource_library.h"
#include "editor/select_field_code_dialog.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/tarnex.h"
#include "inspector/inspector_data.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/key_value_file.h"
#include "util/lisp_vars.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/hooks.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"

#include <string>

// Builds the docked inspector window, connects its tiles to the inspector's data and runs it until
// the user leaves. tnx_inspector creates the data, the settings and the dialog, binds them
// together, collects the drawing's tags and enters the modal loop; afterwards it stores the
// toggles and frees everything. The tile actions receive only a window, so they reach the data
// through g_open, which is filled by bind_inspector. Most of them just read a tile and call one
// InspectorData method.
const char* const kInspectorDefaults[][2] = {
    {"gbInspectorZoom", "0"},       {"gbInspectorIsolate", "0"}, {"gbInspectorHighlight", "0"},
    {"gbInspectorRestoreView", "0"}, {"toggleRaw", "1"},         {"toggleDrawOptions", "0"},
};

namespace {

constexpr char kSettingsFile[] = "tnxinspector.ini";
constexpr char kArgumentError[] = "\nError: tnx_inspector takes crdfile usrdir$ lspdir$ as arguments";
constexpr int kWindowWidth = 131;  // characters
constexpr int kWindowHeight = 5;   // lines
constexpr double kOpeningZoom = 1.14;

// The open inspector: what the tile actions work on.
struct OpenInspector {
    // These pointers are borrowed: tnx_inspector creates and deletes the objects and must unbind
    // them before they go.
    PopDialog* dialog = nullptr;
    InspectorData* data = nullptr;
    KeyValueFile* settings = nullptr;
} g_open;

PopDialog* dialog_of(CWnd* window) { return PopDialogOf(window); }

void refresh_view_timer(HWND, UINT, UINT_PTR id, DWORD)
{
    // Makes the timer fire once. It was set without a window, so Windows chose its id, and only
    // the id passed in here can stop it.
    KillTimer(nullptr, id);
    // The two factors multiply to 1, so the pair redraws the view and leaves its scale as it was.
    ZoomCurrentView(0.5, 0);
    ZoomCurrentView(2.0, 0);
}

// A missing settings object or key reads as "0". The returned text can belong to the settings
// entry, so use it before that entry changes.
const char* setting(KeyValueFile* settings, const char* key)
{
    const KeyValuePair* p = settings ? settings->Find(key) : nullptr;
    return p ? p->value.c_str() : "0";
}

}  // namespace

void bind_inspector(PopDialog* d, InspectorData* data, KeyValueFile* settings)
{
    // A null dialog resets all three pointers, whatever else is passed.
    g_open = d ? OpenInspector{d, data, settings} : OpenInspector{};
}

InspectorData* inspector_data_of(CWnd* dialog)
{
    PopDialog* d = dialog_of(dialog);
    // Answers only for the window that is bound at the moment; for any other the actions get null
    // and do nothing.
    return d && d == g_open.dialog ? g_open.data : nullptr;
}

KeyValueFile* inspector_settings_of(CWnd* dialog)
{
    PopDialog* d = dialog_of(dialog);
    return d && d == g_open.dialog ? g_open.settings : nullptr;
}

// Lays out one column for each list and a fourth for messages, buttons, toggles and the
// description. The key strings are the link to the rest of the code: the list and view methods
// find the tiles by them, and the toggle keys are also the names in the settings file.
void add_inspector_tiles(PopDialog* d, KeyValueFile* settings)
{
    d->BeginColumn("", "");
    d->AddText("codetxt", 10, 0, "Code");
    d->EndRow();
    d->AddListBox("code_list", 20, 4, 1, 0);
    d->EndColumn();
    d->BeginColumn("", "");
    d->AddText("entitytxt", 10, 0, "Instance");
    d->EndRow();
    d->AddListBox("entity_list", 20, 4, 1, 0);
    d->EndColumn();
    d->BeginColumn("", "");
    d->AddText("pointtxt", 10, 0, "Point");
    d->EndRow();
    d->AddListBox("point_list", 10, 4, 1, 0);
    d->EndColumn();
    d->BeginColumn("", "");
    d->AddText("info_msg", 21, 0, "");
    d->AddText("current_msg", 77, 0, "");
    d->EndRow();
    d->AddButton("GoToBtn", 12, "Go to Point#", go_to_point_cb);
    d->AddEdit("GoToEdit", 8, "");
    AddViewButtons(d, 0);
    // Only a stored value that begins with "1" switches a toggle on.
    auto checked = [settings](const char* key) { return setting(settings, key)[0] == '1' ? 1 : 0; };
    d->AddToggle("gbInspectorZoom", 5, "Zoom", checked("gbInspectorZoom"));
    d->AddToggle("gbInspectorIsolate", 8, "Isolate", checked("gbInspectorIsolate"));
    d->AddToggle("gbInspectorHighlight", 8, "Highlight", checked("gbInspectorHighlight"));
    d->AddToggle("gbInspectorRestoreView", 21, "Restore View On Exit", checked("gbInspectorRestoreView"));
    d->EndRow();
    d->AddText("DescTxt", 10, 0, "Desc:");
    d->AddEdit("DescEdit", 14, "");
    d->AddButton("CodeBtn", 8, "Code", code_button_cb);
    d->AddButton("ApplyCodeBtn", 8, "Apply", apply_desc_cb);
    d->AddText("pad", 10, 0, "");
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddButton("exit", 10, "&Exit", inspector_exit_cb);
    d->EndColumn();
    // The lists act when their selection changes, the two edits on Enter. Enter in an edit runs
    // the same action as the button that belongs to it.
    d->ActionTile("code_list", code_list_cb, REASON_SELECTION);
    d->ActionTile("entity_list", entity_list_cb, REASON_SELECTION);
    d->ActionTile("point_list", point_list_cb, REASON_SELECTION);
    d->ActionTile("GoToEdit", go_to_point_cb, REASON_ENTER);
    d->ActionTile("gbInspectorZoom", zoom_toggle_cb, kDefaultReasonMask);
    d->ActionTile("gbInspectorIsolate", isolate_toggle_cb, kDefaultReasonMask);
    d->ActionTile("gbInspectorHighlight", highlight_toggle_cb, kDefaultReasonMask);
    d->ActionTile("DescEdit", apply_desc_cb, REASON_ENTER);
    d->AddAccelerator("exit", VK_ESCAPE);
}

int code_list_cb(CWnd* dialog, char*, int)
{
    // Refills the lower lists, shows the selection, zooms if the Zoom toggle is on and updates the
    // description.
    if (InspectorData* data = inspector_data_of(dialog)) data->ShowCodes(dialog_of(dialog), 1, 1, 1, 0, 0, 1);
    return 0;
}

int entity_list_cb(CWnd* dialog, char*, int)
{
    if (InspectorData* data = inspector_data_of(dialog)) data->ShowInstances(dialog_of(dialog), 1, 1, 1, 0, 0, 1);
    return 0;
}

int point_list_cb(CWnd* dialog, char*, int)
{
    // Nothing hangs below the point list, so there is no refill argument here.
    if (InspectorData* data = inspector_data_of(dialog)) data->ShowPoints(dialog_of(dialog), 1, 1, 0, 1);
    return 0;
}

int go_to_point_cb(CWnd* dialog, char*, int)
{
    InspectorData* data = inspector_data_of(dialog);
    if (!data) return 0;
    qlString name;
    dialog_of(dialog)->GetTileString("GoToEdit", &name);
    data->GoToPoint(dialog_of(dialog), name.buffer);
    return 0;
}

int zoom_toggle_cb(CWnd* dialog, char*, int)
{
    InspectorData* data = inspector_data_of(dialog);
    if (!data) return 0;
    qlString v;
    dialog_of(dialog)->GetTileString("gbInspectorZoom", &v);
    // Acts only when the toggle was switched on; switching it off leaves the view where it is.
    if (v == "1") data->Refresh(dialog_of(dialog), 1, 0, 0, 0);
    return 0;
}

int isolate_toggle_cb(CWnd* dialog, char*, int)
{
    // Runs for on and off alike, since ShowSelection also has to bring the hidden entities back.
    // No zoom is asked for, so the view stays put.
    if (InspectorData* data = inspector_data_of(dialog)) data->Refresh(dialog_of(dialog), 0, 0, 0, 0);
    return 0;
}

int highlight_toggle_cb(CWnd* dialog, char*, int)
{
    // Needed in both directions too: switching off makes ShowSelection remove the highlight it had
    // set.
    if (InspectorData* data = inspector_data_of(dialog)) data->Refresh(dialog_of(dialog), 0, 0, 0, 0);
    return 0;
}

int apply_desc_cb(CWnd* dialog, char*, int)
{
    InspectorData* data = inspector_data_of(dialog);
    if (!data) return 0;
    qlString desc;
    dialog_of(dialog)->GetTileString("DescEdit", &desc);
    data->UpdateDescriptions(dialog_of(dialog), desc.buffer);
    return 0;
}

int code_button_cb(CWnd* dialog, char*, int)
{
    PopDialog* d = dialog_of(dialog);
    if (!d) return 0;
    char code[kCodeTextSize];
    // Only a result of 1 is taken as a choice; otherwise the description stays as it was.
    if (select_field_code(code) == 1) {
        // The chosen code is only placed in the edit. The points change when the user applies it.
        d->SetTile("DescEdit", code);
        d->FocusTile("DescEdit");
        SetTimer(nullptr, kInspectorTimerId, kInspectorTimerMs, refresh_view_timer);
    }
    return 0;
}

int inspector_exit_cb(CWnd* dialog, char*, int)
{
    // Ends the RunModal call in tnx_inspector, which then does the saving and freeing; nothing is
    // freed here.
    if (PopDialog* d = dialog_of(dialog)) d->StopModal();
    return 0;
}

int inspector_search_cb(CWnd* dialog, char*, int)
{
    InspectorData* data = inspector_data_of(dialog);
    if (!data) return 0;
    qlString text;
    dialog_of(dialog)->GetTileString("SearchCodeListEdit", &text);
    data->SearchCode(dialog_of(dialog), text.buffer);
    return 0;
}

int tnx_inspector()
{
    resbuf* args = acedGetArgs();
    double viewCentre[3] = {0, 0, 0}, viewSize = 0;
    // The view is noted before anything below can zoom, so that it can be restored on exit.
    get_sysvar_point(viewCentre, "VIEWCTR");
    get_sysvar_real(&viewSize, "VIEWSIZE");
    // The list must begin with a string, the user folder, followed by a short; what comes after
    // the short goes to define_tarnex. Each early return releases the list first.
    if (!args || args->restype != RTSTR || !args->rbnext || args->rbnext->restype != RTSHORT) {
        acutPrintf("%s", kArgumentError);
        acutRelRb(args);
        return RTNORM;
    }
    if (!copy_path_field(usrdir, args->resval.rstring, "User folder")) {
        acutRelRb(args);
        return RTNORM;
    }
    // Starts the command with a new, empty pick set, which is handed back as the result at the
    // end.
    pick_set[0] = pick_set[1] = 0;
    acedSSAdd(nullptr, nullptr, pick_set);
    // Has to come before the release below, because it reads the tail of the same list.
    define_tarnex(args->rbnext->rbnext);
    acutRelRb(args);

    auto* data = new InspectorData(CRDName);
    auto* settings = new KeyValueFile;
    settings->Load((std::string(usrdir) + kSettingsFile).c_str(), kInspectorDefaults, kInspectorDefaultCount, 1);

    auto* resources = new ResourceLibrarySwitch(0, nullptr);
    // The library's resources are in force only while the window and its tiles are made; the
    // host's are put back before the drawing is read.
    resources->UseLibraryResources();
    auto* d = new DockDialog(0);
    d->Create(kWindowWidth, kWindowHeight, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0);
    d->SetWindowTextA("Field to Tarnex Inspector");
    d->RemoveAllTiles();
    add_inspector_tiles(d, settings);
    // Bound before the window is shown, since an action that runs unbound finds no data.
    bind_inspector(d, data, settings);
    resources->UseAcadResources();

    // After a user break the window is not shown, but control still passes through RunModal and
    // the cleanup below, so nothing is left unfreed.
    if (data->Collect(d)) d->Show(1, 0);
    else d->StopModal();
    ZoomCurrentView(kOpeningZoom, 1);
    d->RunModal();

    // The toggles live in the dialog, so they are copied to the settings before it is deleted.
    // Anything other than "1" is stored as "0".
    for (const char* key : {"gbInspectorZoom", "gbInspectorIsolate", "gbInspectorHighlight", "gbInspectorRestoreView"}) {
        qlString v;
        d->GetTileString(key, &v);
        settings->Set(key, v == "1" ? "1" : "0", 0);
    }
    // Looks at the value just stored, so a toggle changed in this session already counts for this
    // exit.
    if (setting(settings, "gbInspectorRestoreView")[0] == '1')
        acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, viewCentre, RTREAL, viewSize, 0);
    // Unbinding first means that an action set off while the dialog is being deleted finds no data
    // to work on.
    bind_inspector(nullptr, nullptr, nullptr);
    delete d;
    free_defs_and_points();
    // Passes the set to the calling LISP code as the return value, which is why it is not freed
    // here.
    acedRetName(pick_set, RTPICKS);
    delete resources;
    settings->Close();
    delete settings;
    delete data;
    return RTNORM;
}
