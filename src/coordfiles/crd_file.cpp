// The coordinate-file object: opening with format detection, point conventions, reading and
// writing points, side files and header.
//
// State (module-wide, AutoCAD's main thread only):
//   caller_format       int  format whose point convention callers see; 1 unless
//                            crd_set_caller_format changes it (CrdIO::RemovePoints sets and
//                            restores it around its work).
//   new_format_override int  format answered by crd_new_file_format while override_set is 1;
//   override_set        int  set by crd_set_new_format_override, cleared by
//                            crd_clear_new_format_override and by every CrdFile::Open.
//   default_history     int  history flag before "CrdHistoryEnabled" is read: 0, never written.
#include "coordfiles/crd_file.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "coordfiles/crd_cg_format.h"
#include "coordfiles/crd_companion_points.h"
#include "coordfiles/crd_own_format.h"
#include "coordfiles/crd_range.h"
#include "util/cstring_helpers.h"
#include "util/files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <pwd.h>
#include <unistd.h>

namespace {

int caller_format = kCrdFormatAlpha;
int new_format_override = kCrdFormatAlpha;
int override_set = 0;
const int default_history = 0;

// The C&G test looks for its run of "X" from offset 50 to the end of this probe, so a run that
// starts beyond byte 249 is not seen.
constexpr int kCgProbeSize = 250;
// The layout text is read at offset 72, which leaves 32 bytes of it inside the probe.
constexpr int kOwnHeaderProbe = 104;

// The comparison ignores case, so "SITE.CRD" and "site.crd" are treated alike; ext is given
// without the dot.
bool has_extension(const char* path, const char* ext)
{
    char e[kCrdPathSize];
    get_file_ext(path, e, sizeof e);
    return strcasecmp(e, ext) == 0;
}

}  // namespace

// A dot counts as the start of an extension when it stands after the last separator of either
// kind: "jobs/site.crd" gives "jobs/site", but "jobs.v2/site" stays whole. A null path gives an
// empty string.
std::string crd_path_without_extension(const char* path)
{
    std::string p(path ? path : "");
    size_t sep = p.find_last_of("\\/");
    size_t dot = p.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.erase(dot);
    return p;
}

