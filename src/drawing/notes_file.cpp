/*
 * Keeps text notes for points in a linked list of records, each owning its own list of lines, and
 * moves that list between memory and a text file. A line holding the id marker opens a record, and
 * the lines after it belong to that record until the next marker. New records go to the head, so
 * callers must keep the list pointer that each changing function returns. PointNoteIndex is a hash
 * table over the same records for lookups by id; it owns none of them and has to be built again
 * after records are removed or added without it.
 */
#include "drawing/notes_file.h"
#include "util/safe_rewrite.h"

#include "cadhost/console.h"

#include "util/cstring_helpers.h"
#include "util/files.h"

#include "cadhost/adscodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kIdMarker = "PT_ID:";
constexpr const char* kGisMarker = "GIS_FILE:";

// next is read before the line is freed, as the line cannot be touched afterwards.
void free_lines(NoteLine* line)
{
    while (line) {
        NoteLine* next = line->next;
        acad_free(line);
        line = next;
    }
}

// The memory comes raw from acad_malloc with no constructor run, so each field has to be set here.
NoteLine* new_line(const char* text)
{
    NoteLine* line = static_cast<NoteLine*>(acad_malloc(sizeof(NoteLine)));
    bounded_copy(line->text, text);
    line->next = nullptr;
    return line;
}

void append_line(PointNote* rec, const char* text)
{
    NoteLine** tail = &rec->notes;
    while (*tail) tail = &(*tail)->next;
    *tail = new_line(text);
}

// The flag is '0' for a record read from a file and '1' for one made by adding a note; it is not
// written out. number takes the leading digits of the id, so "12A" gives 12 and "A12" gives 0.
PointNote* new_record(char flag, const char* id, const char* gisFile)
{
    PointNote* rec = static_cast<PointNote*>(acad_malloc(sizeof(PointNote)));
    rec->flag = flag;
    bounded_copy(rec->id, id);
    rec->number = static_cast<int>(std::atol(rec->id));
    bounded_copy(rec->gisFile, gisFile);
    rec->notes = nullptr;
    rec->next = nullptr;
    return rec;
}

// The lines of a file, read whole at once.
class FileLines {
public:
    // The whole file is taken into memory here, so the caller may close it as soon as the object
    // exists.
    explicit FileLines(FILE* f)
    {
        char chunk[1 << 14];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text_.append(chunk, n);
    }
    // The next line without its line end, at most kNoteReadLineMax characters kept; false at the end.
    bool next(std::string& line)
    {
        if (at_ >= text_.size()) return false;
        size_t newline = text_.find('\n', at_);
        size_t end = newline == std::string::npos ? text_.size() : newline;
        // An overlong line is cut, but at_ below still moves past its real end, so the rest does
        // not come back as a line of its own.
        line.assign(text_, at_, std::min(end - at_, static_cast<size_t>(kNoteReadLineMax)));
        at_ = newline == std::string::npos ? text_.size() : newline + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

private:
    std::string text_;
    size_t at_ = 0;
};

// The id and GIS file of a record line: the id runs from after "PT_ID:" to the first blank.
void parse_record_line(const std::string& line, std::string& id, std::string& gisFile)
{
    // The caller must have found the marker already, as the position is not tested. "PT_ID:12
    // GIS_FILE:a.shp" gives the id "12" and the file "a.shp"; the file name runs to the end of the
    // line and may contain blanks.
    size_t at = line.find(kIdMarker) + std::strlen(kIdMarker);
    size_t end = line.find(' ', at);
    id = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t gis = line.find(kGisMarker);
    gisFile = gis == std::string::npos ? std::string() : line.substr(gis + std::strlen(kGisMarker));
}

// The length of text's key (the part before the first comma), or npos without a comma.
size_t key_length(const char* text)
{
    // "ELEV,10" has a key length of 4.
    const char* comma = std::strchr(text, ',');
    return comma ? static_cast<size_t>(comma - text) : std::string::npos;
}

}  // namespace

void notes_file_path(char* out, size_t outSize, const char* crdPath)
{
    size_t n = crdPath ? std::strlen(crdPath) : 0;
    if (n < 4) {
        bounded_copy(out, outSize, "");
        return;
    }
    // The last four characters are replaced whatever they are, so "job.crd" becomes "job.not"; a
    // shorter path gives an empty result.
    std::string path(crdPath, n - 4);
    path += ".not";
    bounded_copy(out, outSize, path.c_str());
}

PointNote* find_point_note(PointNote* list, const char* id)
{
    for (PointNote* rec = list; rec; rec = rec->next)
        if (std::strcmp(rec->id, id) == 0) return rec;
    return nullptr;
}

PointNote* read_point_notes(const char* path)
{
    FILE* f = open_file(path, "rb");
    // A file that cannot be opened gives null, just as one without records does.
    if (!f) return nullptr;
    PointNote* list = nullptr;
    PointNote* current = nullptr;
    NoteLine** tail = nullptr;  // where the current record's next line goes
    // The records read so far by id; an id too long for the record never matches one (as with
    // find_point_note), so it is not indexed. Keeps a large file's read linear.
    std::unordered_map<std::string, PointNote*> byId;
    std::string line, id, gisFile;
    FileLines lines(f);
    std::fclose(f);
    while (lines.next(line)) {
        if (line.find(kIdMarker) != std::string::npos) {
            parse_record_line(line, id, gisFile);
            const bool indexed = id.size() < static_cast<size_t>(kNoteIdSize);
            auto found = indexed ? byId.find(id) : byId.end();
            if (found != byId.end()) {
                current = found->second;
                // A repeated id reuses its record: the later lines replace the earlier ones, while
                // the record keeps its place and its first GIS file.
                free_lines(current->notes);
                current->notes = nullptr;
            } else {
                current = new_record('0', id.c_str(), gisFile.c_str());
                current->next = list;
                list = current;
                if (indexed) byId.emplace(id, current);
            }
            // Pointing at the link to fill next saves walking the lines for each append. It has to
            // be set again for a reused record, whose old lines were just freed. Lines before the
            // first record have no owner and are dropped.
            tail = &current->notes;
        } else if (current) {
            *tail = new_line(line.c_str());
            tail = &(*tail)->next;
        }
    }
    return list;
}

