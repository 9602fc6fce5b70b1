// The notes file beside a coordinate file: per point a link to a GIS file and keyed note lines.
//
// File (text, "\r\n" line ends; "\n" read too): a line "PT_ID:<id>" with, when the point has one,
// "  GIS_FILE:<name>" on the same line opens the record of a point; the lines after it up to the
// next line containing "PT_ID:" are its note lines, as a rule KEY,value.
//
// The records of a list are allocated with acad_malloc and released with free_point_notes; the
// caller owns the list.
#pragma once
#include <cstddef>
#include <vector>

constexpr int kNoteIdSize = 256;      // point id: the whole point name
constexpr int kNoteGisFileSize = 32;  // GIS file name: 31 characters
constexpr int kNoteLineSize = 120;    // note line: 119 characters
constexpr int kNoteReadLineMax = 326; // characters of a file line taken in

struct NoteLine {
    char text[kNoteLineSize];
    NoteLine* next;
};

struct PointNote {
    char flag;                 // '0' read from the file, '1' added
    int number;                // atol of the id
    char id[kNoteIdSize];
    char gisFile[kNoteGisFileSize];
    NoteLine* notes;           // in file order
    PointNote* next;
};

// out (outSize bytes) := crdPath with its last four characters replaced by ".not"; empty when
// crdPath has fewer than four characters.
void notes_file_path(char* out, size_t outSize, const char* crdPath);
// The list read; null when the file is missing or holds no record. Records are in the reverse
// order of their first appearance; a repeated record replaces the note lines of the first one.
PointNote* read_point_notes(const char* path);
// Adds text (cut to 119 characters in place) to the record of id, made when missing (then the new
// head). A line whose key (the text before the first comma) equals text's key is replaced,
// otherwise text is appended. The list's new head.
PointNote* add_point_note(PointNote* list, const char* id, char* text);
// The record of id (exact comparison), or null.
PointNote* find_point_note(PointNote* list, const char* id);
// Writes the list (through a temp file renamed over the old one); a null list deletes the file.
// A file that cannot be written is left as it was, the failure printed. 1 when written (or deleted).
int write_point_notes(const char* path, const PointNote* list);
void free_point_notes(PointNote* list);

// The records of a list by id, for long lists. Find gives what find_point_note gives as long as
// the list changes only through Add (a list read or added to holds every id once).
class PointNoteIndex {
public:
    void Build(PointNote* list);
    PointNote* Find(const char* id) const;
    // add_point_note that keeps the index.
    PointNote* Add(PointNote* list, const char* id, char* text);

private:
    // The first record of each id in an open-addressed table (one look at a slot for most ids).
    struct Slot {
        size_t hash = 0;
        PointNote* record = nullptr;  // null: a free slot
    };
    void Insert(PointNote* record);  // kept when its id is new
    void Grow();
    std::vector<Slot> slots_;  // a power of two, at most half of them taken
    size_t count_ = 0;
};

// Removes every record for which drop(id, data) is not 0; the list's new head.
PointNote* remove_point_notes_if(PointNote* list, int (*drop)(const char* id, void* data), void* data);
