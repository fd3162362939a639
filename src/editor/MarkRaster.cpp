#include "editor/MarkRaster.h"

#include "editor/MarkBlend.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <iterator>
#include <limits>
#include <utility>

namespace tulvex
{
namespace
{
#define TULVEX_RASTER_INLINE inline __attribute__ ((always_inline))

// A pixel touches a shape when its centre lies within half its diagonal of it.
constexpr float reach = MarkRaster::halfDiagonal;
// The narrower extent of a pixel across an edge is kept off zero, so the coverage formula never
// divides by zero (an edge 1/1000 of a radian off the axis: no visible difference).
constexpr float narrowest = 0.001f;

MarkRaster::Edge edgeOf (float nx, float ny, float offset)
{
    MarkRaster::Edge e;
    e.nx = nx;
    e.ny = ny;
    e.offset = offset;
    const auto ax = std::abs (nx), ay = std::abs (ny);
    e.a = std::max (ax, ay);
    e.b = std::max (std::min (ax, ay), narrowest);
    e.half = 0.5f * (e.a + e.b);
    e.inv = 0.5f / (e.a * e.b);
    return e;
}

// The part of a pixel on the inner side of a straight edge whose centre lies `inside` px inside
// it, for a pixel that spans a (wider) and b across the edge's normal: a square's area cut by a
// line, 0..1.
TULVEX_RASTER_INLINE float edgeCover (float inside, float a, float b, float half, float inv) noexcept
{
    const auto u = std::min (std::max (inside + half, 0.0f), a + b);
    const auto ua = std::max (u - a, 0.0f), ub = std::max (u - b, 0.0f);
    return (u * u - ua * ua - ub * ub) * inv;
}

TULVEX_RASTER_INLINE float edgeCover (float inside, const MarkRaster::Edge& e) noexcept
{
    return edgeCover (inside, e.a, e.b, e.half, e.inv);
}

TULVEX_RASTER_INLINE float cutCover (const MarkRaster::Edge& e, float vx, float vy) noexcept
{
    return edgeCover (e.offset - (e.nx * vx + e.ny * vy), e);
}

// Keeps the part of [lo, hi] where lo' <= k x + m <= hi'.
TULVEX_RASTER_INLINE void constrain (float k, float m, float low, float high, float& lo, float& hi)
{
    if (std::abs (k) < 1.0e-6f)
    {
        if (m < low || m > high)
            hi = -std::numeric_limits<float>::infinity();
        return;
    }
    auto x0 = (low - m) / k, x1 = (high - m) / k;
    if (x0 > x1)
        std::swap (x0, x1);
    lo = std::max (lo, x0);
    hi = std::min (hi, x1);
}

// Widens [lo, hi] to the x range on the line y = yc of a disc.
TULVEX_RASTER_INLINE void addDisc (float ex, float ey, float yc, float radius, float& lo, float& hi)
{
    if (const auto dy = yc - ey; std::abs (dy) < radius)
    {
        const auto w = std::sqrt (radius * radius - dy * dy);
        lo = std::min (lo, ex - w);
        hi = std::max (hi, ex + w);
    }
}

// The x range on the line y = yc of the points within `radius` of the segment.
TULVEX_RASTER_INLINE void capsuleSpan (const MarkRaster::Piece& p, float yc, float radius, float& lo, float& hi)
{
    lo = std::numeric_limits<float>::infinity();
    hi = -lo;
    addDisc (p.x, p.y, yc, radius, lo, hi);
    addDisc (p.x + p.dx, p.y + p.dy, yc, radius, lo, hi);
    if (p.invLength2 <= 0.0f)
        return;
    const auto length2 = p.dx * p.dx + p.dy * p.dy, length = p.radius;
    auto slabLo = -std::numeric_limits<float>::infinity(), slabHi = -slabLo;
    const auto ry = yc - p.y;
    constrain (p.dx, ry * p.dy - p.x * p.dx, 0.0f, length2, slabLo, slabHi);
    constrain (-p.dy, ry * p.dx + p.x * p.dy, -radius * length, radius * length, slabLo, slabHi);
    if (slabLo <= slabHi)
    {
        lo = std::min (lo, slabLo);
        hi = std::max (hi, slabHi);
    }
}

constexpr int lanes = MarkRaster::lanes;

using Floats = float __attribute__ ((vector_size (lanes * sizeof (float))));
using Ints = int32_t __attribute__ ((vector_size (lanes * sizeof (int32_t))));

using Bytes = uint8_t __attribute__ ((vector_size (16)));

// `lanes` levels (0.5..255.5, rounded down) as bytes, in the first `lanes` (the rest unset): the
// low byte of each 32-bit lane gathered by one shuffle (a plain conversion compiles to a byte at a
// time).
TULVEX_RASTER_INLINE Bytes packBytes (const Ints& whole) noexcept
{
    Bytes low, high;
    std::memcpy (&low, &whole, sizeof low);
    std::memcpy (&high, reinterpret_cast<const char*> (&whole) + sizeof low, sizeof high);
#if defined(__clang__)
    const Bytes packed = __builtin_shufflevector (low, high, 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
#else
    const auto packed = __builtin_shuffle (low, high, Bytes { 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0 });
#endif
    return packed;
}

// The same levels stored at `out`.
TULVEX_RASTER_INLINE void storeBytes (const Ints& whole, uint8_t* out) noexcept
{
    const auto packed = packBytes (whole);
    std::memcpy (out, &packed, lanes);
}

TULVEX_RASTER_INLINE void storeLevels (const Floats& levels, uint8_t* out) noexcept
{
    storeBytes (__builtin_convertvector(levels, Ints), out);
}

// Merges a run of `lanes` coverages into a row by the larger value; those from `to` on are left out.
TULVEX_RASTER_INLINE void merge (float* cells, const float* values, int x, int to) noexcept
{
    static_assert (lanes == 8);
    const Ints index = Ints { 0, 1, 2, 3, 4, 5, 6, 7 } + x;
    Floats v, c;
    std::memcpy (&v, values, sizeof v);
    std::memcpy (&c, cells, sizeof c);
    v = index < to ? v : Floats {};
    c = c > v ? c : v;
    std::memcpy (cells, &c, sizeof c);
}

// One row of a wide capsule's coverage, from column `from` to `to` (exclusive, image x), merged
// into `row` (indexed from image x `left`) by the larger value. Pixels are worked out `lanes` at a
// time, so the runs of a few pixels a stroke has in each row still fill whole vectors. A stroke as
// wide as a pixel's diagonal or wider covers all of any pixel on its far side, so only its near
// edge counts (narrower ones: narrowCapsule).
TULVEX_RASTER_INLINE void capsuleRow (const MarkRaster::Piece& p, float yc, int from, int to, float* row,
                                      int left) noexcept
{
    // Everything the loop reads is held locally, so it compiles without branches or loads that
    // depend on the pixel.
    const auto py = yc - p.y, x0 = p.x, dx = p.dx, dy = p.dy, invLength2 = p.invLength2, r = p.r;
    const auto lineA = p.across.a, lineB = p.across.b;
    for (int x = from; x < to; x += lanes)
    {
        float values[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            const auto px = (float) (x + k) + 0.5f - x0;
            const auto t = std::min (std::max ((px * dx + py * dy) * invLength2, 0.0f), 1.0f);
            const auto vx = px - t * dx, vy = py - t * dy;
            const auto d = std::sqrt (vx * vx + vy * vy);
            // The edge nearest the pixel runs across the direction from the line to it; on the
            // line itself, along the segment.
            const auto ax = std::abs (vx), ay = std::abs (vy);
            const auto onLine = d < 1.0e-3f;
            const auto invD = 1.0f / std::max (d, 1.0e-3f);
            const auto a = onLine ? lineA : std::max (ax, ay) * invD;
            const auto b = onLine ? lineB : std::max (std::min (ax, ay) * invD, narrowest);
            values[k] = edgeCover (r - d, a, b, 0.5f * (a + b), 0.5f / (a * b));
        }
        merge (row + (x - left), values, x, to);
    }
}

TULVEX_RASTER_INLINE void areaRow (const MarkRaster::Piece& p, const float* areas, int y, int from, int to, float* row,
                                   int left) noexcept
{
    const auto* cells = areas + p.areaStart + (y - p.areaY) * p.areaWidth - p.areaX;
    for (int x = from; x < to; ++x)
    {
        auto& cell = row[x - left];
        cell = std::max (cell, cells[x]);
    }
}

TULVEX_RASTER_INLINE void ringRow (const MarkRaster::Piece& p, float yc, int from, int to, float* row,
                                   int left) noexcept
{
    const auto vy = yc - p.y, x0 = p.x, midX = p.dx, midY = p.dy, radius = p.radius, r = p.r;
    const auto startCut = p.cuts[0], endCut = p.cuts[1];
    for (int x = from; x < to; x += lanes)
    {
        float values[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            const auto vx = (float) (x + k) + 0.5f - x0;
            const auto rho = std::sqrt (vx * vx + vy * vy);
            const auto ax = std::abs (vx), ay = std::abs (vy);
            const auto invRho = 1.0f / std::max (rho, 1.0e-3f);
            const auto a = std::max (std::max (ax, ay) * invRho, narrowest);
            const auto b = std::max (std::min (ax, ay) * invRho, narrowest);
            const auto half = 0.5f * (a + b), inv = 0.5f / (a * b);
            const auto off = rho - radius;
            const auto across = edgeCover (r - off, a, b, half, inv) + edgeCover (r + off, a, b, half, inv) - 1.0f;
            // Each half of the arc is cut by the end it holds only: near half a turn the two cuts run
            // through the other end too.
            const auto startHalf = vx * midX + vy * midY < 0.0f;
            const auto atStart = cutCover (startCut, vx, vy), atEnd = cutCover (endCut, vx, vy);
            values[k] = across * (startHalf ? atStart : atEnd);
        }
        merge (row + (x - left), values, x, to);
    }
}

struct Rows
{
    float* coverage;
    int* rowFrom;
    int* rowTo;
};

// The centres of `lanes` pixels from x (or of rows from y) measured from `origin`. Both ways of
// drawing a narrow stroke work them out alike, so their pixels agree exactly. (Vectors are passed
// by reference: by value they would change the calling convention between the SIMD targets.)
TULVEX_RASTER_INLINE void centresFrom (const Ints& first, float origin, Floats& centres) noexcept
{
    centres = (__builtin_convertvector(first, Floats) - origin) + 0.5f;
}

TULVEX_RASTER_INLINE void centresFrom (int first, float origin, Floats& centres) noexcept
{
    centresFrom (Ints { 0, 1, 2, 3, 4, 5, 6, 7 } + first, origin, centres);
}

__attribute__ ((target ("avx2"))) inline void gatherAvx2 (const float* row, const Ints& at, Floats& out) noexcept
{
    __m256i index;
    std::memcpy (&index, &at, sizeof index);
    const auto values = _mm256_i32gather_ps (row, index, 4);
    std::memcpy (&out, &values, sizeof out);
}

__attribute__ ((target ("avx2"))) inline void gatherAvx2 (const int32_t* row, const Ints& at, Ints& out) noexcept
{
    __m256i index;
    std::memcpy (&index, &at, sizeof index);
    const auto values = _mm256_i32gather_epi32 (row, index, 4);
    std::memcpy (&out, &values, sizeof out);
}

// Each lane as `v < low ? low : v` and then `v > high ? high : v` leave it, in one instruction
// each way: a lane that is not a number stays so, as there (the operands' order decides it).
__attribute__ ((target ("avx2"))) inline void clampAvx2 (Floats& v, float low, float high) noexcept
{
    __m256 values;
    std::memcpy (&values, &v, sizeof values);
    values = _mm256_min_ps (_mm256_set1_ps (high), _mm256_max_ps (_mm256_set1_ps (low), values));
    std::memcpy (&v, &values, sizeof v);
}

// Each lane as `v < high ? v : high` leaves it: a lane that is not a number takes `high`.
__attribute__ ((target ("avx2"))) inline void belowAvx2 (Floats& v, float high) noexcept
{
    __m256 values;
    std::memcpy (&values, &v, sizeof values);
    values = _mm256_min_ps (values, _mm256_set1_ps (high));
    std::memcpy (&v, &values, sizeof v);
}

// A narrow capsule's coverage of `lanes` pixels at (px, py) from its segment's start, looked up
// by their distance from the segment in the row of its slant.
template <bool avx2, typename Value, typename Values>
TULVEX_RASTER_INLINE void narrowCover (const Floats& px, const Floats& py, float dx, float dy, float invLength2,
                                       const Value* row, Values& cover) noexcept
{
    using Cover = MarkRaster::NarrowCover;
    auto t = (px * dx + py * dy) * invLength2;
    if constexpr (avx2)
        clampAvx2 (t, 0.0f, 1.0f);
    else
    {
        t = t < 0.0f ? 0.0f : t;
        t = t > 1.0f ? 1.0f : t;
    }
    const auto vx = px - t * dx, vy = py - t * dy;
    float squares[lanes], d[lanes];
    const auto lengths = vx * vx + vy * vy;
    std::memcpy (squares, &lengths, sizeof squares);
    for (int k = 0; k < lanes; ++k)
        d[k] = std::sqrt (squares[k]);
    Floats distance;
    std::memcpy (&distance, d, sizeof distance);
    auto at = distance * Cover::steps + 0.5f;
    // A distance that is not a number (a segment too long for a float) finds no coverage.
    if constexpr (avx2)
        belowAvx2 (at, (float) (Cover::entries - 1));
    else
        at = at < (float) (Cover::entries - 1) ? at : (float) (Cover::entries - 1);
    const auto index = __builtin_convertvector(at, Ints);
    if constexpr (avx2)
        gatherAvx2 (row, index, cover);
    else
        for (int k = 0; k < lanes; ++k)
            cover[k] = row[index[k]];
}

// A stroke narrower than a pixel's diagonal takes both its edges, each across the segment (its
// round ends are under a pixel across, where the direction of their edge makes no visible
// difference): its coverage comes from the pixel's distance and the segment's slant alone, looked
// up in a table. Its pixels lie in a strip a few pixels across its segment's line, so each row's
// span comes from where the line crosses it. A steep segment has only a few pixels in each row:
// it is worked out `lanes` rows at a time, a pixel of each row per step.
template <bool avx2>
TULVEX_RASTER_INLINE void narrowCapsule (const MarkRaster::Piece& p, int left, int top, Rows rows) noexcept
{
    constexpr int square = MarkRaster::square;
    const auto y0 = std::max (top, p.box.getY()), y1 = std::min (top + square, p.box.getBottom());
    const auto x0 = std::max (left, p.box.getX()), x1 = std::min (left + square, p.box.getRight());
    if (x0 >= x1)
        return;
    const auto px0 = p.x, py0 = p.y, dx = p.dx, dy = p.dy, invLength2 = p.invLength2, r = p.r;
    const auto* cover = p.cover;
    // The strip's half width along a row, and the line's step in x per row.
    const auto steep = std::abs (dy) > std::abs (dx);
    const auto halfSpan = std::abs (dy) > 1.0e-3f ? (r + reach) * p.radius / std::abs (dy) : 1.0e9f;
    const auto slope = std::abs (dy) > 1.0e-3f ? dx / dy : 0.0f;
    if (! steep)
    {
        for (int y = y0; y < y1; ++y)
        {
            const auto yc = (float) y + 0.5f;
            const auto xl = px0 + (yc - py0) * slope;
            const auto from = std::max (x0, (int) std::ceil (std::max (xl - halfSpan - 0.5f, -1.0e6f)));
            const auto to = std::min (x1, (int) std::floor (std::min (xl + halfSpan - 0.5f, 1.0e6f)) + 1);
            if (from >= to)
                continue;
            const auto i = y - top;
            rows.rowFrom[i] = std::min (rows.rowFrom[i], from - left);
            rows.rowTo[i] = std::max (rows.rowTo[i], to - left);
            Floats py, px, c;
            centresFrom (Ints {} + y, py0, py);
            auto* row = rows.coverage + i * MarkRaster::stride;
            for (int x = from; x < to; x += lanes)
            {
                float values[lanes];
                centresFrom (x, px0, px);
                narrowCover<avx2> (px, py, dx, dy, invLength2, cover, c);
                std::memcpy (values, &c, sizeof values);
                merge (row + (x - left), values, x, to);
            }
        }
        return;
    }
    // At most this many pixels of a row lie in the strip.
    constexpr int most = 5;
    for (int y = y0; y < y1; y += lanes)
    {
        int from[lanes], count[lanes];
        auto widest = 0;
        for (int k = 0; k < lanes; ++k)
        {
            const auto yc = (float) (y + k) + 0.5f;
            const auto xl = px0 + (yc - py0) * slope;
            from[k] = std::max (x0, (int) std::ceil (xl - halfSpan - 0.5f));
            const auto to = std::min (x1, (int) std::floor (xl + halfSpan - 0.5f) + 1);
            count[k] = y + k < y1 ? std::min (std::max (to - from[k], 0), most) : 0;
            widest = std::max (widest, count[k]);
        }
        Ints first;
        std::memcpy (&first, from, sizeof first);
        Floats py, px, values[most];
        centresFrom (y, py0, py);
        for (int j = 0; j < widest; ++j)
        {
            centresFrom (first + j, px0, px);
            narrowCover<avx2> (px, py, dx, dy, invLength2, cover, values[j]);
        }
        for (int k = 0; k < lanes; ++k)
        {
            if (count[k] == 0)
                continue;
            const auto i = y + k - top;
            auto* row = rows.coverage + i * MarkRaster::stride - left + from[k];
            for (int j = 0; j < count[k]; ++j)
                row[j] = std::max (row[j], values[j][k]);
            rows.rowFrom[i] = std::min (rows.rowFrom[i], from[k] - left);
            rows.rowTo[i] = std::max (rows.rowTo[i], from[k] + count[k] - left);
        }
    }
}

template <bool avx2>
TULVEX_RASTER_INLINE void rasterisePiece (const MarkRaster::Piece& p, const float* areas, int left, int top,
                                          Rows rows) noexcept
{
    if (p.kind == MarkRaster::Piece::capsule && p.r < reach)
    {
        narrowCapsule<avx2> (p, left, top, rows);
        return;
    }
    constexpr int square = MarkRaster::square;
    const auto y0 = std::max (top, p.box.getY()), y1 = std::min (top + square, p.box.getBottom());
    const auto x0 = std::max (left, p.box.getX()), x1 = std::min (left + square, p.box.getRight());
    for (int y = y0; y < y1; ++y)
    {
        const auto yc = (float) y + 0.5f;
        auto from = x0, to = x1;
        if (p.kind == MarkRaster::Piece::capsule)
        {
            float lo, hi;
            capsuleSpan (p, yc, p.r + reach, lo, hi);
            if (! (lo <= hi))
                continue;
            from = std::max (from, (int) std::ceil (lo - 0.5f));
            to = std::min (to, (int) std::floor (hi - 0.5f) + 1);
        }
        if (from >= to)
            continue;
        const auto i = y - top;
        auto* row = rows.coverage + i * MarkRaster::stride;
        rows.rowFrom[i] = std::min (rows.rowFrom[i], from - left);
        rows.rowTo[i] = std::max (rows.rowTo[i], to - left);
        switch (p.kind)
        {
            case MarkRaster::Piece::capsule: capsuleRow (p, yc, from, to, row, left); break;
            case MarkRaster::Piece::area: areaRow (p, areas, y, from, to, row, left); break;
            case MarkRaster::Piece::ring: ringRow (p, yc, from, to, row, left); break;
        }
    }
}

// A round stroke's distance from a row's pixels and the slant of the edge nearest each (the
// smaller part of the unit vector from the stroke to the pixel; on the line itself, of the
// segment's normal), merged into `nearest` and `slants` where this piece lies nearer.
TULVEX_RASTER_INLINE void distanceRow (const MarkRaster::Piece& p, float yc, int from, int to, float* nearest,
                                       float* slants, int left) noexcept
{
    const auto py = yc - p.y, x0 = p.x, dx = p.dx, dy = p.dy, invLength2 = p.invLength2;
    const auto lineB = std::min (std::abs (p.across.nx), std::abs (p.across.ny));
    for (int x = from; x < to; x += lanes)
    {
        float distances[lanes], edges[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            const auto px = (float) (x + k) + 0.5f - x0;
            const auto t = std::min (std::max ((px * dx + py * dy) * invLength2, 0.0f), 1.0f);
            const auto vx = px - t * dx, vy = py - t * dy;
            const auto d = std::sqrt (vx * vx + vy * vy);
            const auto onLine = d < 1.0e-3f;
            distances[k] = d;
            edges[k] = onLine ? lineB : std::min (std::abs (vx), std::abs (vy)) / std::max (d, 1.0e-3f);
        }
        const Ints index = Ints { 0, 1, 2, 3, 4, 5, 6, 7 } + x;
        Floats d, b, n, s;
        std::memcpy (&d, distances, sizeof d);
        std::memcpy (&b, edges, sizeof b);
        std::memcpy (&n, nearest + (x - left), sizeof n);
        std::memcpy (&s, slants + (x - left), sizeof s);
        const auto take = (index < to) & (d < n);
        n = take ? d : n;
        s = take ? b : s;
        std::memcpy (nearest + (x - left), &n, sizeof n);
        std::memcpy (slants + (x - left), &s, sizeof s);
    }
}

struct Distances
{
    float* nearest;
    float* slants;
    int* rowFrom;
    int* rowTo;
};

TULVEX_RASTER_INLINE void distancePiece (const MarkRaster::Piece& p, float reachRadius, int left, int top,
                                         Distances rows) noexcept
{
    constexpr int square = MarkRaster::square;
    const auto y0 = std::max (top, p.box.getY()), y1 = std::min (top + square, p.box.getBottom());
    const auto x0 = std::max (left, p.box.getX()), x1 = std::min (left + square, p.box.getRight());
    for (int y = y0; y < y1; ++y)
    {
        const auto yc = (float) y + 0.5f;
        float lo, hi;
        capsuleSpan (p, yc, reachRadius + reach, lo, hi);
        if (! (lo <= hi))
            continue;
        const auto from = std::max (x0, (int) std::ceil (lo - 0.5f));
        const auto to = std::min (x1, (int) std::floor (hi - 0.5f) + 1);
        if (from >= to)
            continue;
        const auto i = y - top;
        rows.rowFrom[i] = std::min (rows.rowFrom[i], from - left);
        rows.rowTo[i] = std::max (rows.rowTo[i], to - left);
        distanceRow (p, yc, from, to, rows.nearest + i * MarkRaster::stride, rows.slants + i * MarkRaster::stride,
                     left);
    }
}

__attribute__ ((target ("avx2,fma"))) void distancesAvx2 (const MarkRaster::Piece* const* pieces, int count,
                                                          float reachRadius, int left, int top, Distances rows) noexcept
{
    for (int i = 0; i < count; ++i)
        distancePiece (*pieces[i], reachRadius, left, top, rows);
}

void distancesSse2 (const MarkRaster::Piece* const* pieces, int count, float reachRadius, int left, int top,
                    Distances rows) noexcept
{
    for (int i = 0; i < count; ++i)
        distancePiece (*pieces[i], reachRadius, left, top, rows);
}

// A round stroke kept as distances: each pixel's distance from it (1/256 px, low 16 bits) and the
// slant of the edge nearest it (the narrower of the pixel's extents across the edge b, as b * 180
// from bit 25 on; the wider is sqrt (1 - b^2)), so that the top half is where the slant's levels
// start in the level table.
constexpr uint32_t keptSlantShift = 25;
constexpr float slantSteps = 180.0f;
// Past every width kept: takes nothing.
constexpr uint32_t farDistance = 65535;

// What a kept pixel takes of the colour (its level as the renderer's filler blends it: 0..254,
// or 256 for a full pixel), by its slant and how far the stroke's edge lies beyond its centre
// (1/256 px, `levelReach` either way; farther out none, farther in all), from the part of the
// pixel inside the edge. Each entry holds it in both 16-bit halves, as the blend takes it, so a
// gathered entry needs no shuffle.
constexpr int levelReach = 256, levelStride = 2 * levelReach;

const uint32_t* keptTakes()
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> takes ((size_t) (128 * levelStride), 0);
        for (int slant = 0; slant < 128; ++slant)
        {
            const auto narrow = std::max ((float) slant / slantSteps, narrowest);
            const auto wide = std::sqrt (1.0f - narrow * narrow);
            const MarkRaster::Edge e = edgeOf (wide, narrow, 0.0f);
            for (int t = -levelReach; t < levelReach; ++t)
            {
                const auto c = std::min (std::max (edgeCover ((float) t / 256.0f, e), 0.0f), 1.0f);
                const auto level = (int) (c * 255.0f + 0.5f);
                const auto take = (uint32_t) (level == 255 ? 256 : level);
                takes[(size_t) (slant * levelStride + t + levelReach)] = take | take << 16;
            }
        }
        return takes;
    }();
    return table.data();
}

#define TULVEX_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

// A block's pixels whose bytes would reach past the image's end: blended one by one.
constexpr uint32_t offsetAtEdge = 1u << 31;
constexpr int keptBlockRoom = (pixelLanes::reach + 2) / 3; // pixels a whole block's bytes need

// A kept block's first byte in an image of this row stride and width, and whether it is at the edge.
inline uint32_t keptOffsetOf (int y, int x, int lineStride, int width) noexcept
{
    return (uint32_t) (y * lineStride + 3 * x) | (x + keptBlockRoom > width ? offsetAtEdge : 0u);
}

// A kept round stroke's blocks blended at half width `radius` (1/256 px) straight from their
// distances, `lanes` pixels at a time (a block's first pixel at `offsets` in the image), each
// pixel's level looked up by its slant and distance. A row's last block runs on with distances far
// enough out to take nothing, so no lanes need masking off. Blocks at the image's edge are looked
// for only `nearEdge`.
template <bool nearEdge>
TULVEX_AVX2_INLINE void
blendKeptBlocksAvx2 (const uint32_t* __restrict distances, const uint32_t* offsets, const uint32_t* offsetsEnd,
                     uint8_t* image, __m256i edge, const uint32_t* table, const pixelLanes::Colour& colour,
                     const pixelLanes::avx2::Colour& lanesColour, const juce::Image::BitmapData& pixels) noexcept
{
    static_assert (pixelLanes::count == lanes && levelStride == 1 << (keptSlantShift - 16));
    const auto lastEntry = _mm256_set1_epi16 (levelStride - 1);
    for (; offsets < offsetsEnd; ++offsets, distances += lanes)
    {
        const auto kept = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (distances));
        // The edge's distance beyond the pixel's centre from the first entry of its slant's, in the
        // low 16 bits (the top ones come to 0), and where the slant's entries start.
        const auto inside = _mm256_min_epu16 (_mm256_subs_epu16 (edge, kept), lastEntry);
        // Past the edge at this width (every pixel's first entry, which takes nothing): nothing to
        // blend.
        if (_mm256_testz_si256 (inside, inside))
            continue;
        const auto at = _mm256_add_epi32 (inside, _mm256_srli_epi32 (kept, 16));
        const auto m = _mm256_i32gather_epi32 (reinterpret_cast<const int*> (table), at, 4);
        const auto offset = *offsets;
        if (nearEdge && (offset & offsetAtEdge) != 0)
        {
            const auto byte = (int) (offset & ~offsetAtEdge);
            const auto x = byte % pixels.lineStride / 3;
            for (int k = 0; k < std::min (pixels.width - x, lanes); ++k)
                pixelLanes::blendOne (image + byte + 3 * k, (uint32_t) ((Ints) m)[k] & 0xffff, colour);
            continue;
        }
        auto* line = image + offset;
        __m256i keep, even, odd;
        pixelLanes::avx2::keepOf (m, lanesColour, keep);
        pixelLanes::avx2::load (line, even, odd);
        pixelLanes::avx2::store (line, pixelLanes::avx2::blend (even, odd, m, keep, lanesColour));
    }
}

