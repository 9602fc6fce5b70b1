// A uniform grid of handles by plan box for near-neighbour candidate searches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// A uniform grid of element handles by plan box, so that an element is compared only with
// elements near it. Cells outside the extents are clamped to the border cells (the same for adding and asking).
class BoxGrid {
public:
    BoxGrid(const double min[2], const double max[2], int expected)
    {
        x0_ = min[0];
        y0_ = min[1];
        double w = std::max(max[0] - min[0], 1e-9), h = std::max(max[1] - min[1], 1e-9);
        int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(std::max(expected, 1)))), 1, 1024);
        nx_ = side;
        ny_ = side;
        cw_ = w / nx_;
        ch_ = h / ny_;
        cells_.resize(static_cast<size_t>(nx_) * ny_);
    }

    void Add(int handle, const double lo[2], const double hi[2])
    {
        int c0, c1, r0, r1;
        Span(lo, hi, &c0, &c1, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells_[static_cast<size_t>(r) * nx_ + c].push_back(handle);
    }

    // Handles from `from` up whose cells meet the box, ascending, each once.
    void Query(const double lo[2], const double hi[2], int from, std::vector<int>* out) const
    {
        out->clear();
        int c0, c1, r0, r1;
        Span(lo, hi, &c0, &c1, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (int h : cells_[static_cast<size_t>(r) * nx_ + c])
                    if (h >= from) out->push_back(h);
        std::sort(out->begin(), out->end());
        out->erase(std::unique(out->begin(), out->end()), out->end());
    }

private:
    int Cell(double v, double v0, double size, int n) const
    {
        double k = std::floor((v - v0) / size);
        if (!(k >= 0)) return 0;
        return k >= n ? n - 1 : static_cast<int>(k);
    }
    void Span(const double lo[2], const double hi[2], int* c0, int* c1, int* r0, int* r1) const
    {
        *c0 = Cell(lo[0], x0_, cw_, nx_);
        *c1 = Cell(hi[0], x0_, cw_, nx_);
        *r0 = Cell(lo[1], y0_, ch_, ny_);
        *r1 = Cell(hi[1], y0_, ch_, ny_);
    }

    double x0_, y0_, cw_, ch_;
    int nx_, ny_;
    std::vector<std::vector<int>> cells_;
};
