// The Code Table Settings dialog, its "tnx" settings files and the switch of the definition file.
#include "editor/code_table_settings.h"

#include "coordfiles/crd_loader.h"
#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/edit_dialog.h"
#include "editor/editor_state.h"
#include "editor/load_data_file.h"
#include "editor/multiple_set.h"
#include "editor/keyword_codes_dialog.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

char pending_path[kSettingPathSize] = "";

constexpr int kDefPathRead = 1024;  // "def_fn" is read this far, so a longer path is seen

// Every setting of the settings table, taken and put back whole.
class SettingsSnapshot {
public:
    // Sorts the values by kind into separate vectors, in table order. Text fields are copied at
    // their full k.size, not just up to the terminator, so Restore can write back the same number
    // of bytes.
    SettingsSnapshot()
    {
        const SettingKey* keys = setting_keys();
        for (int i = 0; i < kSettingCount; ++i) {
            const SettingKey& k = keys[i];
            switch (k.kind) {
            case SettingKind::Text:
            case SettingKind::CrdName: {
                const char* p = static_cast<const char*>(k.value);
                bytes_.emplace_back(p, p + k.size);
                break;
            }
            case SettingKind::Int: ints_.push_back(*static_cast<int*>(k.value)); break;
            case SettingKind::Real: reals_.push_back(*static_cast<double*>(k.value)); break;
            case SettingKind::Range: range_ = static_cast<qlString*>(k.value)->buffer; break;
            }
        }
        // code_split_mode is carried apart from the table walk, so a refused file cannot leave it
        // changed either.
        splitMode_ = code_split_mode;
    }
    // Walks the same table in the same order as the constructor, with one counter per kind: for
    // keys Text, Int, Text the values come from bytes_[0], ints_[0] and bytes_[1]. A kind handled
    // in one switch but not in the other would shift or lose values.
    void Restore() const
    {
        const SettingKey* keys = setting_keys();
        size_t b = 0, n = 0, r = 0;
        for (int i = 0; i < kSettingCount; ++i) {
            const SettingKey& k = keys[i];
            switch (k.kind) {
            case SettingKind::Text:
            case SettingKind::CrdName: std::memcpy(k.value, bytes_[b++].data(), static_cast<size_t>(k.size)); break;
            case SettingKind::Int: *static_cast<int*>(k.value) = ints_[n++]; break;
            case SettingKind::Real: *static_cast<double*>(k.value) = reals_[r++]; break;
            case SettingKind::Range: *static_cast<qlString*>(k.value) = range_.c_str(); break;
            }
        }
        code_split_mode = splitMode_;
    }

private:
    std::vector<std::vector<char>> bytes_;
    std::vector<int> ints_;
    std::vector<double> reals_;
    std::string range_;
    int splitMode_ = 0;
};

// The folder the file choosers of the dialog start in.
std::string settings_folder()
{
    char folder[kFolderSize] = "";
    get_lisp_str(folder, sizeof folder, "setdir$");
    return folder;
}

// The family's file chooser; the chosen path in out (kPathSize bytes). RTNORM when chosen.
int choose(const char* title, const char* extension, int flags, char* out)
{
    // The chooser writes through rstring straight into the caller's buffer, hence the fixed size
    // asked of out.
    resbuf chosen{};
    chosen.restype = RTSTR;
    chosen.resval.rstring = out;
    out[0] = '\0';
    return my_getfiled(title, settings_folder().c_str(), extension, flags, &chosen);
}

void add_coding_radios(PopDialog* d)
{
    d->AddRadioGroup("g_cmth", "Coding Method");
    d->AddRadio("Moltrane_toggle", 20, "&Process Quenlor Coding");
    d->EndRow();
    d->AddRadio("eagle_point_toggle", 20, "&Process Eagle Point Coding");
    d->EndRow();
    d->AddRadio("CAiCE_toggle", 20, "&Process CAiCE Coding");
    d->EndRow();
}

