// The 256 single-cycle waves and the tables that index them. Wave w belongs to family w >> 4
// and is member m = w & 15 of it; t = m / 15 runs across the family, and x in [0, 1) is the
// position in the cycle. Every wave has its mean removed and is scaled to a peak of 127 around
// the byte 128.
//
//  family  wave at member m (t = m / 15)
//   0      tanh ((0.2 + 0.8 m) sin 2 pi x): sine to square
//   1      sum of sin (2 pi h x) / h for h = 1..(1 + 2m): saw with more and more harmonics
//   2      the same over odd h up to 1 + 4m: square with more and more harmonics
//   3      32 harmonics of a pulse of width 0.5 - 0.45 t
//   4      sin (2 pi (1 + 7t) x) (1 - x): a synced sine, the slave sweeping up three octaves
//   5      sin (2 pi x + (m / 3) sin (2 pi x)): FM with a rising index
//   6      sin (2 pi x) + 0.7 sin (2 pi (m + 2) x): the fundamental and one higher harmonic
//   7      sin (2 pi x) plus 0.6 sin (2 pi h x) for the h of {2, 3, 4, 6} whose bit is set in m
//   8      sign (s) |s|^(1 + 0.6 m), s = sin (2 pi x): ever narrower bumps
//   9      sin (2 pi x) rounded to (16 - m) / 2 levels per half wave (at least 1)
//  10      2 frac ((1 + 3t) x) - 1: a synced saw
//  11      (1 - x) cos (2 pi (1 + 7t) x): a decaying resonance in every cycle
//  12      24 harmonics with fixed random amplitudes over h^(2 - 1.5 t) and random phases
//  13      harmonics h = 1..40 weighted by two formant bumps around h = 2 + m / 2 and 6 + m
//  14      a triangle of gain 1 + m / 2 folded back into [-1, 1]
//  15      a triangle whose peak moves from 0.5 to 0.02 of the cycle (towards a saw)

#include "modules/atlas/AtlasTables.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr int samplesPerWave = atlasWaveLength - 1;

double fold (double x)
{
    const double wrapped = std::fmod (std::abs (x) + 1.0, 4.0);
    const double y = wrapped < 2.0 ? wrapped - 1.0 : 3.0 - wrapped;
    return x < 0.0 ? -y : y;
}

// A fixed pseudo-random value in [0, 1) per (wave, harmonic, kind).
double fixedRandom (int wave, int harmonic, int kind)
{
    uint32_t h = (uint32_t) (wave * 7919 + harmonic * 104729 + kind * 1299709) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (h & 0xFFFFFF) / 16777216.0;
}

double waveValue (int family, int m, double x)
{
    const double t = m / 15.0;
    const double s = std::sin (twoPi * x);
    double v = 0.0;

    switch (family)
    {
        case 0: return std::tanh ((0.2 + 0.8 * m) * s);
        case 1:
            for (int h = 1; h <= 1 + 2 * m; ++h)
                v += std::sin (twoPi * h * x) / h;
            return v;
        case 2:
            for (int h = 1; h <= 1 + 4 * m; h += 2)
                v += std::sin (twoPi * h * x) / h;
            return v;
        case 3:
        {
            const double width = 0.5 - 0.45 * t;
            for (int h = 1; h <= 32; ++h)
                v += std::sin (pi * h * width) * std::cos (twoPi * h * x) / h;
            return v;
        }
        case 4: return std::sin (twoPi * (1.0 + 7.0 * t) * x) * (1.0 - x);
        case 5: return std::sin (twoPi * x + (m / 3.0) * s);
        case 6: return s + 0.7 * std::sin (twoPi * (m + 2) * x);
        case 7:
        {
            constexpr int drawbars[] { 2, 3, 4, 6 };
            v = s;
            for (int k = 0; k < 4; ++k)
                if ((m >> k) & 1)
                    v += 0.6 * std::sin (twoPi * drawbars[k] * x);
            return v;
        }
        case 8: return (s < 0.0 ? -1.0 : 1.0) * std::pow (std::abs (s), 1.0 + 0.6 * m);
        case 9:
        {
            const double levels = std::max (1, (16 - m) / 2);
            return std::round (s * levels) / levels;
        }
        case 10:
        {
            const double r = (1.0 + 3.0 * t) * x;
            return 2.0 * (r - std::floor (r)) - 1.0;
        }
        case 11: return (1.0 - x) * std::cos (twoPi * (1.0 + 7.0 * t) * x);
        case 12:
            for (int h = 1; h <= 24; ++h)
                v += fixedRandom (m, h, 0) / std::pow (h, 2.0 - 1.5 * t)
                     * std::sin (twoPi * (h * x + fixedRandom (m, h, 1)));
            return v;
        case 13:
            for (int h = 1; h <= 40; ++h)
            {
                const double a = (h - (2.0 + 0.5 * m)) / 1.5;
                const double b = (h - (6.0 + m)) / 2.0;
                v += (std::exp (-a * a) + 0.5 * std::exp (-b * b)) * std::sin (twoPi * h * x);
            }
            return v;
        case 14:
        {
            const double triangle = x < 0.25 ? 4.0 * x : x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0;
            return fold (triangle * (1.0 + 0.5 * m));
        }
        default:
        {
            const double peak = 0.5 - 0.48 * t;
            return x < peak ? 2.0 * x / peak - 1.0 : 1.0 - 2.0 * (x - peak) / (1.0 - peak);
        }
    }
}

} // namespace