namespace {

std::string path_without_extension(const char* path) { return crd_path_without_extension(path); }

// An AutoLISP variable holding an RTSHORT: true with its value.
bool lisp_short(const char* symbol, int* out)
{
    // On false, *out keeps what the caller put there, so callers set their default first. A
    // variable of another type, such as a real, counts as not set. The result buffer is released
    // on both outcomes.
    resbuf* rb = nullptr;
    bool ok = false;
    if (acedGetSym(symbol, &rb) == RTNORM && rb && rb->restype == RTSHORT) {
        *out = rb->resval.rint;
        ok = true;
    }
    acutRelRb(rb);
    return ok;
}

// C&G data file test: -1 not C&G, -2 C&G without its index file, else 3 or 4.
int crd_detect_cg(const char* path)
{
    // The index file has the data file's base name with ".idx" for .crd and ".cgi" for .cgc. Its
    // absence is reported as -2 only once the contents have proved to be C&G, so an own-format
    // .crd without an index still gives -1.
    bool isCrd = has_extension(path, "crd");
    bool isCgc = has_extension(path, "cgc");
    if (!isCrd && !isCgc) return -1;
    std::string index = path_without_extension(path) + (isCrd ? ".idx" : ".cgi");
    bool indexExists = file_exists(index.c_str()) != 0;
    unsigned char head[kCgProbeSize];
    // Zero-filling lets the scan below run over the whole probe even for a short file, because
    // bytes that were not read cannot look like "X".
    memset(head, 0, sizeof head);
    FILE* f = open_file(path, "rb");
    if (!f) return -1;
    size_t got = fread(head, 1, sizeof head, f);
    fclose(f);
    (void)got;  // short files stay zero-filled
    if (head[0] != 'a') return -1;
    // A .cgc file needs three "X" in a row and a .crd file two. Any other byte sets the run back
    // to 0, so "XX-X" passes as .crd but not as .cgc.
    int need = isCgc ? 3 : 2;
    int run = 0;
    for (int i = 50; i < kCgProbeSize; ++i) {
        run = head[i] == 'X' ? run + 1 : 0;
        if (run >= need) return indexExists ? (isCgc ? kCrdFormatCgc : kCrdFormatCgCrd) : -2;
    }
    return -1;
}

// Own CRD layout of a ".crd" file: 1 alphanumeric, 0 numeric.
int crd_detect_own_layout(const char* path)
{
    // Numeric is the fallback here: a file that cannot be opened, or is shorter than the 104-byte
    // probe, is taken as numeric without looking at its layout text.
    unsigned char head[kOwnHeaderProbe];
    FILE* f = open_file(path, "rb");
    if (!f) return kCrdFormatNumeric;
    size_t got = fread(head, 1, sizeof head, f);
    fclose(f);
    if (got == sizeof head && own_format_text_is_alpha(head + 72)) return kCrdFormatAlpha;
    return kCrdFormatNumeric;
}

// An own-format file whose last record is cut short: its whole records are read, and the
// command line says that the rest is not.
void report_cut_last_record(const char* path, int format)
{
    // A file of a header, two whole records and 5 more bytes leaves a remainder of 5 and is
    // reported. A file no longer than its header has no record to cut and is passed over, as are
    // the other formats.
    long long header = format == kCrdFormatNumeric ? kOwnNumericHeaderSize : kOwnAlphaHeaderSize;
    long long record = format == kCrdFormatNumeric ? kOwnNumericRecordSize : kOwnAlphaRecordSize;
    if (format != kCrdFormatNumeric && format != kCrdFormatAlpha) return;
    long long size = file_size(path);
    if (size <= header || (size - header) % record == 0) return;
    acutPrintf("\nWarning: The last record of %s is cut short (%lld of %lld bytes) and is not read.\n", path,
               (size - header) % record, record);
}

// The caller owns the new object, which is not yet opened on a path. An unknown format gives null,
// which Open turns into a failure.
CrdIO* make_io(int format)
{
    switch (format) {
    case kCrdFormatNumeric:
    case kCrdFormatAlpha: return new CrdIOMoltrane(format);
    case kCrdFormatCgc:
    case kCrdFormatCgCrd: return new CrdIoCg(format);
    case kCrdFormatZak: return new CrdIOZak();
    case kCrdFormatMdb: return new CrdIOLdd();
    case kCrdFormatDwg: return new CrdIOC3D();
    default: return nullptr;
    }
}

// ---- point conventions -------------------------------------------------------------------------

bool joins_code(int format)
{
    // These stores keep the code inside the description as "code/description"; for the other
    // formats the two fields pass through unchanged.
    return format == kCrdFormatNumeric || format == kCrdFormatAlpha || format == kCrdFormatZak ||
           format == kCrdFormatMdb;
}

// Points of these formats already have the neutral form, so neither to_neutral nor from_neutral
// changes them.
bool is_neutral_format(int format) { return format < 0 || format == kCrdFormatUnused || format >= kCrdFormatDwg; }

// "/" at index 0..4 of the description splits off a code.
void code_split(CrdPoint* p)
{
    // memchr looks at five bytes even when the text ends sooner, so the next test drops a slash
    // found behind the terminator. "EP/edge" splits into code "EP" and description "edge"; in
    // "TREES/oak" the slash is at index 5 and the text stays whole.
    const char* slash = static_cast<const char*>(memchr(p->description, '/', 5));
    if (!slash || static_cast<size_t>(slash - p->description) >= strnlen(p->description, 5)) return;
    size_t n = static_cast<size_t>(slash - p->description);
    char code[kCrdCodeSize + 1] = {0};
    memcpy(code, p->description, n);
    // The remainder is copied first because slash points into the description that SetDescription
    // is about to overwrite.
    std::string rest(slash + 1);
    p->SetCode(code);
    p->SetDescription(rest.c_str());
}

// The code (leading blanks removed), when not empty, goes in front of the description with "/".
void code_join(CrdPoint* p)
{
    // A code of "  EP" with description "edge" becomes "EP/edge". A code of blanks alone adds no
    // slash, and the code field is emptied in both cases, so the code is not carried twice.
    std::string code = p->CodeText();
    size_t start = code.find_first_not_of(' ');
    code = start == std::string::npos ? std::string() : code.substr(start);
    if (!code.empty()) {
        std::string joined = code + "/" + p->description;
        p->SetDescription(joined.c_str());
    }
    p->SetCode("");
}

// The neutral form has one mark for a missing elevation, kCrdNoElevation, and keeps the code apart
// from the description. Own files store a missing elevation as 0 and a real zero as kCrdTrueZero;
// the other two use a threshold, so an mdb elevation of -1000 is missing while -500 is real.
void to_neutral(int format, CrdPoint* p)
{
    switch (format) {
    case kCrdFormatNumeric:
    case kCrdFormatAlpha:
        if (p->z == 0.0) p->z = kCrdNoElevation;
        else if (p->z == kCrdTrueZero) p->z = 0.0;
        break;
    case kCrdFormatZak:
        if (p->z <= -1e8) p->z = kCrdNoElevation;
        break;
    case kCrdFormatMdb:
        if (p->z < -999.9) p->z = kCrdNoElevation;
        break;
    default: break;
    }
    if (joins_code(format)) code_split(p);
}

void from_neutral(int format, CrdPoint* p)
{
    // This is decided before z changes, and the else below matters for the same reason: a missing
    // elevation that has just become 0.0 must not be taken for a real zero and turned into
    // kCrdTrueZero.
    bool none = p->z == kCrdNoElevation;
    switch (format) {
    case kCrdFormatNumeric:
    case kCrdFormatAlpha:
        if (none) p->z = 0.0;
        else if (p->z == 0.0) p->z = kCrdTrueZero;
        break;
    case kCrdFormatZak:
        // The value written lies within what to_neutral reads as missing (-1e8 or lower here,
        // below -999.9 for mdb), so a missing elevation survives a round trip.
        if (none) p->z = -1e8;
        break;
    case kCrdFormatMdb:
        if (none) p->z = -1e20;
        break;
    default: break;
    }
    if (joins_code(format)) code_join(p);
}

}  // namespace

