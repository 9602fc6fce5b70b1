#include "geometry/predicates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Expansion arithmetic: a value is held as doubles of increasing magnitude that do not overlap,
// whose exact sum is the value; zero components are dropped, and a value of no component is
// held as the single component 0. The error-free transforms below need round-to-nearest and no
// contraction of a * b - c into one fused operation, which this file is built without.

namespace {

inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void fastTwoSum(double a, double b, double& x, double& y)  // |a| >= |b|
{
    x = a + b;
    y = b - (x - a);
}

inline void twoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

// A value of at most Cap components.
template <int Cap>
struct Expansion {
    double c[Cap];
    int n = 0;

    double top() const { return c[n - 1]; }
    double estimate() const
    {
        double s = 0;
        for (int i = 0; i < n; ++i) s += c[i];
        return (s > 0) == (top() > 0) || top() == 0 ? s : top();
    }
};

template <int Cap>
void finish(Expansion<Cap>& h, double q)
{
    if (q != 0.0 || h.n == 0) h.c[h.n++] = q;
}

// a - b, exactly.
Expansion<2> difference(double a, double b)
{
    Expansion<2> h;
    double x, y;
    twoDiff(a, b, x, y);
    if (y != 0.0) h.c[h.n++] = y;
    finish(h, x);
    return h;
}

// h = e + f, exactly: the merge of the two by magnitude followed by one pass of error-free sums.
// h has room for en + fn components; answers the count written.
int mergeSum(const double* e, int en, const double* f, int fn, double* h)
{
    int i = 0, j = 0, n = 0;
    auto takeSmaller = [&]() {
        if (j >= fn || (i < en && std::fabs(e[i]) < std::fabs(f[j]))) return e[i++];
        return f[j++];
    };
    double q = takeSmaller();
    if (i < en || j < fn) {
        double qn, hh;
        fastTwoSum(takeSmaller(), q, qn, hh);
        q = qn;
        if (hh != 0.0) h[n++] = hh;
        while (i < en || j < fn) {
            twoSum(q, takeSmaller(), qn, hh);
            q = qn;
            if (hh != 0.0) h[n++] = hh;
        }
    }
    if (q != 0.0 || n == 0) h[n++] = q;
    return n;
}

template <int Out, int A, int B>
Expansion<Out> sum(const Expansion<A>& e, const Expansion<B>& f)
{
    static_assert(Out >= A + B);
    Expansion<Out> h;
    h.n = mergeSum(e.c, e.n, f.c, f.n, h.c);
    return h;
}

template <int Out, int A>
Expansion<Out> negated(const Expansion<A>& e)
{
    static_assert(Out >= A);
    Expansion<Out> h;
    for (int i = 0; i < e.n; ++i) h.c[i] = -e.c[i];
    h.n = e.n;
    return h;
}

// e * b, exactly.
template <int Out, int A>
Expansion<Out> scaled(const Expansion<A>& e, double b)
{
    static_assert(Out >= 2 * A);
    Expansion<Out> h;
    double q, hh;
    twoProduct(e.c[0], b, q, hh);
    if (hh != 0.0) h.c[h.n++] = hh;
    for (int i = 1; i < e.n; ++i) {
        double p1, p0, s;
        twoProduct(e.c[i], b, p1, p0);
        twoSum(q, p0, s, hh);
        if (hh != 0.0) h.c[h.n++] = hh;
        fastTwoSum(p1, s, q, hh);
        if (hh != 0.0) h.c[h.n++] = hh;
    }
    finish(h, q);
    return h;
}

// e * f, exactly: the sum of e scaled by each component of f.
template <int Out, int A, int B>
Expansion<Out> product(const Expansion<A>& e, const Expansion<B>& f)
{
    static_assert(Out >= 2 * A * B);
    Expansion<Out> acc[2];
    int cur = 0;
    acc[0] = scaled<Out>(e, f.c[0]);
    for (int j = 1; j < f.n; ++j) {
        const Expansion<2 * A> part = scaled<2 * A>(e, f.c[j]);
        // acc holds at most 2 * A * j components, so the sum fits.
        acc[1 - cur].n = mergeSum(acc[cur].c, acc[cur].n, part.c, part.n, acc[1 - cur].c);
        cur = 1 - cur;
    }
    return acc[cur];
}

double signOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// The determinants from the coordinate differences held in expansions of at most D components
// (1 where every difference was exact, as between nearby survey coordinates).
template <int D>
double orient2dOf(const Expansion<D>& acx, const Expansion<D>& acy, const Expansion<D>& bcx, const Expansion<D>& bcy)
{
    return sum<4 * D * D>(product<2 * D * D>(acx, bcy), negated<2 * D * D>(product<2 * D * D>(acy, bcx))).estimate();
}

template <int D>
double incircleOf(const Expansion<D> (&d)[6])
{
    constexpr int P = 2 * D * D, M = 2 * P, T = 2 * M * M;
    const Expansion<D>&adx = d[0], &ady = d[1], &bdx = d[2], &bdy = d[3], &cdx = d[4], &cdy = d[5];
    auto minor = [](const Expansion<D>& px, const Expansion<D>& py, const Expansion<D>& qx, const Expansion<D>& qy) {
        return sum<M>(product<P>(px, qy), negated<P>(product<P>(qx, py)));
    };
    auto lift = [](const Expansion<D>& x, const Expansion<D>& y) { return sum<M>(product<P>(x, x), product<P>(y, y)); };
    const Expansion<T> ta = product<T>(lift(adx, ady), minor(bdx, bdy, cdx, cdy));
    const Expansion<T> tb = product<T>(lift(bdx, bdy), minor(cdx, cdy, adx, ady));
    const Expansion<T> tc = product<T>(lift(cdx, cdy), minor(adx, ady, bdx, bdy));
    return sum<3 * T>(sum<2 * T>(ta, tb), tc).estimate();
}

// The values scaled by one power of two to below 2^12 in magnitude; false unless all are integers
// then (small integral differences, as on a regular grid). Determinants of degree up to four in
// such values are exact in doubles, and zero exactly when the unscaled ones are: the cocircular
// and collinear cases of a grid, which no filter decides, cost a few multiplications.
template <int N>
bool smallIntegers(const double (&d)[N], double (&s)[N])
{
    double m = 0;
    for (double v : d) m = std::max(m, std::fabs(v));
    const uint64_t e = (std::bit_cast<uint64_t>(m) >> 52) & 0x7ff;  // m < 2^(e - 1022)
    if (e < 11 || e > 2046) return m == 0 && (std::copy(d, d + N, s), true);
    const double scale = std::bit_cast<double>((2057 - e) << 52);  // 2^(1034 - e)
    for (int i = 0; i < N; ++i) {
        s[i] = d[i] * scale;
        if (double(int64_t(s[i])) != s[i] || (s[i] == 0 && d[i] != 0)) return false;
    }
    return true;
}

Expansion<1> single(const Expansion<2>& e)
{
    Expansion<1> h;
    h.c[0] = e.c[0];
    h.n = 1;
    return h;
}

}  // namespace

