// CrdIOMoltrane: the family's own coordinate file (".crd", fixed-size little-endian records).
//
// Numeric layout (format 0): the point number is the record's position.
//   0    56  header: highest number (double), header number (double), date as the double
//            year + month / 100 + day / 10000, header text (32 bytes, at most 31 characters)
//   n*56 56  point n (1 .. highest): northing, easting, elevation (doubles), description (32)
//   All three coordinates 0.0 = an empty slot; a point at 0,0,0 is stored with elevation 1e-6.
//   Gap fillers hold three zeros and the description " ".
// Alphanumeric layout (format 1, "New CRD Format2"): records sorted by natural_compare of names.
//   0    104 header: number (double), date text (32), header text (32), format text (32)
//   104+i*66 66  record i: northing, easting, elevation, description (32), name (10: at most 9
//            characters, upper case, "-" and "," stored as "_")
//   A file whose format text is "New CRD Format" (unsorted, older) is sorted when it is opened.
// Towards CrdFile: elevation 0.0 = none, 1e-50 = a true zero, code joined to the description.
//
// Damaged files: counts come from the file size (a partial last record is ignored), a header
// shorter than its layout's fails the open with error 23, and no number read from a file is used
// as an index before it is checked. A failed write leaves the file as it was.
#pragma once
#include "coordfiles/crd_io.h"

#include <cstdio>
#include <vector>

constexpr int kOwnNumericHeaderSize = 56;
constexpr int kOwnNumericRecordSize = 56;
constexpr int kOwnAlphaHeaderSize = 104;
constexpr int kOwnAlphaRecordSize = 66;
constexpr int kOwnTextFieldSize = 32;     // description, header texts, format text
constexpr int kOwnNameFieldSize = 10;     // alphanumeric names: 9 characters and a terminator
constexpr long kOwnHighestNumber = 99999; // numeric layout
constexpr double kOwnZeroMark = 1e-6;     // elevation of a numeric point stored at 0,0,0

// 1 when the 32-byte format text field names the alphanumeric layout.
int own_format_text_is_alpha(const unsigned char* field);

class CrdIOMoltrane : public CrdIO {
public:
    explicit CrdIOMoltrane(int layout);
    ~CrdIOMoltrane() override;

    int Open(const char* path) override;
    int IsOpen() override { return file != nullptr; }
    int Create(const char* path, int option) override;
    int DeleteFile() override;
    int CopyTo(CrdFile* target) override;
    int Rename(const char* newPath) override;
    int GetPointCount() override;
    int GetNameSize() override { return layout == 0 ? 7 : kOwnNameFieldSize; }
    int GetDescSize() override { return kOwnTextFieldSize; }
    int GetCodeSize() override { return 1; }
    const char* GetHighestName() override { return layout == 0 ? "999999" : ""; }
    const char* GetLowestName() override { return layout == 0 ? "1" : ""; }
    int FindPoint(const char* name, CrdPoint* out, int direction, int quiet, CrdCursor* cursor) override;
    int WritePoint(const CrdPoint* pt, int quiet, CrdPoint* previous) override;
    int RemovePoint(const char* name, CrdFile* owner) override;
    int ComparePointNames(const char* a, const char* b) override;
    int CheckPointName(const char* name) override;
    void CopyFormatOptions(CrdFile*) override {}
    int SetHeaderText(const char* text) override;
    int SetHeaderNumber(const char* text) override;
    int SetHeaderDate(const char* text) override;
    int SubstituteCrdFile(const char* newPath) override;
    int ReadNext(CrdCursor* cursor, CrdPoint* out, int step) override;
    void GetCursor(CrdCursor* cursor) override { cursor->index = current; }
    int WriteHeader() override;
    // Both remove the notes of the range's points from the notes file beside the file.
    void DeleteNotes(const char* range) override { DeleteNotesInRange(range); }
    void DeleteNotesInRange(const char* range) override;

    int Layout() const { return layout; }

private:
    struct AlphaRecord {
        unsigned char bytes[kOwnAlphaRecordSize];
    };

    void CloseFile();
    long long FileSize();
    bool ReadAt(long long offset, unsigned char* buf, size_t n);
    // ReadAt of n bytes at offset, the stream's position, through a block read from there.
    bool ReadBlockAt(long long offset, unsigned char* buf, size_t n);
    // The n bytes at offset: inside the block read ahead when they lie in it, else read into buf
    // (at least n bytes) through ReadAt; null when that fails.
    const unsigned char* BytesAt(long long offset, unsigned char* buf, size_t n);
    void ForgetBlock();
    bool WriteAt(long long offset, const unsigned char* buf, size_t n);
    bool Truncate(long long size);

    int OpenNumeric();
    int OpenAlpha();
    bool SortOldAlphaFile();

    int NumericSlots();
    long NumericHighest();
    bool ReadNumericSlot(int index, CrdPoint* out, bool* empty);
    int FindNumeric(const char* name, CrdPoint* out, int direction, int quiet);
    int ReadNextNumeric(CrdCursor* cursor, CrdPoint* out, int step);
    int WriteNumeric(const CrdPoint* pt, int quiet);

    int AlphaCount();
    bool ReadAlphaRecord(int index, CrdPoint* out);
    bool ReadAlphaName(int index, char* name);
    int FindAlpha(const char* name, CrdPoint* out, int direction, CrdCursor* cursor);
    int ReadNextAlpha(CrdCursor* cursor, CrdPoint* out, int step);
    int WriteAlpha(const CrdPoint* pt, int quiet);
    int AlphaInsertIndex(const char* name, int count);
    bool InsertAlphaRecord(int index, int count, const unsigned char* record);
    void RefreshAlphaBounds();

    int layout;     // 0 numeric, 1 alphanumeric
    FILE* file;     // open "rb+"; null when closed
    int current;    // current record index; -1 after an unsuccessful lookup
    // Every access goes through ReadAt, WriteAt and Truncate, so the size and, after a read, the
    // stream's position are known without asking the system (-1: not known).
    long long knownSize = -1;
    long long readEnd = -1;
    // Bytes blockStart .. blockStart + blockBytes of the file, read ahead by a read that went on
    // from the one before it; forgotten by every write, truncation and close.
    static constexpr size_t kReadBlockSize = 64 * 1024;
    std::vector<unsigned char> block;
    long long blockStart = -1;
    long long blockBytes = 0;
};