// ---- free functions ------------------------------------------------------------------------

void crd_convert_point(int fromFormat, int toFormat, const CrdPoint* in, CrdPoint* out)
{
    // Both own layouts share one convention: a point passes between them unchanged.
    bool sameConvention = fromFormat == toFormat ||
                          ((fromFormat == kCrdFormatNumeric || fromFormat == kCrdFormatAlpha) &&
                           (toFormat == kCrdFormatNumeric || toFormat == kCrdFormatAlpha)) ||
                          (is_neutral_format(fromFormat) && is_neutral_format(toFormat));
    if (sameConvention && in != out) {
        out->Copy(in);
        out->flag = in->flag;
        return;
    }
    // Working on a local copy lets in and out be the same point. Equal conventions with in == out
    // also come this way and simply copy the point back.
    CrdPoint p;
    p.Copy(in);
    p.flag = in->flag;
    if (!sameConvention) {
        // Going through the neutral form means that a format needs one pair of rules, not one for
        // each partner. An mdb elevation of -2000 becomes kCrdNoElevation here and then 0.0 for an
        // own file.
        to_neutral(fromFormat, &p);
        from_neutral(toFormat, &p);
    }
    out->Copy(&p);
    out->flag = p.flag;
}

// -1 means that there is nothing to read (no path, missing, empty or not openable) and leads Open
// to create the file. -2 means that there is content but no usable format, which Open refuses
// unless told to create.
int crd_detect_format(const char* path)
{
    if (!path || !*path) return -1;
    // A drawing is recognised by its extension before the disk is looked at, so a .dwg path gets
    // its format even if no such file exists.
    if (has_extension(path, "dwg")) return kCrdFormatDwg;
    long long size = file_size(path);
    if (size < 0) return -1;
    FILE* f = open_file(path, "rb");
    if (!f) return -1;
    fclose(f);
    if (size == 0) return -1;
    if (has_extension(path, "mdb")) return kCrdFormatMdb;
    if (has_extension(path, "zak")) return kCrdFormatZak;
    // C&G and own files share the .crd extension, so the C&G test must come first. Its -2 is
    // passed on too; otherwise a C&G file without its index would be read as an own layout.
    int cg = crd_detect_cg(path);
    if (cg != -1) return cg;
    if (has_extension(path, "crd")) return crd_detect_own_layout(path);
    return -2;
}

