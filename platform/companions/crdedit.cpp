// Stand-in of the family's point editor, "vx:crdedit" crd lspdir, headless: it imports a points
// text file (points_text.h) into the coordinate file crd.
//
//   points file   the AutoLISP variable "vx:crdedit_points", else the file dialog "Import points"
//                 (cancelled: nothing is imported, the answer is nil)
//   column order  the AutoLISP variable "vx:crdedit_order", else, when the file came from the
//                 dialog, the prompt "Column order <PNEZD>: " (Enter keeps PNEZD)
//
// The points are written through the module's own coordinate-file code (CrdFile) into a copy of
// the coordinate file, which replaces the file only when every point was written: a failure part
// way leaves the file as it was. Lines that are no point are reported with their line number and
// left out; a column order that cannot be right for the file stops the import with one message.
// Answers the number of points imported; fails when nothing could be imported.
#include "companions.h"
#include "points_text.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/filedialogs.h"
#include "cadhost/input.h"
#include "cadhost/lisp.h"
#include "coordfiles/crd_file.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kFunction = "vx:crdedit";
const char* const kDefaultOrder = "PNEZD";
constexpr size_t kPromptAnswerSize = 256;

struct ImportJob {
    std::string pointsPath;
    std::string crdPath;
    std::string order = kDefaultOrder;
};

bool lisp_string(const char* symbol, std::string* out)
{
    resbuf* value = nullptr;
    bool found = acedGetSym(symbol, &value) == RTNORM && value && value->restype == RTSTR && value->resval.rstring;
    if (found) *out = value->resval.rstring;
    acutRelRb(value);
    return found;
}

// The points file and column order; false when the user cancelled.
bool choose_points(ImportJob* job)
{
    bool asked = false;
    if (!lisp_string("vx:crdedit_points", &job->pointsPath)) {
        resbuf chosen{};
        if (acedGetFileD("Import points", "", "txt", 0, &chosen) != RTNORM || chosen.restype != RTSTR) return false;
        job->pointsPath = chosen.resval.rstring ? chosen.resval.rstring : "";
        std::free(chosen.resval.rstring);
        asked = true;
    }
    if (lisp_string("vx:crdedit_order", &job->order) || !asked) return true;
    char answer[kPromptAnswerSize] = "";
    if (acedGetString(0, "\nColumn order <PNEZD>: ", answer) != RTNORM) return false;
    if (answer[0]) job->order = answer;
    return true;
}

