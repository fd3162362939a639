// Tables of the filters, waveguides, percussion and noise models. Where only a shape is given,
// the formula is written above the definition.

#include "modules/atlas/AtlasTables.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double halfRate = 48000.0;

double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

} // namespace

// The first four entries as given; from entry 3 on a geometric fall to 253 at entry 256.
const std::array<uint16_t, 257> atlasDampTable = [] {
    std::array<uint16_t, 257> table { 65534, 49213, 46125, 44055 };
    for (int i = 4; i < 257; ++i)
        table[(size_t) i] = (uint16_t) std::lround (44055.0 * std::pow (253.0 / 44055.0, (i - 3) / 253.0));
    return table;
}();

const std::array<int16_t, 11> atlasBellPartials { -1284, -1283, -184, -183, 385, 1175, 1536, 2233, 2434, 2934, 3110 };
const std::array<int16_t, 6> atlasDrumPartials { 0, 0, 1041, 1747, 1846, 3072 };

// Attack: floor (32 k / 3), reaching 15360 after 1440 steps. Friction: min (1, (|3x| + 0.75)^-4)
// for x = (i - 128) / 128, the usual bow curve: full grip near zero difference, slipping beyond.
// Its width (greatest grip at |x| = 1/12) is set against the bow speed so that the string
// settles into stick-slip at its fundamental rather than at a higher mode.
const AtlasBowTables atlasBowTables = [] {
    AtlasBowTables tables {};
    for (int k = 0; k <= 1440; ++k)
        tables.attack[(size_t) k] = (uint16_t) (k * 32 / 3);
    for (int i = 0; i < 257; ++i)
    {
        const double x = (i - 128) / 128.0;
        tables.friction[(size_t) i] =
            (int16_t) std::lround (32767.0 * std::min (1.0, std::pow (std::abs (3.0 * x) + 0.75, -4.0)));
    }
    return tables;
}();

// Attack: floor (178.5 k). Jet: 32767 (x^3 - x) for x = (i - 128) / 128.
const AtlasFluteTables atlasFluteTables = [] {
    AtlasFluteTables tables {};
    for (int k = 0; k <= 360; ++k)
        tables.attack[(size_t) k] = (uint16_t) (k * 357 / 2);
    for (int i = 0; i < 257; ++i)
    {
        const double x = (i - 128) / 128.0;
        tables.jet[(size_t) i] = (int16_t) std::lround (32767.0 * (x * x * x - x));
    }
    return tables;
}();

// 4096 (1 - exp (-2 pi f / 96000)) for f = 112.2 Hz x 2^(i / 15), at most 2867.
const std::array<uint16_t, 128> atlasBlownFilterTable = [] {
    std::array<uint16_t, 128> table {};
    for (int i = 0; i < 128; ++i)
    {
        const double f = 112.2 * std::pow (2.0, i / 15.0);
        table[(size_t) i] =
            (uint16_t) std::min (2867L, std::lround (4096.0 * (1.0 - std::exp (-2.0 * pi * f / 96000.0))));
    }
    return table;
}();

const std::array<std::array<int16_t, 3>, 17> atlasChordTable { {
    { 2, 4, 6 },
    { 16, 32, 48 },
    { 256, 896, 1536 },
    { 384, 896, 1280 },
    { 384, 896, 1536 },
    { 384, 896, 1792 },
    { 384, 896, 2176 },
    { 896, 1536, 2432 },
    { 896, 1539, 2437 },
    { 512, 896, 2176 },
    { 512, 896, 1792 },
    { 512, 896, 1536 },
    { 512, 896, 1408 },
    { 640, 896, 1536 },
    { 4, 896, 1536 },
    { 4, 1540, 1536 },
    { 4, 1540, 1536 },
} };

// Gains are 256 sin (2 pi f / 48000) (at least 1; 256 once the angle passes a quarter turn),
// so a resonator's peak gain, about gain / (2 (1 - r) sin), is the same at every note.
const std::array<uint16_t, 2 * atlasResonatorGains> atlasResonatorTables = [] {
    std::array<uint16_t, 2 * atlasResonatorGains> table {};
    for (int note = 0; note < atlasResonatorGains; ++note)
    {
        const double angle = 2.0 * pi * noteFrequency (note) / halfRate;
        if (note < 128)
            table[(size_t) note] = (uint16_t) std::clamp (std::lround (65536.0 * std::cos (angle)), 0L, 65535L);
        const double gain = angle < 0.5 * pi ? 256.0 * std::sin (angle) : 256.0;
        table[(size_t) (atlasResonatorGains + note)] = (uint16_t) std::max (1L, std::lround (gain));
    }
    return table;
}();

// Envelope: 32767 sin^2 (pi i / 256) for i = 0..256, then zeros. Rates: 2048 x 16^(i / 255).
const AtlasGrainTables atlasGrainTables = [] {
    AtlasGrainTables tables {};
    for (int i = 0; i <= 256; ++i)
        tables.envelope[(size_t) i] = (uint16_t) std::lround (32767.0 * std::pow (std::sin (pi * i / 256.0), 2.0));
    for (int i = 0; i < 256; ++i)
        tables.rate[(size_t) i] = (uint16_t) std::min (32768L, std::lround (2048.0 * std::pow (16.0, i / 255.0)));
    return tables;
}();

// 32767 sqrt (damp / 65534): a resonant filter's noise output grows about as sqrt (Q).
const std::array<uint16_t, 257> atlasNoiseGainTable = [] {
    std::array<uint16_t, 257> table {};
    for (size_t i = 0; i < 257; ++i)
        table[i] = (uint16_t) std::lround (32767.0 * std::sqrt (atlasDampTable[i] / 65534.0));
    return table;
}();

const AtlasQamTables atlasQamTables { { 23100, -23100, -23100, 23100 }, { 23100, 23100, -23100, -23100 } };

} // namespace tulvex
