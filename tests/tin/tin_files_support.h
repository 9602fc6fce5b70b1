// Helpers of the TIN file tests: writing a TIN to a file, and comparing two TINs element by element.
#pragma once

#include "tin/mt_tin.h"

#include <string>

// Writes the TIN with Write (format, selection off) to a new file at path.
void writeTinFile(MtTIN& tin, const std::string& path, int format);

// What must agree besides the shared points, edges and triangles.
struct SameTinRules {
    bool edgeFlags = true;   // edge flags and breakFlags (the binary forms carry them)
    bool allEdges = true;    // every edge of a has a partner (format 2 rebuilds edges from triangles)
};

// Fails the test unless a and b hold the same points, edges (with their direction) and triangles
// (with their flag and corner order), by CompareTins and the partners it links. Overwrites the
// point and edge flags and the triangles' selected bytes of both.
void expectSameTin(MtTIN& a, MtTIN& b, SameTinRules rules = {});
