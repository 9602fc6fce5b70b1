// "vx:lookup_tqx" and describe_code.
//
// State: none of its own. Lasting effects of a call: DefName (a given definition file), the
// settings CodeTable::Load reads, drawing_scale (mode 1), the emptied layer_prefix.
#include "engine/lookup_tqx.h"

#include "editor/load_data_file.h"
#include "editor/select_field_code_dialog.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/description_normalize.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cstring>

namespace {

// Answers a Lisp call that asks how a point with a given description would be drawn. The handler
// reads the arguments, puts a given definition file into DefName and hands over to one answer
// function per mode. The label and symbol answers load the code table and then run describe_code,
// which makes a one-point pt_root list of the description, finds its definition and releases the
// list again. The pick answer goes through the settings file and a dialog instead. The texts in
// LookupArgs are borrowed from the argument list, so that list has to live until the answer is
// built.
constexpr double kDefaultLookupScale = 40.0;
constexpr int kMostTexts = 4;

// The arguments of one call: the mode and the texts after it.
struct LookupArgs {
    int mode = kLookupLabels;
    const char* text[kMostTexts] = {};
    int count = 0;
};

void report_wrong_type(int n, const char* expected)
{
    acutPrintf("\nERROR in lookup_tqx: arg#%d wasn't %s.", n, expected);
}

// The texts a mode takes after the mode argument.
int texts_of_mode(int mode) { return mode == kLookupLabels ? 3 : mode == kLookupSymbol ? 4 : 0; }

// Reads and type-tests the arguments; false (after the message) for a wrong type.
bool read_args(const resbuf* args, LookupArgs* out)
{
    // A call without arguments keeps kLookupLabels as its mode, and its texts count as missing.
    if (!args) return true;
    if (args->restype == RTSHORT) out->mode = args->resval.rint;
    else if (args->restype == RTLONG && args->resval.rlong >= -32768 && args->resval.rlong <= 32767)
        out->mode = static_cast<int>(args->resval.rlong);
    else {
        report_wrong_type(1, "an integer");
        return false;
    }
    const int wanted = texts_of_mode(out->mode);
    const resbuf* rb = args->rbnext;
    // n is the argument number for the message, so the first text is argument 2. Arguments beyond
    // the wanted count are neither read nor type-tested.
    for (int n = 2; rb && out->count < wanted; rb = rb->rbnext, ++n) {
        if (rb->restype != RTSTR) {
            report_wrong_type(n, "string");
            return false;
        }
        out->text[out->count++] = rb->resval.rstring ? rb->resval.rstring : "";
    }
    return true;
}

const char* text_arg(const LookupArgs& a, int index) { return index < a.count ? a.text[index] : nullptr; }

// Takes a given definition file into DefName; false (after a message) when it does not fit.
bool take_definition_file(const char* file)
{
    if (!file) return true;
    // The terminator needs a byte too, so a name of exactly sizeof DefName characters is refused.
    // A shortened name would point to a different file.
    if (std::strlen(file) >= sizeof DefName) {
        acutPrintf("\nERROR in lookup_tqx: definition file name too long: %s", file);
        return false;
    }
    bounded_copy(DefName, file);
    return true;
}

void load_table(CodeTable& table)
{
    char file[kSettingPathSize];
    // read_settings empties DefName before it opens its file, so Load gets a copy that a settings
    // read cannot clear.
    bounded_copy(file, DefName);
    table.Load(file);
}

void answer_labels(CodeTable& table, const LookupArgs& a)
{
    const char* layer = text_arg(a, 0) ? text_arg(a, 0) : "";
    const char* desc = text_arg(a, 1) ? text_arg(a, 1) : "";
    char layers[5][kDefLayerSize];
    // describe_code writes the layers only when it has a definition, so the default layer goes
    // into all five first and is the answer otherwise.
    for (auto& l : layers) bounded_copy(l, layer);
    char block[kPointBlockNameSize] = "SRVPNO1";
    char label[kLabelTextSize];
    bounded_copy(label, desc);
    int realZ = 0;
    int isDefined = 0;
    defs_changed = 0;
    load_table(table);
    describe_code(&table, desc, label, layers[0], layers[1], layers[2], layers[3], layers[4], block, &realZ,
                  &isDefined);
    resbuf* list = acutBuildList(RTSHORT, isDefined, RTSTR, layers[0], RTSTR, layers[1], RTSTR, layers[2], RTSTR,
                                 layers[3], RTSTR, layers[4], RTSTR, block, RTSHORT, realZ, RTSTR, label, 0);
    acedRetList(list);
    acutRelRb(list);
}

// drawing_scale of mode 1: "wq:sm" (40 when unset), a hundredth of it for metric units.
void set_lookup_scale()
{
    drawing_scale = kDefaultLookupScale;
    double scale = 0.0;
    if (get_lisp_real(&scale, "wq:sm")) drawing_scale = scale;
    char units[8] = "";
    // The scale has to be complete before SymbolScale uses it. With "wq:sm" unset and units "M" it
    // is 40 / 100 = 0.4.
    if (get_lisp_str(units, sizeof units, "eorm$") && !std::strcmp(units, "M")) drawing_scale /= 100.0;
}

void answer_symbol(CodeTable& table, const LookupArgs& a)
{
    set_lookup_scale();
    double size = 1.0;
    char symbol[kPathSize];
    bounded_copy(symbol, text_arg(a, 0));
    load_table(table);
    char label[kLabelTextSize];
    char layers[5][kDefLayerSize];
    char block[kPointBlockNameSize];
    int realZ = 0;
    int isDefined = 0;
    const FieldCodeDef* def = describe_code(&table, text_arg(a, 1) ? text_arg(a, 1) : "", label, layers[0],
                                            layers[1], layers[2], layers[3], layers[4], block, &realZ, &isDefined);
    if (def) {
        // Here the code name decides: a definition named DEFAULT answers 0. Without a definition
        // the default symbol and size 1.0 go back with 0.
        isDefined = std::strcmp(def->code, "DEFAULT") != 0;
        find_symbol_dwg(symbol, def->symbol, 0);
        size = def->SymbolScale(drawing_scale);
    }
    resbuf* list = acutBuildList(RTSHORT, isDefined, RTSTR, symbol, RTREAL, size, 0);
    acedRetList(list);
    acutRelRb(list);
}

void answer_picked_code()
{
    // read_settings_ini builds its path from usrdir, so the environment has to be read first.
    read_environment(usrdir, lspdir);
    if (!read_settings_ini()) {
        message_box("Code table not set. Run Draw Field To Tarnex.");
        acedRetNil();
        return;
    }
    read_definitions(0);
    char code[kCodeTextSize] = "";
    const int picked = select_field_code(code);
    // The chosen code is in the local buffer by now, so the table can go before the answer is
    // given.
    free_code_table();
    if (picked) acedRetStr(code);
    else acedRetNil();
}

// A one-point field list of the description (trailing white space removed).
void set_up_point(const char* desc)
{
    FieldPoint* pt = new_field_point();
    if (pt) {
        bounded_copy(pt->desc, desc);
        rtrim(pt->desc);
    }
    // The old head is overwritten, not released, so no list that is still needed may hang on
    // pt_root here. After a failed allocation the list is empty, which describe_code tests for.
    pt_root = pt;
    num_pnts = pt ? 1 : 0;
}

// With the table's settings: the normalized description's code; the label of the point.
FieldCodeDef* normalized_definition(FieldCodeDef* fallback, int ownDefault, char* labelOut)
{
    crd_read_once = 0;
    code_split_mode = -1;
    normalize_point_codes(nullptr);
    FieldCodeDef* def = defined(pt_root->codeText);
    // The fallback is answered only when it belongs to the table, because describe_code deletes
    // one made for the call.
    if (!def && ownDefault) def = fallback;
    // The point gets the fallback even when null is answered, so label_base gives an undefined
    // code its default label: the description as read for "use_code", else the code text.
    pt_root->def = def ? def : fallback;
    build_label_text(pt_root, fallback, rooter, labelOut);
    return def;
}

// Without settings: the first code token of the description is the label and the code.
FieldCodeDef* first_token_definition(char* labelOut)
{
    const char* token = getcode(pt_root->desc, nullptr);
    bounded_copy(labelOut, kLabelTextSize, token ? token : "");
    // labelOut doubles as the search key; a description without a code token gives an empty label
    // and no definition.
    return labelOut[0] ? defined(labelOut) : nullptr;
}

}  // namespace

