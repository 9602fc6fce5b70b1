// Calls of the family's companion AutoLISP functions.
#include "drawing/companion_calls.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"

namespace {

// Numbers that choose the operation within a companion function, sent as RTSHORT. For vx:gisutil
// and vx:gis_smart_prompting the number follows the function name directly; for vx:moltutil and
// vx:pond_util the user folder comes between.
constexpr short kGisutilMakePoint = 34;
constexpr short kMoltutilSymbolPreview = 33;
constexpr short kMoltutilChooseLayer = 67;
constexpr short kMoltutilChooseSymbol = 8;
constexpr short kPondUtilDraw = 1;
constexpr short kGisSmartPrompting = 23;

// Invokes the list and releases it; *result receives the answer when wanted, else it is released.
int invoke_list(resbuf* list, resbuf** result)
{
    // A list that could not be built ends here with *result untouched, so callers start their
    // answer at null.
    if (!list) return RTERROR;
    resbuf* answer = nullptr;
    const int rc = acedInvoke(list, &answer);
    // The list is released whether or not the call succeeded; callers must not use or release it
    // afterwards.
    acutRelRb(list);
    // From here the caller owns the answer and must release it, also when rc reports a failure.
    if (result) *result = answer;
    else acutRelRb(answer);
    return rc;
}

// The first value of an answer: a list's first element, else the value itself.
const resbuf* first_value(const resbuf* answer)
{
    // The result points into the answer, so it must be read before the answer is released. It is
    // null for a list marker with nothing behind it.
    if (answer && answer->restype == RTLB) return answer->rbnext;
    return answer;
}

// A string answer into *out; RTCAN when the answer holds no string.
int string_answer(int rc, resbuf* answer, qlString* out, bool nonEmpty)
{
    // Takes over the answer and releases it on every path. A failed rc is passed on as it is; a
    // normal one becomes RTCAN when the value is no string, or is empty while nonEmpty is set. In
    // these cases *out keeps its old value.
    const resbuf* v = first_value(answer);
    int status = rc;
    if (rc == RTNORM) {
        if (v && v->restype == RTSTR && v->resval.rstring && (!nonEmpty || *v->resval.rstring)) *out = v->resval.rstring;
        else status = RTCAN;
    }
    acutRelRb(answer);
    return status;
}

// Joins two lists into one that is released through its head; tail must not be released
// separately.
resbuf* append(resbuf* head, resbuf* tail)
{
    if (!head) return tail;
    resbuf* last = head;
    while (last->rbnext) last = last->rbnext;
    last->rbnext = tail;
    return head;
}

}  // namespace

int call_crd_reactor(const char* crdFile, const char* pointName, const double xyz[3], short linkon1)
{
    // The first string names the function for acedInvoke, the rest are its arguments in order, and
    // the 0 ends the list. The other calls here are built the same way.
    const int rc = invoke_list(
        acutBuildList(RTSTR, "vx:crd_reactor", RTSTR, crdFile, RTSTR, pointName, RT3DPOINT, xyz, RTSHORT, linkon1, 0),
        nullptr);
    if (rc != RTNORM) acutPrintf("\nError in calling \"crd:reactor.\"\n");
    return rc;
}

int call_set_reaction(short state, short* previous)
{
    resbuf* answer = nullptr;
    const int rc = invoke_list(acutBuildList(RTSTR, "vx:set_reaction", RTSHORT, state, 0), &answer);
    if (rc != RTNORM) acutPrintf("\nError in calling \"crd:set_reaction.\"\n");
    const resbuf* v = first_value(answer);
    // *previous is written only after a normal call that answers with a short, so the caller
    // should set it beforehand. Null is allowed when the old state is not wanted.
    if (rc == RTNORM && previous && v && v->restype == RTSHORT) *previous = v->resval.rint;
    acutRelRb(answer);
    return rc;
}

int call_gisutil_point(const double xyz[3], const char* name, const char* description, const char* layer,
                       const char* symbol, double scale, long number)
{
    // RTLONG carries a 32-bit value, and the argument list is variadic and converts nothing by
    // itself, hence the cast of number to int.
    const int rc = invoke_list(acutBuildList(RTSTR, "vx:gisutil", RTSHORT, kGisutilMakePoint, RT3DPOINT, xyz, RTSTR,
                                             name, RTSTR, description, RTSTR, layer, RTSTR, symbol, RTREAL, scale,
                                             RTLONG, static_cast<int>(number), 0),
                               nullptr);
    if (rc != RTNORM) acutPrintf("\nError in calling vx:gisutil #34.\n");
    return rc;
}

int call_pond_util(const char* userFolder, const char* templateFile, const ads_name entity)
{
    // The result is the status of the invocation only; the function's own answer is released
    // unread.
    return invoke_list(acutBuildList(RTSTR, "vx:pond_util", RTSTR, userFolder, RTSHORT, kPondUtilDraw, RTSTR,
                                     templateFile, RTENAME, entity, 0),
                       nullptr);
}

int call_create_point_group(const char* crdFile, const char* name, const char* description, const char* members)
{
    resbuf* list = acutBuildList(RTSTR, "vx:pointgroupmanager", RTSTR, crdFile, RTSTR, "CreateGroup", RTSTR, name,
                                 RTSTR, description, 0);
    // The members text can be long, so it is added by the long-string helper and not as a plain
    // RTSTR. The helper returns the list to go on with; null members are sent as an empty text.
    if (list) list = rb_append_long_string(members ? members : "", list);
    return invoke_list(list, nullptr);
}

