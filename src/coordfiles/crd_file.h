// CrdFile: the one object through which the module reads and writes a coordinate file, whatever
// its format; CrdList: the walk over a point range of one CrdFile.
//
// Point conventions. Formats and callers pass points through a neutral form: elevation
// kCrdNoElevation (-99999999.0) = no elevation, 0.0 a true zero, the code in the code field.
//   format       no elevation stored as   read as no elevation     code
//   0, 1 own     0.0 (true zero = 1e-50)  exactly 0.0              joined "CODE/description"
//   3, 4 C&G     -99999999.0              exactly -99999999.0      in the code field
//   5 .zak       -1e8                     at or below -1e8         joined
//   6 mdb        -1e20                    below -999.9             joined
//   7, others    unchanged                unchanged                unchanged
// Callers see the caller format's convention, the own one (1) unless crd_set_caller_format says
// otherwise: z 0.0 = no elevation, a true zero as 1e-50, the code in front of the description.
//
// A CrdFile is itself a CrdList attached to itself, so SetRange and Next can be called on the file;
// further CrdList objects may walk the same file. A CrdFile is opened for one task and closed by
// Close or its destructor; between the two it owns exactly one CrdIO.
#pragma once
#include "coordfiles/crd_history.h"
#include "coordfiles/crd_io.h"
#include "coordfiles/crd_point.h"
#include "util/qlstring.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr double kCrdNoElevation = -99999999.0;  // neutral "no elevation"
constexpr double kCrdTrueZero = 1e-50;           // a true zero elevation in the own convention
constexpr int kCrdCreateOption = 31;             // handed to every CrdIO Create call
constexpr int kCrdHistoryTypeNone = 255;         // a write that records no history

class CrdFile;

class CrdList {
public:
    CrdList();
    explicit CrdList(CrdFile* file);
    virtual ~CrdList();
    CrdList(const CrdList&) = delete;
    CrdList& operator=(const CrdList&) = delete;

    // Attaches to file (not owned; null detaches) and resets the walk.
    void Attach(CrdFile* file);
    // Restarts the walk with a selection (null = all points). Groups are expanded.
    void SetRange(const char* range);
    // 1 with the next point of the selection in the caller convention, 0 at the end or on error.
    int Next(CrdPoint* out);
    // Point groups of range replaced by point names through the point-group manager.
    void ExpandGroups(qlString* range);

    // The range text still to walk; null = walk the whole file in file order.
    const char* RangeText() const;

protected:
    void ResetWalk();

    CrdFile* listFile;     // not owned
    CrdCursor cursor;
    int continuation;      // the next Next continues inside the current item from the cursor
    qlString* rangeText;   // owned; null = whole file in file order
    // The record after the cursor, read to test the continuation: the next Next takes it
    // instead of reading it again. Valid while aheadIO is the file's reader.
    CrdIO* aheadIO;
    CrdCursor aheadCursor;
    CrdPoint aheadPoint;
    int aheadOrder;  // ComparePointNames(item's last bound, aheadPoint.name) while continuing
    // The item put back in front of rangeText, kept as its two bounds while the walk goes on
    // inside it (written into the text only when the text is asked for): nextFirst and nextLast
    // as the text reads back; pushed as nextFirst and nextLast, or pushedLast when that differs.
    mutable bool itemPending;
    bool pushedLastDiffers;
    char pushedLast[kCrdNameSize];
    char nextFirst[kCrdNameSize];
    char nextLast[kCrdNameSize];

private:
    // Puts the item nextFirst-last back in front of the range text (its bounds as they read back
    // in nextFirst and nextLast).
    // nextLastChanged false: nextLast was not written since it was copied into last.
    void PutBack(const char* last, bool nextLastChanged);
    void WritePendingItem() const;
    int TakeAhead(CrdIO* io, CrdPoint* out);
    void ReadAheadInside(CrdIO* io, const char* last, int d);
    void ReadAheadFromCursor(CrdIO* io, const char* last, int d, long boundLength);
    // The next item of the range, bounds of kCrdNameSize bytes: 1, or 0 when there is none.
    int NextItem(char* first, char* last);
};

