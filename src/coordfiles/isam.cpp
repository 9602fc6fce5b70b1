/*
 * Stores fixed-length records in data files and fixed-length keys in B+ tree index files, each
 * file open at a numbered slot of one shared handler. initialise has to run first, since it
 * allocates the slots and node buffers, and shut_down closes whatever is still open. Key calls
 * walk from the root to a leaf through read_node, which tries the buffers before the disk; changes
 * go back through write_node, and split works upwards along the path taken down. New records and
 * nodes get their space from grow, and each file's header is rewritten as its counts and ends
 * change. The outcome of a call lands in handler.error, which tells "nothing found" from "failed"
 * when a position of 0 comes back.
 */
#include "coordfiles/isam.h"

#include "coordfiles/binary_fields.h"

#include "cadhost/console.h"
#include "util/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace isam {
namespace {

constexpr int kHeaderBytes = 64;
// Node head layout: right link at 0, left link at 4, entry count at 8, bytes used at 10, leaf flag
// at 12. Entries start at byte 14.
constexpr int kNodeHead = 14;
// Bounds the descent from the root, so child pointers that form a loop end in an error and not in
// an endless walk.
constexpr int kMaxLevels = 10;
constexpr int kGrowPiece = 512;
enum FileType { kData = 0, kIndex = 1 };

// Fatal inconsistencies inside an index.
enum Fatal { kBadNode = 206, kBadEntryCount = 207, kRunOff = 208, kTooDeep = 209 };

// lastLogical and lastPhysical are offsets of the last byte, not sizes: a file of 200 bytes has
// 199. A zero root means an empty index and a zero deletedHead an empty list of deleted records;
// no node or record starts at 0, because the header lies there.
struct Header {
    uint16_t format = kFormatNumber, nodeSize = 0, recordLength = 0, extension = 0, mode = 0, fileType = 0;
    uint8_t updateMark = 0, keyType = 0, flag18 = 0;
    uint32_t active = 0, deletedHead = 0, lastLogical = 0, lastPhysical = 0, serial = 0, root = 0;
    uint16_t leafBytes = 0, nonLeafBytes = 0, perLeaf = 0, perNonLeaf = 0, keyLength = 0;
};

struct Slot {
    bool open = false;
    FILE* file = nullptr;
    std::string name;
    Header h;
    bool readOnly = false;
    bool marked = false;  // the update mark was stamped since the open
};

// In a leaf, pointer is the position given to add_key. In a non-leaf it is the position of a child
// node, and key is the upper bound of the keys below that child.
struct Entry {
    uint32_t pointer = 0;
    std::string key;
};

// Links of 0 mean no neighbour. Only leaves get a left link when they split; highKey is the
// largest key that belongs in the leaf, which need not be present among its entries.
struct Node {
    uint32_t position = 0;
    uint32_t right = 0, left = 0;
    bool leaf = true;
    std::vector<Entry> entries;
    std::string highKey;  // leaves
};

// A node buffer: the decoded node last read or written at a slot's position.
struct Buffer {
    // -1 matches no slot, and used = 0 makes a fresh buffer the first to be taken.
    int slot = -1;
    Node node;
    uint64_t used = 0;
};

struct Handler {
    bool initialised = false;
    int nodeSize = kNodeSize;
    std::vector<Slot> slots;
    std::vector<Buffer> buffers;
    uint64_t clock = 0;
    int error = 0;
};

Handler handler;

// Returns the code so that a caller can record and return it in one statement; fail(0) records
// success.
int fail(int code)
{
    handler.error = code;
    return code;
}

// Bytes 12-15, 19, 44-49 and 60-63 belong to no field and stay zero from the memset. The offsets
// must match those in decode_header.
void encode_header(const Header& h, unsigned char* b)
{
    std::memset(b, 0, kHeaderBytes);
    put_le16(b + 0, h.format);
    put_le16(b + 2, h.nodeSize);
    put_le16(b + 4, h.recordLength);
    put_le16(b + 6, h.extension);
    put_le16(b + 8, h.mode);
    put_le16(b + 10, h.fileType);
    b[16] = h.updateMark;
    b[17] = h.keyType;
    b[18] = h.flag18;
    put_le32(b + 20, h.active);
    put_le32(b + 24, h.deletedHead);
    put_le32(b + 28, h.lastLogical);
    put_le32(b + 32, h.lastPhysical);
    put_le32(b + 36, h.serial);
    put_le32(b + 40, h.root);
    put_le16(b + 50, h.leafBytes);
    put_le16(b + 52, h.nonLeafBytes);
    put_le16(b + 54, h.perLeaf);
    put_le16(b + 56, h.perNonLeaf);
    put_le16(b + 58, h.keyLength);
}

Header decode_header(const unsigned char* b)
{
    Header h;
    h.format = get_le16(b + 0);
    h.nodeSize = get_le16(b + 2);
    h.recordLength = get_le16(b + 4);
    h.extension = get_le16(b + 6);
    h.mode = get_le16(b + 8);
    h.fileType = get_le16(b + 10);
    h.updateMark = b[16];
    h.keyType = b[17];
    h.flag18 = b[18];
    h.active = get_le32(b + 20);
    h.deletedHead = get_le32(b + 24);
    h.lastLogical = get_le32(b + 28);
    h.lastPhysical = get_le32(b + 32);
    h.serial = get_le32(b + 36);
    h.root = get_le32(b + 40);
    h.leafBytes = get_le16(b + 50);
    h.nonLeafBytes = get_le16(b + 52);
    h.perLeaf = get_le16(b + 54);
    h.perNonLeaf = get_le16(b + 56);
    h.keyLength = get_le16(b + 58);
    return h;
}

// Seeks before each write, as C requires a positioning call when a stream opened for update turns
// from reading to writing.
bool write_at(Slot& s, uint32_t position, const void* data, size_t n)
{
    if (s.readOnly) return false;
    if (std::fseek(s.file, static_cast<long>(position), SEEK_SET) != 0) return false;
    return std::fwrite(data, 1, n, s.file) == n;
}

bool read_at(Slot& s, uint32_t position, void* data, size_t n)
{
    if (std::fseek(s.file, static_cast<long>(position), SEEK_SET) != 0) return false;
    return std::fread(data, 1, n, s.file) == n;
}

bool write_header(Slot& s)
{
    unsigned char b[kHeaderBytes];
    encode_header(s.h, b);
    // The last field, keyLength, ends at byte 59, so 60 bytes carry the whole header.
    return write_at(s, 0, b, 60);
}

// Stamps the update mark before the first change after an open.
bool mark_updating(Slot& s)
{
    // The mark is flushed out before the caller changes anything. close_file clears it, so a file
    // that was never closed properly keeps it, and open_file then refuses to open that file for
    // writing.
    if (s.readOnly) return false;
    if (s.marked) return true;
    s.h.updateMark = 1;
    s.marked = true;
    return write_header(s) && std::fflush(s.file) == 0;
}

// The pointer stays good until shut_down, because the slot vector is sized once in initialise and
// not resized while in use.
Slot* slot_of(int slot)
{
    if (!handler.initialised || slot < 0 || slot >= static_cast<int>(handler.slots.size())) return nullptr;
    return &handler.slots[slot];
}

// Common entry check of the record and key calls: 22 for a bad slot number or no initialise, 26
// for a closed slot, 48 when the file is of the other type.
Slot* open_slot(int slot, int kind)
{
    Slot* s = slot_of(slot);
    if (!s) {
        fail(22);
        return nullptr;
    }
    if (!s->open) {
        fail(26);
        return nullptr;
    }
    if (s->h.fileType != kind) {
        fail(48);
        return nullptr;
    }
    return s;
}

// Takes `length` bytes at the logical end; the physical end grows by the extension size.
// The new item's position, 0 with 49 when the file could not grow.
uint32_t grow(Slot& s, uint32_t length)
{
    // Worked case: records of 100 bytes, extension 512, both ends at 199. The new record gets 200
    // and the logical end becomes 299; the physical end moves to 511 and bytes 200-511 are filled.
    // Records at 300 and 400 then fit without growth, while the one at 500 ends at 599 and takes
    // the physical end to 1023.
    uint32_t position = s.h.lastLogical + 1;
    s.h.lastLogical += length;
    if (s.h.lastLogical > s.h.lastPhysical) {
        // With an extension no larger than the item nothing is filled in advance; the physical end
        // just follows the logical one.
        if (s.h.extension <= length) {
            s.h.lastPhysical = s.h.lastLogical;
        } else {
            uint32_t from = s.h.lastPhysical + 1;
            // The first extension only rounds the file up to one full extension size; later ones
            // add a whole extension each.
            if (s.h.lastPhysical < static_cast<uint32_t>(s.h.extension) - 1)
                s.h.lastPhysical = s.h.extension - 1u;
            else
                s.h.lastPhysical += s.h.extension;
            // Rounding up may still fall short of the item. With 400-byte records, extension 500
            // and both ends at 399, the new record ends at 799 but the rounded end is 499, so it
            // is raised to 799.
            if (s.h.lastPhysical < s.h.lastLogical) s.h.lastPhysical = s.h.lastLogical;
            unsigned char fill[kGrowPiece];
            std::memset(fill, 0xFF, sizeof fill);
            for (uint32_t at = from; at <= s.h.lastPhysical; at += kGrowPiece) {
                // The last piece is cut so that the fill stops exactly at the physical end.
                uint32_t n = std::min<uint32_t>(kGrowPiece, s.h.lastPhysical - at + 1);
                if (!write_at(s, at, fill, n)) {
                    fail(49);
                    return 0;
                }
            }
            // Closing pushes the fill out of the stream's buffer. The FILE pointer changes here,
            // so no caller may keep a copy of s.file across grow. If the reopen fails, the slot is
            // left closed.
            std::fclose(s.file);
            s.file = ::open_file(s.name.c_str(), "rb+");
            if (!s.file) {
                s.open = false;
                fail(49);
                return 0;
            }
        }
    }
    // The header with the new ends is written before the caller writes the item itself.
    if (!write_header(s)) {
        fail(49);
        return 0;
    }
    return position;
}

int fatal(int number)
{
    acutPrintf("\nc-tree fatal error #%d.", number);
    return fail(number);
}

// --- index nodes -------------------------------------------------------------------------------

int entry_size(const Slot& s) { return s.h.keyLength + 4; }
// The last entry place of a leaf is reserved for the high key. With 512-byte nodes and 12-byte
// keys an entry takes 16 bytes, (512 - 14) / 16 gives 31 places, and a leaf holds 30 entries while
// a non-leaf may hold 31.
int leaf_capacity(const Slot& s) { return s.h.perLeaf - 1; }
int non_leaf_capacity(const Slot& s) { return s.h.perNonLeaf; }

// Pointer arithmetic: s must be an element of handler.slots, never a copy.
int slot_index(const Slot& s) { return static_cast<int>(&s - handler.slots.data()); }

// A hit also renews the buffer's age, which keeps nodes in use, such as the root, from being
// evicted.
Buffer* buffered(const Slot& s, uint32_t position)
{
    for (Buffer& b : handler.buffers)
        if (b.slot == slot_index(s) && b.node.position == position) {
            b.used = ++handler.clock;
            return &b;
        }
    return nullptr;
}

// Keeps the node in a buffer, the least recently used one giving way.
void buffer_node(const Slot& s, const Node& n)
{
    // Reusing the buffer that already holds this position keeps a node from being buffered twice
    // with different contents.
    Buffer* b = buffered(s, n.position);
    if (!b) {
        b = &*std::min_element(handler.buffers.begin(), handler.buffers.end(),
                               [](const Buffer& x, const Buffer& y) { return x.used < y.used; });
        b->slot = slot_index(s);
    }
    b->node = n;
    b->used = ++handler.clock;
}

// Positions repeat from file to file, so buffers left behind after a close would answer for the
// next file opened at the same slot.
void forget_buffers(int slot)
{
    for (Buffer& b : handler.buffers)
        if (b.slot == slot) b = Buffer();
}

// Hands out a copy. A caller may change it freely, and nothing takes effect until write_node.
bool read_node(Slot& s, uint32_t position, Node* out)
{
    if (Buffer* b = buffered(s, position)) {
        *out = b->node;
        return true;
    }
    const uint32_t size = static_cast<uint32_t>(handler.nodeSize);
    // Nodes lie at multiples of the node size, the first block being the header's. With 512-byte
    // nodes, 512 and 1024 are valid while 0 and 700 are refused, and the whole node must end
    // within the logical end.
    if (position < size || position % size != 0 || position + size - 1 > s.h.lastLogical) {
        fatal(kBadNode);
        return false;
    }
    std::vector<unsigned char> b(size);
    if (!read_at(s, position, b.data(), size)) {
        fail(36);
        return false;
    }
    Node n;
    n.position = position;
    n.right = get_le32(&b[0]);
    n.left = get_le32(&b[4]);
    int count = get_le16(&b[8]);
    n.leaf = b[12] == 1;
    const int K = s.h.keyLength, E = entry_size(s);
    // Checked before the loop, since the count comes from the file and the loop indexes the node's
    // bytes by it.
    if (count > (n.leaf ? leaf_capacity(s) : non_leaf_capacity(s))) {
        fatal(kBadEntryCount);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = &b[kNodeHead + i * E];
        n.entries.push_back({get_le32(e), std::string(reinterpret_cast<const char*>(e + 4), K)});
    }
    // The high key sits in the key part of the reserved last place. With 512-byte nodes and
    // 12-byte keys that is 14 + 30 * 16 + 4 = 498, so it ends at byte 509.
    if (n.leaf) n.highKey.assign(reinterpret_cast<const char*>(&b[kNodeHead + (s.h.perLeaf - 1) * E + 4]), K);
    buffer_node(s, n);
    *out = std::move(n);
    return true;
}

bool write_node(Slot& s, const Node& n)
{
    const int K = s.h.keyLength, E = entry_size(s);
    // Starts from zeros, so places beyond the count carry no remains of removed entries.
    std::vector<unsigned char> b(handler.nodeSize, 0);
    put_le32(&b[0], n.right);
    put_le32(&b[4], n.left);
    put_le16(&b[8], static_cast<uint32_t>(n.entries.size()));
    put_le16(&b[10], static_cast<uint32_t>(n.entries.size() * E));
    b[12] = n.leaf ? 1 : 0;
    for (size_t i = 0; i < n.entries.size(); ++i) {
        unsigned char* e = &b[kNodeHead + i * E];
        put_le32(e, n.entries[i].pointer);
        std::memcpy(e + 4, n.entries[i].key.data(), K);
    }
    if (n.leaf) std::memcpy(&b[kNodeHead + (s.h.perLeaf - 1) * E + 4], n.highKey.data(), K);
    // After a failed write the file may hold part of the node, so all the slot's buffers are
    // dropped and later reads go to the disk.
    if (!write_at(s, n.position, b.data(), b.size())) {
        forget_buffers(slot_index(s));
        fail(37);
        return false;
    }
    buffer_node(s, n);
    return true;
}

// split uses these copies to update the parents without searching again.
struct Step {
    Node node;
    size_t index;  // the entry followed
};

// The leaf that holds (or would hold) key, with the non-leaf steps from the root.
// The most nodes a walk along one level can meet: more steps mean the links go round.
uint32_t node_count(const Slot& s)
{
    // For example, a logical end of 2047 with 512-byte nodes gives 3 + 1 = 4 blocks, the header's
    // included.
    return s.h.lastLogical / static_cast<uint32_t>(handler.nodeSize) + 1;
}

// Descends from the root to the leaf where key is or would be inserted. path may be null for
// callers that will not split; otherwise it receives the non-leaf nodes with the root first, so
// the leaf's parent is at the back. The root must not be 0.
bool find_leaf(Slot& s, const std::string& key, Node* leaf, std::vector<Step>* path)
{
    uint32_t at = s.h.root;
    for (int level = 0;; ++level) {
        if (level > kMaxLevels) {
            fatal(kTooDeep);
            return false;
        }
        Node n;
        if (!read_node(s, at, &n)) return false;
        if (n.leaf) {
            // split writes both halves of a leaf before it updates the parent, so the parent may
            // still lead to the left half. A key above the high key is then found by following the
            // right links.
            for (uint32_t steps = 0; key > n.highKey && n.right; ++steps) {
                if (steps > node_count(s) || !read_node(s, n.right, &n)) {
                    if (steps > node_count(s)) fatal(kRunOff);
                    return false;
                }
                if (!n.leaf) {
                    fatal(kRunOff);
                    return false;
                }
            }
            *leaf = std::move(n);
            return true;
        }
        // Takes the first entry whose key is not below the searched one. With entries D, M and all
        // 0xFF, key D goes under D, F under M and Z under the last.
        auto it = std::lower_bound(n.entries.begin(), n.entries.end(), key,
                                   [](const Entry& e, const std::string& k) { return e.key < k; });
        if (it == n.entries.end()) {
            fatal(kRunOff);
            return false;
        }
        at = it->pointer;
        // Taken before n is moved into the path, since the iterator refers to n's entries.
        size_t index = static_cast<size_t>(it - n.entries.begin());
        if (path) path->push_back({std::move(n), index});
    }
}

// Reads exactly keyLength bytes, so the caller's buffer must be that long; zero bytes within it
// count as part of the key.
std::string key_of(const Slot& s, const void* key) { return std::string(static_cast<const char*>(key), s.h.keyLength); }

uint32_t found(const Slot& s, const Entry& e, void* keyOut)
{
    if (keyOut) std::memcpy(keyOut, e.key.data(), s.h.keyLength);
    handler.error = 0;
    return e.pointer;
}

// The first entry of the leaf at `at` or of a leaf to its right (left with leftwards).
uint32_t edge_entry(Slot& s, uint32_t at, bool leftwards, void* keyOut)
{
    // delete_key leaves emptied leaves in the chain, so several may have to be passed. The guard
    // ends the walk if the links go round.
    for (uint32_t guard = 0; at && guard <= node_count(s); ++guard) {
        Node n;
        if (!read_node(s, at, &n)) return 0;
        if (!n.entries.empty()) return found(s, leftwards ? n.entries.back() : n.entries.front(), keyOut);
        at = leftwards ? n.left : n.right;
    }
    handler.error = 0;
    return 0;
}

// Splits the node (written with its new sibling) and enters the separator in its parent.
bool split(Slot& s, Node& node, std::vector<Step>& path, int hint)
{
    // node holds one entry more than fits, and only in memory. With 31 entries, an append hint
    // keeps 31 * 6 / 7 = 26 and moves 5, which leaves nodes fuller when keys arrive in ascending
    // order; without it 15 stay and 16 move.
    size_t n = node.entries.size();
    size_t keep = hint ? n * 6 / 7 : n / 2;
    // Both halves must get at least one entry, because the separator is read from the last entry
    // of the left half.
    keep = std::clamp<size_t>(keep, 1, n - 1);
    uint32_t position = grow(s, static_cast<uint32_t>(handler.nodeSize));
    if (!position) return false;
    Node right;
    right.position = position;
    right.leaf = node.leaf;
    right.entries.assign(node.entries.begin() + static_cast<long>(keep), node.entries.end());
    node.entries.resize(keep);
    // The separator is the largest key that stays on the left, matching the upper-bound meaning of
    // keys in a parent.
    std::string separator = node.entries.back().key;
    right.right = node.right;
    node.right = position;
    // The new right leaf inherits the old upper limit and the left one now ends at the separator,
    // so the two still cover the same range of keys.
    if (node.leaf) {
        right.highKey = node.highKey;
        node.highKey = separator;
        right.left = node.position;
        // The leaf beyond must point back to the new one, or less_key walking left would skip the
        // entries just moved.
        if (right.right) {
            Node after;
            if (!read_node(s, right.right, &after)) return false;
            after.left = position;
            if (!write_node(s, after)) return false;
        }
    }
    // The right half is written first: until the left half with its new link is on file, the old
    // node still holds all its entries.
    if (!write_node(s, right) || !write_node(s, node)) return false;
    // No parent left means the node was the root, so the tree gains a level. The second entry's
    // key is all 0xFF, which sorts last, so find_leaf finds a branch for any key.
    if (path.empty()) {
        Node root;
        root.leaf = false;
        root.position = grow(s, static_cast<uint32_t>(handler.nodeSize));
        if (!root.position) return false;
        root.entries.push_back({node.position, separator});
        root.entries.push_back({position, std::string(s.h.keyLength, '\xFF')});
        if (!write_node(s, root)) return false;
        s.h.root = root.position;
        // fail(37) returns 37, so the comparison is false: the function returns false with the
        // error recorded.
        return write_header(s) || fail(37) == 0;
    }
    Step parent = std::move(path.back());
    path.pop_back();
    Node& p = parent.node;
    // The old entry keeps its key but now leads to the right half, and a new entry before it leads
    // to the left half. If M led to 512 and the split at F put the right half at 1536, the parent
    // now has F to 512 and M to 1536.
    p.entries[parent.index].pointer = position;
    p.entries.insert(p.entries.begin() + static_cast<long>(parent.index), Entry{node.position, separator});
    // Each round takes one step off the path, so the recursion ends at the root at the latest.
    if (static_cast<int>(p.entries.size()) > non_leaf_capacity(s)) return split(s, p, path, hint);
    return write_node(s, p);
}

bool exists(const std::string& name)
{
    FILE* f = ::open_file(name.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Common checks of a create call; the slot, or null with the error set.
Slot* free_slot(int slot)
{
    Slot* s = slot_of(slot);
    if (!s) {
        fail(22);
        return nullptr;
    }
    if (s->open) {
        fail(46);
        return nullptr;
    }
    return s;
}

int make_file(Slot* s, const char* name, const Header& h, uint32_t areaSize, int existsError, int createError)
{
    // Has to come before the "wb+" open, which would empty an existing file.
    if (exists(name)) return fail(existsError);
    FILE* f = ::open_file(name, "wb+");
    if (!f) return fail(createError);
    s->file = f;
    s->name = name;
    s->h = h;
    s->readOnly = false;
    s->marked = false;
    // The file starts as one zeroed area with the header at its front; areaSize must be at least
    // kHeaderBytes.
    std::vector<unsigned char> area(areaSize, 0);
    encode_header(h, area.data());
    if (std::fwrite(area.data(), 1, area.size(), f) != area.size() || std::fflush(f) != 0) {
        // A half-written file is removed, as otherwise the next attempt would stop at the exists
        // check.
        std::fclose(f);
        s->file = nullptr;
        ::remove_file(name);
        return fail(createError);
    }
    s->open = true;
    return fail(0);
}

}  // namespace

int initialise(int nodeBuffers, int fileSlots, int nodeSectors)
{
    if (handler.initialised) return fail(125);
    // The node size has to fit the 16-bit header field; the limit allows up to 255 sectors, or
    // 32640 bytes.
    if (nodeBuffers < 1 || fileSlots < 1 || nodeSectors < 1 || nodeSectors * 128 > 0x7FFF) return fail(11);
    handler.slots.assign(static_cast<size_t>(fileSlots), Slot());
    handler.buffers.assign(static_cast<size_t>(nodeBuffers), Buffer());
    handler.nodeSize = nodeSectors * 128;
    handler.initialised = true;
    return fail(0);
}

// Closing through close_file matters: it clears the update mark of each changed file.
void shut_down()
{
    if (!handler.initialised) return;
    for (int i = 0; i < static_cast<int>(handler.slots.size()); ++i)
        if (handler.slots[i].open) close_file(i);
    handler.slots.clear();
    handler.buffers.clear();
    handler.initialised = false;
}

bool initialised() { return handler.initialised; }

int create_data_file(int slot, const char* name, int recordLength, int extensionSize, int mode)
{
    Slot* s = free_slot(slot);
    if (!s) return handler.error;
    // A deleted record needs 5 bytes: the 0xFF mark and a 4-byte link to the next deleted one.
    if (recordLength < 5 || recordLength > 0xFFFF) return fail(21);
    Header h;
    h.recordLength = static_cast<uint16_t>(recordLength);
    h.extension = static_cast<uint16_t>(extensionSize);
    h.mode = static_cast<uint16_t>(mode);
    h.fileType = kData;
    h.flag18 = 1;
    // The smallest multiple of the record length that is at least 128 bytes, so the header fits:
    // length 100 gives 200, length 5 gives 130. The first record then follows at that position.
    uint32_t area = static_cast<uint32_t>((1 + 127 / recordLength) * recordLength);
    h.lastLogical = h.lastPhysical = area - 1;
    return make_file(s, name, h, area, 19, 17);
}

int create_index_file(int slot, const char* name, int keyLength, int keyType, int duplicates, int members,
                      int extensionSize, int mode)
{
    if (members != 0) return fail(23);
    Slot* s = free_slot(slot);
    if (!s) return handler.error;
    const int E = keyLength + 4;
    const int perLeaf = (handler.nodeSize - kNodeHead) / E;
    // A leaf must hold at least three entries besides its high key, so a split always has enough
    // to share out.
    if (keyLength < 1 || perLeaf - 1 < 3) return fail(20);
    if (keyLength > kMaxKeyLength) return fail(45);
    if (keyType != 0) return fail(52);
    Header h;
    h.nodeSize = static_cast<uint16_t>(handler.nodeSize);
    h.extension = static_cast<uint16_t>(extensionSize);
    h.mode = static_cast<uint16_t>(mode);
    h.fileType = kIndex;
    h.flag18 = static_cast<uint8_t>(duplicates);
    h.keyLength = static_cast<uint16_t>(keyLength);
    h.perLeaf = static_cast<uint16_t>(perLeaf);
    h.perNonLeaf = static_cast<uint16_t>((handler.nodeSize - kNodeHead) / E);
    h.leafBytes = static_cast<uint16_t>((perLeaf - 1) * E);
    h.nonLeafBytes = static_cast<uint16_t>(handler.nodeSize - kNodeHead);
    h.lastLogical = h.lastPhysical = static_cast<uint32_t>(handler.nodeSize) - 1;
    return make_file(s, name, h, static_cast<uint32_t>(handler.nodeSize), 18, 16);
}

namespace {

// Every size an index header gives must fit the handler's nodes: a node's entries and a leaf's
// high key are read by these numbers.
bool fits_node_size(const Header& h)
{
    const int usable = handler.nodeSize - kNodeHead;
    if (h.keyLength < 1) return false;
    const int fit = usable / (h.keyLength + 4);
    // perLeaf must match exactly because it decides where read_node and write_node put the high
    // key; perNonLeaf is only a limit on the count, so a smaller one is accepted.
    return h.perLeaf >= 4 && h.perLeaf == fit && h.perNonLeaf >= 3 && h.perNonLeaf <= fit &&
           h.leafBytes <= usable && h.nonLeafBytes <= usable;
}

}  // namespace

int open_file(int slot, const char* name, int mode)
{
    Slot* s = free_slot(slot);
    if (!s) return handler.error;
    bool readOnly = (mode & kReadOnly) != 0;
    FILE* f = ::open_file(name, readOnly ? "rb" : "rb+");
    if (!f) return fail(12);
    unsigned char b[kHeaderBytes];
    // A short file then decodes as zeros past its end, and the length test below rejects it.
    std::memset(b, 0, sizeof b);
    size_t got = std::fread(b, 1, sizeof b, f);
    Header h = decode_header(b);
    int problem = 0;
    // The first test that applies gives the error, so the later ones can rely on a known format
    // and file type. The update mark stops only an open for writing; a marked file can still be
    // read.
    if (got < 60) problem = 13;
    else if (h.format != kFormatNumber) problem = 43;
    else if (h.fileType != kData && h.fileType != kIndex) problem = 13;
    else if (h.fileType == kIndex && h.nodeSize > handler.nodeSize) problem = 40;
    else if (h.fileType == kIndex && h.keyLength > kMaxKeyLength) problem = 45;
    else if (h.fileType == kIndex && !fits_node_size(h))
        problem = 23;
    else if (h.fileType == kIndex && h.keyType != 0) problem = 52;
    else if (h.fileType == kData && h.recordLength < 5) problem = 53;
    else if (h.updateMark && !readOnly) problem = h.updateMark == 'c' ? 15 : 14;
    if (!problem) {
        // The ends the header claims must lie inside the file: a damaged header would otherwise make
        // the next item grow the file by gigabytes.
        long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
        // lastPhysical is an offset, so it must be below the size: 199 is the highest allowed in a
        // file of 200 bytes. A failed seek or tell gives -1 and is refused too.
        if (size < 1 || h.lastLogical > h.lastPhysical || h.lastPhysical >= static_cast<uint32_t>(size)) problem = 23;
    }
    if (problem) {
        std::fclose(f);
        return fail(problem);
    }
    s->file = f;
    s->name = name;
    s->h = h;
    s->readOnly = readOnly;
    s->marked = false;
    s->open = true;
    if (!readOnly) {
        // The low byte of the open mode replaces the mode stored in the header.
        int wanted = mode & 0xFF;
        if (wanted != h.mode) s->h.mode = static_cast<uint16_t>(wanted);
        std::memset(b + 60, 0, 4);
        encode_header(s->h, b);
        if (!write_at(*s, 0, b, kHeaderBytes)) {
            std::fclose(f);
            s->open = false;
            s->file = nullptr;
            return fail(12);
        }
    }
    return fail(0);
}

int close_file(int slot)
{
    Slot* s = slot_of(slot);
    if (!s) return fail(22);
    if (!s->open) return fail(26);
    bool ok = true;
    // The header is rewritten only if something changed since the open. It goes out before the
    // fclose, with the counts and ends as they stand in memory.
    if (s->marked) {
        s->h.updateMark = 0;
        ok = write_header(*s);
    }
    // fclose comes first in the expression so that the file is closed even if the header write
    // failed. The slot is freed in either case, and 24 reports the failure.
    ok = std::fclose(s->file) == 0 && ok;
    forget_buffers(slot);
    s->file = nullptr;
    s->open = false;
    s->marked = false;
    return fail(ok ? 0 : 24);
}

// --- data records --------------------------------------------------------------------------------

uint32_t new_record(int slot)
{
    Slot* s = open_slot(slot, kData);
    if (!s) return 0;
    // The serial goes up with each new record and never down; at its maximum the call fails, so
    // the number never wraps.
    if (s->h.serial == 0xFFFFFFFFu) {
        fail(44);
        return 0;
    }
    if (!mark_updating(*s)) {
        fail(37);
        return 0;
    }
    uint32_t position;
    // Deleted space is used first, the latest deletion coming back first. The file grows only when
    // the list is empty.
    if (s->h.deletedHead) {
        unsigned char head[5];
        position = s->h.deletedHead;
        if (!read_at(*s, position, head, 5)) {
            fail(36);
            return 0;
        }
        // The link is followed only if the record carries the deleted mark; otherwise 31 is
        // reported and the list is left as it was.
        if (head[0] != 0xFF) {
            fail(31);
            return 0;
        }
        s->h.deletedHead = get_le32(head + 1);
    } else {
        position = grow(*s, s->h.recordLength);
        if (!position) return 0;
    }
    // Only the header is updated here. The space still holds fill bytes or the deleted mark until
    // the caller stores the contents with write_record.
    ++s->h.serial;
    ++s->h.active;
    if (!write_header(*s)) {
        fail(37);
        return 0;
    }
    handler.error = 0;
    return position;
}

namespace {

int record_checks(Slot* s, uint32_t position, const void* buffer)
{
    if (!position) return fail(29);
    // The whole record must lie between the header area and the logical end. With length 100 and a
    // logical end of 299, position 200 passes, while 300 would end at 399 and gets 30.
    if (position < s->h.recordLength || position + s->h.recordLength - 1 > s->h.lastLogical) return fail(30);
    if (!buffer) return fail(33);
    return 0;
}

}  // namespace

int delete_record(int slot, uint32_t position)
{
    Slot* s = open_slot(slot, kData);
    if (!s) return handler.error;
    unsigned char mark[5] = {0xFF, 0, 0, 0, 0};
    if (int e = record_checks(s, position, mark)) return e;
    if (position == s->h.deletedHead) return fail(32);
    if (!mark_updating(*s)) return fail(37);
    // The deleted records form a chain in the file. After deleting 200 and then 300, the head is
    // 300 and that record links to 200. The record is written before the head moves to it, so the
    // header never leads to a record without its link.
    put_le32(mark + 1, s->h.deletedHead);
    if (!write_at(*s, position, mark, sizeof mark)) return fail(37);
    s->h.deletedHead = position;
    if (s->h.active) --s->h.active;
    return fail(write_header(*s) ? 0 : 37);
}

int read_record(int slot, uint32_t position, void* buffer)
{
    Slot* s = open_slot(slot, kData);
    if (!s) return handler.error;
    if (int e = record_checks(s, position, buffer)) return e;
    // Seek and read are separate here, unlike in read_at, so that they report different errors, 35
    // and 36.
    if (std::fseek(s->file, static_cast<long>(position), SEEK_SET) != 0) return fail(35);
    if (std::fread(buffer, 1, s->h.recordLength, s->file) != s->h.recordLength) return fail(36);
    return fail(0);
}

// Replaces the full record length, so buffer must hold that many bytes.
int write_record(int slot, uint32_t position, const void* buffer)
{
    Slot* s = open_slot(slot, kData);
    if (!s) return handler.error;
    if (int e = record_checks(s, position, buffer)) return e;
    if (!mark_updating(*s)) return fail(37);
    if (std::fseek(s->file, static_cast<long>(position), SEEK_SET) != 0) return fail(35);
    if (std::fwrite(buffer, 1, s->h.recordLength, s->file) != s->h.recordLength) return fail(37);
    return fail(0);
}

// --- keys --------------------------------------------------------------------------------------

uint32_t first_key(int slot, void* keyOut)
{
    Slot* s = open_slot(slot, kIndex);
    if (!s) return 0;
    // Clears an earlier error, so a 0 returned for an empty index is not taken for a failure.
    handler.error = 0;
    if (!s->h.root) return 0;
    uint32_t at = s->h.root;
    for (int level = 0;; ++level) {
        if (level > kMaxLevels) {
            fatal(kTooDeep);
            return 0;
        }
        Node n;
        if (!read_node(*s, at, &n)) return 0;
        // The leftmost leaf may have been emptied by deletions, so edge_entry goes on to the right
        // until it meets an entry.
        if (n.leaf) return edge_entry(*s, at, false, keyOut);
        if (n.entries.empty()) {
            fatal(kRunOff);
            return 0;
        }
        at = n.entries.front().pointer;
    }
}

namespace {

// The open index slot and the leaf where key belongs; false (answer 0) for an empty index, no
// key or a failed search.
bool leaf_of_key(int slot, const void* key, Slot** s, std::string* k, Node* leaf)
{
    *s = open_slot(slot, kIndex);
    if (!*s) return false;
    handler.error = 0;
    if (!(*s)->h.root || !key) return false;
    *k = key_of(**s, key);
    return find_leaf(**s, *k, leaf, nullptr);
}

}  // namespace

uint32_t equal_key(int slot, const void* key, void* keyOut)
{
    Slot* s;
    std::string k;
    Node leaf;
    if (!leaf_of_key(slot, key, &s, &k, &leaf)) return 0;
    for (const Entry& e : leaf.entries)
        if (e.key == k) return found(*s, e, keyOut);
    // No match is not an error: the answer is 0 and isam_error gives 0.
    return 0;
}

uint32_t greater_key(int slot, const void* key, void* keyOut)
{
    Slot* s;
    std::string k;
    Node leaf;
    if (!leaf_of_key(slot, key, &s, &k, &leaf)) return 0;
    for (const Entry& e : leaf.entries)
        if (e.key > k) return found(*s, e, keyOut);
    // Nothing in this leaf is greater, so the answer is the first entry further right, or 0 at the
    // end of the index.
    return edge_entry(*s, leaf.right, false, keyOut);
}

uint32_t less_key(int slot, const void* key, void* keyOut)
{
    Slot* s;
    std::string k;
    Node leaf;
    if (!leaf_of_key(slot, key, &s, &k, &leaf)) return 0;
    // Searches from the back, so the first smaller key met is the nearest one.
    for (auto it = leaf.entries.rbegin(); it != leaf.entries.rend(); ++it)
        if (it->key < k) return found(*s, *it, keyOut);
    return edge_entry(*s, leaf.left, true, keyOut);
}

int add_key(int slot, const void* key, uint32_t position, int appendHint)
{
    Slot* s = open_slot(slot, kIndex);
    if (!s) return handler.error;
    if (!position) return fail(28);
    if (!mark_updating(*s)) return fail(37);
    std::string k = key_of(*s, key);
    // The first key creates a root that is itself a leaf. Its high key is all 0xFF, which no key
    // exceeds; the rightmost leaf keeps it through later splits.
    if (!s->h.root) {
        Node root;
        root.position = grow(*s, static_cast<uint32_t>(handler.nodeSize));
        if (!root.position) return handler.error;
        root.highKey.assign(s->h.keyLength, '\xFF');
        root.entries.push_back({position, k});
        if (!write_node(*s, root)) return handler.error;
        s->h.root = root.position;
        ++s->h.active;
        return fail(write_header(*s) ? 0 : 37);
    }
    Node leaf;
    std::vector<Step> path;
    if (!find_leaf(*s, k, &leaf, &path)) return handler.error;
    auto it = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), k,
                               [](const Entry& e, const std::string& key) { return e.key < key; });
    // An equal key is refused with 2 before any node changes.
    if (it != leaf.entries.end() && it->key == k) return fail(2);
    leaf.entries.insert(it, Entry{position, k});
    // The leaf may exceed its capacity by one in memory; split brings it back within bounds before
    // anything is written.
    bool ok = static_cast<int>(leaf.entries.size()) > leaf_capacity(*s) ? split(*s, leaf, path, appendHint)
                                                                         : write_node(*s, leaf);
    if (!ok) return handler.error ? handler.error : fail(37);
    // Counted only once the tree holds the key, so a failed insert leaves the count as it was.
    ++s->h.active;
    return fail(write_header(*s) ? 0 : 37);
}