bool read_whole(const std::string& path, std::string* text, std::string* error)
{
    std::ifstream in(native_path(path.c_str()), std::ios::binary);
    if (!in) {
        *error = "cannot read the points file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

bool has_crd_extension(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".crd";
}

CrdPoint crd_point_of(const TextPoint& t)
{
    // Callers' convention: elevation 0.0 is none, a true zero is kCrdTrueZero.
    double z = 0.0;
    if (t.hasElevation) z = t.elevation == 0.0 ? kCrdTrueZero : t.elevation;
    CrdPoint p;
    p.Set(t.easting, t.northing, z, t.name.c_str(), t.description.c_str(), "");
    return p;
}

// Opens the copy of the coordinate file that the import writes into (a new file when there is
// none yet).
bool open_copy(CrdFile* copy, const std::string& crdPath, const std::string& temp, std::string* error)
{
    remove_file(temp.c_str());
    const bool existing = file_exists(crdPath.c_str()) && file_size(crdPath.c_str()) > 0;
    if (existing && !copy_file(crdPath.c_str(), temp.c_str())) {
        *error = "cannot copy " + crdPath + " to " + temp;
        return false;
    }
    if (!copy->Open(temp.c_str(), existing ? 0 : 1, existing ? -1 : kCrdFormatAlpha)) {
        *error = "cannot open " + (existing ? crdPath : temp) + " as a coordinate file";
        return false;
    }
    copy->SuspendHistory();  // the history would belong to the temporary file
    return true;
}

// One warning when the points' northings and eastings look swapped against the points the
// coordinate file holds already (ranges_look_swapped); a new or empty file has nothing to compare.
void warn_if_swapped(CrdFile* file, const PointsText& text, const ImportJob& job)
{
    std::vector<double> northings, eastings, fileNorthings, fileEastings;
    for (const TextPoint& t : text.points) {
        northings.push_back(t.northing);
        eastings.push_back(t.easting);
    }
    file->SetRange(nullptr);
    CrdPoint p;
    while (file->Next(&p)) {
        fileNorthings.push_back(p.y);
        fileEastings.push_back(p.x);
    }
    file->SetRange(nullptr);
    if (ranges_look_swapped(spread_of(std::move(northings)), spread_of(std::move(eastings)),
                            spread_of(std::move(fileNorthings)), spread_of(std::move(fileEastings))))
        acutPrintf("\nWarning: the northings and eastings of %s look swapped against the points of %s: check the "
                   "column order '%s'.",
                   job.pointsPath.c_str(), job.crdPath.c_str(), job.order.c_str());
}

// Writes the points into copy; a point whose name cannot be stored is reported and counted in
// refused. false on a failed write.
bool write_points(CrdFile* copy, const PointsText& text, const std::string& pointsPath, int* written, int* refused,
                  std::string* error)
{
    for (const TextPoint& t : text.points) {
        const int code = copy->IO()->CheckPointName(t.name.c_str());
        if (code != 0) {
            acutPrintf("\n%s:%d: point name '%s' cannot be stored: %s", pointsPath.c_str(), t.line, t.name.c_str(),
                       crd_error_text(code));
            ++*refused;
            continue;
        }
        const size_t kept = static_cast<size_t>(copy->IO()->GetDescSize() - 1);
        if (t.description.size() > kept)
            acutPrintf("\n%s:%d: description of point %s cut to %d characters", pointsPath.c_str(), t.line,
                       t.name.c_str(), static_cast<int>(kept));
        CrdPoint p = crd_point_of(t);
        if (!copy->WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr)) {
            *error = pointsPath + ":" + std::to_string(t.line) + ": writing point " + t.name + " failed: " +
                     crd_error_text(copy->GetErrorCode());
            return false;
        }
        ++*written;
    }
    return true;
}

// Imports the job's points; false with the reason when the coordinate file was left as it was.
bool import_points(const ImportJob& job, int* written, std::string* error)
{
    std::string problem = column_order_problem(job.order);
    if (!problem.empty()) {
        *error = problem;
        return false;
    }
    if (job.crdPath.empty()) {
        *error = "no coordinate file given";
        return false;
    }
    if (!has_crd_extension(job.crdPath)) {
        *error = "coordinate file " + job.crdPath + ": points are imported into .crd files only";
        return false;
    }
    std::string content;
    if (!read_whole(job.pointsPath, &content, error)) return false;
    PointsText text = read_points_text(content, job.order);
    if (!text.orderMisfit.empty()) {
        *error = "column order '" + job.order + "' does not fit " + job.pointsPath + ": " + text.orderMisfit;
        return false;
    }
    for (const std::string& p : text.problems) acutPrintf("\n%s:%s", job.pointsPath.c_str(), p.c_str());
    int refused = 0;
    const std::string temp = crd_path_without_extension(job.crdPath.c_str()) + "~import.crd";
    CrdFile copy;
    bool ok = open_copy(&copy, job.crdPath, temp, error);
    if (ok) warn_if_swapped(&copy, text, job);
    ok = ok && write_points(&copy, text, job.pointsPath, written, &refused, error);
    copy.Close();
    if (ok && *written == 0) {
        *error = "no points in " + job.pointsPath;
        ok = false;
    }
    if (ok && !rewrite_replace(temp.c_str(), job.crdPath.c_str())) {
        *error = "cannot replace " + job.crdPath + " by " + temp;
        ok = false;
    }
    if (!ok) {
        remove_file(temp.c_str());
        return false;
    }
    acutPrintf("\nImported %d point(s) from %s into %s", *written, job.pointsPath.c_str(), job.crdPath.c_str());
    const int skipped = static_cast<int>(text.problems.size()) + refused;
    if (skipped > 0) acutPrintf("; %d line(s) left out", skipped);
    acutPrintf(".\n");
    return true;
}

}  // namespace

int crdedit()
{
    resbuf* args = acedGetArgs();
    record_companion_call(kFunction, args);
    ImportJob job;
    if (args && args->restype == RTSTR && args->resval.rstring) job.crdPath = args->resval.rstring;
    acutRelRb(args);
    if (companion_should_fail(kFunction)) {
        acdbFail("companion stand-in told to fail");
        return RSERR;
    }
    if (!choose_points(&job)) {
        acedRetNil();
        return RSRSLT;
    }
    int written = 0;
    std::string error;
    const bool existed = file_exists(job.crdPath.c_str());
    if (!import_points(job, &written, &error)) {
        const std::string kept = existed ? " is left as it was" : " is not made";
        acdbFail(("nothing imported: " + error + "; " + job.crdPath + kept).c_str());
        return RSERR;
    }
    acedRetInt(written);
    return RSRSLT;
}