// The parameter defined hides the function of the same name in this body, so the table look-ups
// have to stay in the two helpers.
FieldCodeDef* describe_code(CodeTable* table, const char* desc, char* labelOut, char* pointLayer, char* numberLayer,
                            char* elevLayer, char* descLayer, char* symbolLayer, char* blockName, int* realZ,
                            int* defined)
{
    int created = 0;
    FieldCodeDef* fallback = get_default_def(&created);
    set_up_point(desc ? desc : "");
    FieldCodeDef* def = nullptr;
    if (pt_root && table && table->settingsRead) def = normalized_definition(fallback, !created, labelOut);
    else if (pt_root) def = first_token_definition(labelOut);
    *defined = def && def != fallback ? 1 : 0;
    if (def) {
        // The prefix has to be empty before the layer names are built, and it is not put back
        // afterwards.
        layer_prefix[0] = '\0';
        char current[kDefLayerSize] = "0";
        if (!get_sysvar_str(current, sizeof current, "CLAYER")) bounded_copy(current, "0");
        def->PointLayerName(pointLayer, "", current);
        def->NumberLayerName(numberLayer, "");
        def->ElevLayerName(elevLayer, "");
        def->DescLayerName(descLayer, "");
        def->SymbolLayerName(symbolLayer, "", current);
        def->PointBlockName(blockName);
        *realZ = def->realZ;
    }
    release_field_points();
    if (created) delete fallback;
    return def;
}

int lookup_tqx()
{
    CodeTable table;
    resbuf* args = acedGetArgs();
    LookupArgs a;
    const bool ok = read_args(args, &a);
    const char* file = a.mode == kLookupLabels ? text_arg(a, 2) : a.mode == kLookupSymbol ? text_arg(a, 3) : nullptr;
    // Wrong arguments are tested first, so such a call leaves DefName as it was.
    if (!ok || !take_definition_file(file)) {
        acedRetNil();
    } else if (a.mode == kLookupLabels) {
        answer_labels(table, a);
    } else if (a.mode == kLookupSymbol) {
        answer_symbol(table, a);
    } else if (a.mode == kLookupPick) {
        acutRelRb(args);
        // The list is already released; null keeps the call at the end from releasing it twice.
        args = nullptr;
        answer_picked_code();
    }
    acutRelRb(args);
    return RTNORM;
}