class CrdFile : public CrdList {
public:
    CrdFile();
    ~CrdFile() override;

    // Opens path. create nonzero or a missing or empty file makes a new file of format (or of the
    // format its extension selects when format is -1). 1 or 0. A path too long for the field of
    // a path is refused with a message. An empty file is created anew with a warning; the side
    // files of a missing or empty file are kept. An own-format file whose last record is cut
    // short opens with a warning.
    int Open(const char* path, int create, int format);
    void Close();
    int IsOpen();
    // The last error of the CrdIO; kCrdNotOpen when none exists.
    int GetErrorCode();
    int ReadPoint(const char* name, CrdPoint* out, int quiet);
    int FindPoint(const char* name, CrdPoint* out, int quiet, int direction);
    // FindPoint leaving the given cursor (a walk's own) on the point found.
    int FindPointAt(const char* name, CrdPoint* out, int quiet, int direction, CrdCursor* at);
    // Adds or replaces the point by name. The description is cut to what the format keeps.
    int WritePoint(const CrdPoint* pt, int quiet, int historyType, const char* historyNote);
    int CountPoints(const char* range);
    const char* GetPath();
    int GetFormat();
    const char* GetFirstName();
    const char* GetLastName();
    int DeleteFile(int withSideFiles);
    int Rename(const char* newPath);
    void RemoveSideFiles();
    // The header texts of from written into this file: 1, or 0 when a write failed.
    int CopyHeader(CrdFile* from);
    const char* GetHeaderText();
    const char* GetHeaderNumber();
    const char* GetHeaderDate();
    int SetHeaderText(const char* text);
    int SetHeaderNumber(const char* text);
    int SetHeaderDate(const char* text);
    void* GetCgFile();
    // The name n steps further, in place (name holds kCrdNameSize bytes). 1, or 0 when clamped.
    int OffsetPointName(char* name, long n);
    void SuspendHistory();
    void ResumeHistory();
    int HistoryOn() const { return historyOn; }
    // The history records of the points of range (null = all) whose description before the change
    // matches descFilter (null = any), newest first; with fillUnchanged every record's before and
    // after states are completed. Null when there is no valid history file.
    CrdHistoryRecord* ReadHistory(const char* range, const char* descFilter, int fillUnchanged);

    // The CrdIO of the open file (null when none); for the subsystem's own code.
    CrdIO* IO() { return io; }

private:
    // Appends the record of one write (both points neutral; after null or nameless = deleted).
    void WriteHistory(const CrdPoint* after, const CrdPoint* before, int type, const char* note);
    // The history stream positioned for appending or for reading the first record; null on failure.
    FILE* OpenHistory(bool forWriting);
    std::string HistoryPath();

    CrdIO* io;               // owned; null = no file open
    int historyOn;           // taken at each Open from "CrdHistoryEnabled"
    FILE* historyFile;       // the history stream, null when not open
    uint32_t historyTime;    // seconds of the last time stamp written
    qlString lastNote;       // last note written into the history file
    qlString lastUser;       // last user name written into the history file
    qlString userName;       // the logged-on user
    qlString savedStates;    // "1"/"0" pushed by SuspendHistory, newest first
};

// Conventions and formats.
const char* crd_error_text(int code);
void crd_convert_point(int fromFormat, int toFormat, const CrdPoint* in, CrdPoint* out);
// -1 missing or empty, -2 no recognised format, else the format type.
int crd_detect_format(const char* path);
int crd_format_for_new_file(const char* path);
int crd_new_file_format();
void crd_set_new_format_override(int format);
void crd_clear_new_format_override();
void crd_set_caller_format(int format);
int crd_caller_format();
// The path without the extension of its file name (from the last '.' after the last separator).
std::string crd_path_without_extension(const char* path);
// out (kCrdPathSize bytes) = path without its extension + "_." + the format's extension; empty
// (with a message) when that is too long for the field.
void crd_temp_name(char* out, const char* path, int format);
