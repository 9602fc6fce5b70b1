// Result buffers, type codes and status codes of the host's C interface.
//
// Conventions:
//  - A resbuf chain is a singly linked list (rbnext). Lists nest as RTLB ... RTLE.
//  - Strings inside a resbuf are owned by it and live on the malloc heap; acutRelRb frees them.
//  - Entity names and selection-set names are two words (ads_name). 0,0 is the null name.
//  - RTLONG values are 32-bit; RTSHORT values are 16-bit.
#pragma once
#include <array>
#include <cstdint>
#include <cstddef>

// Value type codes.
enum {
    RTNONE = 5000,     // no result
    RTREAL = 5001,
    RTPOINT = 5002,    // 2D point
    RTSHORT = 5003,
    RTANG = 5004,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007,
    RTORINT = 5008,
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTVOID = 5014,
    RTLB = 5016,
    RTLE = 5017,
    RTDOTE = 5018,
    RTNIL = 5019,
    RTDXF0 = 5020,
    RTT = 5021,
    RTRESBUF = 5023,
    RTMODELESS = 5027
};

// Status codes.
enum {
    RTNORM = 5100,
    RTERROR = -5001,
    RTCAN = -5002,
    RTREJ = -5003,
    RTFAIL = -5004,
    RTKWORD = -5005,
    RTINPUTTRUNCATED = -5008
};

// Results of an AutoLISP function handler.
enum { RSRSLT = 1, RSERR = 3 };

enum { X = 0, Y = 1, Z = 2 };

typedef double ads_real;
typedef ads_real ads_point[3];
typedef long ads_name[2];
typedef ads_real ads_matrix[4][4];
typedef ads_real* ads_pointp;
typedef long* ads_namep;

struct ads_binary {
    short clen;
    char* buf;   // owned, malloc heap
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    char* rstring;
    long rlname[2];
    int32_t rlong;
    struct ads_binary rbinary;
};

struct resbuf {
    struct resbuf* rbnext;
    short restype;
    union ads_u_val resval;
};

// Allocation of the host's buffers: the malloc family.
void* acad_malloc(size_t size);
void* acad_calloc(size_t count, size_t size);
void* acad_realloc(void* p, size_t size);
void acad_free(void* p);
char* acad_strdup(const char* s);

// A new zeroed resbuf of the type (a type code or a DXF group code); nullptr on failure.
struct resbuf* acutNewRb(int type);
// Releases a whole chain with the strings and binary chunks it owns. Null is allowed.
int acutRelRb(struct resbuf* rb);
// Builds a chain from (type, value) pairs ended by 0. Value arguments by type:
//   RTREAL, RTANG, real group codes: double;  RTPOINT, RT3DPOINT, point group codes: const double*;
//   RTSHORT, short group codes: int;  RTLONG, long group codes: int (32-bit);
//   RTSTR, string group codes: const char* (copied; null becomes "");
//   RTENAME, RTPICKS, name group codes: const long* (two words);
//   binary group codes (310-319, 1004): int length, const char* bytes;
//   RTLB, RTLE, RTDOTE, RTNIL, RTT, RTNONE, -3: no value.
// Returns nullptr for an unknown type (the partial chain is released).
struct resbuf* acutBuildList(int rtype, ...);

void ads_name_set(const ads_name from, ads_name to);
void ads_name_clear(ads_name n);
int ads_name_nil(const ads_name n);
int ads_name_equal(const ads_name a, const ads_name b);
void ads_point_set(const ads_point from, ads_point to);
#define acdbNameSet ads_name_set
#define acdbNameClear ads_name_clear
#define acdbNameNil ads_name_nil
#define acdbNameEqual ads_name_equal
#define acdbPointSet ads_point_set

namespace cadhost {

// What value a type code or DXF group code carries in a resbuf.
enum class ValueKind { None, Real, Point, Short, Long, String, Name, Binary };
// The kinds of the group codes kFirstTabledCode..kLastTabledCode, tabled when the host is built
// (asked for every group of every conversion, release and write); the other codes by their rules.
inline constexpr int kFirstTabledCode = -5, kLastTabledCode = 1071;
extern const std::array<ValueKind, kLastTabledCode - kFirstTabledCode + 1> kTabledValueKinds;
ValueKind value_kind_by_rules(int restype);
inline ValueKind value_kind(int restype)
{
    if (restype >= kFirstTabledCode && restype <= kLastTabledCode)
        return kTabledValueKinds[static_cast<size_t>(restype - kFirstTabledCode)];
    return value_kind_by_rules(restype);
}

// Deep copy of a chain (strings and binary chunks duplicated).
struct resbuf* copy_chain(const struct resbuf* rb);
// Deep copy of one resbuf, without its successors.
struct resbuf* copy_one(const struct resbuf* rb);
// Number of resbufs in a chain.
int chain_length(const struct resbuf* rb);
// Last resbuf of a chain (nullptr for an empty one).
struct resbuf* chain_last(struct resbuf* rb);

}  // namespace cadhost