// The levels of `count` kept pixels of a round stroke of half width `radius` (1/256 px), for
// processors without AVX2.
void keptLevelsOf (const uint32_t* distances, int count, int32_t radius, uint8_t* levels) noexcept
{
    const auto* table = keptTakes();
    for (int i = 0; i < count; ++i)
    {
        const auto dq = (int32_t) (distances[i] & 0xffff), slant = (int32_t) (distances[i] >> keptSlantShift);
        const auto inside = std::min (std::max (radius - dq, -levelReach), levelReach - 1);
        levels[i] = (uint8_t) std::min<int> ((int) (table[slant * levelStride + inside + levelReach] & 0xffff), 255);
    }
}

__attribute__ ((target ("avx2"))) void blendKeptAvx2 (const MarkRaster::Kept::Square* squares, size_t count,
                                                      const uint32_t* distances, const uint32_t* offsets,
                                                      uint32_t blockCount, const juce::Image::BitmapData& pixels,
                                                      const MarkRaster::Squares& visible, float radius,
                                                      const pixelLanes::Colour& colour) noexcept
{
    const auto* table = keptTakes();
    const auto edge = _mm256_set1_epi32 ((int32_t) std::lround (radius * 256.0f) + levelReach);
    const auto lanesColour = pixelLanes::avx2::colourOf (colour);
    for (size_t k = 0; k < count; ++k)
        if (const auto& ks = squares[k]; visible.flags[ks.index] != 0)
        {
            const auto first = ks.start / lanes, end = k + 1 < count ? squares[k + 1].start / lanes : blockCount;
            if (ks.nearEdge)
                blendKeptBlocksAvx2<true> (distances + ks.start, offsets + first, offsets + end, pixels.data, edge,
                                           table, colour, lanesColour, pixels);
            else
                blendKeptBlocksAvx2<false> (distances + ks.start, offsets + first, offsets + end, pixels.data, edge,
                                            table, colour, lanesColour, pixels);
        }
}

