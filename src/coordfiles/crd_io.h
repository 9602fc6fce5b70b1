// CrdIO: the format behind a CrdFile. One object per open coordinate file, one subclass per format
// family. Only CrdFile and the subsystem's own code call it.
//
// Points cross this interface in the format's own convention (CrdFile converts, see crd_file.h).
// Every operation that can fail first clears the last error and then sets it to the failure's code
// (crd_errors.h).
#pragma once
#include "coordfiles/crd_errors.h"
#include "coordfiles/crd_point.h"

#include <cstddef>
#include <cstdint>

class CrdFile;

constexpr int kCrdPathSize = 260;

// A position inside a coordinate file. Reset state: index -1 (before the first record), empty key.
struct CrdCursor {
    int32_t index;
    char key[kCrdNameSize];  // name of the current record for the keyed formats

    CrdCursor() { Reset(); }
    // A copy takes the key up to its terminator: nothing reads past it.
    CrdCursor(const CrdCursor& other) { CopyFrom(other); }
    CrdCursor& operator=(const CrdCursor& other)
    {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    void Reset()
    {
        index = -1;
        key[0] = 0;
    }

private:
    void CopyFrom(const CrdCursor& other)
    {
        index = other.index;
        size_t n = 0;
        for (; n < sizeof key - 1 && other.key[n]; ++n) key[n] = other.key[n];
        key[n] = 0;
    }
};

// Format types of the CrdIO format field.
enum CrdFormat {
    kCrdFormatNone = -1,        // not open or not recognised
    kCrdFormatNumeric = 0,      // own CRD, numeric layout
    kCrdFormatAlpha = 1,        // own CRD, alphanumeric layout ("New CRD Format2")
    kCrdFormatUnused = 2,
    kCrdFormatCgc = 3,          // C&G ".cgc" with ".cgi"
    kCrdFormatCgCrd = 4,        // C&G ".crd" with ".idx"
    kCrdFormatZak = 5,          // ".zak"
    kCrdFormatMdb = 6,          // "points.mdb"
    kCrdFormatDwg = 7           // points of a Civil 3D drawing
};

// The virtual operations in their slot order: Open, IsOpen, Create, DeleteFile, CopyTo, Rename,
// GetPointCount, GetNameSize, GetDescSize, GetCodeSize, GetHighestName, GetLowestName, FindPoint,
// WritePoint, RemovePoint, RemoveAllPoints, ComparePointNames, RemovePoints, CheckPointName,
// CopyFormatOptions, SetHeaderText, SetHeaderNumber, SetHeaderDate, GetCgKind, SubstituteCrdFile,
// GetCgFile, Reserved26, the destructor, ReadNext, GetCursor, Reserved30, WriteHeader, DeleteNotes,
// DeleteNotesInRange.
class CrdIO {
public:
    CrdIO();
    virtual ~CrdIO();
    CrdIO(const CrdIO&) = delete;
    CrdIO& operator=(const CrdIO&) = delete;

    virtual int Open(const char* path) = 0;
    virtual int IsOpen() = 0;
    virtual int Create(const char* path, int option) = 0;
    virtual int DeleteFile() = 0;
    virtual int CopyTo(CrdFile* target) = 0;
    virtual int Rename(const char* newPath) = 0;
    virtual int GetPointCount() = 0;
    virtual int GetNameSize() = 0;   // terminator included
    virtual int GetDescSize() = 0;   // terminator included
    virtual int GetCodeSize() = 0;   // 1 = no code field
    virtual const char* GetHighestName() { return ""; }
    virtual const char* GetLowestName() { return ""; }
    // direction 0 exact, 1 this name or the next after it, -1 this name or the one before it.
    // 1 found (the cursor, when given, is left on it); 0 with error 10 when none.
    virtual int FindPoint(const char* name, CrdPoint* out, int direction, int quiet, CrdCursor* cursor) = 0;
    // Adds the point or replaces the point of that name; previous receives the old point (empty
    // name when none). 1, or 0 with an error code.
    virtual int WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous) = 0;
    virtual int RemovePoint(const char* name, CrdFile* owner) = 0;
    virtual int RemoveAllPoints(CrdFile* owner);
    // -1, 0 or 1 in the file's name order.
    virtual int ComparePointNames(const char* a, const char* b);
    // Number of points removed, -1 on failure.
    virtual int RemovePoints(const char* range, const char* descFilter, CrdFile* owner);
    // 0 when the name can be stored, else an error code.
    virtual int CheckPointName(const char* name) = 0;
    virtual void CopyFormatOptions(CrdFile* from) = 0;
    virtual int SetHeaderText(const char*) { return 0; }
    virtual int SetHeaderNumber(const char*) { return 0; }
    virtual int SetHeaderDate(const char*) { return 0; }
    virtual int GetCgKind() { return 0; }
    // The file at newPath takes this file's place and is opened here. 1 or 0.
    virtual int SubstituteCrdFile(const char* newPath) = 0;
    virtual void* GetCgFile() { return nullptr; }
    virtual int Reserved26() { return 0; }  // unused slot of the interface

    // The point step records away from the cursor (the object's own position when null); the
    // cursor moves there. 0 at either end.
    virtual int ReadNext(CrdCursor* cursor, CrdPoint* out, int step) = 0;
    virtual void GetCursor(CrdCursor* cursor) = 0;
    virtual int Reserved30() { return 0; }  // unused slot of the interface
    virtual int WriteHeader() = 0;
    virtual void DeleteNotes(const char*) {}
    virtual void DeleteNotesInRange(const char*) {}

    // Base fields.
    const char* HighestName() const { return highestName; }
    const char* LowestName() const { return lowestName; }
    const char* Path() const { return path; }
    int Format() const { return format; }
    void SetFormat(int f) { format = f; }
    int LastError() const { return lastError; }
    void SetLastError(int code) { lastError = code; }
    const char* GetHeaderText() const { return headerText; }
    const char* GetHeaderNumber() const { return headerNumber; }
    const char* GetHeaderDate() const { return headerDate; }
    void StoreHeaderText(const char* text);
    void StoreHeaderNumber(const char* text);
    void StoreHeaderDate(const char* text);

protected:
    void SetHighestName(const char* name);
    void SetLowestName(const char* name);
    void SetPath(const char* p);

    char highestName[kCrdNameSize];
    char lowestName[kCrdNameSize];
    char path[kCrdPathSize];
    int format;
    int lastError;
    char* headerText;    // heap, never null
    char* headerNumber;  // heap, never null
    char* headerDate;    // heap, never null
};
