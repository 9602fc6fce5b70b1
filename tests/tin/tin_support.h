// Shared helpers of the TIN tests: captured command-line output, TIN builders and the
// structure checker every test runs on the TINs it builds.
#pragma once

#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Puts back the TIN services that were in use when it was made (the host's, in a program that
// links the module), whatever a test installs meanwhile.
class KeptTinServices {
public:
    KeptTinServices() : kept(tinServices()) {}
    ~KeptTinServices() { setTinServices(kept); }
    KeptTinServices(const KeptTinServices&) = delete;
    KeptTinServices& operator=(const KeptTinServices&) = delete;

private:
    TinServices kept;
};

// Captures what the TIN library prints and the message boxes it shows while alive.
class CapturedOutput {
    KeptTinServices kept;

public:
    CapturedOutput();
    ~CapturedOutput();
    const std::string& text() const;
    const std::vector<std::string>& boxes() const;
    void clear();
};

// Every fault of the TIN's structure, one line each; empty when the TIN is sound.
// Checks: handles and ids; edges between two distinct existing points that list them; no two
// edges joining one pair; triangle sides pointing at triangles that list the edge with that
// sign; triangles whose three edges run head to tail counter-clockwise; every point found at
// its own position by the point index.
std::vector<std::string> structureFaults(MtTIN& tin);

// Fails the test with the faults when there are any.
void expectSoundStructure(MtTIN& tin);

// A triangulated grid of nx by ny cells at the origin with the given cell size, each node moved
// by up to jitter (a fraction of a cell, below 0.25) at random and each cell split along a random
// diagonal; z is a gentle function of x and y. Deterministic for a seed.
void buildJitteredGrid(MtTIN& tin, int nx, int ny, double cell, double jitter, unsigned seed, double x0 = 0.0,
                       double y0 = 0.0);

// Position of a grid node as buildJitteredGrid places it.
struct GridNode {
    double x, y, z;
};
std::vector<GridNode> jitteredNodes(int nx, int ny, double cell, double jitter, unsigned seed, double x0,
                                    double y0);

// Corners of triangle t, or false.
bool cornersOf(MtTIN& tin, int t, MtPoint* c[3]);

// Handles of the triangles whose plan area contains p (border included, within 1e-9 relative).
std::vector<int> trianglesContaining(MtTIN& tin, double x, double y);

// Unconstrained interior edges whose quadrilateral fails the in-circle test.
int nonDelaunayEdges(MtTIN& tin);

// Live triangles.
int liveTriangles(MtTIN& tin);

// A closed chain through the plan positions (z 0), the first repeated at the end.
VertexNode* ring(std::initializer_list<std::pair<double, double>> xy);

// A boundary record of the kind over the chain (taken over), put in front of next.
BoundaryPolygon* polygon(VertexNode* chain, int kind, BoundaryPolygon* next = nullptr);

// Plan area of the triangles marked inside.
double insidePlanArea(MtTIN& tin);

// The n + 1 by n + 1 integer grid from the origin on the plane z = slope * x, triangulated
// (quiet, frame removed).
void buildTriangulatedPlane(MtTIN& tin, int n, double slope);
