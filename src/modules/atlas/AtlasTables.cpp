#include "modules/atlas/AtlasTables.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double internalRate = 96000.0;

double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

int16_t clampToInt16 (double x, double limit = 32767.0)
{
    return (int16_t) std::lround (std::clamp (x, -limit, limit));
}

// A 257-entry curve sampled at x = (i - 128) / 128.
template <typename Curve>
std::array<int16_t, 257> sampledCurve (Curve curve)
{
    std::array<int16_t, 257> table {};
    for (int i = 0; i < 257; ++i)
        table[(size_t) i] = clampToInt16 (curve ((i - 128) / 128.0), 32766.0);
    return table;
}

} // namespace

const std::array<uint32_t, 97> atlasIncrementTable = [] {
    std::array<uint32_t, 97> table {};
    for (int k = 0; k < 97; ++k)
        table[(size_t) k] = (uint32_t) std::floor (4294967296.0 * noteFrequency (128.0 + k / 8.0) / internalRate);
    return table;
}();

const std::array<uint32_t, 97> atlasPeriodTable = [] {
    std::array<uint32_t, 97> table {};
    for (int k = 0; k < 97; ++k)
        table[(size_t) k] = (uint32_t) std::floor (268435456.0 * internalRate / noteFrequency (128.0 + k / 8.0));
    return table;
}();

// The rounded cosine, with the trough and crest entries the engine documents (-32512, 32766).
const std::array<int16_t, 257> atlasSineTable = [] {
    std::array<int16_t, 257> table {};
    for (int i = 0; i < 257; ++i)
        table[(size_t) i] = clampToInt16 (-32767.0 * std::cos (2.0 * pi * i / 256.0));
    table[0] = table[256] = -32512;
    table[128] = 32766;
    return table;
}();

// Sine fold: sin (6.5 pi x) reaches its extremes at both ends with six turning points on each
// side between them; the top entry is the documented 32682.
const std::array<int16_t, 257> atlasSineFoldTable = [] {
    auto table = sampledCurve ([] (double x) { return 32766.0 * std::sin (6.5 * pi * x); });
    table[256] = 32682;
    return table;
}();

// Triangle fold: sin (11 pi x) with eleven turning points on each side, offset to -78 at the
// centre and the ends.
const std::array<int16_t, 257> atlasTriangleFoldTable =
    sampledCurve ([] (double x) { return -78.0 + 32600.0 * std::sin (11.0 * pi * x); });

// Table k holds the harmonics 1..N of a sine-phase pulse train, N = min (64, 16000 Hz / f) for
// the highest note that reads it (8 (k + 1)), so table 14 is a single sine; each table is
// scaled to a peak of 32000.
const std::array<int16_t, atlasBuzzTableCount* atlasBuzzTableStride> atlasBuzzTables = [] {
    std::array<int16_t, atlasBuzzTableCount * atlasBuzzTableStride> tables {};

    for (int k = 0; k < atlasBuzzTableCount; ++k)
    {
        const int harmonics = std::clamp ((int) (16000.0 / noteFrequency (8.0 * (k + 1))), 1, 64);
        std::array<double, 257> cycle {};
        double largest = 0.0;

        for (int i = 0; i < 257; ++i)
        {
            for (int h = 1; h <= harmonics; ++h)
                cycle[(size_t) i] += std::sin (2.0 * pi * h * i / 256.0);
            largest = std::max (largest, std::abs (cycle[(size_t) i]));
        }

        for (int i = 0; i < 257; ++i)
            tables[(size_t) (k * atlasBuzzTableStride + i)] = clampToInt16 (32000.0 * cycle[(size_t) i] / largest);
    }

    return tables;
}();

const std::array<int16_t, 257> atlasShaperTable =
    sampledCurve ([] (double x) { return 32767.0 * std::tanh (8.0 * x); });

const std::array<uint16_t, 257> atlasCutoffTable = [] {
    std::array<uint16_t, 257> table {};
    for (int i = 0; i < 257; ++i)
        table[(size_t) i] =
            i < 127 ? (uint16_t) std::floor (65536.0 * std::sin (pi * noteFrequency (i) / internalRate)) : 25078;
    return table;
}();

// Lower half from -24 semitones up, mirrored: each whole semitone, the fifth, octave, and
// two-octave neighbours detuned by 4 units, and small detunes next to unison.
const std::array<int16_t, 65> atlasIntervalTable = [] {
    constexpr int16_t lowerHalf[32] {
        -3072, -3072, -3068, -2944, -2816, -2688, -2560, -2432, -2304, -2180, -2176, -2048, -1920, -1792, -1664, -1540,
        -1536, -1408, -1280, -1152, -1024, -900,  -896,  -768,  -640,  -512,  -384,  -256,  -128,  -24,   -8,    -4,
    };
    std::array<int16_t, 65> table {};
    for (int i = 0; i < 32; ++i)
    {
        table[(size_t) i] = lowerHalf[i];
        table[(size_t) (64 - i)] = (int16_t) -lowerHalf[i];
    }
    return table;
}();

