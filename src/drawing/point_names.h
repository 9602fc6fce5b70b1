// Point names stepped to their neighbours, and the fixed-size point node of the point lists of
// other units.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPointNodeValues = 11;
constexpr int kPointNodeTextSize = 256;
constexpr int kPointNameMax = 255;        // longest point name stepped
constexpr int kPointNameBufferSize = 280; // room for a stepped name (carried digit, appended step)

// A node of a point list. Made by new_point_node with acad_malloc; its user fills and frees it.
struct PointNode {
    int32_t kind;                                 // 1 when made
    double values[kPointNodeValues];              // meaning chosen by the user
    char texts[3][kPointNodeTextSize];
    PointNode* next;
    int32_t extra;
};

// A new node (kind 1, values 0, empty texts, no next), or null after printing
// "UNABLE TO ALLOCATE MEMORY FOR NEW POINT !".
PointNode* new_point_node();

// Replaces name (size bytes) by the name step places further. The name reads as head (up to the
// first digit or '-'), number (the run of digits and '-') and tail:
//  - a tail holding a digit or '-' is stepped itself and the number stays;
//  - else with an empty tail or a head the number moves by step ("A7" +1 "A8", "13" -1 "12");
//  - else (a letter tail after a bare number) the tail's letters step forward ("100A" "100B",
//    "100Z" "101A"); a step of 0 or less leaves it;
//  - a name without a number: step 1 turns a one-character name into the next character ("A" "B",
//    "Z" "Z2"); step -1 turns a one-letter name into the previous letter ("B" "A") and leaves any
//    other; step 2 or more appends the step ("AB" +3 "AB3"); step 0 leaves the name.
// The result is cut to size - 1 characters.
void increment_point_name(char* name, size_t size, long step);
// The same for a caller's buffer of kPointNameBufferSize bytes.
void increment_point_name(char* name, long step);
