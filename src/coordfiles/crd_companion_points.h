// Point stores reached only through companion modules: ".zak" files (CrdIOZak, format 5) and
// points.mdb (CrdIOLdd, format 6) through "moltdb", the points of a Civil 3D drawing (CrdIOC3D,
// format 7) through "c3dutil". Each CrdIO operation becomes an AutoLISP call of the companion.
//
// Channel: every call takes the store's handle first; the handle is an 8-byte buffer (binary
// group 1004) holding a 64-bit value that the companion chose, records and name slots are buffers
// of their fixed size. What the companion fills comes back in its answer after the status (RTSHORT,
// points.mdb also RTLONG), in argument order: open (status handle highest lowest), find and read
// current (status record); the count answers an RTREAL. No address ever crosses the channel.
//
// Records (little-endian doubles, NUL-terminated texts):
//   .zak  72 bytes: 0 reserved (8), 8 northing, 16 easting, 24 elevation, 32 name (9), 41 description (29)
//   mdb  540 bytes: 0 northing, 8 easting, 16 elevation, 24 description (256), 280 name (256),
//                   536 point number (int32, the name's integer value)
//   c3d  552 bytes: 0 reserved (8), 8 northing, 16 easting, 24 elevation, 32 description (256),
//                   288 name (256, sent empty), 544 point number (int32)
// Points cross the CrdIO interface in the store's convention (crd_file.h converts).
#pragma once
#include "coordfiles/crd_io.h"

#include <cstdint>
#include <string>
#include <vector>

// How one kind of store is reached: the companion, its functions, the record, the errors.
struct CompanionStoreKind {
    int format;
    const char* extension;       // without the dot
    int extensionError;
    const char* module;          // companion stem for arx_load
    int loadError;               // companion missing or a call that failed
    int buildError;              // result-buffer build failed
    int writeError;
    int nameSize, descSize;      // GetNameSize, GetDescSize
    size_t recordSize;
    size_t northing, easting, elevation, name, nameField, desc, descField, number;  // number 0 = none
    const char* open;
    const char* close;
    const char* count;
    const char* find;
    const char* write;
    const char* removeOne;
    const char* removeAll;
    const char* step;
    const char* readCurrent;
    int statusColumn;            // column of the status table
};

extern const CompanionStoreKind kZakStore;
extern const CompanionStoreKind kLddStore;
extern const CompanionStoreKind kC3dStore;

// The CrdIO error code of a status of open, remove one or remove all; *showBox set when the
// open-failure message box belongs to it.
int companion_status_error(const CompanionStoreKind& kind, int status, bool* showBox);

// One argument of a companion call.
struct CompanionArg {
    int type;                          // RTSTR, RTSHORT, RTLONG or 1004 (a buffer)
    std::string text;
    int32_t number = 0;
    std::vector<unsigned char> bytes;
};

// A companion's answer: its status (or count) and the buffers after it.
struct CompanionAnswer {
    bool hasStatus = false;
    int status = 0;
    bool hasCount = false;
    double count = 0;
    std::vector<std::vector<unsigned char>> buffers;
};

class CrdIoCompanion : public CrdIO {
public:
    explicit CrdIoCompanion(const CompanionStoreKind& kind);
    ~CrdIoCompanion() override;

    int Open(const char* path) override;
    int IsOpen() override { return handle != 0; }
    int Create(const char* path, int option) override;
    int DeleteFile() override;
    int CopyTo(CrdFile* target) override;
    int Rename(const char* newPath) override;
    int GetPointCount() override;
    int GetNameSize() override { return kind.nameSize; }
    int GetDescSize() override { return kind.descSize; }
    int GetCodeSize() override { return 1; }
    const char* GetLowestName() override { return "1"; }
    int FindPoint(const char* name, CrdPoint* out, int direction, int quiet, CrdCursor* cursor) override;
    int WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous) override;
    int RemovePoint(const char* name, CrdFile* owner) override;
    int RemoveAllPoints(CrdFile* owner) override;
    int RemovePoints(const char* range, const char* descFilter, CrdFile* owner) override;
    void CopyFormatOptions(CrdFile*) override {}
    int SubstituteCrdFile(const char* newPath) override;
    int ReadNext(CrdCursor* cursor, CrdPoint* out, int step) override;
    void GetCursor(CrdCursor* cursor) override;
    int WriteHeader() override { return 1; }

    int64_t Handle() const { return handle; }

protected:
    // Opens the store at path, creating it when create is set. 1, or 0 with the error.
    int OpenStore(const char* path, bool create);
    void CloseStore();
    // Calls function with the handle and args. False with the error set when the call failed.
    bool Call(const char* function, const std::vector<CompanionArg>& args, CompanionAnswer* answer, int failError);
    int MappedStatus(const CompanionAnswer& answer);
    std::vector<unsigned char> RecordOf(const CrdPoint* pt) const;
    void PointOf(const std::vector<unsigned char>& rec, CrdPoint* out) const;
    int fail(int code);

    const CompanionStoreKind& kind;
    int64_t handle;
    char currentName[kCrdNameSize];
    CrdCursor ownCursor;
};

class CrdIOZak : public CrdIoCompanion {
public:
    CrdIOZak() : CrdIoCompanion(kZakStore) {}
    int Create(const char* path, int option) override;
    const char* GetHighestName() override { return "ZZZZZZZZ"; }
    int CheckPointName(const char* name) override;
};

class CrdIOLdd : public CrdIoCompanion {
public:
    CrdIOLdd() : CrdIoCompanion(kLddStore) {}
    int CheckPointName(const char* name) override;
};

class CrdIOC3D : public CrdIoCompanion {
public:
    CrdIOC3D() : CrdIoCompanion(kC3dStore) {}
    int Create(const char*, int) override { return fail(kCrdCreateFailed); }
    int DeleteFile() override;
    int CopyTo(CrdFile*) override { return fail(kCrdOpenFailed); }
    int Rename(const char*) override { return fail(kCrdOpenFailed); }
    int SubstituteCrdFile(const char* newPath) override;
    int CheckPointName(const char* name) override;
};

// Names of a Civil 3D drawing or of a file named points.mdb: a name beginning with a digit is at
// most 7 digits, and every character is a letter, a digit or "_". 0 when the name passes.
int companion_strict_name(const char* name, int error);