const std::array<int16_t, 257> atlasSoftClipTable = [] {
    auto table = sampledCurve ([] (double x) { return 32767.0 * std::tanh (2.0 * x) / std::tanh (2.0); });
    table[256] = table[255];
    return table;
}();

// Flat runs (value, first entry, last entry); entries between runs glide linearly. The runs
// are placed so that the colours 4.0625, 5, 5.5484 and 5.9375 of the knob sit on 1:2, 1:1,
// about 3:2 (18385) and 2:1.
const std::array<int16_t, 129> atlasFmRatioTable = [] {
    struct Run
    {
        int value, first, last;
    };
    constexpr Run runs[] {
        { 7168, 0, 2 },      { 10240, 25, 27 },   { 13312, 50, 52 },   { 13352, 53, 55 },   { 14848, 56, 58 },
        { 15313, 59, 61 },   { 16384, 62, 64 },   { 16424, 65, 67 },   { 17920, 68, 69 },   { 18385, 70, 72 },
        { 18864, 73, 74 },   { 19456, 75, 77 },   { 19496, 78, 80 },   { 19978, 82, 84 },   { 20867, 86, 88 },
        { 20992, 90, 92 },   { 21253, 94, 96 },   { 21457, 98, 100 },  { 21890, 102, 104 }, { 22528, 106, 108 },
        { 22789, 110, 112 }, { 23254, 114, 116 }, { 23516, 118, 120 }, { 24064, 122, 124 }, { 25600, 126, 128 },
    };

    std::array<int16_t, 129> table {};
    const Run* previous = nullptr;
    for (const auto& run : runs)
    {
        for (int i = run.first; i <= run.last; ++i)
            table[(size_t) i] = (int16_t) run.value;

        if (previous != nullptr)
            for (int i = previous->last + 1; i < run.first; ++i)
            {
                const double t = (double) (i - previous->last) / (run.first - previous->last);
                table[(size_t) i] = (int16_t) std::lround (previous->value + t * (run.value - previous->value));
            }
        previous = &run;
    }
    return table;
}();

// sin^2 rise over 16 entries, cos^2 fall over the remaining 240.
const std::array<uint16_t, 257> atlasVosimWindowTable = [] {
    std::array<uint16_t, 257> table {};
    for (int i = 0; i < 257; ++i)
    {
        const double shape =
            i < 16 ? std::pow (std::sin (pi * i / 32.0), 2.0) : std::pow (std::cos (0.5 * pi * (i - 16) / 240.0), 2.0);
        table[(size_t) i] = (uint16_t) std::lround (65534.0 * shape);
    }
    return table;
}();

// Formants in 16 Hz units (a, e, i, o, u, ae, er, uh, ih) with their levels.
const std::array<AtlasFormantSet, 9> atlasVowelTable { {
    { { 46, 68, 153 }, { 15, 12, 8 } },
    { { 33, 115, 155 }, { 15, 11, 9 } },
    { { 17, 143, 188 }, { 15, 9, 9 } },
    { { 36, 53, 151 }, { 15, 13, 7 } },
    { { 19, 54, 140 }, { 15, 10, 6 } },
    { { 41, 108, 151 }, { 15, 12, 8 } },
    { { 31, 84, 106 }, { 15, 12, 10 } },
    { { 40, 74, 149 }, { 15, 12, 8 } },
    { { 24, 124, 159 }, { 15, 10, 9 } },
} };

// Attacks of struck vowels: nasals, liquids and glides first, the two noisy ones (6, 7) last.
const std::array<AtlasFormantSet, 8> atlasConsonantTable { {
    { { 17, 75, 156 }, { 13, 6, 4 } },
    { { 17, 94, 162 }, { 13, 7, 5 } },
    { { 22, 75, 169 }, { 14, 9, 6 } },
    { { 28, 82, 106 }, { 13, 10, 8 } },
    { { 19, 38, 138 }, { 14, 8, 4 } },
    { { 17, 143, 188 }, { 13, 9, 8 } },
    { { 100, 160, 220 }, { 6, 10, 12 } },
    { { 80, 110, 200 }, { 4, 9, 11 } },
} };