__attribute__ ((target ("avx2,fma"))) void rasteriseAvx2 (const MarkRaster::Piece* const* pieces, int count,
                                                          const float* areas, int left, int top, Rows rows) noexcept
{
    for (int i = 0; i < count; ++i)
        rasterisePiece<true> (*pieces[i], areas, left, top, rows);
}

void rasteriseSse2 (const MarkRaster::Piece* const* pieces, int count, const float* areas, int left, int top,
                    Rows rows) noexcept
{
    for (int i = 0; i < count; ++i)
        rasterisePiece<false> (*pieces[i], areas, left, top, rows);
}

// One segment of a thin round stroke, as its capsule piece holds it.
struct ThinSegment
{
    float x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f, invLength2 = 0.0f, length = 0.0f;
    // The strip's half width along a row and the line's step in x per row (when it is slanted).
    float halfSpan = 0.0f, slope = 0.0f;
    const int32_t* levels = nullptr; // the row of its slant in the stroke's cover table, as levels
    juce::Rectangle<int> box;
};

// A thin stroke's levels over the whole image (rows `stride` apart, a few bytes past the image's
// width, room for a vector past the last row), and where its segments left them, each as its row
// << 16 | its first column: blocks of 8 pixels from a multiple of 8 along a row, columns of such
// blocks (a short level segment's: the spot of the top one and the number of rows), and quads of 4
// pixels from any column (a steep segment's few pixels of a row). Segments meeting at a joint note
// the same pixels again: the blend takes each pixel's level once and clears it, so a later note of
// it blends nothing.
struct ThinLevels
{
    // A spot's bit for pixels that may lie outside the flagged squares (its column is below it).
    static constexpr uint32_t checkSquares = 1u << 15;

    uint8_t* levels;
    int stride;
    uint32_t* blocks; // the next block's place
    uint32_t* quads;  // the next quad's place
    uint32_t* columns;
};
constexpr auto checkSquares = ThinLevels::checkSquares;

// A bit for each of the 16 levels that is not zero.
TULVEX_RASTER_INLINE uint32_t levelsTaken (const __m128i& levels) noexcept
{
    return (uint32_t) _mm_movemask_epi8 (_mm_cmpeq_epi8 (levels, _mm_setzero_si128())) ^ 0xffffu;
}

// A narrow capsule's coverage of `lanes` pixels at (px, py) from the segment's start, as levels in
// the first `lanes` bytes (the rest unset). Kept in a register: levels written to memory in halves
// and read back whole would wait for the writes to reach the cache.
template <bool avx2>
TULVEX_RASTER_INLINE Bytes thinCover (const ThinSegment& s, const Floats& px, const Floats& py) noexcept
{
    Ints l;
    narrowCover<avx2> (px, py, s.dx, s.dy, s.invLength2, s.levels, l);
    return packBytes (l);
}

// Two vectors' levels side by side.
TULVEX_RASTER_INLINE Bytes joinLevels (const Bytes& first, const Bytes& second) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (first, second, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
#else
    return __builtin_shuffle (first, second, Bytes { 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23 });
#endif
}

// Each lane takes the larger of itself and its partner `apart` lanes away (apart 1, 2 or 4).
template <int apart>
TULVEX_RASTER_INLINE void keepWider (Ints& v) noexcept
{
#if defined(__clang__)
    const Ints partner = __builtin_shufflevector (v, v, 0 ^ apart, 1 ^ apart, 2 ^ apart, 3 ^ apart, 4 ^ apart,
                                                  5 ^ apart, 6 ^ apart, 7 ^ apart);
#else
    const auto partner = __builtin_shuffle (
        v, Ints { 0 ^ apart, 1 ^ apart, 2 ^ apart, 3 ^ apart, 4 ^ apart, 5 ^ apart, 6 ^ apart, 7 ^ apart });
#endif
    v = v > partner ? v : partner;
}

// Rounds each lane down (a conversion truncates toward zero), kept within reach of an int.
TULVEX_RASTER_INLINE void floorLanes (const Floats& value, Ints& out) noexcept
{
    auto v = value;
    v = v < -1.0e6f ? -1.0e6f : v;
    v = v > 1.0e6f ? 1.0e6f : v;
    const auto whole = __builtin_convertvector(v, Ints);
    out = whole + (Ints) (__builtin_convertvector(whole, Floats) > v);
}

TULVEX_RASTER_INLINE void ceilLanes (const Floats& value, Ints& out) noexcept
{
    auto v = value;
    v = v < -1.0e6f ? -1.0e6f : v;
    v = v > 1.0e6f ? 1.0e6f : v;
    const auto whole = __builtin_convertvector(v, Ints);
    out = whole - (Ints) (__builtin_convertvector(whole, Floats) < v);
}