double orient2dExact(const double a[2], const double b[2], const double c[2])
{
    const Expansion<2> d[4] = {difference(a[0], c[0]), difference(a[1], c[1]), difference(b[0], c[0]),
                               difference(b[1], c[1])};
    if (d[0].n == 1 && d[1].n == 1 && d[2].n == 1 && d[3].n == 1) {
        const double d1[4] = {d[0].c[0], d[1].c[0], d[2].c[0], d[3].c[0]};
        double k[4];
        if (smallIntegers(d1, k) && k[0] * k[3] - k[1] * k[2] == 0) return 0;
        return orient2dOf<1>(single(d[0]), single(d[1]), single(d[2]), single(d[3]));
    }
    return orient2dOf<2>(d[0], d[1], d[2], d[3]);
}

namespace {

// The expansion arithmetic of the in-circle test, apart, so that the quick exits above it stay
// small; tail[i] is the rounding error of head[i], all zero when exact.
[[gnu::noinline]] double incircleExpanded(const double (&head)[6], const double (&tail)[6], bool exact)
{
    if (exact) {
        Expansion<1> one[6];
        for (int i = 0; i < 6; ++i) {
            one[i].c[0] = head[i];
            one[i].n = 1;
        }
        return incircleOf<1>(one);
    }
    Expansion<2> diff[6];
    for (int i = 0; i < 6; ++i) {
        if (tail[i] != 0.0) diff[i].c[diff[i].n++] = tail[i];
        diff[i].c[diff[i].n++] = head[i];
    }
    return incircleOf<2>(diff);
}

}  // namespace

double incircleExact(const double a[2], const double b[2], const double c[2], const double d[2])
{
    const double* const from[3] = {a, b, c};
    double head[6], tail[6];
    bool exact = true;
    for (int i = 0; i < 6; ++i) {
        twoDiff(from[i / 2][i % 2], d[i % 2], head[i], tail[i]);
        exact = exact && tail[i] == 0;
    }
    double k[6];
    if (exact && smallIntegers(head, k)) {
        const double adx = k[0], ady = k[1], bdx = k[2], bdy = k[3], cdx = k[4], cdy = k[5];
        if ((adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady) ==
            0)
            return 0;
    }
    return incircleExpanded(head, tail, exact);
}

int orient2dSign(const double a[2], const double b[2], const double c[2])
{
    return static_cast<int>(signOf(orient2d(a, b, c)));
}

int incircleSign(const double a[2], const double b[2], const double c[2], const double d[2])
{
    return static_cast<int>(signOf(incircle(a, b, c, d)));
}
