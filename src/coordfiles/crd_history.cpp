// The change-history file: the writer behind CrdFile::WritePoint and CrdFile::ReadHistory.
//
// State:
//   history_clock  uint32_t (*)()  source of the time stamps; the system clock unless a test sets
//                                  its own with crd_set_history_clock.
// The writer's state of one file (stream, time of the last stamp, last note and user written)
// lives in its CrdFile.
#include "coordfiles/crd_history.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "coordfiles/binary_fields.h"
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_range.h"
#include "util/cstring_helpers.h"
#include "util/files.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Keeps a log of point changes in a binary .his file next to the coordinate file and turns it back
// into a list. WriteHistory compares a point before and after a write and appends one record: a
// name, flag bits, then the old values those flags announce. read_record decodes the fields in the
// same order, so the two must change together. A repeated note, user or recent time is not stored
// again, so records make sense only when read from the first one on. ReadHistory reverses the file
// order and, on request, works back from the present points to each earlier state. Both directions
// share one stream per CrdFile, which OpenHistory repositions before each use.
uint32_t system_clock() { return static_cast<uint32_t>(time(nullptr)); }

uint32_t (*history_clock)() = system_clock;

// A deletion stores every old value except the name, which is already the record's key. That is
// why fill_unchanged has nothing to add to such a record.
constexpr uint16_t kDeletedFlags = kHistDeleted | kHistDescription | kHistCode | kHistEasting | kHistNorthing |
                                   kHistElevation;

// ---- writing ---------------------------------------------------------------------------------

void put_text(std::vector<unsigned char>* out, const char* text, size_t maxChars)
{
    // The text is cut to maxChars and the NUL always follows, since the reader finds the end of a
    // text by it: "ABCDE" with a limit of 3 becomes A, B, C, 0. A null text is written as the NUL
    // alone.
    size_t n = strnlen(text ? text : "", maxChars);
    out->insert(out->end(), text, text + n);
    out->push_back(0);
}

void put_u16(std::vector<unsigned char>* out, uint16_t v)
{
    out->push_back(static_cast<unsigned char>(v & 0xff));
    out->push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>* out, uint32_t v)
{
    // Lowest byte first whatever the machine: 0x12345678 goes out as 78 56 34 12, the order in
    // which read_record puts it together again.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
}

void put_double(std::vector<unsigned char>* out, double d)
{
    unsigned char b[8];
    put_le_double(b, d);
    out->insert(out->end(), b, b + 8);
}

// The changes between the point before and after a write.
uint16_t change_flags(const CrdPoint* after, const CrdPoint* before)
{
    // A null or nameless point means "does not exist" on either side. Nameless before and after
    // gives 0, and so does a rewrite with identical values; WriteHistory then adds no record. A
    // creation sets its flag alone, as there are no old values to keep. Coordinates are compared
    // exactly, so the smallest difference counts as a change.
    bool deleted = !after || !after->name[0];
    if (deleted) return before->name[0] ? kDeletedFlags : 0;
    if (!before->name[0]) return kHistCreated;
    uint16_t flags = 0;
    if (strcmp(after->name, before->name) != 0) flags |= kHistName;
    if (strcmp(after->description, before->description) != 0) flags |= kHistDescription;
    if (after->CodeText() != before->CodeText()) flags |= kHistCode;
    if (after->x != before->x) flags |= kHistEasting;
    if (after->y != before->y) flags |= kHistNorthing;
    if (after->z != before->z) flags |= kHistElevation;
    return flags;
}

// ---- reading ---------------------------------------------------------------------------------

// Reads a NUL-terminated text, keeping at most maxChars characters; false at the end of the file.
bool get_text(FILE* f, size_t maxChars, std::string* out)
{
    out->clear();
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == 0) return true;
        // Characters beyond the limit are dropped but still consumed up to the NUL; stopping early
        // would leave the stream in the middle of a text and misread all that follows.
        if (out->size() < maxChars) out->push_back(static_cast<char>(c));
    }
    return false;
}

bool get_bytes(FILE* f, unsigned char* b, size_t n) { return fread(b, 1, n, f) == n; }

bool is_change_type(int type)
{
    return type == 1 || type == 2 || type == 3 || type == 7 || type == 9 || type == 16 || (type >= 20 && type <= 23) ||
           (type >= 30 && type <= 50) || (type >= 52 && type <= 79) || (type >= 81 && type <= 84) || type == 86;
}