const std::array<uint8_t, 256 * atlasWaveLength> atlasWaveData = [] {
    std::array<uint8_t, 256 * atlasWaveLength> data {};
    for (int wave = 0; wave < 256; ++wave)
    {
        double cycle[samplesPerWave];
        double mean = 0.0;
        for (int i = 0; i < samplesPerWave; ++i)
        {
            cycle[i] = waveValue (wave >> 4, wave & 15, (double) i / samplesPerWave);
            mean += cycle[i] / samplesPerWave;
        }
        double peak = 1e-9;
        for (double& v : cycle)
            peak = std::max (peak, std::abs (v -= mean));

        uint8_t* out = data.data() + wave * atlasWaveLength;
        for (int i = 0; i < samplesPerWave; ++i)
            out[i] = (uint8_t) std::clamp (std::lround (128.0 + 127.0 * cycle[i] / peak), 0L, 255L);
        out[samplesPerWave] = out[0];
    }
    return data;
}();

namespace
{

// Families ordered so that neighbours sound alike: the map's rows and the wave line's path.
constexpr int familyOrder[16] { 0, 14, 5, 1, 10, 2, 3, 15, 8, 4, 11, 6, 7, 13, 12, 9 };
// The smoother families, for the chord voices.
constexpr int chordFamilies[9] { 0, 15, 1, 2, 3, 7, 13, 5, 6 };

} // namespace

// Banks 0..15 hold the 16 waves of family 0..15 in order; 16..19 tour the families through
// their first, last, diagonal and anti-diagonal members.
const std::array<std::array<uint8_t, 18>, 20> atlasWavetableBanks = [] {
    std::array<std::array<uint8_t, 18>, 20> banks {};
    for (int b = 0; b < 20; ++b)
    {
        banks[(size_t) b][0] = 15;
        for (int k = 0; k < 16; ++k)
        {
            const int family = b < 16 ? b : familyOrder[k];
            const int member = b < 16 ? k : b == 16 ? 0 : b == 17 ? 15 : b == 18 ? k : 15 - k;
            banks[(size_t) b][(size_t) k + 1] = (uint8_t) (family * 16 + member);
        }
    }
    return banks;
}();

// Row r holds family familyOrder[r], its members across the columns.
const std::array<std::array<uint8_t, 16>, 16> atlasWaveMap = [] {
    std::array<std::array<uint8_t, 16>, 16> map {};
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            map[(size_t) r][(size_t) c] = (uint8_t) (familyOrder[r] * 16 + c);
    return map;
}();

// Entries j < 64: family familyOrder[j / 4], members 0, 5, 10, 15 in turn. Entries 64 + j:
// family chordFamilies[j / 4], the same members.
const std::array<uint8_t, 97> atlasWaveLine = [] {
    std::array<uint8_t, 97> line {};
    for (int j = 0; j < 97; ++j)
    {
        const int k = j < 64 ? j : j - 64;
        const int family = j < 64 ? familyOrder[k >> 2] : chordFamilies[k >> 2];
        line[(size_t) j] = (uint8_t) (family * 16 + (k & 3) * 5);
    }
    return line;
}();

} // namespace tulvex
