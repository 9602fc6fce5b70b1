// The start-up of a drawing request: "vx:tarnex", its arguments, and CodeTable.
//
// State: the globals listed in tarnex.h are defined here; tarnex clears the per-call ones.
#include "engine/tarnex.h"

#include "drawing/draw_command.h"
#include "drawing/run_report.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

char usrdir[kFolderSize] = "";
char lspdir[kFolderSize] = "";
char tmpdir[kFolderSize] = "";
char psname[kFolderSize] = "";
double drawing_scale = 0.0;
double default_symbol_size = 0.0;
double default_text_size = 0.0;
char point_block_path[kFolderSize] = "";
char default_symbol[kSymbolNameSize] = "";
double ltype_text = 0.0;
double ltscaler = 0.0;
double twang = 0.0;
int crd_given = 0;
ads_name pick_set = {0, 0};
char lowest_point[kPointNameSize] = "1";
char highest_point[kPointNameSize] = "1";
int next_layer_color = 7;
int code_split_mode = 0;
int defs_changed = 0;
int def_name_pending = 0;
char* pending_def_name = nullptr;
PopDialog* main_dialog = nullptr;
double ltscale = 1.0;
int input_refused = 0;

namespace {

// Capacity of the chosen definition-file path (the chooser's result buffer).
constexpr int kChosenPathSize = 260;

bool is_number(const resbuf* rb)
{
    return rb->restype == RTSHORT || rb->restype == RTLONG || rb->restype == RTREAL;
}

double number_of(const resbuf* rb)
{
    switch (rb->restype) {
    case RTSHORT: return rb->resval.rint;
    case RTLONG: return rb->resval.rlong;
    default: return rb->resval.rreal;
    }
}

// Integer value of a number argument; reals are cut toward zero, out-of-range ones give 0.
int int_of(const resbuf* rb)
{
    double v = number_of(rb);
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

void report_not_string(const char* where, int n)
{
    acutPrintf("\nERROR in %s: arg#%d wasn't string.", where, n);
}

void report_not_real(int n) { acutPrintf("\nERROR in define_tarnex: arg#%d wasn't RTREAL.", n); }

void report_not_number(const char* where, int n)
{
    acutPrintf("\nERROR in %s: arg#%d wasn't a number.", where, n);
}

// The arguments of define_tarnex. A tested argument of the wrong type ends the start-up; an
// untested one (7, 15 to 19) of the wrong type is reported and treated as absent.
enum class Arg { String, Real, Number, UntestedString };

struct ArgTarget {
    int number;
    Arg kind;
    char* text;    // string arguments: the global and its size (null = not used)
    size_t size;
    double* real;  // number arguments
    const char* path = nullptr;  // a path's name for messages: taken whole or refused; null = cut
};

const ArgTarget kArgs[] = {
    {3, Arg::String, lspdir, sizeof lspdir, nullptr, "Program folder"},
    {4, Arg::String, tmpdir, sizeof tmpdir, nullptr, "Temporary folder"},
    {5, Arg::String, psname, sizeof psname, nullptr, "Symbol folder"},
    {6, Arg::Real, nullptr, 0, &drawing_scale},
    {7, Arg::Number, nullptr, 0, &default_symbol_size},
    {8, Arg::Real, nullptr, 0, &default_text_size},
    {9, Arg::String, nullptr, 0, nullptr},
    {10, Arg::String, nullptr, 0, nullptr},
    {11, Arg::String, nullptr, 0, nullptr},
    {12, Arg::String, point_block_path, sizeof point_block_path, nullptr, "Point block path"},
    {13, Arg::String, default_symbol, sizeof default_symbol, nullptr},
    {14, Arg::String, nullptr, 0, nullptr},  // real-elevation mode, see take_argument
    {15, Arg::Number, nullptr, 0, &ltype_text},
    {16, Arg::Number, nullptr, 0, &ltscaler},
    {17, Arg::Number, nullptr, 0, &twang},
    {18, Arg::UntestedString, CRDName, sizeof CRDName, nullptr, "Coordinate file name"},
    {19, Arg::Number, nullptr, 0, nullptr},  // the start mode
};

// A string argument into its global: a path whole (false when too long for it), a text cut.
bool take_text(const ArgTarget& a, const char* value)
{
    if (!a.text) return true;
    if (a.path) return copy_path_field(a.text, a.size, value, a.path) == 1;
    bounded_copy(a.text, a.size, value);
    return true;
}

// Takes one argument; false when its wrong type ends the start-up.
bool take_argument(const ArgTarget& a, const resbuf* rb, int& startMode)
{
    switch (a.kind) {
    case Arg::String:
        if (rb->restype != RTSTR) {
            report_not_string("define_tarnex", a.number);
            return false;
        }
        if (a.number == 14) giRealZMode_Points = rb->resval.rstring[0] == 'Y' ? 1 : 0;
        return take_text(a, rb->resval.rstring);
    case Arg::Real:
        if (rb->restype != RTREAL) {
            report_not_real(a.number);
            return false;
        }
        *a.real = rb->resval.rreal;
        return true;
    case Arg::Number:
        if (!is_number(rb)) {
            report_not_number("define_tarnex", a.number);
            return true;
        }
        if (a.real) *a.real = number_of(rb);
        else startMode = int_of(rb);
        return true;
    case Arg::UntestedString:
        if (rb->restype != RTSTR) {
            report_not_string("define_tarnex", a.number);
            return true;
        }
        return take_text(a, rb->resval.rstring);
    }
    return true;
}

void reset_startup()
{
    code_split_mode = 0;
    next_layer_color = 7;
    crd_given = 0;
    CRDName[0] = '\0';
    DefName[0] = '\0';
    bounded_copy(lowest_point, "1");
    bounded_copy(highest_point, "1");
}

// Lets the user choose the definition file and stores the choice in the settings file.
// false when the choice was cancelled.
bool choose_definition_file()
{
    resbuf* chosen = acutNewRb(RTSTR);
    if (!chosen) return false;
    chosen->resval.rstring = static_cast<char*>(acad_calloc(kChosenPathSize, 1));
    if (!chosen->resval.rstring) {
        acutRelRb(chosen);
        return false;
    }
    char folder[kFolderSize];
    get_lisp_str(folder, sizeof folder, "setdir$");
    int rc = my_getfiled("Specify Field Code Definition File", folder, "fld", 33, chosen);
    if (rc != RTNORM) {
        acutRelRb(chosen);
        return false;
    }
    bounded_copy(DefName, chosen->resval.rstring);
    acutRelRb(chosen);
    write_settings_ini();
    return true;
}

// Settings, definition file and coordinate-file name: the end of both start-ups.
// false when the choice of a definition file was cancelled, or the settings or definition file
// was refused (input_refused set).
bool finish_startup(bool loadDefinitions)
{
    if (!read_settings_ini()) {
        if (settings_file_refused) {
            input_refused = 1;
            return false;
        }
        if (!choose_definition_file()) return false;
    }
    if (DefName[0]) {
        if (loadDefinitions) {
            def_name_pending = 0;
            if (!read_definitions(1)) {
                input_refused = 1;  // a missing or unsound definition file ends the start
                return false;
            }
        }
    } else {
        acutPrintf("\nNo code definition file used.");
    }
    if (std::strlen(CRDName) < 4) CRDName[0] = '\0';
    else crd_given = 1;
    return true;
}

// Argument n (3 on) of the list that starts with argument 3; null when the list is shorter.
const resbuf* argument_at(const resbuf* rest, int n)
{
    for (int i = 3; rest && i < n; ++i) rest = rest->rbnext;
    return rest;
}

// A drawing run (start modes 1 to 4) draws the named coordinate file as it is: a file or a
// folder that is not there is an error (the interactive road may create the file). false after
// the message.
bool coordinate_file_there(const resbuf* rest)
{
    const resbuf* crd = argument_at(rest, 18);
    const resbuf* mode = argument_at(rest, 19);
    if (!crd || crd->restype != RTSTR || !mode || !is_number(mode)) return true;
    const int startMode = int_of(mode);
    if (startMode < kModeDialogNoPreview || startMode > kModeCurrentLinework) return true;
    const char* name = crd->resval.rstring;
    if (std::strlen(name) < 4 || file_exists(name)) return true;
    const char* slash = std::strrchr(name, '/');
    if (const char* back = std::strrchr(name, '\\'); back && (!slash || back > slash)) slash = back;
    const std::string folder = slash ? std::string(name, static_cast<size_t>(slash - name) + 1) : std::string();
    if (!folder.empty() && !folder_exists(folder.c_str()))
        acutPrintf("\nError: The folder of the coordinate file %s does not exist: nothing is drawn.", name);
    else
        acutPrintf("\nError: The coordinate file %s does not exist: nothing is drawn.", name);
    return false;
}

void clear_per_call_globals()
{
    tmpdir[0] = lspdir[0] = usrdir[0] = psname[0] = '\0';
    bPrntElev = bPrntDesc = bPrntNmbr = 0;
    defs_changed = 0;
    input_refused = 0;
    clear_unanswered_questions();
    rons = "";
    elev_prefix[0] = elev_suffix[0] = '\0';
}

// Runs one start mode of "vx:tarnex" with the arguments after the second.
void run_mode(int mode, resbuf* rest)
{
    if (mode == 1) {
        if (!coordinate_file_there(rest)) {
            acedRetNil();
            return;
        }
        ads_name_clear(pick_set);
        bool haveSet = acedSSAdd(nullptr, nullptr, pick_set) == RTNORM;
        field_to_tarnex(rest, 0, 1, nullptr);
        // A refused input answers nil: the caller tells it from a run that drew nothing.
        if (haveSet && input_refused) acedSSFree(pick_set);
        if (haveSet && !input_refused) acedRetName(pick_set, RTPICKS);
        else acedRetNil();
    } else if (mode == 2) {
        insert_mult_symbol(rest);
    }
}

double twang_from_view(double value) { return 2.0 * std::numbers::pi - value; }

// Reads one AutoLISP text into a fixed global; false when unset.
bool lisp_text(char* out, size_t size, const char* symbol) { return get_lisp_str(out, size, symbol) == 1; }

// Reads an AutoLISP variable that holds a path or folder: whole, or refused (out emptied, false)
// when too long for the field; false when unset.
bool lisp_path(char* out, size_t size, const char* symbol)
{
    out[0] = '\0';
    qlString value;
    if (get_lisp_qlstring(&value, symbol) != 1) return false;
    std::string what = std::string("The path in \"") + symbol + "\"";
    return copy_path_field(out, size, value.buffer, what.c_str()) == 1;
}

}  // namespace

int tarnex()
{
    clear_per_call_globals();
    resbuf* args = acedGetArgs();
    if (!args) return RTNORM;
    if (args->restype != RTSTR) {
        report_not_string("tarnex", 1);
    } else if (!copy_path_field(usrdir, args->resval.rstring, "User folder")) {
        acutRelRb(args);
        return RTNORM;  // nothing runs on a cut folder
    }
    resbuf* second = args->rbnext;
    if (second) {
        if (is_number(second)) run_mode(int_of(second), second->rbnext);
        else report_not_number("tarnex", 2);
    }
    acutRelRb(args);
    return RTNORM;
}

int define_tarnex(struct resbuf* args)
{
    reset_startup();
    int startMode = 0;
    const resbuf* rb = args;
    for (const ArgTarget& a : kArgs) {
        if (!rb) break;
        if (!take_argument(a, rb, startMode)) return -1;
        rb = rb->rbnext;
    }
    if (!finish_startup(true)) return -1;
    return startMode;
}

int read_environment(char* usrdirOut, char* lspdirOut)
{
    usrdirOut[0] = '\0';
    lspdirOut[0] = '\0';
    ltscale = 1.0;
    int got = lisp_path(usrdirOut, kFolderSize, "usrdir$") ? 1 : 0;
    got &= lisp_path(lspdirOut, kFolderSize, "lspdir$") ? 1 : 0;
    double scale = 0.0;
    if (get_sysvar_real(&scale, "LTSCALE")) ltscale = scale;
    else got = 0;
    return got;
}

CodeTable::CodeTable() { Reset(); }

CodeTable::CodeTable(const char* defFile_, const char* usrdir_, const char* lspdir_, const char* tmpdir_,
                     const char* psname_, double scale_, const char* units_, double symbolSize_,
                     double textSize_, const char* pnl_, const char* ptemp_, const char* realz_,
                     double ltypeText_, double ltScaler_, double twang_, const char* crdfile_, double extra_)
{
    Load(defFile_);
    isSet = 1;
    defFile = defFile_;
    usrdir = usrdir_;
    lspdir = lspdir_;
    tmpdir = tmpdir_;
    psname = psname_;
    scale = scale_;
    units = units_;
    symbolSize = symbolSize_;
    textSize = textSize_;
    pnl = pnl_;
    ptemp = ptemp_;
    realz = realz_;
    ltypeText = ltypeText_;
    ltScaler = ltScaler_;
    twang = twang_;
    crdfile = crdfile_;
    extra = extra_;
}

CodeTable::~CodeTable() { Reset(); }

void CodeTable::Reset()
{
    free_code_table();  // also clears defs_changed: nothing unsaved is left to prompt for
    isSet = 0;
    defFile = "";
    usrdir = "";
    lspdir = "";
    tmpdir = "";
    psname = "";
    units = "E";
    pnl = "SRVPNO3";
    ptemp = "SPT1";
    realz = "Y";
    crdfile = "";
    scale = 50.0;
    symbolSize = 0.08;
    textSize = 0.08;
    ltypeText = 0.1;
    ltScaler = 0.5;
    twang = 0.0;
    extra = 4.0;
    settingsRead = 0;
}

void CodeTable::Load(const char* file)
{
    Reset();
    if (!copy_path_field(DefName, file, "Field code definition file name")) return;
    bool chosen = true;
    if (!DefName[0]) {
        char folder[kFolderSize];
        get_lisp_str(folder, sizeof folder, "setdir$");
        char path[kChosenPathSize] = "";
        chosen = invoke_getfiled("Select Field Code Definition file", folder, "fld", 0, path) == RTNORM;
        if (chosen) bounded_copy(DefName, path);
    }
    if (chosen && definition_file_opens(DefName)) {
        int count = 0;
        int changed = 0;
        rooter = read_definition_file(&count, &changed);
        num_defs = count;
        defs_changed = changed;
        build_def_index();
    }
    if (!chosen) return;
    pt_root = nullptr;
    num_pnts = 0;
    read_environment(::usrdir, ::lspdir);
    settingsRead = read_settings_ini();
}

FieldCodeDef* CodeTable::GetDefinitions(int* count)
{
    if (count) *count = num_defs;
    return rooter;
}

FieldCodeDef* CodeTable::DetachDefinitions(int* count)
{
    FieldCodeDef* list = GetDefinitions(count);
    rooter = nullptr;
    num_defs = 0;
    build_def_index();
    return list;
}

int CodeTable::Start(int loadDefinitions)
{
    reset_startup();
    int result = 1;
    if (isSet == 1) {
        bool whole = copy_path_field(::usrdir, usrdir.buffer, "User folder") &&
                     copy_path_field(::lspdir, lspdir.buffer, "Program folder") &&
                     copy_path_field(::tmpdir, tmpdir.buffer, "Temporary folder") &&
                     copy_path_field(::psname, psname.buffer, "Symbol folder");
        if (!whole) return -1;
        drawing_scale = units == "M" ? scale * 0.01 : scale;
        default_symbol_size = symbolSize;
        default_text_size = textSize;
        qlString blockPath = psname + pnl;
        if (!copy_path_field(point_block_path, blockPath.buffer, "Point block path")) return -1;
        bounded_copy(default_symbol, ptemp.buffer);
        giRealZMode_Points = realz.buffer[0] == 'Y' ? 1 : 0;
        ltype_text = ltypeText;
        ltscaler = ltScaler;
        ::twang = twang_from_view(twang);
        if (!copy_path_field(CRDName, crdfile.buffer, "Coordinate file name")) return -1;
    } else {
        auto need = [&result](bool ok) {
            if (!ok) result = -1;
        };
        need(lisp_path(::usrdir, sizeof ::usrdir, "usrdir$"));
        need(lisp_path(::lspdir, sizeof ::lspdir, "lspdir$"));
        need(lisp_path(::tmpdir, sizeof ::tmpdir, "tmpdir$"));
        need(lisp_path(::psname, sizeof ::psname, "psname"));
        double value = 0.0;
        bool haveScale = get_lisp_real(&value, "wq:sm") == 1;
        need(haveScale);
        drawing_scale = haveScale ? value : 40.0;
        char eorm[kSettingCodeSize];
        if (get_lisp_str(eorm, sizeof eorm, "eorm$") && std::strcmp(eorm, "M") == 0) drawing_scale *= 0.01;
        need(get_lisp_real(&default_symbol_size, "wq:ps") == 1);
        need(get_lisp_real(&default_text_size, "wq:ts") == 1);
        qlString blockPath;
        qlString blockName;
        need(get_lisp_qlstring(&blockPath, "psname") == 1);
        need(get_lisp_qlstring(&blockName, "pnl") == 1);
        blockPath += blockName;
        need(copy_path_field(point_block_path, blockPath.buffer, "Point block path") == 1);
        if (!lisp_text(default_symbol, sizeof default_symbol, "ptemp")) {
            bounded_copy(default_symbol, "SPT4");
            result = -1;
        }
        char realzText[kSettingCodeSize];
        need(lisp_text(realzText, sizeof realzText, "realz"));
        giRealZMode_Points = realzText[0] == 'Y' ? 1 : 0;
        need(get_lisp_real(&ltype_text, "ltype_text") == 1);
        need(get_lisp_real(&ltscaler, "ltscaler") == 1);
        bool haveTwang = get_lisp_real(&value, "twang") == 1;
        need(haveTwang);
        ::twang = twang_from_view(value);
        need(lisp_path(CRDName, sizeof CRDName, "crdfile"));
    }
    if (!finish_startup(loadDefinitions != 0)) return -1;
    return result;
}