void add_split_and_imports(PopDialog* d)
{
    d->BeginColumn(nullptr, nullptr);
    d->AddRadioGroup("smc", "Split Multiple Codes");
    d->AddRadio("start_codemode1", 15, "All");
    d->AddRadio("start_codemode-1", 15, "None");
    d->AddRadio("start_codemode0", 15, "Prompt");
    d->EndRow();
    d->AddButton("import_tolvik", 30, "Import Tolvik Codes", import_tolvik_cb);
    d->AddButton("import_eagle_point", 30, "Import Eagle Point Codes", import_eagle_point_cb);
    d->EndRow();
    d->AddButton("import_desc_keys", 30, "Import Land Desktop Desc Keys", import_desc_keys_cb);
    d->AddButton("import_tds", 30, "Import TDS Codes", import_tds_cb);
    d->EndRow();
    d->AddButton("import_cg_desc_table", 30, "Import C&&G Description Table", import_cg_table_cb);
    d->EndColumn();
}

void add_options_row(PopDialog* d)
{
    d->BeginColumn(nullptr, nullptr);
    d->AddToggle("suffix_points_toggle", 0, "Draw Field &Codes Without a Suffix as Points Only", 0);
    d->EndRow();
    d->AddToggle("lwork_only", 0, "&Use Multiple Codes for Linework Only", 0);
    d->EndColumn();
    d->BeginColumn(nullptr, nullptr);
    d->AddText("t_max_dz", 20, 0, "Max Delta-Height for &Linework");
    d->AddEdit("max_dz", 8, nullptr);
    d->EndRow();
    d->AddText("t_max_len", 20, 0, "Max Length for &Linework");
    d->AddEdit("max_len", 8, nullptr);
    d->EndColumn();
}

void add_button_row(PopDialog* d)
{
    d->AddButton("special", 16, "Special Codes", special_codes_cb);
    d->AddButton("eagle_point_code_button", 20, "Eagle Point Special Codes", ep_designators_cb);
    d->AddText("space1", 0, 0, "");
    d->AddButton("ok", 8, "&OK", settings_ok_cb);
    d->AddButton("cancel", 8, "&Cancel", CancelAction);
    d->AddButton("saveas", 8, "Save&As", save_settings_as_cb);
    d->AddButton("load", 8, "&Load", load_settings_cb);
    d->AddButton("help", 8, "&Help", HelpAction);
    d->AddText("space1", 0, 0, "");
}

PopDialog* build_settings_dialog()
{
    PopDialog* d = new_editor_dialog("Code Table Settings");
    d->AddText("t_def_fn", 10, 0, "Code &File:");
    d->AddText("space1", 2, 0, "");
    d->AddEdit("def_fn", 60, nullptr);
    d->AddButton("browse", 0, "&Set", browse_def_file_cb);
    d->EndRow();
    add_coding_radios(d);
    add_split_and_imports(d);
    d->EndRow();
    add_options_row(d);
    d->EndRow();
    add_button_row(d);
    // Each of the three radios needs the action, since picking either of the other two has to
    // disable the Eagle Point button again.
    for (const char* radio : {"Moltrane_toggle", "eagle_point_toggle", "CAiCE_toggle"})
        d->ActionTile(radio, coding_method_cb, kDefaultReasonMask);
    return d;
}

// The values of the dialog's tiles, read and checked before any setting is touched.
struct TileValues {
    char defPath[kSettingPathSize] = "";
    double maxLen = 0.0;
    double maxDz = 0.0;
    int splitMode = 0;
    int lineworkOnly = 0;
    int eagle = 0;
    int caice = 0;
    int suffixPoints = 0;
};

