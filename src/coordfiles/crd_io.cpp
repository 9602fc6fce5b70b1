// The CrdIO base: its fields and the shared default bodies of point removal.
#include "coordfiles/crd_io.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets the caller format and the new-file override for the duration of a removal.
class FormatScope {
public:
    explicit FormatScope(int format) : savedCaller(crd_caller_format())
    {
        crd_set_caller_format(format);
        crd_set_new_format_override(format);
    }
    ~FormatScope()
    {
        crd_set_caller_format(savedCaller);
        crd_clear_new_format_override();
    }

private:
    int savedCaller;
};

}  // namespace

CrdIO::CrdIO()
    : format(kCrdFormatNone), lastError(0), headerText(replace_strdup(nullptr, "")),
      headerNumber(replace_strdup(nullptr, "")), headerDate(replace_strdup(nullptr, ""))
{
    highestName[0] = 0;
    lowestName[0] = 0;
    path[0] = 0;
}

CrdIO::~CrdIO()
{
    free(headerText);
    free(headerNumber);
    free(headerDate);
}

void CrdIO::StoreHeaderText(const char* text) { headerText = replace_strdup(headerText, text); }
void CrdIO::StoreHeaderNumber(const char* text) { headerNumber = replace_strdup(headerNumber, text); }
void CrdIO::StoreHeaderDate(const char* text) { headerDate = replace_strdup(headerDate, text); }
void CrdIO::SetHighestName(const char* name) { bounded_copy(highestName, name); }
void CrdIO::SetLowestName(const char* name) { bounded_copy(lowestName, name); }
void CrdIO::SetPath(const char* p) { bounded_copy(path, p); }

int CrdIO::ComparePointNames(const char* a, const char* b) { return natural_compare(a ? a : "", b ? b : ""); }

// Empties the owner's file: an empty file with the owner's header is made beside it and renamed
// over it, so the old file stays whole until its replacement exists.
int CrdIO::RemoveAllPoints(CrdFile* owner)
{
    lastError = 0;
    if (!owner || !owner->IsOpen()) return 0;
    // Everything needed is copied out first: closing the owner deletes this object.
    std::string ownerPath(owner->GetPath());
    int ownerFormat = owner->GetFormat();
    char temp[kCrdPathSize];
    crd_temp_name(temp, ownerPath.c_str(), ownerFormat);
    {
        FormatScope scope(ownerFormat);
        CrdFile empty;
        if (!empty.Open(temp, 1, ownerFormat)) {
            lastError = kCrdCreateFailed;
            return 0;
        }
        int copied = empty.CopyHeader(owner);
        empty.Close();
        if (!copied) {
            remove_file(temp);
            lastError = kCrdReadWriteFailed;
            return 0;
        }
    }
    owner->Close();  // this object is gone from here on
    if (!rewrite_replace(temp, ownerPath.c_str())) {
        remove_file(temp);
        owner->Open(ownerPath.c_str(), 0, -1);
        return 0;
    }
    // The side files go only once the emptied file has taken the old one's place.
    int opened = owner->Open(ownerPath.c_str(), 0, -1);
    if (opened) owner->RemoveSideFiles();
    return opened;
}

// Removes the points of a range (whose descriptions match the filter when one is given): every
// other point is copied to a temporary file, which then takes the owner's place. A failed copy
// leaves the owner's file untouched and answers -1.
int CrdIO::RemovePoints(const char* range, const char* descFilter, CrdFile* owner)
{
    lastError = 0;
    if (!owner || !owner->IsOpen()) return -1;
    char temp[kCrdPathSize];
    crd_temp_name(temp, path, format);
    std::string ownerPath(path);
    int read = 0, written = 0;
    bool ok = true;
    {
        FormatScope scope(format);
        CrdFile kept;
        if (!kept.Open(temp, 1, format)) {
            acutPrintf("\nError: Could not create temporary file.\n");
            lastError = kCrdCreateFailed;
            return -1;
        }
        kept.SuspendHistory();
        if (!kept.CopyHeader(owner)) ok = false;
        owner->SetRange(nullptr);
        CrdPoint p;
        while (ok && owner->Next(&p)) {
            ++read;
            bool inRange = point_in_range(p.name, range) != 0;
            bool matches = !descFilter || description_matches(p.description, descFilter) == RTNORM;
            if (inRange && matches) continue;
            if (!kept.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr)) {
                ok = false;
                break;
            }
            ++written;
        }
        kept.ResumeHistory();
        kept.Close();
        if (!ok) {
            remove_file(temp);
            lastError = kCrdReadWriteFailed;
            return -1;
        }
        owner->SuspendHistory();
        int substituted = SubstituteCrdFile(temp);
        if (!substituted) {
            remove_file(temp);
            owner->ResumeHistory();
            lastError = kCrdReadWriteFailed;
            return -1;
        }
    }
    DeleteNotesInRange(range);
    owner->ResumeHistory();
    owner->SetRange(nullptr);
    return read - written;
}