// Level L scales a cycle by 2^((L - 15) / 2) of 10922 (level 0 is silent); the first table is
// a sine, the second adds half its second harmonic for a brighter top formant.
const std::array<std::array<int16_t, 256>, 2> atlasFormantWaveTables = [] {
    std::array<std::array<int16_t, 256>, 2> tables {};
    for (int position = 0; position < 16; ++position)
        for (int level = 0; level < 16; ++level)
        {
            const double gain = level == 0 ? 0.0 : 10922.0 * std::pow (2.0, (level - 15) / 2.0);
            const double angle = 2.0 * pi * position / 16.0;
            const auto index = (size_t) (position * 16 + level);
            tables[0][index] = clampToInt16 (gain * std::sin (angle));
            tables[1][index] = clampToInt16 (gain * (std::sin (angle) + 0.5 * std::sin (2.0 * angle)) / 1.3);
        }
    return tables;
}();

namespace
{

// Singing formants in Hz and dB (rows a, e, i, o, u; columns bass, tenor, countertenor, alto,
// soprano), the usual acoustic measurements.
struct FofCell
{
    double hz[5];
    double db[5];
};

constexpr FofCell fofCells[5][5] {
    { { { 600, 1040, 2250, 2450, 2750 }, { 0, -7, -9, -9, -20 } },
      { { 650, 1080, 2650, 2900, 3250 }, { 0, -6, -7, -8, -22 } },
      { { 660, 1120, 2750, 3000, 3350 }, { 0, -6, -23, -24, -38 } },
      { { 800, 1150, 2800, 3500, 4950 }, { 0, -4, -20, -36, -60 } },
      { { 800, 1150, 2900, 3900, 4950 }, { 0, -6, -32, -20, -50 } } },
    { { { 400, 1620, 2400, 2800, 3100 }, { 0, -12, -9, -12, -18 } },
      { { 400, 1700, 2600, 3200, 3580 }, { 0, -14, -12, -14, -20 } },
      { { 440, 1800, 2700, 3000, 3300 }, { 0, -14, -18, -20, -20 } },
      { { 400, 1600, 2700, 3300, 4950 }, { 0, -24, -30, -35, -60 } },
      { { 350, 2000, 2800, 3600, 4950 }, { 0, -20, -15, -40, -56 } } },
    { { { 250, 1750, 2600, 3050, 3340 }, { 0, -30, -16, -22, -28 } },
      { { 290, 1870, 2800, 3250, 3540 }, { 0, -15, -18, -20, -30 } },
      { { 270, 1850, 2900, 3350, 3590 }, { 0, -24, -24, -36, -36 } },
      { { 350, 1700, 2700, 3700, 4950 }, { 0, -20, -30, -36, -60 } },
      { { 270, 2140, 2950, 3900, 4950 }, { 0, -12, -26, -26, -44 } } },
    { { { 400, 750, 2400, 2600, 2900 }, { 0, -11, -21, -20, -40 } },
      { { 400, 800, 2600, 2800, 3000 }, { 0, -10, -12, -12, -26 } },
      { { 430, 820, 2700, 3000, 3300 }, { 0, -10, -26, -22, -34 } },
      { { 450, 800, 2830, 3500, 4950 }, { 0, -9, -16, -28, -55 } },
      { { 450, 800, 2830, 3800, 4950 }, { 0, -11, -22, -22, -50 } } },
    { { { 350, 600, 2400, 2675, 2950 }, { 0, -20, -32, -28, -36 } },
      { { 350, 600, 2700, 2900, 3300 }, { 0, -20, -17, -14, -26 } },
      { { 370, 630, 2750, 3000, 3400 }, { 0, -20, -23, -30, -34 } },
      { { 325, 700, 2530, 3500, 4950 }, { 0, -12, -30, -40, -64 } },
      { { 325, 700, 2700, 3800, 4950 }, { 0, -16, -35, -40, -60 } } },
};

template <typename Convert>
AtlasFofGrid fofGrid (Convert convert)
{
    AtlasFofGrid grid {};
    for (size_t row = 0; row < 5; ++row)
        for (size_t column = 0; column < 5; ++column)
            for (size_t k = 0; k < 5; ++k)
                grid[row][column][k] = convert (fofCells[row][column], k);
    return grid;
}

} // namespace

const AtlasFofGrid atlasFofFrequencyTable = fofGrid ([] (const FofCell& cell, size_t k) {
    return clampToInt16 (128.0 * (69.0 + 12.0 * std::log2 (cell.hz[k] / 440.0)));
});

const AtlasFofGrid atlasFofAmplitudeTable = fofGrid (
    [] (const FofCell& cell, size_t k) { return clampToInt16 (16384.0 * std::pow (10.0, cell.db[k] / 20.0)); });

const std::array<uint32_t, 6> atlasDigitalFilterPhases { 0u, 1u << 31, 1u << 30, 1u << 31, 1u << 30, 1u << 31 };

} // namespace tulvex