// The first n (0..16) of 16 bytes set, by n.
alignas (16) constexpr uint8_t firstBytes[17][16] {
    {},
    { 255 },
    { 255, 255 },
    { 255, 255, 255 },
    { 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
    { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 },
};

// A thin stroke's segment: a level one row by row, `lanes` pixels of a row at a time; a steep one
// `lanes` rows at a time, a pixel of each row per step. Only pixels whose centres lie within
// reach of its edges are worked out, and each keeps the largest level any segment gives it. Notes
// its blocks or columns of them (level) or quads (steep) at `into`, which has room for them, each
// with `check`.
template <bool avx2>
TULVEX_RASTER_INLINE void thinSegment (const ThinSegment& segment, uint32_t check, ThinLevels& into) noexcept
{
    // Held locally: the levels written might otherwise be the segment's or the buffers' fields,
    // read again after every write.
    const auto s = segment;
    auto t = into;
    const auto x0 = s.box.getX(), x1 = s.box.getRight(), y0 = s.box.getY(), y1 = s.box.getBottom();
    const auto steep = std::abs (s.dy) > std::abs (s.dx);
    const auto slanted = std::abs (s.dy) > 1.0e-3f;
    const auto halfSpan = s.halfSpan, slope = s.slope;
    const Floats offsets { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f };
    const Bytes index { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    if (! steep && x1 - x0 <= 2 * lanes)
    {
        // A short segment's box is one or two vectors across: all of it, row by row (its pixels
        // out of reach take nothing). Cheaper than finding each row's run: its rows are mostly a
        // vector's worth or less.
        const auto wide = x1 - x0 > lanes;
        Floats px, pxNext, py;
        centresFrom (x0, s.x, px);
        centresFrom (x0 + lanes, s.x, pxNext);
        Bytes inBox;
        std::memcpy (&inBox, firstBytes[x1 - x0], sizeof inBox);
        for (int y = y0; y < y1; ++y)
        {
            centresFrom (Ints {} + y, s.y, py);
            const auto first = thinCover<avx2> (s, px, py);
            auto add = wide ? joinLevels (first, thinCover<avx2> (s, pxNext, py)) : first;
            auto* row = t.levels + (size_t) y * (size_t) t.stride + x0;
            Bytes have;
            std::memcpy (&have, row, sizeof have);
            add &= inBox;
            have = have > add ? have : add;
            // A box one vector across writes only that vector's bytes: the next segment's rows
            // start within the rest, and would wait for a wider write to reach the cache.
            std::memcpy (row, &have, wide ? sizeof have : (size_t) lanes);
        }
        // Its blocks, one to three along a row, in columns down its rows.
        for (auto x = (uint32_t) (x0 & ~7); x < (uint32_t) x1; x += 8)
        {
            t.columns[0] = (uint32_t) y0 << 16 | check | x;
            t.columns[1] = (uint32_t) (y1 - y0);
            t.columns += 2;
        }
        into.columns = t.columns;
        return;
    }
    if (! steep)
    {
        for (int y = y0; y < y1; ++y)
        {
            Floats py, px;
            centresFrom (Ints {} + y, s.y, py);
            // A segment all but level reaches across its box's rows, however far off its start.
            auto from = x0, to = x1;
            if (slanted)
            {
                const auto xl = s.x + ((float) y + 0.5f - s.y) * slope;
                from = std::max (x0, (int) std::ceil (std::max (xl - halfSpan - 0.5f, -1.0e6f)));
                to = std::min (x1, (int) std::floor (std::min (xl + halfSpan - 0.5f, 1.0e6f)) + 1);
                if (from >= to)
                    continue;
            }
            auto* row = t.levels + (size_t) y * (size_t) t.stride;
            // The blocks given a level, the run's vectors lying across them: what a vector gives
            // the block after its first is carried on to the next.
            const auto spot = (uint32_t) y << 16 | check | (uint32_t) (from & ~7);
            const auto inFirstBlock = (unsigned) (from & 7);
            uint32_t carried = 0;
            for (int x = from; x < to; x += lanes)
            {
                centresFrom (x, s.x, px);
                auto add = thinCover<avx2> (s, px, py);
                Bytes have;
                std::memcpy (&have, row + x, sizeof have);
                // Levels past the run's end (and the upper half) leave the row as it is.
                add &= (Bytes) (index < (uint8_t) std::min (to - x, lanes));
                have = have > add ? have : add;
                std::memcpy (row + x, &have, sizeof have);
                __m128i added;
                std::memcpy (&added, &add, sizeof added);
                const auto taken = levelsTaken (added) << inFirstBlock | carried;
                *t.blocks = spot + (uint32_t) (x - from);
                t.blocks += (taken & 0xff) != 0;
                carried = taken >> 8;
            }
            *t.blocks = spot + (uint32_t) ((to - from + 7) & ~7);
            t.blocks += carried != 0;
        }
        into.blocks = t.blocks;
        return;
    }
    constexpr int most = 4; // a fifth pixel would lie at the strip's edge, where nothing is covered
    const Ints rowIndex { 0, 1, 2, 3, 4, 5, 6, 7 };
    // Byte j of each row's four levels is kept where j < the row's count.
    const Bytes byteInRow { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3 };
    for (int y = y0; y < y1; y += lanes)
    {
        Floats py, px;
        centresFrom (y, s.y, py);
        const auto xl = s.x + (offsets + ((float) y - s.y)) * slope;
        Ints first, end;
        ceilLanes (xl - halfSpan - 0.5f, first);
        first = first < x0 ? x0 : first;
        floorLanes (xl + halfSpan - 0.5f, end);
        end = end + 1 > x1 ? x1 : end + 1;
        auto counts = end - first;
        counts = counts < 0 ? 0 : counts;
        counts = counts > most ? most : counts;
        counts = rowIndex < y1 - y ? counts : 0;
        // The most any row takes, by halving: lanes 4, 2 and 1 apart.
        auto widestLanes = counts;
        keepWider<4> (widestLanes);
        keepWider<2> (widestLanes);
        keepWider<1> (widestLanes);
        const int widest = widestLanes[0];
        __m128i levels[most] {};
        for (int j = 0; j < widest; ++j)
        {
            centresFrom (first + j, s.x, px);
            levels[j] = (__m128i) thinCover<avx2> (s, px, py);
        }
        // Each row's (up to) four levels side by side in a 32-bit word: pixels j of rows k in
        // levels[j][k] turned about.
        const auto pairs01 = _mm_unpacklo_epi8 (levels[0], levels[1]);
        const auto pairs23 = _mm_unpacklo_epi8 (levels[2], levels[3]);
        Bytes rowLevels[2];
        const __m128i turned[2] { _mm_unpacklo_epi16 (pairs01, pairs23), _mm_unpackhi_epi16 (pairs01, pairs23) };
        std::memcpy (rowLevels, turned, sizeof rowLevels);
        // Levels past a row's count leave the row as it is.
        const auto spread = counts * 0x01010101;
        Bytes spreadCounts[2];
        std::memcpy (spreadCounts, &spread, sizeof spreadCounts);
        rowLevels[0] &= (Bytes) (byteInRow < spreadCounts[0]);
        rowLevels[1] &= (Bytes) (byteInRow < spreadCounts[1]);
        uint32_t words[lanes];
        std::memcpy (words, rowLevels, sizeof words);
        // Each row's levels' place from the group's first row, and its quad.
        int places[lanes];
        uint32_t spots[lanes];
        const auto rowPlaces = first + rowIndex * t.stride;
        const auto rowSpots = (Ints) (((Ints {} + y + rowIndex) << 16) | (int) check) | first;
        std::memcpy (places, &rowPlaces, sizeof places);
        std::memcpy (spots, &rowSpots, sizeof spots);
        auto* const groupLevels = t.levels + (size_t) y * (size_t) t.stride;
        for (int k = 0; k < lanes; ++k)
        {
            // A row given nothing (none of its pixels in the strip, or all out of reach) is
            // passed over.
            if (words[k] == 0)
                continue;
            // Four bytes are read and written back even where fewer are kept: the levels have
            // room past the last row, and a byte past a row's end keeps its level.
            auto* row = groupLevels + places[k];
            uint32_t have;
            std::memcpy (&have, row, sizeof have);
            have = (uint32_t) _mm_cvtsi128_si32 (
                _mm_max_epu8 (_mm_cvtsi32_si128 ((int) have), _mm_cvtsi32_si128 ((int) words[k])));
            std::memcpy (row, &have, sizeof have);
            *t.quads++ = spots[k];
        }
    }
    into.quads = t.quads;
}

// Where a thin stroke's segments left levels.
struct ThinSpots
{
    const uint32_t *blocks, *blocksEnd, *columns, *columnsEnd, *quads, *quadsEnd;
};

// Where a thin stroke's pixels are blended: its levels and their rows, the image and its flagged
// squares.
struct ThinBlend
{
    uint8_t* levels;
    size_t levelsApart;
    uint8_t* image;
    size_t lineStride;
    int width;
    const uint8_t* flags; // read for spots marked to be checked
    size_t columns;
};

// A spot's pixels' levels (8 of a block, 4 of a quad), taken and cleared, those outside the
// flagged squares left out (a block lies in one square; a quad may reach into the next).
template <typename Levels>
TULVEX_RASTER_INLINE Levels takeLevels (const ThinBlend& b, uint32_t spot, int& x, uint8_t*& line) noexcept
{
    const auto y = spot >> 16;
    x = (int) (spot & (checkSquares - 1));
    auto* const at = b.levels + (size_t) y * b.levelsApart + (size_t) x;
    Levels levels;
    std::memcpy (&levels, at, sizeof levels);
    if (levels == 0)
        return 0;
    std::memset (at, 0, sizeof levels);
    line = b.image + (size_t) y * b.lineStride + 3 * (size_t) x;
    if ((spot & checkSquares) == 0)
        return levels;
    const auto* const flagRow = b.flags + (size_t) (y / MarkRaster::square) * b.columns;
    const auto column = (unsigned) x / MarkRaster::square;
    const auto first = flagRow[column] != 0;
    if constexpr (sizeof (Levels) == 4)
    {
        // Pixels from the next square's first column, if the quad reaches it (past the image's
        // last square its pixels take nothing).
        const auto inFirst = (column + 1) * MarkRaster::square - (unsigned) x;
        if (inFirst < 4 && column + 1 < b.columns && (flagRow[column + 1] != 0) != first)
        {
            const auto firstPart = ~uint32_t {} >> (32 - 8 * inFirst);
            return levels & (first ? firstPart : ~firstPart);
        }
    }
    return first ? levels : 0;
}

// Pixels near the row's end, where a block's or a quad's bytes would reach past the image.
TULVEX_RASTER_INLINE void blendEach (uint8_t* line, uint64_t levels, int count,
                                     const pixelLanes::Colour& colour) noexcept
{
    for (int k = 0; k < count; ++k)
        if (const auto level = (uint32_t) (levels >> (8 * k) & 0xff); level != 0)
            pixelLanes::blendOne (line + 3 * k, level == 255 ? 256u : level, colour);
}

// Two quads of pixels at their levels (the first in the low byte), the bytes after each as they
// were.
__attribute__ ((target ("avx2"), always_inline)) inline void
blendQuadPair (uint8_t* first, uint32_t firstLevels, uint8_t* second, uint32_t secondLevels,
               const pixelLanes::avx2::Colour& colour) noexcept
{
    namespace avx2 = pixelLanes::avx2;
    const auto m = avx2::takesOf (
        _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) ((uint64_t) secondLevels << 32 | firstLevels))));
    __m256i keep, even, odd;
    avx2::keepOf (m, colour, keep);
    const auto pixels = avx2::loadQuads (first, second);
    avx2::spread (pixels, even, odd);
    avx2::storeQuads (first, second, avx2::blend (even, odd, m, keep, colour), pixels);
}