namespace {

// add_point_note with the record of id already looked up (rec null when there is none).
PointNote* add_note_to(PointNote* list, PointNote* rec, const char* id, char* text, PointNote** made)
{
    // Cuts the caller's own buffer, which is why text is not const, and does so before the key is
    // looked for, so the comparison sees what will be stored.
    if (std::strlen(text) >= static_cast<size_t>(kNoteLineSize)) text[kNoteLineSize - 1] = '\0';
    if (!rec) {
        rec = new_record('1', id, "");
        rec->next = list;
        list = rec;
        // Tells the index that a new record exists and has to be inserted.
        if (made) *made = rec;
    }
    size_t key = key_length(text);
    if (key != std::string::npos) {
        for (NoteLine* line = rec->notes; line; line = line->next) {
            // Both the length and the characters must agree, so "EL" does not match "ELEV". Adding
            // "ELEV,12" to a record with "ELEV,10" overwrites that line in place, while text
            // without a comma is appended.
            if (key_length(line->text) == key && std::strncmp(line->text, text, key) == 0) {
                bounded_copy(line->text, text);
                return list;
            }
        }
    }
    append_line(rec, text);
    return list;
}

}  // namespace

PointNote* add_point_note(PointNote* list, const char* id, char* text)
{
    // Searches the list from its head and does not touch any index; PointNoteIndex::Add does the
    // same work and keeps the index current.
    return add_note_to(list, find_point_note(list, id), id, text, nullptr);
}

namespace {

size_t id_hash(std::string_view id) { return std::hash<std::string_view>()(id); }

}  // namespace

void PointNoteIndex::Build(PointNote* list)
{
    slots_.clear();
    count_ = 0;
    for (PointNote* rec = list; rec; rec = rec->next) Insert(rec);
}

PointNote* PointNoteIndex::Find(const char* id) const
{
    if (slots_.empty()) return nullptr;
    const size_t h = id_hash(id);
    // Masking replaces the remainder only because the number of slots is a power of two: 64 at
    // first, then doubled.
    const size_t mask = slots_.size() - 1;
    // The probe ends because Insert keeps at least half of the slots empty, and an empty slot
    // means the id is absent.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.record) return nullptr;
        if (s.hash == h && std::strcmp(s.record->id, id) == 0) return s.record;
    }
}

void PointNoteIndex::Insert(PointNote* record)
{
    // Keeps the table at most half full: 64 slots take 32 records, and for the 33rd 2 * 33 exceeds
    // 64, so the table grows to 128. An empty table grows here on its first insert.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const size_t h = id_hash(record->id);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.record) {
            s = {h, record};
            ++count_;
            return;
        }
        if (s.hash == h && std::strcmp(s.record->id, record->id) == 0) return;  // the first of an id stays
    }
}

void PointNoteIndex::Grow()
{
    constexpr size_t kFirstSlots = 64;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? kFirstSlots : 2 * old.size());
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (!s.record) continue;
        // The stored hash is used again, and ids need no comparison because the old table held
        // each one once. The count does not change.
        size_t i = s.hash & mask;
        while (slots_[i].record) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

PointNote* PointNoteIndex::Add(PointNote* list, const char* id, char* text)
{
    PointNote* made = nullptr;
    list = add_note_to(list, Find(id), id, text, &made);
    // Only a record made by this call is inserted; the index must already cover the same list, or
    // Find would miss a record and a second one would be made.
    if (made) Insert(made);
    return list;
}

int write_point_notes(const char* path, const PointNote* list)
{
    if (!list) {
        // No notes means no file, so one left from before is removed.
        remove_file(path);
        return 1;
    }
    SafeRewrite out(path);
    for (const PointNote* rec = list; rec && out.Ok(); rec = rec->next) {
        std::string head = std::string(kIdMarker) + rec->id;
        // The blanks before the GIS marker also end the id when the line is read back.
        if (rec->gisFile[0]) head += std::string("  ") + kGisMarker + rec->gisFile;
        out.Write(head + "\r\n");
        for (const NoteLine* line = rec->notes; line && out.Ok(); line = line->next)
            out.Write(std::string(line->text) + "\r\n");
    }
    // Failed writes stop the loops early, and Commit decides whether the file counts as written.
    if (out.Commit()) return 1;
    acutPrintf("\nCould not write the notes file %s.", path);
    return 0;
}

void free_point_notes(PointNote* list)
{
    while (list) {
        PointNote* next = list->next;
        free_lines(list->notes);
        acad_free(list);
        list = next;
    }
}

PointNote* remove_point_notes_if(PointNote* list, int (*drop)(const char* id, void* data), void* data)
{
    // link points at whatever pointer leads to the current record, so dropping the first record
    // needs no special case.
    PointNote** link = &list;
    while (*link) {
        PointNote* rec = *link;
        if (drop(rec->id, data)) {
            *link = rec->next;
            // Cut off first, because free_point_notes frees everything that follows a record.
            rec->next = nullptr;
            free_point_notes(rec);
        } else {
            link = &rec->next;
        }
    }
    return list;
}