int crd_new_file_format()
{
    // The override wins over the AutoLISP variable new_crdform, and the alphanumeric format is
    // used when neither is set. The variable's number is passed on unchecked;
    // crd_format_for_new_file and make_io sort out unsuitable ones.
    if (override_set) return new_format_override;
    int value = 0;
    if (lisp_short("new_crdform", &value)) return value;
    return kCrdFormatAlpha;
}

void crd_set_new_format_override(int format)
{
    // Asking for the alphanumeric format removes the override instead of setting one, so
    // new_crdform decides again.
    if (format == kCrdFormatAlpha) {
        crd_clear_new_format_override();
        return;
    }
    new_format_override = format;
    override_set = 1;
}

void crd_clear_new_format_override()
{
    override_set = 0;
    new_format_override = kCrdFormatAlpha;
}

int crd_format_for_new_file(const char* path)
{
    // The preference counts for .crd files, which three formats share; the other known extensions
    // fix the format. With a preference for .zak, "job.crd" still becomes alphanumeric. An unknown
    // extension gives -1.
    int preferred = crd_new_file_format();
    if (!path) return preferred;
    if (has_extension(path, "crd"))
        return preferred == kCrdFormatNumeric || preferred == kCrdFormatAlpha || preferred == kCrdFormatCgCrd
                   ? preferred
                   : kCrdFormatAlpha;
    if (has_extension(path, "cgc")) return kCrdFormatCgc;
    if (has_extension(path, "mdb")) return kCrdFormatMdb;
    if (has_extension(path, "zak")) return kCrdFormatZak;
    if (has_extension(path, "dwg")) return kCrdFormatDwg;
    return -1;
}

void crd_set_caller_format(int format) { caller_format = format; }
int crd_caller_format() { return caller_format; }

// out must hold kCrdPathSize characters. "site.crd" becomes "site_.crd", or "site_.mdb" for the
// mdb format, beside the original. Callers must test for an empty result, which means that no name
// could be made.
void crd_temp_name(char* out, const char* path, int format)
{
    const char* ext = "crd";
    switch (format) {
    case kCrdFormatCgc: ext = "cgc"; break;
    case kCrdFormatZak: ext = "zak"; break;
    case kCrdFormatMdb: ext = "mdb"; break;
    case kCrdFormatDwg: ext = "dwg"; break;
    default: break;
    }
    std::string p(path ? path : "");
    size_t dot = p.rfind('.');
    if (dot != std::string::npos) p.erase(dot);
    p += "_.";
    p += ext;
    // A cut name could be another file: a name too long for the field is none at all.
    if (!copy_path_field(out, kCrdPathSize, p.c_str(), "Temporary coordinate file name")) out[0] = '\0';
}

// ---- CrdFile ---------------------------------------------------------------------------------

CrdFile::CrdFile() : io(nullptr), historyOn(default_history), historyFile(nullptr), historyTime(0)
{
    Attach(this);
    // The logged-on user (a name of at most 127 characters); empty when it cannot be found.
    char user[kHistoryUserChars + 1] = "";
    // getpwuid answers with storage that later calls may overwrite, so the name is copied at once.
    if (const passwd* pw = getpwuid(geteuid())) bounded_copy(user, pw->pw_name);
    userName = user;
}

CrdFile::~CrdFile() { Close(); }

// Calling this on a closed object does no harm. The saved history states stay, so a suspension
// lasts across closing and opening another file.
void CrdFile::Close()
{
    delete io;
    io = nullptr;
    if (historyFile) fclose(historyFile);
    historyFile = nullptr;
    historyTime = 0;
    lastNote = "";
    lastUser = "";
}