int call_parse_range(const char* crdFile, qlString* range)
{
    // range is both input and output: its text goes out as the last argument, and the parsed text
    // replaces it.
    resbuf* list = acutBuildList(RTSTR, "vx:pointgroupmanager", RTSTR, crdFile, RTSTR, "ParseRange", 0);
    if (list) list = rb_append_long_string(range->buffer, list);
    resbuf* answer = nullptr;
    const int rc = invoke_list(list, &answer);
    if (rc == RTNORM) {
        qlString text;
        // The range changes only when the call succeeded and its first value is a string;
        // otherwise the caller keeps the text it sent. The long-string reader is the counterpart
        // of the helper used for sending.
        if (const resbuf* v = first_value(answer); v && v->restype == RTSTR) {
            rb_read_long_string(v, &text);
            *range = text;
        }
    }
    acutRelRb(answer);
    return rc;
}

int call_pick_group(const char* crdFile, qlString* group)
{
    resbuf* answer = nullptr;
    const int rc = invoke_list(acutBuildList(RTSTR, "vx:pointgroupmanager", RTSTR, crdFile, RTSTR, "PickGroup", 0), &answer);
    // An empty group name counts as a cancel (RTCAN) and leaves *group as it was.
    return string_answer(rc, answer, group, true);
}

int call_moltutil_symbol_preview(const char* userFolder, const char* programFolder, const char* symbol)
{
    return invoke_list(acutBuildList(RTSTR, "vx:moltutil", RTSTR, userFolder, RTSHORT, kMoltutilSymbolPreview, RTSTR,
                                     programFolder, RTSTR, symbol, RTSHORT, 1, 0),
                       nullptr);
}

int call_moltutil_choose_layer(const char* userFolder, qlString* out)
{
    resbuf* answer = nullptr;
    const int rc = invoke_list(acutBuildList(RTSTR, "vx:moltutil", RTSTR, userFolder, RTSHORT, kMoltutilChooseLayer, 0), &answer);
    // Unlike in call_pick_group, an empty string is a valid answer here: the call returns RTNORM
    // and *out becomes empty.
    return string_answer(rc, answer, out, false);
}

int call_moltutil_choose_symbol(const char* userFolder, const char* programFolder, qlString* out)
{
    resbuf* answer = nullptr;
    // The program folder follows the operation number here, whereas the layer choice sends no such
    // argument.
    const int rc = invoke_list(
        acutBuildList(RTSTR, "vx:moltutil", RTSTR, userFolder, RTSHORT, kMoltutilChooseSymbol, RTSTR, programFolder, 0),
        &answer);
    return string_answer(rc, answer, out, false);
}

// The caller picks the operation number, so this one call serves those vx:moltutil operations that
// take a single text.
int call_moltutil_text(const char* userFolder, short option, const char* text)
{
    return invoke_list(acutBuildList(RTSTR, "vx:moltutil", RTSTR, userFolder, RTSHORT, option, RTSTR, text, 0), nullptr);
}

int call_openhelp(const char* userFolder)
{
    return invoke_list(acutBuildList(RTSTR, "vx:openhelp", RTSTR, userFolder, 0), nullptr);
}

int call_crdedit(const char* crdFile, const char* programFolder)
{
    return invoke_list(acutBuildList(RTSTR, "vx:crdedit", RTSTR, crdFile, RTSTR, programFolder, 0), nullptr);
}

int call_cogoutil(const char* userFolder, short option, const char* range)
{
    // Option and range go out unchanged; nothing is checked or parsed before the call.
    return invoke_list(acutBuildList(RTSTR, "vx:cogoutil", RTSTR, userFolder, RTSHORT, option, RTSTR, range, 0), nullptr);
}

int call_molt_convert_ldd_fld(const char* userFolder, const char* symbolPath, const char* databasePath,
                              const char* outputFile)
{
    // The arguments are told apart by position only: three of them are paths of the same type, so
    // swapping two would still build a valid list.
    return invoke_list(acutBuildList(RTSTR, "vx:molt_convert_ldd_fld", RTSTR, userFolder, RTSTR, symbolPath, RTSTR,
                                     databasePath, RTSTR, outputFile, 0),
                       nullptr);
}

int call_tplmake(const char* userFolder, const char* programFolder, const char* tempFolder,
                 const char* templatePath, short newFile, short metric)
{
    // The list is built in two pieces, and the order across both is what the function receives:
    // the texts first, then newFile, metric and a final 1. The temporary folder is sent twice in a
    // row.
    resbuf* list = acutBuildList(RTSTR, "vx:tplmake", RTSTR, userFolder, RTSHORT, 1, RTSTR, programFolder, RTSTR,
                                 tempFolder, RTSTR, tempFolder, RTSTR, templatePath, 0);
    list = append(list, acutBuildList(RTSHORT, newFile, RTSHORT, metric, RTSHORT, 1, 0));
    return invoke_list(list, nullptr);
}

int call_mtedit(const char* reportFile, const char* userFolder)
{
    // The report file comes before the user folder here, the reverse of most calls above.
    return invoke_list(acutBuildList(RTSTR, "vx:mtedit", RTSTR, reportFile, RTSTR, userFolder, 0), nullptr);
}

int call_gis_smart_prompting(const char* linksFile)
{
    // No user folder is sent; the operation number follows the function name directly.
    return invoke_list(acutBuildList(RTSTR, "vx:gis_smart_prompting", RTSHORT, kGisSmartPrompting, RTSTR, linksFile, 0),
                       nullptr);
}
