// The change-history file beside a coordinate file: one record per successful point write while
// history is on (the AutoLISP variable "CrdHistoryEnabled" was the short 1 when the file opened).
//
// File: the coordinate file's drive, folder and base name with the extension "his". The 15-byte
// header "CRD HISTORY V2" and its NUL, then records oldest first, with no count and no gaps:
//   key name   text   the name after the change (for a deleted point its name before)
//   flags      u16    kHist... bits below, little-endian
//   type       i8     when kHistType
//   note       text   when kHistNote and not kHistSameNote (at most 255 characters)
//   time       u32    when kHistTime: seconds since 1970
//   user       text   when kHistUser and not kHistSameUser
//   old name, description, code (at most 4), easting, northing, elevation: each when its flag says
// Texts are NUL-terminated; old values are in the neutral convention (crd_file.h).
#pragma once
#include "coordfiles/crd_point.h"
#include "util/qlstring.h"

#include <cstdint>

enum : uint16_t {
    kHistCreated = 0x1,
    kHistDeleted = 0x2,        // written with 8, 16, 32, 64 and 128: the flag word 250
    kHistName = 0x4,
    kHistDescription = 0x8,
    kHistCode = 0x10,
    kHistEasting = 0x20,
    kHistNorthing = 0x40,
    kHistElevation = 0x80,
    kHistTime = 0x100,
    kHistType = 0x200,
    kHistNote = 0x400,
    kHistSameNote = 0x800,     // the note of the record before; not written again
    kHistUser = 0x1000,
    kHistSameUser = 0x2000,    // the user of the record before; not written again
    kHistRebuilt = 0x4000      // the reader's own mark of a rebuilt record; never in a file
};

constexpr char kHistoryHeader[] = "CRD HISTORY V2";  // written with its NUL: 15 bytes
constexpr int kHistoryHeaderSize = 15;
constexpr int kHistoryNoteChars = 255;
constexpr int kHistoryUserChars = 127;
constexpr int kHistoryCodeChars = 4;
constexpr uint32_t kHistoryStampInterval = 6;  // seconds between two time stamps

// One history record as CrdFile::ReadHistory hands it out (caller convention). The list owns its
// records; free it with crd_free_history.
struct CrdHistoryRecord {
    CrdPoint before;
    CrdPoint after;
    uint16_t flags;
    int type;
    qlString note;
    uint32_t time;
    qlString key;
    qlString user;
    CrdHistoryRecord* next;

    CrdHistoryRecord() : flags(0), type(0), time(0), next(nullptr) {}
};

void crd_free_history(CrdHistoryRecord* list);
// The change type of the newest record of that point that counts as a change (a created point, or
// one of the types 1, 2, 3, 7, 9, 16, 20-23, 30-50, 52-79, 81-84, 86); 0 when there is none.
int crd_history_change_type(const char* name, const CrdHistoryRecord* list);

// The clock of the time stamps (seconds since 1970); tests may set their own, null restores it.
void crd_set_history_clock(uint32_t (*clock)());