// This is more than a query: an io that reports itself closed is deleted here, and its last error
// goes with it. Afterwards GetErrorCode answers kCrdNotOpen.
int CrdFile::IsOpen()
{
    if (!io) return 0;
    if (io->IsOpen()) return 1;
    delete io;
    io = nullptr;
    return 0;
}

int CrdFile::GetErrorCode() { return io ? io->LastError() : kCrdNotOpen; }

// Whatever was open is closed first, even if the new path is then refused. A missing or empty file
// is created even when create is 0; a nonzero create replaces an existing one. A format of -1
// leaves the choice to the extension and the preference.
int CrdFile::Open(const char* path, int create, int format)
{
    SetRange(nullptr);
    Close();
    if (!path || !*path) return 0;
    char whole[kCrdPathSize];
    // The copy serves to learn whether the path fits the fixed-size fields; whole itself is not
    // used again.
    if (!copy_path_field(whole, path, "Coordinate file name")) return 0;

    if (file_exists(path) && !has_extension(path, "dwg")) {
        // Mode "r+" needs write access but does not truncate, so a read-only or locked file is
        // refused before anything in it changes. Drawings skip this trial.
        FILE* trial = open_file(path, "r+");
        if (!trial) {
            acutPrintf("\nError 1: Could not open file: %s\nIt might be read-only or in use by another application.\n",
                       path);
            return 0;
        }
        fclose(trial);
    }

    int detected = crd_detect_format(path);
    // A missing or empty file is created anew, but its side files may be all that is left of the
    // user's work: only an explicit create over a file with points removes them.
    bool wasEmpty = detected == -1 && file_size(path) == 0;
    bool toCreate = detected == -1 || create != 0;
    if (!toCreate && detected == -2) return 0;
    int useFormat = detected;
    if (toCreate) useFormat = format != -1 ? format : crd_format_for_new_file(path);
    if (toCreate && useFormat == kCrdFormatDwg) return 0;  // a drawing's points are never created

    io = make_io(useFormat);
    if (!io) {
        crd_clear_new_format_override();
        return 0;
    }
    io->SetFormat(useFormat);
    if (toCreate) {
        // Side files go after a successful create, so a failed one leaves the history and group
        // files in place.
        if (io->Create(path, kCrdCreateOption) && detected != -1) RemoveSideFiles();
        if (wasEmpty && io->LastError() == 0)
            acutPrintf("\nWarning: Coordinate file %s was empty and has been created anew.\n", path);
    } else {
        io->Open(path);
    }
    crd_clear_new_format_override();

    // Success is judged by the last error, not by what Create or Open returned, so both paths meet
    // in one test.
    if (io->LastError() == 0) {
        if (!toCreate) report_cut_last_record(path, io->Format());
        // While a suspension is pending, the flag is left alone; reading the variable now would
        // switch history on in the middle of it. ResumeHistory brings back the saved state later.
        if (savedStates.buffer[0] == 0) {
            historyOn = default_history;
            int enabled = 0;
            if (lisp_short("CrdHistoryEnabled", &enabled) && enabled == 1) historyOn = 1;
        }
        return 1;
    }
    acutPrintf("\nError 2: Could not open file: %s\nIt might be read-only or in use by another application or be invalid.\n",
               path);
    // The error code goes with the object, so after a failed Open GetErrorCode gives kCrdNotOpen
    // and the message above is what tells the user.
    delete io;
    io = nullptr;
    return 0;
}

int CrdFile::FindPoint(const char* name, CrdPoint* out, int quiet, int direction)
{
    // The search moves this object's own walking position. Note that quiet comes before direction
    // here, while io->FindPoint takes direction first.
    return FindPointAt(name, out, quiet, direction, &cursor);
}

int CrdFile::FindPointAt(const char* name, CrdPoint* out, int quiet, int direction, CrdCursor* at)
{
    if (!IsOpen() || !name) return 0;
    // The bounds test uses the name as the files store it ("-" and "," as "_").
    char stored[kCrdNameSize];
    range_safe_name(stored, name, sizeof stored);
    // A search downwards from below the lowest name, or upwards from above the highest, cannot
    // succeed and ends here without setting an error in io. A name equal to the bound still goes
    // to the store.
    if (direction < 0 && io->ComparePointNames(stored, GetFirstName()) < 0) return 0;
    if (direction > 0 && io->ComparePointNames(stored, GetLastName()) > 0) return 0;
    // The store fills a local point, so out keeps its contents when nothing is found.
    CrdPoint p;
    int found = io->FindPoint(name, &p, direction, quiet, at);
    if (found) crd_convert_point(io->Format(), crd_caller_format(), &p, out);
    return found;
}