// Stops at the first bad field and returns false, leaving v partly filled; it stores into v alone,
// so the caller can simply return and keep the dialog open.
bool read_tiles(EZDialog* d, TileValues& v)
{
    char path[kDefPathRead] = "";
    d->GetTile("def_fn", path, sizeof path);
    if (!copy_path_field(v.defPath, path, "Code File")) {
        char text[160];
        std::snprintf(text, sizeof text, "The Code File path is longer than %d characters.", kSettingPathSize - 1);
        show_alert(text);
        d->FocusTile("def_fn");
        return false;
    }
    if (!read_number_tile(d, "max_dz", "Max Delta-Height for Linework", 0.0, true, &v.maxDz)) return false;
    if (!read_number_tile(d, "max_len", "Max Length for Linework", 0.0, true, &v.maxLen)) return false;
    // Gives 1 for All, -1 for None and 0 for Prompt, the numbers in the tile names; with no radio
    // set it is 0 too.
    v.splitMode = tile_reads_one(d, "start_codemode1") ? 1 : tile_reads_one(d, "start_codemode-1") ? -1 : 0;
    d->GetTileInt("lwork_only", &v.lineworkOnly);
    d->GetTileInt("eagle_point_toggle", &v.eagle);
    d->GetTileInt("CAiCE_toggle", &v.caice);
    d->GetTileInt("suffix_points_toggle", &v.suffixPoints);
    return true;
}

// Stores value only when it differs, and only ever raises changed, so one flag can gather the
// outcome of a whole run of calls.
template <typename T>
void take(T& setting, T value, bool& changed)
{
    if (setting == value) return;
    setting = value;
    changed = true;
}

void reread_coordinate_file()
{
    read_named_crd = 1;
    load_data_file(main_dialog);
    read_named_crd = 0;
}


}  // namespace

void show_settings(EZDialog* d)
{
    if (!d) return;
    char number[64];
    d->SetTile("def_fn", DefName);
    std::snprintf(number, sizeof number, "%.2f", max_len);
    d->SetTile("max_len", number);
    std::snprintf(number, sizeof number, "%.2f", max_dz);
    d->SetTile("max_dz", number);
    // Any value other than 1 and -1 shows as Prompt, which matches how read_tiles falls back to 0.
    const char* split = start_codemode == 1 ? "start_codemode1" : start_codemode == -1 ? "start_codemode-1"
                                                                                       : "start_codemode0";
    d->SetTile(split, "1");
    d->SetTileInt("lwork_only", gbMultipleCodesAreLineworkOnly);
    // Moltrane_toggle has no setting of its own: it is shown when both other flags are 0, and
    // read_tiles gets the choice back as those two zeros.
    if (!eagle_point_toggle && !CAiCE_toggle) d->SetTile("Moltrane_toggle", "1");
    if (eagle_point_toggle) d->SetTileInt("eagle_point_toggle", eagle_point_toggle);
    if (CAiCE_toggle) d->SetTileInt("CAiCE_toggle", CAiCE_toggle);
    d->SetTileInt("suffix_points_toggle", gSuffixMeansPointsOnly);
    d->EnableTile("eagle_point_code_button", eagle_point_toggle == 1);
}

// Checks in two stages: the first line is tried by itself, then the whole file is read into the
// live settings and undone if the reader reports trouble. reason stays empty as long as nothing is
// wrong and otherwise ends up in the message.
int load_settings_file(const char* path)
{
    FILE* fp = path ? std::fopen(path, "rb") : nullptr;
    if (!fp) {
        show_alert((std::string("The settings file ") + (path ? path : "") + " could not be opened: " +
                    std::strerror(errno) + ". No setting was changed.").c_str());
        return 0;
    }
    char first[64] = "";
    const int hasLine = read_setting_line(fp, first, sizeof first);
    std::fclose(fp);
    std::string reason;
    if (!hasLine) reason = "it is empty";
    else if (!std::strstr(first, "Field=Tarnex") && !std::strstr(first, "Field to Tarnex"))
        reason = "its first line is not \"Field=Tarnex\"";
    if (reason.empty()) {
        // read_settings writes into the module-wide settings and its refusals are known only
        // afterwards, so the copy has to be taken first. With three unreadable values the reason
        // becomes "3 of its values could not be read", and the values that were read well are put
        // back too.
        const SettingsSnapshot before;
        read_settings(path);
        if (settings_file_refused) reason = "the settings reader refused it";
        else if (settings_values_refused)
            reason = std::to_string(settings_values_refused) + " of its values could not be read";
        if (!reason.empty()) before.Restore();
    }
    if (reason.empty()) return 1;
    show_alert((std::string("The settings file ") + path + " cannot be loaded: " + reason +
                ". No setting was changed.").c_str());
    return 0;
}

