// A synthetic topographic survey for looking at large TINs: rolling ground with hills over a
// 2 km x 1.5 km site at survey coordinates, spot shots on a jittered grid about 5.6 m apart, a
// curved road surveyed in cross-sections (crown, edges of pavement, shoulders, ditches, ties) and a
// meandering creek (flowline and both banks) south of it. The edges of pavement, shoulders, ditch
// flowlines, the creek's flowline and banks are breaklines. The same shot count and seed give the
// same survey.
#pragma once

#include "tin/mt_tin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace terrain_survey {

constexpr double kX0 = 500000.0, kY0 = 4000000.0;  // south-west corner
constexpr double kWidth = 2000.0, kHeight = 1500.0;
constexpr double kStation = 5.0;  // spacing of the road's and the creek's cross-sections

struct Random {
    uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// The natural ground, local coordinates in metres.
inline double ground(double x, double y)
{
    const auto hill = [&](double cx, double cy, double r, double h) {
        const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
        return h * std::exp(-d2);
    };
    return 120.0 + 0.012 * x - 0.008 * y + hill(420, 1180, 260, 38) + hill(1500, 1250, 330, 46) +
           hill(1150, 380, 240, 22) + hill(1800, 300, 180, -12) + 3.0 * std::sin(x / 97.0) * std::cos(y / 131.0);
}

// The road's centreline runs west to east: y = roadY(x); its design grade follows the ground
// smoothed along it.
inline double roadY(double x) { return 900.0 + 140.0 * std::sin(x / 420.0) + 40.0 * std::sin(x / 150.0); }
inline double roadGrade(double x)
{
    double sum = 0;
    for (int k = -4; k <= 4; ++k) sum += ground(x + k * 40.0, roadY(x + k * 40.0));
    return sum / 9.0 - 1.0;
}
// The creek runs south to north: x = creekX(y), from the south edge to 120 m short of the road.
constexpr double kCreekEnd = 640.0;
inline double creekX(double y) { return 1000.0 + 110.0 * std::sin(y / 160.0) + 35.0 * std::sin(y / 47.0); }

// The cross-section offsets of the road (left negative) and their rise over the design grade;
// the outermost offsets (ties) lie on the ground.
struct SectionShot {
    double offset, rise;
    bool breakline;
};
inline const std::vector<SectionShot>& roadSection()
{
    static const std::vector<SectionShot> s = {{-12.0, 0, false}, {-7.0, -1.2, true},  {-5.0, -0.18, true},
                                               {-3.6, -0.07, true}, {0.0, 0.0, false},  {3.6, -0.07, true},
                                               {5.0, -0.18, true},  {7.0, -1.2, true},  {12.0, 0, false}};
    return s;
}
constexpr double kRoadHalf = 12.0, kCreekHalf = 6.0;

// The unit normal (to the left) of the road at x.
inline void roadNormal(double x, double* nx, double* ny)
{
    const double dy = (roadY(x + 0.5) - roadY(x - 0.5));
    const double len = std::sqrt(1.0 + dy * dy);
    *nx = -dy / len;
    *ny = 1.0 / len;
}

// True when (x, y) lies in the road's or the creek's surveyed corridor (spot shots stay out).
inline bool inCorridor(double x, double y)
{
    double nx, ny;
    roadNormal(x, &nx, &ny);
    if (std::fabs((y - roadY(x)) * ny) < kRoadHalf + 2.0) return true;
    return y < kCreekEnd + 2.0 && std::fabs(x - creekX(y)) < kCreekHalf + 4.0;
}

// Adds the survey's shots and breaklines to the TIN; returns the number of shots: the count asked
// for when it is above the road's and the creek's section shots (about 3,900).
inline int AddSurvey(MtTIN* tin, int shots, uint64_t seed)
{
    Random r{seed * 2654435761ULL + 17};
    int added = 0;
    auto add = [&](double x, double y, double z) {
        const double p[3] = {kX0 + x, kY0 + y, std::round(z * 1000.0) / 1000.0};
        ++added;
        return tin->AddPointXYZ(p);
    };
    // Road sections.
    const std::vector<SectionShot>& section = roadSection();
    std::vector<int> previous(section.size(), 0), current(section.size(), 0);
    // The sections stop 15 m short of the site's sides, so that none reaches out of it.
    const int roadStations = static_cast<int>(kWidth / kStation);
    for (int s = 3; s <= roadStations - 3; ++s) {
        const double cx = s * kStation, cy = roadY(cx), grade = roadGrade(cx);
        double nx, ny;
        roadNormal(cx, &nx, &ny);
        for (size_t i = 0; i < section.size(); ++i) {
            const double x = cx + nx * section[i].offset;
            const double y = cy + ny * section[i].offset;
            const double z = section[i].rise == 0 && section[i].offset != 0 ? ground(x, y) : grade + section[i].rise;
            current[i] = add(x, y, z);
            if (s > 3 && section[i].breakline) tin->AddEdge(previous[i], current[i], 0.0);
        }
        previous.swap(current);
    }
    // Creek sections: left bank, flowline, right bank.
    int prev[3] = {0, 0, 0};
    const int creekStations = static_cast<int>(kCreekEnd / kStation);
    for (int s = 0; s <= creekStations; ++s) {
        const double y = s * kStation, cx = creekX(y);
        const double bank = ground(cx, y) - 0.4;
        const double xs[3] = {cx - 4.0, cx, cx + 4.0}, zs[3] = {bank, bank - 2.1 + 0.3 * std::sin(y / 23.0), bank};
        for (int i = 0; i < 3; ++i) {
            const int h = add(xs[i], y, zs[i]);
            if (s > 0) tin->AddEdge(prev[i], h, 0.0);
            prev[i] = h;
        }
    }
    // Spot shots on a jittered grid over the whole site (the outer rows and columns on its sides),
    // a tenth more places than shots, thinned evenly to the count.
    const int spots = std::max(0, shots - added);
    const double spacing = std::sqrt(kWidth * kHeight * 0.9 / std::max(1, spots));
    const int cols = std::max(1, static_cast<int>(std::ceil(kWidth / spacing)));
    const int rows = std::max(1, static_cast<int>(std::ceil(kHeight / spacing)));
    const double sx = kWidth / cols, sy = kHeight / rows;
    std::vector<std::pair<double, double>> places;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const double jx = (r.next() - 0.5) * 0.7, jy = (r.next() - 0.5) * 0.7;
            const double x = (i + (i == 0 || i == cols ? 0.0 : jx)) * sx;
            const double y = (j + (j == 0 || j == rows ? 0.0 : jy)) * sy;
            if (!inCorridor(x, y)) places.emplace_back(x, y);
        }
    const size_t total = places.size(), keep = std::min(total, static_cast<size_t>(spots));
    for (size_t k = 0; k < total; ++k)
        if ((k + 1) * keep / total > k * keep / total) {
            const double x = places[k].first, y = places[k].second;
            add(x, y, ground(x, y) + (r.next() - 0.5) * 0.05);
        }
    // Too few places (a tiny count): scattered shots make up the count.
    for (int tries = 0; added < shots && tries < 100 * shots; ++tries) {
        const double x = r.next() * kWidth, y = r.next() * kHeight;
        if (!inCorridor(x, y)) add(x, y, ground(x, y));
    }
    return added;
}

}  // namespace terrain_survey