int CrdFile::ReadPoint(const char* name, CrdPoint* out, int quiet)
{
    if (!IsOpen()) {
        if (!quiet) acutPrintf("\nError3: crd file not open");
        return 0;
    }
    if (!name) name = "";
    CrdPoint p;
    // Direction 0 asks for exactly this name, and the null cursor leaves this object's walking
    // position where it was.
    int found = io->FindPoint(name, &p, 0, quiet, nullptr);
    if (found) {
        crd_convert_point(io->Format(), crd_caller_format(), &p, out);
    } else if (!quiet && io->LastError() == kCrdNotFound) {
        acutPrintf("\nRequested point# %s has no coordinate stored.", name);
    }
    return found;
}

int CrdFile::WritePoint(const CrdPoint* pt, int quiet, int historyType, const char* historyNote)
{
    if (!pt || !IsOpen()) return 0;
    CrdPoint p;
    crd_convert_point(crd_caller_format(), io->Format(), pt, &p);
    // The size includes the terminator, so a size of 29 keeps 28 characters. The cut must follow
    // the conversion, because joining the code to the description makes it longer.
    int n = io->GetDescSize();
    if (n > 0 && static_cast<int>(strlen(p.description)) >= n) p.description[n - 1] = 0;
    CrdPoint previous;
    int ok = io->WritePoint(&p, quiet, &previous);
    // A failed write leaves no history entry. Both points go into the history in the neutral
    // convention, so entries do not depend on the file's format or the caller's.
    if (ok && historyOn) {
        CrdPoint after, before;
        crd_convert_point(crd_caller_format(), kCrdFormatNone, pt, &after);
        crd_convert_point(io->Format(), kCrdFormatNone, &previous, &before);
        WriteHistory(&after, &before, historyType, historyNote);
    }
    return ok;
}

int CrdFile::CountPoints(const char* range)
{
    if (!IsOpen()) return 0;
    if (!range) return io->GetPointCount();
    qlString r(range);
    trim_qlstring(&r);
    // For "all" the store's own count saves a walk, except in the numeric format, where the points
    // are counted one by one.
    if (strcasecmp(r.buffer, "all") == 0 && io->Format() != kCrdFormatNumeric) return io->GetPointCount();
    // A separate list does the counting, so this object's range and position stay as they are.
    CrdList walk(this);
    walk.SetRange(range);
    CrdPoint p;
    int count = 0;
    while (walk.Next(&p)) ++count;
    return count;
}

// Without an open file these answer an empty string or -1, not null, so the texts can be used
// without a test.
const char* CrdFile::GetPath() { return IsOpen() ? io->Path() : ""; }
int CrdFile::GetFormat() { return IsOpen() ? io->Format() : -1; }
const char* CrdFile::GetFirstName() { return IsOpen() ? io->LowestName() : ""; }
const char* CrdFile::GetLastName() { return IsOpen() ? io->HighestName() : ""; }

void CrdFile::RemoveSideFiles()
{
    if (!io) return;
    std::string base = path_without_extension(io->Path());
    // The history file may still be open from earlier writes, so it is closed before its path is
    // removed.
    if (historyFile) {
        fclose(historyFile);
        historyFile = nullptr;
    }
    remove_file(HistoryPath().c_str());
    remove_file((base + ".grp").c_str());
}

int CrdFile::DeleteFile(int withSideFiles)
{
    if (!IsOpen()) return 0;
    // The side files are found through io->Path(), so they must go before Close. The object ends
    // up closed even if the store could not delete its file; the returned value tells which.
    if (withSideFiles) RemoveSideFiles();
    int ok = io->DeleteFile();
    Close();
    return ok;
}