constexpr int blockRoom = (pixelLanes::reach + 2) / 3, quadRoom = (16 + 2) / 3; // pixels their bytes need

// A block of pixels from column x at their levels.
__attribute__ ((target ("avx2"), always_inline)) inline void blendBlock (const ThinBlend& b, uint8_t* line, int x,
                                                                         uint64_t levels,
                                                                         const pixelLanes::avx2::Colour& lanesColour,
                                                                         const pixelLanes::Colour& colour) noexcept
{
    if (b.width - x >= blockRoom)
        pixelLanes::avx2::blendEight (line, levels, lanesColour);
    else
        blendEach (line, levels, std::min (b.width - x, 8), colour);
}

// The thin stroke's blocks, columns of them and quads blended straight from its levels, two quads
// at once.
__attribute__ ((target ("avx2"))) void blendThinAvx2 (const ThinBlend& b, ThinSpots spots,
                                                      const pixelLanes::Colour& colour) noexcept
{
    namespace avx2 = pixelLanes::avx2;
    const auto lanesColour = avx2::colourOf (colour);
    for (auto* block = spots.blocks; block < spots.blocksEnd; ++block)
    {
        int x;
        uint8_t* line;
        if (const auto levels = takeLevels<uint64_t> (b, *block, x, line); levels != 0)
            blendBlock (b, line, x, levels, lanesColour, colour);
    }
    for (auto* column = spots.columns; column < spots.columnsEnd; column += 2)
    {
        const auto spot = column[0];
        const auto rows = (int) column[1];
        if ((spot & checkSquares) != 0)
        {
            for (int r = 0; r < rows; ++r)
            {
                int x;
                uint8_t* line;
                if (const auto levels = takeLevels<uint64_t> (b, spot + ((uint32_t) r << 16), x, line); levels != 0)
                    blendBlock (b, line, x, levels, lanesColour, colour);
            }
            continue;
        }
        // Down the rows a level and a pixel row apart.
        const auto x = (int) (spot & (checkSquares - 1));
        const auto y = (size_t) (spot >> 16);
        auto* at = b.levels + y * b.levelsApart + (size_t) x;
        auto* line = b.image + y * b.lineStride + 3 * (size_t) x;
        for (int r = 0; r < rows; ++r, at += b.levelsApart, line += b.lineStride)
        {
            uint64_t levels;
            std::memcpy (&levels, at, sizeof levels);
            if (levels == 0)
                continue;
            std::memset (at, 0, sizeof levels);
            blendBlock (b, line, x, levels, lanesColour, colour);
        }
    }
    // A quad waits for another to be blended with. Quads whose bytes overlap (of one row: a
    // waiting quad's bytes end before its row's) are blended one after the other, so each sees
    // the other's pixels as blended.
    alignas (16) uint8_t spareLine[16] {};
    uint8_t* waiting = nullptr;
    uint32_t waitingLevels = 0;
    for (auto* quad = spots.quads; quad < spots.quadsEnd; ++quad)
    {
        int x;
        uint8_t* line;
        const auto levels = takeLevels<uint32_t> (b, *quad, x, line);
        if (levels == 0)
            continue;
        if (waiting != nullptr && line < waiting + 16 && waiting < line + 16)
        {
            blendQuadPair (waiting, waitingLevels, spareLine, 0, lanesColour);
            waiting = nullptr;
        }
        if (b.width - x < quadRoom)
            blendEach (line, levels, std::min (b.width - x, 4), colour);
        else if (waiting == nullptr)
        {
            waiting = line;
            waitingLevels = levels;
        }
        else
        {
            blendQuadPair (waiting, waitingLevels, line, levels, lanesColour);
            waiting = nullptr;
        }
    }
    if (waiting != nullptr)
        blendQuadPair (waiting, waitingLevels, spareLine, 0, lanesColour);
}

void blendThinSse2 (const ThinBlend& b, ThinSpots spots, const pixelLanes::Colour& colour) noexcept
{
    for (auto* block = spots.blocks; block < spots.blocksEnd; ++block)
    {
        int x;
        uint8_t* line;
        if (const auto levels = takeLevels<uint64_t> (b, *block, x, line); levels != 0)
            blendEach (line, levels, std::min (b.width - x, 8), colour);
    }
    for (auto* column = spots.columns; column < spots.columnsEnd; column += 2)
        for (uint32_t r = 0; r < column[1]; ++r)
        {
            int x;
            uint8_t* line;
            if (const auto levels = takeLevels<uint64_t> (b, column[0] + (r << 16), x, line); levels != 0)
                blendEach (line, levels, std::min (b.width - x, 8), colour);
        }
    for (auto* quad = spots.quads; quad < spots.quadsEnd; ++quad)
    {
        int x;
        uint8_t* line;
        if (const auto levels = takeLevels<uint32_t> (b, *quad, x, line); levels != 0)
            blendEach (line, levels, std::min (b.width - x, 4), colour);
    }
}

// Adds one edge of a polygon to rows of signed coverage (`width` cells each, one spare at the
// end): each cell gets the change of the polygon's covered area from the cell before it, so a
// running sum along a row gives each pixel's covered part exactly.
void accumulateEdge (float* cells, int width, int height, juce::Point<float> p0, juce::Point<float> p1)
{
    if (p0.y == p1.y)
        return;
    auto direction = 1.0f;
    if (p0.y > p1.y)
    {
        std::swap (p0, p1);
        direction = -1.0f;
    }
    const auto dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    auto x = p0.x;
    const auto firstRow = std::max (0, (int) std::floor (p0.y));
    if (p0.y < 0.0f)
        x -= p0.y * dxdy;
    const auto lastRow = std::min (height, (int) std::ceil (p1.y));
    for (int y = firstRow; y < lastRow; ++y)
    {
        auto* row = cells + y * width;
        const auto dy = std::min ((float) (y + 1), p1.y) - std::max ((float) y, p0.y);
        const auto xNext = x + dxdy * dy;
        const auto d = dy * direction;
        const auto x0 = std::min (x, xNext), x1 = std::max (x, xNext);
        const auto x0Floor = std::floor (x0);
        const auto x0i = (int) x0Floor;
        const auto x1Ceil = std::ceil (x1);
        const auto x1i = (int) x1Ceil;
        const auto at = [&] (int i) -> float& { return row[std::clamp (i, 0, width - 1)]; };
        if (x1i <= x0i + 1)
        {
            const auto xm = 0.5f * (x + xNext) - x0Floor;
            at (x0i) += d - d * xm;
            at (x0i + 1) += d * xm;
        }
        else
        {
            const auto s = 1.0f / (x1 - x0);
            const auto x0f = x0 - x0Floor;
            const auto a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const auto x1f = x1 - x1Ceil + 1.0f;
            const auto am = 0.5f * s * x1f * x1f;
            at (x0i) += d * a0;
            if (x1i == x0i + 2)
                at (x0i + 1) += d * (1.0f - a0 - am);
            else
            {
                const auto a1 = s * (1.5f - x0f);
                at (x0i + 1) += d * (a1 - a0);
                for (int i = x0i + 2; i < x1i - 1; ++i)
                    at (i) += d * s;
                const auto a2 = a1 + (float) (x1i - x0i - 3) * s;
                at (x1i - 1) += d * (1.0f - a2 - am);
            }
            at (x1i) += d * am;
        }
        x = xNext;
    }
}
} // namespace

namespace
{
// Shapes with a coordinate that is not a number are left out whole.
bool finite (juce::Point<float> p)
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}

// The segments of a round stroke, as its capsules are made of them: a segment without length adds
// nothing its neighbours' round ends do not, so it is passed over, unless the stroke has no other
// (a stroke of one point is a dot). `visit` takes each segment's start, end and squared length.
struct StrokeSegments
{
    const juce::Point<float>* points;
    int count;
    int i = -1;
    bool added = false;
    juce::Point<float> a {}, b {}; // the segment's start and end
    float length2 = 0.0f;          // its squared length

    // Moves on to the next segment; false when there is none left.
    TULVEX_RASTER_INLINE bool next() noexcept
    {
        while (++i + 1 < count || (! added && i == 0))
        {
            a = points[i];
            b = points[std::min (i + 1, count - 1)];
            const auto d = b - a;
            length2 = d.x * d.x + d.y * d.y;
            if (length2 < 1.0e-10f && (added || i + 2 < count))
                continue;
            added = true;
            return true;
        }
        return false;
    }
};

template <typename Visit>
void forEachStrokeSegment (const juce::Point<float>* points, int count, Visit&& visit)
{
    for (StrokeSegments segments { points, count }; segments.next();)
        visit (segments.a, segments.b, segments.length2);
}

// A segment's start, direction and the pixel's extent across it, for a capsule; returns its
// length.
template <typename Segment>
float setSegmentLine (Segment& s, juce::Point<float> a, juce::Point<float> b, float length2)
{
    const auto d = b - a;
    s.x = a.x;
    s.y = a.y;
    s.dx = d.x;
    s.dy = d.y;
    s.invLength2 = length2 < 1.0e-10f ? 0.0f : 1.0f / length2;
    const auto length = std::sqrt (length2);
    s.across = length2 < 1.0e-10f ? edgeOf (1.0f, 0.0f, 0.0f) : edgeOf (-d.y / length, d.x / length, 0.0f);
    return length;
}

// A thin stroke to rasterise into its levels.
struct ThinStroke
{
    const juce::Point<float>* points;
    int count;
    const MarkRaster::NarrowCover* cover;
    int width, height; // of the image
    MarkRaster::Squares squares;
    std::vector<uint32_t>*blocks, *quads, *columns; // where its spots are noted
    std::vector<float>* floats;                     // room for its segments' lines
    std::vector<int32_t>* ints;                     // and boxes
};

// Room in `spots` for `more` past `at`; where it moves, `at` moves with it.
__attribute__ ((noinline)) void makeRoom (std::vector<uint32_t>& spots, uint32_t*& at, size_t more)
{
    const auto used = (size_t) (at - spots.data());
    spots.resize (std::max (used + more, 2 * spots.size()));
    at = spots.data() + used;
}

