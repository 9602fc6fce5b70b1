// The ISAM handler of C&G coordinate files: data files of fixed-length records with a chain of
// deleted records, and index files holding one B-tree of fixed-length unique keys, each pointing
// at a data record by its byte position.
//
// File layouts (all integers little-endian, positions 32-bit byte offsets, 0 = none):
//   header (first 60 bytes of both kinds): format 97, node size (index 1024, data 0), record
//   length, extension size, mode, file type (0 data, 1 index), update mark (byte 16), key type,
//   duplicates / data flag, active entries (20), deleted-chain head (24), last logical byte (28),
//   last physical byte (32), serial number (36), root node (40), leaf bytes (50), non-leaf bytes
//   (52), entries per leaf (54), entries per non-leaf (56), key length (58).
//   data: the header area covers 1 + 127 / L records; records of L bytes follow. A deleted record
//   holds 0xFF and the position of the record deleted before it.
//   index: 1024-byte nodes after the header node: right sibling, left sibling, entry count, bytes
//   in use, leaf mark, member, then entries (position, key). A leaf keeps its high key in its last
//   entry slot; a non-leaf entry holds a child and that child's highest key, the rightmost child
//   under a key of 0xFF bytes.
//
// Every operation sets the handler's error number (isam_error) and most return it; lookups return
// a record position (0 = none). An open stamps the update mark, a close clears it: a file whose
// mark is set was not closed and is refused (14, or 15 for the letter c) unless opened read-only.
// An index whose key length, entry counts or byte counts do not fit the handler's nodes is refused
// (23), as is a header claiming bytes beyond the end of the file.
//
// State (isam.cpp): the handler (initialised or not) with its table of file slots.
#pragma once
#include <cstdint>

namespace isam {

constexpr int kNodeSize = 1024;
constexpr int kFormatNumber = 97;
constexpr int kMaxKeyLength = 64;
constexpr int kReadOnly = 0x100;  // open mode bit: no writes, the update mark left as it is

int initialise(int nodeBuffers, int fileSlots, int nodeSectors);
// Closes every open slot; the handler can be initialised again.
void shut_down();
bool initialised();

int create_data_file(int slot, const char* name, int recordLength, int extensionSize, int mode);
int create_index_file(int slot, const char* name, int keyLength, int keyType, int duplicates, int members,
                      int extensionSize, int mode);
int open_file(int slot, const char* name, int mode);
int close_file(int slot);

// Data files.
uint32_t new_record(int slot);
int delete_record(int slot, uint32_t position);
int read_record(int slot, uint32_t position, void* buffer);
int write_record(int slot, uint32_t position, const void* buffer);

// Index files; keyOut (may be null) receives the key found.
uint32_t first_key(int slot, void* keyOut);
uint32_t equal_key(int slot, const void* key, void* keyOut);
uint32_t greater_key(int slot, const void* key, void* keyOut);
uint32_t less_key(int slot, const void* key, void* keyOut);
int add_key(int slot, const void* key, uint32_t position, int appendHint);
int delete_key(int slot, const void* key, uint32_t position);

// The error number of the last operation.
int isam_error();
// Header facts of an open slot (tests and the C&G layer): record or key length, active entries.
int record_length(int slot);
int key_length(int slot);
uint32_t active_entries(int slot);
bool read_only(int slot);

}  // namespace isam