int CrdFile::Rename(const char* newPath) { return IsOpen() ? io->Rename(newPath) : 0; }

int CrdFile::CopyHeader(CrdFile* from)
{
    if (!from || !io || !from->IsOpen()) return 0;
    io->CopyFormatOptions(from);  // before IsOpen, which builds a file whose creation waits
    if (!IsOpen()) return 0;
    // Formats without a header answer 0 for every text and write nothing; only a failed write
    // leaves an error.
    io->SetHeaderText(from->GetHeaderText());
    if (io->LastError()) return 0;
    io->SetHeaderNumber(from->GetHeaderNumber());
    if (io->LastError()) return 0;
    io->SetHeaderDate(from->GetHeaderDate());
    return io->LastError() ? 0 : 1;
}

const char* CrdFile::GetHeaderText() { return IsOpen() ? io->GetHeaderText() : ""; }
const char* CrdFile::GetHeaderNumber() { return IsOpen() ? io->GetHeaderNumber() : ""; }
const char* CrdFile::GetHeaderDate() { return IsOpen() ? io->GetHeaderDate() : ""; }
int CrdFile::SetHeaderText(const char* text) { return IsOpen() ? io->SetHeaderText(text) : 0; }
int CrdFile::SetHeaderNumber(const char* text) { return IsOpen() ? io->SetHeaderNumber(text) : 0; }
int CrdFile::SetHeaderDate(const char* text) { return IsOpen() ? io->SetHeaderDate(text) : 0; }
void* CrdFile::GetCgFile() { return IsOpen() ? io->GetCgFile() : nullptr; }

// savedStates works as a stack with the newest state in front, so calls can nest. With history on,
// two suspensions give "1" and then "01"; the first resume leaves it off with "1" saved, the
// second switches it on again.
void CrdFile::SuspendHistory()
{
    qlString states(historyOn ? "1" : "0");
    states += savedStates;
    savedStates = states;
    historyOn = 0;
}

void CrdFile::ResumeHistory()
{
    // A resume without a matching suspension changes nothing.
    if (savedStates.buffer[0] == 0) return;
    historyOn = savedStates.buffer[0] == '1';
    savedStates.Assign(savedStates.buffer + 1);
}

// ---- point names further on ------------------------------------------------------------------

namespace {

// The minus sign counts as part of a number, so "-5" has no prefix.
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// The suffix counted n times like an odometer of letters: from the end, the first letter whose
// successor is still a letter steps up; when none can, every Z/z becomes A/a and the number part
// grows by one. Returns how often that happened.
constexpr long kMaxLetterSteps = 1000000;

// The suffix is changed in place. "Y" counted twice becomes "Z" and then "A" with one carry. "AZ"
// counted once becomes "BZ", since the Z is passed over and the A steps. A suffix without letters,
// such as "_", carries each time, so "5_" moved by 3 becomes "8_".
long count_letters(std::string* suffix, long n)
{
    long carries = 0;
    // The cap bounds the loop for huge offsets; OffsetPointName answers 0 when n exceeds it.
    for (long k = 0; k < n && k < kMaxLetterSteps; ++k) {
        bool stepped = false;
        for (size_t i = suffix->size(); i-- > 0;) {
            char& c = (*suffix)[i];
            if ((c >= 'A' && c < 'Z') || (c >= 'a' && c < 'z')) {
                ++c;
                stepped = true;
                break;
            }
        }
        if (!stepped) {
            for (char& c : *suffix) {
                if (c == 'Z') c = 'A';
                else if (c == 'z') c = 'a';
            }
            ++carries;
        }
    }
    return carries;
}

}  // namespace

