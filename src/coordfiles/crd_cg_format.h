// CrdIoCg: C&G coordinate files, a data file and an index file of the ISAM handler (isam.h).
//
// Families: format 4, numeric names 1..65535, ".crd" with ".idx" (versions 0 and 1); format 3,
// alphanumeric names of up to 10 characters, ".cgc" with ".cgi" (versions 2 and 3). A record is
// code (s bytes), name (K bytes, right-justified, the index key), northing, easting, elevation
// (doubles; -99999999.0 = none), description (D bytes) and, in version 1, characters 3 and 4 of
// the code. The header record (key of K zero bytes) holds X letters, D, the point count, the
// highest name, and the code length (numeric) or the kind byte and "VER n" (alphanumeric).
//
// Points cross the CrdIO interface in the neutral convention. Names are found without regard to
// letter case: keys are upper-cased, and the files are opened through the path shim.
//
// State (crd_cg_format.cpp): the number of CrdIoCg objects (the ISAM handler lives while there
// is one) and which ISAM slot pairs are taken.
#pragma once
#include "coordfiles/crd_io.h"

#include <string>

struct CgLayout {
    int version;  // 0..3
    int s;        // code area
    int K;        // key length
    int C;        // code length
    int N;        // width of the point count
    int R;        // record length without the description
};

// The C&G file object of one open file.
struct CgFile {
    std::string baseName;   // upper-cased
    std::string baseAsGiven;
    std::string folder;     // with its trailing separator
    std::string dataExt, indexExt;
    std::string versionText;
    bool open = false;
    bool readOnly = false;
    int D = 0;              // description length
    uint32_t count = 0;
    std::string highest;    // key form
    int kind = 0;
    CgLayout layout{};
    int dataSlot = -1, indexSlot = -1;
    uint32_t headerPos = 0, lastPos = 0;

    std::string DataPath() const { return folder + baseAsGiven + dataExt; }
    std::string IndexPath() const { return folder + baseAsGiven + indexExt; }
};

// The layout of a version (0..3).
CgLayout cg_layout(int version);

class CrdIoCg : public CrdIO {
public:
    explicit CrdIoCg(int format);
    ~CrdIoCg() override;

    int Open(const char* path) override;
    int IsOpen() override;
    int Create(const char* path, int option) override;
    int DeleteFile() override;
    int CopyTo(CrdFile* target) override;
    int Rename(const char* newPath) override;
    int GetPointCount() override;
    int GetNameSize() override { return Layout().K + 1; }
    int GetDescSize() override { return (cg.open ? cg.D : 31) + 1; }
    int GetCodeSize() override { return Layout().C + 1; }
    const char* GetHighestName() override { return numeric() ? "65535" : ""; }
    const char* GetLowestName() override { return numeric() ? "1" : ""; }
    int FindPoint(const char* name, CrdPoint* out, int direction, int quiet, CrdCursor* cursor) override;
    int WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous) override;
    int RemovePoint(const char* name, CrdFile* owner) override;
    int ComparePointNames(const char* a, const char* b) override;
    int RemovePoints(const char* range, const char* descFilter, CrdFile* owner) override;
    int CheckPointName(const char* name) override;
    void CopyFormatOptions(CrdFile* from) override;
    int SetHeaderText(const char*) override { return 1; }
    int SetHeaderNumber(const char*) override { return 1; }
    int SetHeaderDate(const char*) override { return 1; }
    int GetCgKind() override;
    int SubstituteCrdFile(const char* newPath) override;
    void* GetCgFile() override { return &cg; }
    int ReadNext(CrdCursor* cursor, CrdPoint* out, int step) override;
    void GetCursor(CrdCursor* cursor) override;
    int WriteHeader() override { return 1; }

    // The key form of a name in this file: trimmed, upper-cased, cut to K, right-justified.
    std::string KeyForm(const char* name) const;

private:
    bool numeric() const { return format == kCrdFormatCgCrd; }
    CgLayout Layout() const { return cg.open ? cg.layout : cg_layout(numeric() ? 1 : 3); }
    int fail(int code);
    void CloseFiles();
    int OpenFiles(const std::string& path, bool readOnly);
    int CreatePending();
    bool ReadHeader();
    bool WriteHeaderRecord();
    bool ReadPointAt(uint32_t position, CrdPoint* out);
    int Lookup(const std::string& key, int direction, std::string* foundKey, uint32_t* position);
    void RefreshBounds();
    bool NamePassesVersionRule(const char* name) const;
    int AlphanumericRule(const char* name) const;

    CgFile cg;
    std::string pendingPath;
    bool pending = false;
    int newDescLength = -1;
    int newKind = 0;
    int createOption = 31;
    std::string indexPath;
    std::string currentKey;  // name of the last point reached; empty = before the first
};