// Rasterises each segment of the stroke, as addCapsules makes them, whose pixels lie in a flagged
// square, and notes their spots from `levels`' places on. In one function with the
// segments' own code, so each needs no call of its own.
template <bool avx2>
TULVEX_RASTER_INLINE void thinStroke (const ThinStroke& stroke, ThinLevels& levels)
{
    const auto squares = stroke.squares;
    const auto width = stroke.width, height = stroke.height;
    // A stroke of one point is a dot: the segment from it to itself.
    const juce::Point<float> dot[2] { stroke.points[0], stroke.points[0] };
    const auto* const points = stroke.count == 1 ? dot : stroke.points;
    const auto count = std::max (stroke.count, 2);
    // Each segment between points i and i + 1 worked out `lanes` at a time beforehand (the same
    // operations on each as one at a time give the very same values), whether it is passed over or
    // not: its line, the row of its cover table, and the pixels whose centres lie within reach of its
    // line's box: those farther out take no level, and how far that is depends on its slant.
    const auto n = (size_t) ((count + lanes - 1) / lanes * lanes + lanes);
    if (stroke.floats->size() < 7 * n)
        stroke.floats->resize (7 * n);
    if (stroke.ints->size() < 5 * n)
        stroke.ints->resize (5 * n);
    auto* const xs = stroke.floats->data();
    auto* const ys = xs + n;
    auto* const length2s = ys + n;
    auto* const invLength2s = length2s + n;
    auto* const lengths = invLength2s + n;
    auto* const halfSpans = lengths + n;
    auto* const slopes = halfSpans + n;
    auto* const lefts = stroke.ints->data();
    auto* const tops = lefts + n;
    auto* const rights = tops + n;
    auto* const bottoms = rights + n;
    auto* const coverRows = bottoms + n;
    for (int i = 0; i < count; ++i)
    {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
    }
    std::fill (xs + count, xs + n, xs[count - 1]);
    std::fill (ys + count, ys + n, ys[count - 1]);
    const auto* const reaches = stroke.cover->reaches.data();
    for (int i = 0; i < count; i += lanes)
    {
        Floats x, y, xNext, yNext;
        std::memcpy (&x, xs + i, sizeof x);
        std::memcpy (&y, ys + i, sizeof y);
        std::memcpy (&xNext, xs + i + 1, sizeof xNext);
        std::memcpy (&yNext, ys + i + 1, sizeof yNext);
        // As setSegmentLine sets a capsule's line, and the row of its cover table the capsule's edge
        // across it picks: the narrower part of its normal, min (|dx|, |dy|) / length, is the
        // narrower of the normal's parts each worked out alone.
        const auto dx = xNext - x, dy = yNext - y;
        const auto length2 = dx * dx + dy * dy;
        const auto point = length2 < 1.0e-10f;
        const Floats invLength2 = point ? Floats {} : 1.0f / length2;
        float squared[lanes], rooted[lanes];
        std::memcpy (squared, &length2, sizeof squared);
        for (int k = 0; k < lanes; ++k)
            rooted[k] = std::sqrt (squared[k]);
        Floats length;
        std::memcpy (&length, rooted, sizeof length);
        const auto sign = (Ints {} + (int32_t) 0x7fffffff);
        const auto adx = (Floats) ((Ints) dx & sign), ady = (Floats) ((Ints) dy & sign);
        auto narrow = (ady < adx ? ady : adx) / length;
        narrow = narrow < narrowest ? Floats {} + narrowest : narrow;
        narrow = point ? Floats {} + narrowest : narrow;
        const auto coverRow = __builtin_convertvector(narrow * MarkRaster::NarrowCover::slantStep + 0.5f, Ints);
        // How far from it a pixel's centre takes a level (a row out of the table's reach only
        // comes of a segment too long for a float: it takes the farthest).
        auto row = coverRow < 0 ? Ints {} : coverRow;
        row = row > MarkRaster::NarrowCover::slants - 1 ? Ints {} + (MarkRaster::NarrowCover::slants - 1) : row;
        Floats grow {};
        if constexpr (avx2)
            gatherAvx2 (reaches, row, grow);
        else
            for (int k = 0; k < lanes; ++k)
                grow[k] = reaches[row[k]];
        // The box's first column and row are those of the near sides turned about, its last those
        // of the far sides, rounded down (kept within reach of an int).
        Ints nearX, nearY, farX, farY;
        floorLanes ((grow + 0.5f) - (xNext < x ? xNext : x), nearX);
        floorLanes ((grow + 0.5f) - (yNext < y ? yNext : y), nearY);
        floorLanes (((x < xNext ? xNext : x) + grow) - 0.5f, farX);
        floorLanes (((y < yNext ? yNext : y) + grow) - 0.5f, farY);
        const auto left = -nearX, top = -nearY, right = farX + 1, bottom = farY + 1;
        const auto clampedLeft = left < 0 ? 0 : left, clampedTop = top < 0 ? 0 : top;
        const auto clampedRight = right > width ? width : right, clampedBottom = bottom > height ? height : bottom;
        // The strip's half width along a row, and the line's step in x per row.
        const auto slanted = ady > 1.0e-3f;
        const Floats halfSpan = slanted ? grow * length / ady : Floats {} + 1.0e6f;
        const Floats slope = slanted ? dx / dy : Floats {};
        std::memcpy (length2s + i, &length2, sizeof length2);
        std::memcpy (invLength2s + i, &invLength2, sizeof invLength2);
        std::memcpy (lengths + i, &length, sizeof length);
        std::memcpy (halfSpans + i, &halfSpan, sizeof halfSpan);
        std::memcpy (slopes + i, &slope, sizeof slope);
        std::memcpy (coverRows + i, &coverRow, sizeof coverRow);
        std::memcpy (lefts + i, &clampedLeft, sizeof clampedLeft);
        std::memcpy (tops + i, &clampedTop, sizeof clampedTop);
        std::memcpy (rights + i, &clampedRight, sizeof clampedRight);
        std::memcpy (bottoms + i, &clampedBottom, sizeof clampedBottom);
    }
    auto* blocksEnd = stroke.blocks->data() + stroke.blocks->size();
    auto* quadsEnd = stroke.quads->data() + stroke.quads->size();
    auto* columnsEnd = stroke.columns->data() + stroke.columns->size();
    // A segment without length adds nothing its neighbours' round ends do not: it is passed over,
    // unless the stroke has no other (as StrokeSegments does).
    auto added = false;
    for (int i = 0; i + 1 < count; ++i)
    {
        if (length2s[i] < 1.0e-10f && (added || i + 2 < count))
            continue;
        added = true;
        const auto left = lefts[i], top = tops[i], right = rights[i], bottom = bottoms[i];
        if (left >= right || top >= bottom)
            continue;
        const auto dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
        const auto steep = std::abs (dy) > std::abs (dx);
        auto check = 0u;
        if (squares.flags != nullptr)
        {
            // (The box lies in the image: its columns and rows are not negative, and their squares
            // are found by a shift.)
            constexpr auto square = (unsigned) MarkRaster::square;
            const auto c1 = std::min ((int) ((unsigned) (right - 1) / square), squares.columns - 1);
            const auto r1 = std::min ((int) ((unsigned) (bottom - 1) / square), squares.rows - 1);
            // Spots of a segment lying partly outside the flagged squares are checked as they are
            // blended.
            const auto c0 = (int) ((unsigned) left / square), r0 = (int) ((unsigned) top / square);
            auto flagged = 0, all = 4;
            if (c1 - c0 <= 1 && r1 - r0 <= 1)
            {
                // Mostly: its four corners' squares (some the same) are all it has.
                const auto* const upper = squares.flags + r0 * squares.columns;
                const auto* const lower = squares.flags + r1 * squares.columns;
                flagged = (upper[c0] != 0) + (upper[c1] != 0) + (lower[c0] != 0) + (lower[c1] != 0);
            }
            else
            {
                all = 0;
                for (int row = r0; row <= r1; ++row)
                    for (int column = c0; column <= c1; ++column, ++all)
                        flagged += squares.flags[row * squares.columns + column] != 0 ? 1 : 0;
            }
            if (flagged == 0)
                continue;
            check = flagged < all ? checkSquares : 0u;
            // A steep segment's quads take up to three pixels past its box: those of the squares
            // beside it, where other segments may have left levels, are checked too.
            if (check == 0 && steep && (int) ((unsigned) (right + 2) / square) > c1 && c1 + 1 < squares.columns)
                for (int row = r0; row <= r1; ++row)
                    if (squares.flags[row * squares.columns + c1 + 1] == 0)
                        check = checkSquares;
        }
        ThinSegment s;
        s.box = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
        s.x = xs[i];
        s.y = ys[i];
        s.dx = dx;
        s.dy = dy;
        s.invLength2 = invLength2s[i];
        s.length = lengths[i];
        s.halfSpan = halfSpans[i];
        s.slope = slopes[i];
        s.levels = stroke.cover->levels.data() + coverRows[i] * MarkRaster::NarrowCover::entries;
        // Room for what it notes (as thinSegment draws it): a steep one a quad a row, a short
        // level one up to three columns of blocks, a longer one blocks along each row (and one
        // more written past the last).
        if (steep)
        {
            if (const auto room = (size_t) (bottom - top); (size_t) (quadsEnd - levels.quads) < room)
            {
                makeRoom (*stroke.quads, levels.quads, room);
                quadsEnd = stroke.quads->data() + stroke.quads->size();
            }
        }
        else if (right - left <= 2 * lanes)
        {
            if ((size_t) (columnsEnd - levels.columns) < 6)
            {
                makeRoom (*stroke.columns, levels.columns, 6);
                columnsEnd = stroke.columns->data() + stroke.columns->size();
            }
        }
        else if (const auto room = (size_t) (bottom - top) * (size_t) ((right - left) / 8 + 2) + 1;
                 (size_t) (blocksEnd - levels.blocks) < room)
        {
            makeRoom (*stroke.blocks, levels.blocks, room);
            blocksEnd = stroke.blocks->data() + stroke.blocks->size();
        }
        thinSegment<avx2> (s, check, levels);
    }
}

__attribute__ ((target ("avx2,fma"))) void thinStrokeAvx2 (const ThinStroke& stroke, ThinLevels& levels)
{
    thinStroke<true> (stroke, levels);
}

void thinStrokeSse2 (const ThinStroke& stroke, ThinLevels& levels)
{
    thinStroke<false> (stroke, levels);
}
} // namespace

void MarkRaster::addPiece (const Piece& piece)
{
    if (! piece.box.isEmpty() && pieces.size() < 4096)
        pieces.push_back (piece);
}

void MarkRaster::addRoundStroke (const juce::Point<float>* points, int count, float width)
{
    if (count <= 0 || ! (width > 0.0f) || ! std::isfinite (width)
        || ! std::all_of (points, points + count, [] (juce::Point<float> p) { return finite (p); }))
        return;
    if (0.5f * width < reach && pieces.empty() && ! thin)
    {
        thin = true;
        thinPoints.assign (points, points + count);
        thinWidth = width;
        return;
    }
    thinToPieces();
    addCapsules (points, count, width);
}

void MarkRaster::thinToPieces()
{
    if (! thin)
        return;
    thin = false;
    addCapsules (thinPoints.data(), (int) thinPoints.size(), thinWidth);
}

void MarkRaster::addCapsules (const juce::Point<float>* points, int count, float width)
{
    Piece p;
    p.kind = Piece::capsule;
    p.r = 0.5f * width;
    const auto grow = p.r + reach; // rows and columns of the pixels whose centres lie within reach
    forEachStrokeSegment (points, count, [&] (juce::Point<float> a, juce::Point<float> b, float length2) {
        p.radius = setSegmentLine (p, a, b, length2);
        p.box = juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x) - grow, std::min (a.y, b.y) - grow,
                                                            std::max (a.x, b.x) + grow, std::max (a.y, b.y) + grow)
                    .getSmallestIntegerContainer();
        addPiece (p);
    });
}