// name must be a buffer of kCrdNameSize characters and is rewritten in place. The name is split
// into prefix, number and suffix: "PT9" moved by 1 gives "PT10". The answer is 1, or 0 when a
// limit cut the result.
int CrdFile::OffsetPointName(char* name, long n)
{
    if (n == 0) return 1;
    // An empty name becomes the offset itself, so 5 gives "5".
    if (!name[0]) {
        snprintf(name, kCrdNameSize, "%ld", n);
        return 1;
    }
    std::string text(name);
    size_t i = 0;
    while (i < text.size() && !is_number_char(text[i])) ++i;
    std::string prefix = text.substr(0, i);
    std::string number;
    int dotAt = -1;
    // The first dot is left out of the digits and its position remembered; a second dot ends the
    // number. "10.5" gives the digits "105" and position 2.
    while (i < text.size() && (is_number_char(text[i]) || (text[i] == '.' && dotAt < 0))) {
        if (text[i] == '.') dotAt = static_cast<int>(number.size());
        else number += text[i];
        ++i;
    }
    std::string suffix = text.substr(i);
    int answer = 1;
    std::string result;

    if (number.empty()) {
        char buf[kCrdNameSize + 32];
        // Without digits, a single letter steps on, "A" to "B", but "Z" becomes "Z2" and "AB"
        // becomes "AB2". From 2 upwards the offset is appended: "AB" moved by 3 gives "AB3".
        if (n < 2) {
            if (prefix.size() == 1 && prefix[0] != 'Z' && prefix[0] != 'z')
                snprintf(buf, sizeof buf, "%c", prefix[0] + 1);
            else
                snprintf(buf, sizeof buf, "%s2", prefix.c_str());
        } else {
            snprintf(buf, sizeof buf, "%s%ld", prefix.c_str(), n);
        }
        result = buf;
    } else {
        errno = 0;
        long value = strtol(number.c_str(), nullptr, 10);
        bool suffixHasNumber = false;
        for (char c : suffix) suffixHasNumber |= is_number_char(c);
        if (suffixHasNumber) {
            char rest[kCrdNameSize];
            bounded_copy(rest, suffix.c_str());
            // When more digits follow, the last group is the one that counts: "1A5" keeps its 1
            // and the recursion turns "A5" into "A6", giving "1A6". It ends because the rest is
            // shorter than the name at each level.
            answer = OffsetPointName(rest, n);
            char buf[kCrdNameSize * 2 + 32];
            snprintf(buf, sizeof buf, "%s%ld%s", prefix.c_str(), value, rest);
            bounded_copy(name, kCrdNameSize, buf);
            return answer;
        }
        bool overflow = false;
        // The number grows when nothing follows it or a prefix stands before it: "A5B" gives
        // "A6B". A name that starts with its number counts in its letters: "5B" gives "5C".
        if (suffix.empty() || !prefix.empty()) {
            overflow = __builtin_add_overflow(value, n, &value);
        } else {
            if (n > kMaxLetterSteps) answer = 0;
            // The carries go to the number while the suffix is stepped in place: "5Z" moved by 2
            // passes "6A" and ends as "6B".
            overflow = __builtin_add_overflow(value, count_letters(&suffix, n), &value);
        }
        // LONG_MIN is caught as well, because its negation two lines on would not fit in a long.
        if (overflow || value == LONG_MIN) {
            value = LONG_MAX;  // kept at the largest number; the answer says it was cut
            answer = 0;
        }
        if (value < 0) value = -value;
        // Numeric files know plain numbers from 1 to kOwnHighestNumber, so prefix, suffix and dot
        // are dropped here. A value of 0 becomes 1, with the answer 0 to say that it was moved.
        if (IsOpen() && io->Format() == kCrdFormatNumeric) {
            long clamped = value < 1 ? 1 : (value > kOwnHighestNumber ? kOwnHighestNumber : value);
            if (clamped != value) answer = 0;
            char buf[32];
            snprintf(buf, sizeof buf, "%ld", clamped);
            bounded_copy(name, kCrdNameSize, buf);
            return answer;
        }
        char digits[32];
        snprintf(digits, sizeof digits, "%ld", value);
        std::string num(digits);
        // The dot returns to its old distance from the left, so "10.5" moved by 1 goes from 105 to
        // 106 and comes out as "10.6". It is left out if it would not fall inside the digits.
        if (dotAt > 0 && dotAt < static_cast<int>(num.size())) num.insert(static_cast<size_t>(dotAt), ".");
        result = prefix + num + suffix;
    }
    bounded_copy(name, kCrdNameSize, result.c_str());
    return answer;
}