// Carried from record to record by the reader.
struct ReadState {
    // These hold the values of the last record decoded. A record flagged as having the same note
    // or user stores no text and takes it from here, and one without a time stamp takes the
    // earlier time.
    std::string note;
    std::string user;
    uint32_t time = 0;
};

// One record, its before point in the neutral convention. False when the file ends inside it.
bool read_record(FILE* f, ReadState* state, CrdHistoryRecord* rec)
{
    std::string key;
    if (!get_text(f, kHistoryNoteChars, &key)) return false;
    unsigned char b[8];
    if (!get_bytes(f, b, 2)) return false;
    uint16_t flags = static_cast<uint16_t>(b[0] | (b[1] << 8));
    int type = 0;
    if (flags & kHistType) {
        if (!get_bytes(f, b, 1)) return false;
        // The type is a signed byte, so 0xff reads as -1. A record without the type flag has type
        // 0, the one value the writer leaves out.
        type = static_cast<signed char>(b[0]);
    }
    if (flags & kHistNote) {
        if (!(flags & kHistSameNote) && !get_text(f, kHistoryNoteChars, &state->note)) return false;
    } else {
        // A record without a note ends the run: a later "same note" can't reach back past it.
        // WriteHistory matches this by setting lastNote to empty as well.
        state->note.clear();
    }
    if (flags & kHistTime) {
        if (!get_bytes(f, b, 4)) return false;
        state->time = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                      (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    if (flags & kHistUser) {
        if (!(flags & kHistSameUser) && !get_text(f, kHistoryUserChars, &state->user)) return false;
    } else {
        state->user.clear();
    }
    // Unless the record holds an old name, the point was already called by its key before the
    // change.
    std::string oldName = key, oldDesc, oldCode;
    double e = 0.0, n = 0.0, z = 0.0;
    if ((flags & kHistName) && !get_text(f, kHistoryNoteChars, &oldName)) return false;
    if ((flags & kHistDescription) && !get_text(f, kHistoryNoteChars, &oldDesc)) return false;
    if ((flags & kHistCode) && !get_text(f, kHistoryCodeChars, &oldCode)) return false;
    if (flags & kHistEasting) {
        if (!get_bytes(f, b, 8)) return false;
        e = get_le_double(b);
    }
    if (flags & kHistNorthing) {
        if (!get_bytes(f, b, 8)) return false;
        n = get_le_double(b);
    }
    if (flags & kHistElevation) {
        if (!get_bytes(f, b, 8)) return false;
        z = get_le_double(b);
    }
    // Fields the record does not hold stand here as 0.0 or empty text. Only the flags tell such a
    // gap from a real old value, until fill_unchanged completes it.
    rec->before.Set(e, n, z, oldName.c_str(), oldDesc.c_str(), oldCode.c_str());
    // The rebuilt bit is ReadHistory's own mark in memory. A bit set in the file would make it
    // skip the record, so it is cleared here.
    rec->flags = static_cast<uint16_t>(flags & ~kHistRebuilt);
    rec->type = type;
    rec->note = state->note.c_str();
    rec->user = state->user.c_str();
    rec->time = state->time;
    rec->key = key.c_str();
    return true;
}

// Fields the record does not hold are taken from the point after the change.
void fill_unchanged(CrdHistoryRecord* r)
{
    CrdPoint& b = r->before;
    const CrdPoint& a = r->after;
    if (r->flags & kHistDeleted) return;
    if (r->flags & kHistCreated) {
        // The name is copied out first because the next statement resets b. A point did not exist
        // before its creation, so its before state is a default point with just the name.
        std::string name = b.name;
        b = CrdPoint();
        b.SetName(name.c_str());
        return;
    }
    if (!(r->flags & kHistName)) b.SetName(a.name);
    if (!(r->flags & kHistDescription)) b.SetDescription(a.description);
    if (!(r->flags & kHistCode)) b.SetCode(a.CodeText().c_str());
    if (!(r->flags & kHistEasting)) b.x = a.x;
    if (!(r->flags & kHistNorthing)) b.y = a.y;
    if (!(r->flags & kHistElevation)) b.z = a.z;
}

}  // namespace

// Null brings back the system clock, so WriteHistory can call the pointer without a check. The
// setting applies to all open files.
void crd_set_history_clock(uint32_t (*clock)()) { history_clock = clock ? clock : system_clock; }

void crd_free_history(CrdHistoryRecord* list)
{
    while (list) {
        CrdHistoryRecord* next = list->next;
        delete list;
        list = next;
    }
}

int crd_history_change_type(const char* name, const CrdHistoryRecord* list)
{
    if (!name) return 0;
    // In a list from ReadHistory the first match is the newest. A creation counts with whatever
    // type it has, so 0 can mean either a creation without a type or no matching record.
    for (const CrdHistoryRecord* r = list; r; r = r->next) {
        if (strcmp(r->key.buffer, name) != 0) continue;
        if ((r->flags & kHistCreated) || is_change_type(r->type)) return r->type;
    }
    return 0;
}

std::string CrdFile::HistoryPath()
{
    // The path follows the open file: "job.crd" gives "job.his". With no file open it is empty,
    // and OpenHistory then returns null.
    return io ? crd_path_without_extension(io->Path()) + ".his" : std::string();
}

FILE* CrdFile::OpenHistory(bool forWriting)
{
    std::string path = HistoryPath();
    if (path.empty()) return nullptr;
    auto position = [&](FILE* f) {
        // The seek is also what lets one stream switch between reading and writing, which C
        // requires for a file opened for update. On failure the stream is closed here, so the
        // caller must drop its pointer.
        int rc = forWriting ? fseek(f, 0, SEEK_END) : fseek(f, kHistoryHeaderSize, SEEK_SET);
        if (rc == 0) return true;
        acutPrintf("\nPROBLEM READING CRD HISTORY FILE. SEEK FAILED. TRY AGAIN.\n");
        fclose(f);
        return false;
    };
    if (historyFile) {
        if (position(historyFile)) return historyFile;
        historyFile = nullptr;
        return nullptr;
    }
    if (FILE* f = open_file(path.c_str(), "rb+")) {
        char head[kHistoryHeaderSize];
        if (fread(head, 1, sizeof head, f) != sizeof head || memcmp(head, kHistoryHeader, kHistoryHeaderSize) != 0) {
            acutPrintf("\nCRD HISTORY FAILED: %s not valid.\n", path.c_str());
            fclose(f);
            return nullptr;
        }
        if (!position(f)) return nullptr;
        historyFile = f;
        return f;
    }
    // A new file is made only for writing and only when none exists. "wb+" would empty an existing
    // file that merely could not be opened. A reader gets null without a message.
    if (!forWriting || file_exists(path.c_str())) {
        if (forWriting) acutPrintf("\nCRD History file, %s, could not be created!\n", path.c_str());
        return nullptr;
    }
    FILE* f = open_file(path.c_str(), "wb+");
    if (!f) {
        acutPrintf("\nCRD History file, %s, could not be created!\n", path.c_str());
        return nullptr;
    }
    if (fwrite(kHistoryHeader, 1, kHistoryHeaderSize, f) != static_cast<size_t>(kHistoryHeaderSize) || fflush(f) != 0) {
        acutPrintf("\nCRD HISTORY FAILED: COULD NOT WRITE TO %s.\n", path.c_str());
        fclose(f);
        return nullptr;
    }
    historyFile = f;
    return f;
}

void CrdFile::WriteHistory(const CrdPoint* after, const CrdPoint* before, int type, const char* note)
{
    if (!historyOn || type == kCrdHistoryTypeNone || !before) return;
    uint16_t flags = change_flags(after, before);
    if (flags == 0) return;
    FILE* f = OpenHistory(true);
    if (!f) return;

    std::string noteText(note ? note : "");
    if (noteText.size() > static_cast<size_t>(kHistoryNoteChars)) noteText.resize(kHistoryNoteChars);
    if (!noteText.empty()) {
        flags |= kHistNote;
        if (noteText == lastNote.buffer) flags |= kHistSameNote;
    }
    // Set even when the note is empty, in step with the reader. For the notes A, none, A, the
    // third record must hold A in full, because the second cleared it.
    lastNote = noteText.c_str();
    uint32_t now = history_clock();
    // The first write always gets a stamp. The subtraction is unsigned, so a clock set back from
    // 1000 to 990 gives 4294967286 rather than -10, which forces a new stamp for any smaller
    // interval.
    if (historyTime == 0 || now - historyTime >= kHistoryStampInterval) {
        flags |= kHistTime;
        historyTime = now;
    }
    if (type != 0) flags |= kHistType;
    if (userName.buffer[0]) {
        flags |= kHistUser;
        if (strcmp(userName.buffer, lastUser.buffer) == 0) flags |= kHistSameUser;
        lastUser = userName;
    }

    bool deleted = flags & kHistDeleted;
    std::vector<unsigned char> rec;
    put_text(&rec, deleted ? before->name : after->name, kCrdNameSize - 1);
    put_u16(&rec, flags);
    if (flags & kHistType) rec.push_back(static_cast<unsigned char>(static_cast<signed char>(type)));
    if ((flags & kHistNote) && !(flags & kHistSameNote)) put_text(&rec, noteText.c_str(), kHistoryNoteChars);
    if (flags & kHistTime) put_u32(&rec, now);
    if ((flags & kHistUser) && !(flags & kHistSameUser)) put_text(&rec, userName.buffer, kHistoryUserChars);
    if (flags & kHistName) put_text(&rec, before->name, kCrdNameSize - 1);
    if (flags & kHistDescription) put_text(&rec, before->description, kCrdDescSize - 1);
    if (flags & kHistCode) put_text(&rec, before->CodeText().c_str(), kHistoryCodeChars);
    if (flags & kHistEasting) put_double(&rec, before->x);
    if (flags & kHistNorthing) put_double(&rec, before->y);
    if (flags & kHistElevation) put_double(&rec, before->z);
    // The record is built in memory and written in one call, then flushed so that it does not wait
    // in the stream's buffer.
    if (fwrite(rec.data(), 1, rec.size(), f) != rec.size() || fflush(f) != 0)
        acutPrintf("\nCRD HISTORY FAILED: COULD NOT WRITE TO %s.\n", HistoryPath().c_str());
}

CrdHistoryRecord* CrdFile::ReadHistory(const char* range, const char* descFilter, int fillUnchanged)
{
    if (!IsOpen()) return nullptr;
    qlString r(range ? range : "all");
    ExpandGroups(&r);
    FILE* f = OpenHistory(false);
    if (!f) return nullptr;

    CrdHistoryRecord* list = nullptr;
    ReadState state;
    for (;;) {
        CrdHistoryRecord rec;
        // The end of the file and a record cut short both end the loop; the complete records
        // before it are kept.
        if (!read_record(f, &state, &rec)) break;
        // The filters run after the whole record is decoded, since even a rejected one may carry
        // the note, user or time that later records rely on.
        if (!point_in_range(rec.key.buffer, r.buffer)) continue;
        if (descFilter && description_matches(rec.before.description, descFilter) != RTNORM) continue;
        auto* kept = new CrdHistoryRecord();
        crd_convert_point(kCrdFormatNone, crd_caller_format(), &rec.before, &kept->before);
        kept->flags = rec.flags;
        kept->type = rec.type;
        kept->note = rec.note;
        kept->time = rec.time;
        kept->key = rec.key;
        kept->user = rec.user;
        // Each record goes in front, which turns the oldest-first order of the file into newest
        // first, as the rebuilding below needs.
        kept->next = list;
        list = kept;
    }
    if (!fillUnchanged) return list;

    // Newest first: each point's newest record ends at the point as it is now, every older one at
    // the state before the next newer one; a renamed point is followed under its old name.
    for (CrdHistoryRecord* start = list; start; start = start->next) {
        if (start->flags & kHistRebuilt) continue;
        std::string name = start->key.buffer;
        CrdPoint after;
        // A point that can't be read now, such as a deleted one, starts from an empty state.
        if (!ReadPoint(name.c_str(), &after, 1)) after = CrdPoint();
        for (CrdHistoryRecord* rec = start; rec; rec = rec->next) {
            if ((rec->flags & kHistRebuilt) || name != rec->key.buffer) continue;
            rec->after = after;
            fill_unchanged(rec);
            rec->flags |= kHistRebuilt;
            // Example: a point is now x 12, z 4. The newest record holds old z 3, so its before
            // state is x 12, z 3. That becomes the after state of the next older record, which
            // holds old x 10 and so gets x 10, z 3.
            after = rec->before;
            // If 7 was renamed to 12, the rename has key 12 and old name 7, so from here on the
            // walk looks for records with key 7.
            name = rec->before.name;
        }
    }
    return list;
}