// The pending pair has to be set before both calls: write_settings_ini stores the settings with
// the new path, then read_definitions takes it over. Both are cleared afterwards so that later
// writes and reads no longer see a pending name. pending_path is static, so the pointer stays
// valid throughout.
void switch_definition_file(const char* path)
{
    bounded_copy(pending_path, path);
    pending_def_name = pending_path;
    def_name_pending = 1;
    write_settings_ini();
    read_definitions(1);  // takes the pending name over (after the save prompt of a changed table)
    def_name_pending = 0;
    pending_def_name = nullptr;
}

int coding_method_cb(CWnd* w, char*, int)
{
    // The button follows the radio at once; the coding settings are not touched here but in
    // settings_ok_cb.
    if (EZDialog* d = DialogOf(w)) d->EnableTile("eagle_point_code_button", tile_reads_one(d, "eagle_point_toggle"));
    return 0;
}

// The tiles are all read before the first assignment, so a refused field leaves the settings as
// they were. The later steps depend on changed: an OK with nothing altered writes no file, reads
// no coordinates and just closes.
int settings_ok_cb(CWnd* w, char*, int)
{
    EZDialog* d = DialogOf(w);
    if (!d) return 0;
    TileValues v;
    if (!read_tiles(d, v)) return 0;
    bool changed = false;
    take(max_len, v.maxLen, changed);
    take(max_dz, v.maxDz, changed);
    // Two variables follow this tile, start_codemode and code_split_mode, so take does not fit;
    // code_split_mode is left alone when the choice is the same.
    if (v.splitMode != start_codemode) {
        start_codemode = v.splitMode;
        code_split_mode = v.splitMode;
        changed = true;
    }
    take(gbMultipleCodesAreLineworkOnly, v.lineworkOnly, changed);
    take(eagle_point_toggle, v.eagle, changed);
    take(CAiCE_toggle, v.caice, changed);
    take(gSuffixMeansPointsOnly, v.suffixPoints, changed);
    // switch_definition_file writes fld2tnx.ini itself, and by now the other settings hold their
    // new values, so that one write covers them; the else branch writes only when the path stayed
    // the same. The comparison is case-sensitive, so a path differing only in case counts as a
    // switch.
    if (std::strcmp(v.defPath, DefName) != 0) {
        switch_definition_file(v.defPath);
        changed = true;
    } else if (changed) {
        write_settings_ini();
    }
    if (changed) {
        build_def_index();  // recounts num_defs
        reread_coordinate_file();
    }
    d->DoneDialog(0);
    return 0;
}

int save_settings_as_cb(CWnd*, char*, int)
{
    char path[kPathSize];
    if (choose("Field-to-Tarnex Settings File to Save", "tnx", 1, path) != RTNORM) return 0;
    if (write_settings(path) != 0) show_alert((std::string("The settings could not be saved to ") + path + ".").c_str());
    return 0;
}

int load_settings_cb(CWnd* w, char*, int)
{
    char path[kPathSize];
    if (choose("Field-to-Tarnex Settings File to Load", "tnx", 0, path) != RTNORM) return 0;
    // The tiles are refilled only after a successful load; a refused file has already shown its
    // message and left the settings as they were.
    if (load_settings_file(path)) show_settings(DialogOf(w));
    return 0;
}

int browse_def_file_cb(CWnd* w, char*, int)
{
    char path[kPathSize];
    if (choose("Specify the Code Definition File", "fld", 33, path) != RTNORM) return 0;
    // The edit field gets the path too, so a following OK compares the newly chosen file with
    // DefName rather than the path shown before.
    if (EZDialog* d = DialogOf(w)) d->SetTile("def_fn", path);
    switch_definition_file(path);
    return 0;
}

int code_table_settings(CWnd*, char*, int)
{
    PopDialog* d = build_settings_dialog();
    show_settings(d);
    d->FocusTile("ok");
    // The done code replaces the driver's state; settings_ok_cb closes with 0.
    editor_state = RunPopDialog(d, true);
    if (main_dialog) main_dialog->FocusTile("list_box");
    return 0;
}