int delete_key(int slot, const void* key, uint32_t position)
{
    Slot* s = open_slot(slot, kIndex);
    if (!s) return handler.error;
    if (!s->h.root) return fail(4);
    std::string k = key_of(*s, key);
    Node leaf;
    if (!find_leaf(*s, k, &leaf, nullptr)) return handler.error;
    auto it = std::find_if(leaf.entries.begin(), leaf.entries.end(), [&k](const Entry& e) { return e.key == k; });
    if (it == leaf.entries.end()) return fail(4);
    // The caller must name the position stored with the key; a different one gives 3 and nothing
    // is deleted.
    if (it->pointer != position) return fail(3);
    if (!mark_updating(*s)) return fail(37);
    // Leaves are not merged. An emptied leaf keeps its high key, its links and its parent entry,
    // so searches still end there and a later key can fill it again.
    leaf.entries.erase(it);
    if (!write_node(*s, leaf)) return handler.error;
    if (s->h.active) --s->h.active;
    return fail(write_header(*s) ? 0 : 37);
}

// After a call that returns a position, this is how a caller tells a plain 0 from a failure.
int isam_error() { return handler.error; }

int record_length(int slot)
{
    Slot* s = slot_of(slot);
    // An index has no records, so its key length is returned instead; a closed or invalid slot
    // gives 0.
    return s && s->open ? (s->h.fileType == kData ? s->h.recordLength : s->h.keyLength) : 0;
}

int key_length(int slot)
{
    Slot* s = slot_of(slot);
    return s && s->open ? s->h.keyLength : 0;
}

uint32_t active_entries(int slot)
{
    Slot* s = slot_of(slot);
    return s && s->open ? s->h.active : 0;
}

bool read_only(int slot)
{
    Slot* s = slot_of(slot);
    // Also false for a closed or invalid slot, so false alone does not mean the file can be
    // written.
    return s && s->open && s->readOnly;
}

}  // namespace isam