void MarkRaster::addChevron (const std::array<juce::Point<float>, 3>& points, float width)
{
    if (! (width > 0.0f) || ! std::isfinite (width) || ! std::all_of (points.begin(), points.end(), finite))
        return;
    thinToPieces();
    const auto h = 0.5f * width;
    const auto unit = [] (juce::Point<float> v) { return v / std::max (v.getDistanceFromOrigin(), 1.0e-6f); };
    const auto dA = unit (points[1] - points[0]), dB = unit (points[2] - points[1]);
    // The outer side of the joint is the one it turns away from.
    const auto turn = dA.x * dB.y - dA.y * dB.x;
    const auto outer = turn > 0.0f ? -1.0f : 1.0f;
    const auto oA = juce::Point<float> (-dA.y, dA.x) * (outer * h), oB = juce::Point<float> (-dB.y, dB.x) * (outer * h);
    // Where the edges of the two arms meet (or the joint's own sides, when the arms run straight on).
    const auto meet = [&] (juce::Point<float> offsetA, juce::Point<float> offsetB) {
        if (std::abs (turn) < 1.0e-4f)
            return points[1] + offsetA;
        const auto p = points[0] + offsetA, q = points[2] + offsetB;
        const auto v = q - p;
        return p + dA * ((v.x * dB.y - v.y * dB.x) / turn);
    };
    std::array<juce::Point<float>, 7> outline;
    int n = 0;
    outline[(size_t) n++] = points[0] + oA;
    // A mitre longer than three widths is cut flat, as the renderer's stroker does.
    if (const auto mitre = meet (oA, oB); mitre.getDistanceSquaredFrom (points[1]) <= 9.0f * width * width)
        outline[(size_t) n++] = mitre;
    else
    {
        outline[(size_t) n++] = points[1] + oA;
        outline[(size_t) n++] = points[1] + oB;
    }
    outline[(size_t) n++] = points[2] + oB;
    outline[(size_t) n++] = points[2] - oB;
    outline[(size_t) n++] = meet (-oA, -oB);
    outline[(size_t) n++] = points[0] - oA;
    addPolygon (outline.data(), n);
}

void MarkRaster::addPolygon (const juce::Point<float>* points, int count)
{
    const auto bounds = juce::Rectangle<float>::findAreaContainingPoints (points, count).getSmallestIntegerContainer();
    if (bounds.isEmpty() || bounds.getWidth() > 4096 || bounds.getHeight() > 4096)
        return;
    Piece p;
    p.kind = Piece::area;
    p.box = bounds;
    p.areaX = bounds.getX();
    p.areaY = bounds.getY();
    p.areaWidth = bounds.getWidth() + 2;
    p.areaStart = (int) areas.size();
    areas.resize (areas.size() + (size_t) (p.areaWidth * bounds.getHeight()), 0.0f);
    auto* cells = areas.data() + p.areaStart;
    const juce::Point<float> origin ((float) p.areaX, (float) p.areaY);
    for (int i = 0; i < count; ++i)
        accumulateEdge (cells, p.areaWidth, bounds.getHeight(), points[i] - origin, points[(i + 1) % count] - origin);
    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        auto sum = 0.0f;
        for (int x = 0; x < p.areaWidth; ++x)
        {
            sum += cells[y * p.areaWidth + x];
            cells[y * p.areaWidth + x] = std::min (std::abs (sum), 1.0f);
        }
    }
    addPiece (p);
}

void MarkRaster::addArc (juce::Point<float> centre, float radius, float from, float to, float width)
{
    if (! (to > from) || ! (width > 0.0f) || ! std::isfinite (width) || ! std::isfinite (to - from) || ! finite (centre)
        || ! std::isfinite (radius))
        return;
    thinToPieces();
    constexpr auto pi = juce::MathConstants<float>::pi;
    // One piece holds at most half a turn (two cuts through the centre); a longer arc is two
    // pieces that overlap, each one's inner end inside the other.
    if (to - from > pi)
    {
        addArc (centre, radius, from, from + pi, width);
        addArc (centre, radius, std::max (from, to - pi), to, width);
        return;
    }
    Piece p;
    p.kind = Piece::ring;
    p.x = centre.x;
    p.y = centre.y;
    p.radius = radius;
    p.r = 0.5f * width;
    // Clockwise from 12 o'clock: the point at angle q is centre + radius (sin q, -cos q), and the
    // arc runs on towards (cos q, sin q).
    p.cuts[0] = edgeOf (-std::cos (from), -std::sin (from), 0.0f);
    p.cuts[1] = edgeOf (std::cos (to), std::sin (to), 0.0f);
    // The direction the arc runs at its middle: pixels behind it belong to the start's half.
    const auto middle = 0.5f * (from + to);
    p.dx = std::cos (middle);
    p.dy = std::sin (middle);
    p.box = arcBandBounds (centre, std::max (radius - p.r - 1.0f, 0.0f), radius + p.r + 1.0f, from, to)
                .expanded (1.0f)
                .getSmallestIntegerContainer();
    addPiece (p);
}

const MarkRaster::NarrowCover& MarkRaster::coverFor (float radius)
{
    for (const auto& c : covers)
        if (c.radius == radius)
            return c;
    auto& c = covers.emplace_back();
    c.radius = radius;
    c.values.resize ((size_t) (NarrowCover::slants * NarrowCover::entries));
    c.levels.resize (c.values.size());
    for (int k = 0; k < NarrowCover::slants; ++k)
    {
        const auto narrow = std::max ((float) k / NarrowCover::slantStep, narrowest);
        const auto e = edgeOf (std::sqrt (1.0f - narrow * narrow), narrow, 0.0f);
        auto* row = c.values.data() + k * NarrowCover::entries;
        auto last = -1; // the last entry whose level is not zero
        for (int i = 0; i < NarrowCover::entries; ++i)
        {
            const auto d = (float) i / NarrowCover::steps;
            row[i] = std::min (std::max (edgeCover (radius - d, e) + edgeCover (radius + d, e) - 1.0f, 0.0f), 1.0f);
            c.levels[(size_t) (k * NarrowCover::entries + i)] = (int32_t) (row[i] * 255.0f + 0.5f);
            if (c.levels[(size_t) (k * NarrowCover::entries + i)] > 0)
                last = i;
        }
        // A distance is looked up at the nearest entry: past (last + 1/2) / steps none takes a level.
        // A 64th of a pixel more, against the rounding of the pixels' centres and boxes.
        c.reaches[(size_t) k] = std::min (radius + reach, (float) (last + 1) / NarrowCover::steps + 1.0f / 64.0f);
    }
    return c;
}

void MarkRaster::visitSquares (int width, int height, const Squares& squares)
{
    thinToPieces(); // a thin stroke being kept
    // Tables for a few widths are kept; the pieces point into them.
    if (covers.size() > 8)
        covers.clear();
    for (auto& piece : pieces)
        if (piece.kind == Piece::capsule && piece.r < reach)
            piece.cover = coverFor (piece.r).rowFor (piece.across.b);
    const juce::Rectangle<int> image (0, 0, width, height);
    visits.clear();
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        auto& piece = pieces[i];
        piece.box = piece.box.getIntersection (image);
        if (piece.box.isEmpty())
            continue;
        const auto c0 = piece.box.getX() / square,
                   c1 = std::min ((piece.box.getRight() - 1) / square, squares.columns - 1);
        const auto r0 = piece.box.getY() / square,
                   r1 = std::min ((piece.box.getBottom() - 1) / square, squares.rows - 1);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                if (const auto index = row * squares.columns + column;
                    squares.flags == nullptr || squares.flags[index] != 0)
                    visits.push_back ((uint32_t) index << 12 | (uint32_t) i);
    }
    std::sort (visits.begin(), visits.end());
}

namespace
{
// Turns each row's coverage of a square into levels (row y's from levels + y * stride) and clears
// it. A run of `lanes` at a time: cells past a row's end are empty (or its spare room), and the
// blend leaves out levels past a run's end.
TULVEX_RASTER_INLINE void takeSquare (float* __restrict coverage, const int* rowFrom, const int* rowTo,
                                      uint8_t* __restrict levels, int firstRow, int endRow) noexcept
{
    constexpr int stride = MarkRaster::stride;
    for (int y = firstRow; y < endRow; ++y)
    {
        auto* cells = coverage + y * stride;
        auto* row = levels + y * stride - rowFrom[y];
        for (int x = rowFrom[y]; x < rowTo[y]; x += lanes)
        {
            Floats c;
            std::memcpy (&c, cells + x, sizeof c);
            c = c < 0.0f ? 0.0f : c;
            c = c > 1.0f ? 1.0f : c;
            storeLevels (c * 255.0f + 0.5f, row + x);
            const Floats empty {};
            std::memcpy (cells + x, &empty, sizeof empty);
        }
    }
}

__attribute__ ((target ("avx2"))) void takeSquareAvx2 (float* coverage, const int* rowFrom, const int* rowTo,
                                                       uint8_t* levels, int firstRow, int endRow) noexcept
{
    takeSquare (coverage, rowFrom, rowTo, levels, firstRow, endRow);
}

void takeSquareSse2 (float* coverage, const int* rowFrom, const int* rowTo, uint8_t* levels, int firstRow,
                     int endRow) noexcept
{
    takeSquare (coverage, rowFrom, rowTo, levels, firstRow, endRow);
}
} // namespace

void MarkRaster::takeLevels()
{
    if (withAvx2)
        takeSquareAvx2 (coverage.data(), rowFrom.data(), rowTo.data(), squareLevels.data(), firstRow, endRow);
    else
        takeSquareSse2 (coverage.data(), rowFrom.data(), rowTo.data(), squareLevels.data(), firstRow, endRow);
}

void MarkRaster::fill (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares)
{
    withAvx2 = dsp::cpuHasAvx2();
    fillMark (pixels, colour, squares);
}

void MarkRaster::fillWithoutAvx2 (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares)
{
    withAvx2 = false;
    fillMark (pixels, colour, squares);
}

void MarkRaster::fillMark (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares)
{
    if (thin)
    {
        if (colour.getAlpha() != 0 && pixels.pixelStride == 3)
            fillThin (pixels, colour, squares);
        return;
    }
    if (pieces.empty() || colour.getAlpha() == 0 || pixels.pixelStride != 3)
        return;
    visitSquares (pixels.width, pixels.height, squares);
    const ColourBytes bytes (colour);
    std::array<RowRun, square> runs;
    for (size_t i = 0; i < visits.size();)
    {
        const auto index = (int) (visits[i] >> 12);
        auto end = i;
        while (end < visits.size() && (int) (visits[end] >> 12) == index)
            ++end;
        const auto column = index % squares.columns, row = index / squares.columns;
        rasteriseSquare (column, row, visits.data() + i, visits.data() + end);
        takeLevels();
        int count = 0;
        for (int y = firstRow; y < endRow; ++y)
            if (const auto from = rowFrom[(size_t) y], to = rowTo[(size_t) y]; from < to)
            {
                const auto* levels = squareLevels.data() + y * stride;
                const auto x = column * square + from;
                runs[(size_t) count++] = { pixels.getLinePointer (row * square + y) + 3 * x, levels, to - from,
                                           pixels.width - x };
            }
        (withAvx2 ? blendRuns : blendRunsWithoutAvx2) (runs.data(), count, bytes);
        i = end;
    }
}

void MarkRaster::fillThin (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares)
{
    const auto width = pixels.width, height = pixels.height;
    // A quad reads its levels 3 bytes past a row's last pixel: bytes no segment gives a level.
    const auto rowStride = (width + 3 + 7) & ~7;
    // Spots hold a row in 16 bits and a column in 15; and a level for each pixel of a huge image
    // would be a huge buffer, where capsules keep only a square's.
    if (width >= (int) checkSquares || height > 0xffff || (size_t) rowStride * (size_t) height >= (size_t) 1 << 30)
    {
        thinToPieces();
        fillMark (pixels, colour, squares);
        return;
    }
    // Zero where no mark is being filled; a segment's row reads and writes back levels a vector
    // past its run.
    if (const auto cells = (size_t) rowStride * (size_t) height + 32; thinLevels.size() < cells)
        thinLevels.resize (cells, 0);
    if (thinSpots.empty())
    {
        thinSpots.resize (4096);
        thinQuads.resize (4096);
        thinColumns.resize (1024);
    }
    ThinLevels levels { thinLevels.data(), rowStride, thinSpots.data(), thinQuads.data(), thinColumns.data() };
    const auto r = 0.5f * thinWidth;
    if (covers.size() > 8)
        covers.clear();
    const ThinStroke stroke {
        thinPoints.data(), (int) thinPoints.size(), &coverFor (r),   width, height, squares, &thinSpots, &thinQuads,
        &thinColumns,      &thinSegmentFloats,      &thinSegmentInts
    };
    const auto avx2 = withAvx2;
    if (avx2)
        thinStrokeAvx2 (stroke, levels);
    else
        thinStrokeSse2 (stroke, levels);
    // Every touched pixel's level is final only now: the segments overlap at their joints.
    const ThinBlend blend { thinLevels.data(), (size_t) rowStride,      pixels.data, (size_t) pixels.lineStride, width,
                            squares.flags,     (size_t) squares.columns };
    const pixelLanes::Colour lanesColour ((ColourBytes (colour)));
    const ThinSpots spots { thinSpots.data(), levels.blocks,    thinColumns.data(),
                            levels.columns,   thinQuads.data(), levels.quads };
    if (avx2)
        blendThinAvx2 (blend, spots, lanesColour);
    else
        blendThinSse2 (blend, spots, lanesColour);
}

int MarkRaster::startKeeping (Kept& kept, int width, int height, float scale, float reachRadius)
{
    kept.pixelScale = scale;
    kept.squares.clear();
    kept.levels.clear();
    kept.distances.clear();
    kept.blocks.clear();
    kept.offsets.clear();
    kept.offsetsStride = 0;
    kept.reachRadius = reachRadius;
    kept.imageWidth = width;
    kept.imageHeight = height;
    kept.made = true;
    const auto columns = (width + square - 1) / square;
    visitSquares (width, height, { nullptr, columns, (height + square - 1) / square });
    return columns;
}

void MarkRaster::keep (Kept& kept, int width, int height, float scale)
{
    withAvx2 = dsp::cpuHasAvx2();
    const auto columns = startKeeping (kept, width, height, scale, -1.0f);
    for (size_t i = 0; i < visits.size();)
    {
        const auto index = (int) (visits[i] >> 12);
        auto end = i;
        while (end < visits.size() && (int) (visits[end] >> 12) == index)
            ++end;
        rasteriseSquare (index % columns, index / columns, visits.data() + i, visits.data() + end);
        takeLevels();
        Kept::Square ks;
        ks.index = index;
        ks.start = (uint32_t) kept.levels.size();
        ks.firstRow = square;
        ks.endRow = 0;
        for (int y = 0; y < square; ++y)
        {
            const auto from = std::min (rowFrom[(size_t) y], rowTo[(size_t) y]), to = rowTo[(size_t) y];
            ks.from[(size_t) y] = (uint8_t) from;
            ks.to[(size_t) y] = (uint8_t) to;
            if (from < to)
            {
                ks.firstRow = std::min<uint8_t> (ks.firstRow, (uint8_t) y);
                ks.endRow = (uint8_t) (y + 1);
                const auto* levels = squareLevels.data() + y * stride;
                kept.levels.insert (kept.levels.end(), levels, levels + (to - from));
            }
        }
        kept.squares.push_back (ks);
        i = end;
    }
    kept.levels.resize (kept.levels.size() + ColourBytes::run, 0); // read past by the last run's blend
}

void MarkRaster::keepRound (Kept& kept, int width, int height, float scale, float reachRadius)
{
    const auto columns = startKeeping (kept, width, height, scale, reachRadius);
    std::array<const Piece*, 64> batch;
    const Distances rows { nearest.data(), slant.data(), rowFrom.data(), rowTo.data() };
    for (size_t i = 0; i < visits.size();)
    {
        const auto index = (int) (visits[i] >> 12);
        const auto left = index % columns * square, top = index / columns * square;
        rowFrom.fill (square);
        rowTo.fill (0);
        while (i < visits.size() && (int) (visits[i] >> 12) == index)
        {
            int count = 0;
            for (; i < visits.size() && (int) (visits[i] >> 12) == index && count < (int) batch.size(); ++i)
                batch[(size_t) count++] = &pieces[visits[i] & 0xfff];
            if (dsp::cpuHasAvx2())
                distancesAvx2 (batch.data(), count, reachRadius, left, top, rows);
            else
                distancesSse2 (batch.data(), count, reachRadius, left, top, rows);
        }
        Kept::Square ks;
        ks.index = index;
        ks.start = (uint32_t) kept.distances.size();
        // A block starts at most a square's width less one past the square's left.
        ks.nearEdge = left + square - 1 + keptBlockRoom > width;
        // Each row's distances run on to a whole number of blocks.
        const auto wholeBlocks = [] (int n) { return (n + lanes - 1) / lanes * lanes; };
        auto total = 0;
        for (int y = 0; y < square; ++y)
            total += wholeBlocks (std::max (rowTo[(size_t) y] - rowFrom[(size_t) y], 0));
        kept.distances.resize (ks.start + (size_t) total);
        auto* out = kept.distances.data() + ks.start;
        ks.firstRow = square;
        ks.endRow = 0;
        for (int y = 0; y < square; ++y)
        {
            const auto from = std::min (rowFrom[(size_t) y], rowTo[(size_t) y]), to = rowTo[(size_t) y];
            ks.from[(size_t) y] = (uint8_t) from;
            ks.to[(size_t) y] = (uint8_t) to;
            if (from < to)
            {
                ks.firstRow = std::min<uint8_t> (ks.firstRow, (uint8_t) y);
                ks.endRow = (uint8_t) (y + 1);
            }
            auto* d = nearest.data() + y * stride;
            const auto* b = slant.data() + y * stride;
            for (int x = from; x < to; x += lanes)
                kept.blocks.push_back ((uint32_t) (top + y) << 16 | (uint32_t) (left + x));
            for (int x = from; x < to; ++x)
            {
                const auto narrow = std::min (std::max (b[x], 0.0f), 0.7071f);
                const auto dq = (uint32_t) std::min (d[x] * 256.0f + 0.5f, 65535.0f);
                const auto bq = (uint32_t) (narrow * slantSteps + 0.5f);
                *out++ = dq | bq << keptSlantShift;
                d[x] = farAway;
            }
            out = std::fill_n (out, wholeBlocks (to - from) - (to - from), farDistance);
        }
        kept.squares.push_back (ks);
    }
    // Read past by the last run's levels.
    kept.distances.resize (kept.distances.size() + lanes, farDistance);
}

void MarkRaster::fill (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                       const Squares& squares, float radius)
{
    fillKept (kept, pixels, colour, squares, radius, dsp::cpuHasAvx2());
}

void MarkRaster::fillWithoutAvx2 (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                                  const Squares& squares, float radius)
{
    fillKept (kept, pixels, colour, squares, radius, false);
}

void MarkRaster::fillKept (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                           const Squares& squares, float radius, bool avx2)
{
    if (! kept.made || kept.imageWidth != pixels.width || kept.imageHeight != pixels.height || colour.getAlpha() == 0
        || pixels.pixelStride != 3)
        return;
    const ColourBytes bytes (colour);
    std::array<RowRun, square> runs;
    // Blends a kept square's rows from its levels, one after another in row order.
    const auto blendSquare = [&] (const Kept::Square& ks, const uint8_t* levels) {
        const auto column = ks.index % squares.columns, row = ks.index / squares.columns;
        int count = 0;
        for (int y = ks.firstRow; y < ks.endRow; ++y)
            if (const auto from = ks.from[(size_t) y], to = ks.to[(size_t) y]; from < to)
            {
                const auto x = column * square + from;
                runs[(size_t) count++] = { pixels.getLinePointer (row * square + y) + 3 * x, levels, to - from,
                                           pixels.width - x };
                levels += to - from;
            }
        (avx2 ? blendRuns : blendRunsWithoutAvx2) (runs.data(), count, bytes);
    };
    if (kept.reachRadius >= 0.0f)
    {
        if (avx2)
        {
            // The blocks' places in this image, worked out once for its row stride.
            if (kept.offsetsStride != pixels.lineStride)
            {
                kept.offsets.resize (kept.blocks.size());
                for (size_t i = 0; i < kept.blocks.size(); ++i)
                    kept.offsets[i] = keptOffsetOf ((int) (kept.blocks[i] >> 16), (int) (kept.blocks[i] & 0xffff),
                                                    pixels.lineStride, pixels.width);
                kept.offsetsStride = pixels.lineStride;
            }
            blendKeptAvx2 (kept.squares.data(), kept.squares.size(), kept.distances.data(), kept.offsets.data(),
                           (uint32_t) kept.offsets.size(), pixels, squares, radius, pixelLanes::Colour (bytes));
            return;
        }
        // A square's levels row by row (each row's distances run on to a whole number of blocks:
        // only its own are looked up), then its rows blended from them.
        std::array<uint8_t, square * square + ColourBytes::run> levels {};
        const auto radius256 = (int32_t) std::lround (radius * 256.0f);
        for (const auto& ks : kept.squares)
            if (squares.flags[ks.index] != 0)
            {
                const auto* distances = kept.distances.data() + ks.start;
                auto* rowLevels = levels.data();
                for (int y = ks.firstRow; y < ks.endRow; ++y)
                    if (const auto n = ks.to[(size_t) y] - ks.from[(size_t) y]; n > 0)
                    {
                        keptLevelsOf (distances, n, radius256, rowLevels);
                        distances += (n + lanes - 1) / lanes * lanes;
                        rowLevels += n;
                    }
                blendSquare (ks, levels.data());
            }
        return;
    }
    for (const auto& ks : kept.squares)
        if (squares.flags[ks.index] != 0)
            blendSquare (ks, kept.levels.data() + ks.start);
}

void MarkRaster::rasteriseSquare (int column, int row, const uint32_t* visit, const uint32_t* end)
{
    rowFrom.fill (square);
    rowTo.fill (0);
    std::array<const Piece*, 64> batch;
    const Rows rows { coverage.data(), rowFrom.data(), rowTo.data() };
    // Only the rows the pieces' boxes reach are looked at afterwards.
    const auto top = row * square;
    firstRow = square;
    endRow = 0;
    while (visit < end)
    {
        int count = 0;
        for (; visit < end && count < (int) batch.size(); ++visit)
        {
            const auto& piece = pieces[*visit & 0xfff];
            firstRow = std::min (firstRow, std::max (piece.box.getY() - top, 0));
            endRow = std::max (endRow, std::min (piece.box.getBottom() - top, square));
            batch[(size_t) count++] = &piece;
        }
        if (withAvx2)
            rasteriseAvx2 (batch.data(), count, areas.data(), column * square, row * square, rows);
        else
            rasteriseSse2 (batch.data(), count, areas.data(), column * square, row * square, rows);
    }
}

juce::Rectangle<float> arcBandBounds (juce::Point<float> centre, float innerRadius, float outerRadius, float from,
                                      float to)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    std::array<juce::Point<float>, 8> corners;
    size_t n = 0;
    const auto add = [&] (float q, float r) {
        corners[n++] = centre + juce::Point<float> (std::sin (q), -std::cos (q)) * r;
    };
    add (from, innerRadius);
    add (from, outerRadius);
    add (to, innerRadius);
    add (to, outerRadius);
    for (auto q = std::ceil (from / (0.5f * pi)) * 0.5f * pi; q < to && n < corners.size(); q += 0.5f * pi)
        add (q, outerRadius);
    return juce::Rectangle<float>::findAreaContainingPoints (corners.data(), (int) n);
}

} // namespace tulvex
