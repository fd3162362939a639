// Wavetable, Wave Map, Wave Line and Chords: 8-bit single-cycle waves read with linear
// interpolation between samples and crossfades between waves.

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex::atlas
{
namespace
{

constexpr int32_t chordLineStart = 64;

// Two half-steps per sample, the output their average; a sync mark restarts the phase.
template <typename Read>
void renderHalfSteps (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, Read read) noexcept
{
    const uint32_t half = osc.increment >> 1;
    for (int i = 0; i < size; ++i)
    {
        if (marked (sync, i))
            osc.phase = 0;
        osc.phase += half;
        const int32_t first = read (osc.phase);
        osc.phase += half;
        block[i] = (int16_t) ((first + read (osc.phase)) >> 1);
    }
}

// Follows `target` only when it moves by more than `hysteresis`.
void follow (int16_t& held, int16_t target, int32_t hysteresis) noexcept
{
    if (std::abs (target - held) > hysteresis)
        held = target;
}

} // namespace

void renderWavetable (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    if (osc.init)
    {
        osc.smoothColour = osc.colour;
        osc.init = false;
    }
    follow (osc.smoothColour, osc.colour, 64);

    const auto& bank = atlasWavetableBanks[(size_t) ((osc.smoothColour * 20) >> 15)];
    const int32_t d = osc.timbre * 2 * bank[0];
    const int32_t a = bank[(size_t) (1 + (d >> 16))];
    const int32_t b = bank[(size_t) (2 + (d >> 16))];
    const int32_t weight = d & 0xFFFF;

    const uint8_t* first = atlasWaveStart (a);
    const uint8_t* second = atlasWaveStart (b);
    renderHalfSteps (osc, sync, block, size, [&] (uint32_t phase) {
        return crossfade (atlasWaveAt (first, phase), atlasWaveAt (second, phase), weight);
    });
}

void renderWaveMap (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    const int32_t x = (osc.colour * 15) >> 4;
    const int32_t y = (osc.timbre * 15) >> 4;
    const auto column = (size_t) (x >> 11);
    const auto row = (size_t) (y >> 11);
    const int32_t wx = (x << 5) & 0xFFFF;
    const int32_t wy = (y << 5) & 0xFFFF;
    const auto& top = atlasWaveMap[row];
    const auto& bottom = atlasWaveMap[row + 1];
    // The four waves found once: the table holds bytes, which the compiler must assume the
    // block's stores could change, so it would look them up again at every sample.
    const uint8_t* topLeft = atlasWaveStart (top[column]);
    const uint8_t* topRight = atlasWaveStart (top[column + 1]);
    const uint8_t* bottomLeft = atlasWaveStart (bottom[column]);
    const uint8_t* bottomRight = atlasWaveStart (bottom[column + 1]);

    renderHalfSteps (osc, sync, block, size, [&] (uint32_t phase) {
        const int32_t upper = crossfade (atlasWaveAt (topLeft, phase), atlasWaveAt (topRight, phase), wx);
        const int32_t lower = crossfade (atlasWaveAt (bottomLeft, phase), atlasWaveAt (bottomRight, phase), wx);
        return crossfade (upper, lower, wy);
    });
}

// Colour's four ranges, each crossfaded by (colour x 8) mod 65536: from a third wave (the
// entry half the line away) to the smooth pair, from the smooth pair to the nearer wave alone,
// from that to its reading at 64 points per cycle, and from 64 to 16 points per cycle.
void renderWaveLine (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    struct Line
    {
        int32_t position; // 0..65534, gliding to twice the timbre
    };
    ShapeState<Line> s (osc);

    s->position = (3 * s->position + 2 * osc.timbre) >> 2;
    const int32_t entry = s->position >> 10;
    const int32_t a = atlasWaveLine[(size_t) entry];
    const int32_t b = atlasWaveLine[(size_t) entry + 1];
    const int32_t third = atlasWaveLine[(size_t) ((entry + 32) & 63)];
    const int32_t weight = (s->position & 1023) << 6;
    const int32_t nearer = weight < 32768 ? a : b;
    const int32_t range = osc.colour >> 13;
    const int32_t fade = (osc.colour * 8) & 0xFFFF;
    constexpr uint32_t points64 = ~((1u << 26) - 1);
    constexpr uint32_t points16 = ~((1u << 28) - 1);

    renderHalfSteps (osc, sync, block, size, [&] (uint32_t phase) {
        switch (range)
        {
            case 0:
                return crossfade (atlasWave (third, phase),
                                  crossfade (atlasWave (a, phase), atlasWave (b, phase), weight), fade);
            case 1:
                return crossfade (crossfade (atlasWave (a, phase), atlasWave (b, phase), weight),
                                  atlasWave (nearer, phase), fade);
            case 2: return crossfade (atlasWave (nearer, phase), atlasWave (nearer, phase & points64), fade);
            default:
                return crossfade (atlasWave (nearer, phase & points64), atlasWave (nearer, phase & points16), fade);
        }
    });
}

void renderChords (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int voices = 4;
    struct Chords
    {
        uint32_t phase[voices];
    };
    ShapeState<Chords> s (osc);

    if (osc.strike)
    {
        for (auto& phase : s->phase)
            phase = atlasRandom (random);
        osc.strike = false;
    }

    const auto pair = (size_t) (chordLineStart + (osc.timbre >> 10));
    const int32_t a = atlasWaveLine[pair];
    const int32_t b = atlasWaveLine[pair + 1];
    const int32_t waveWeight = (osc.timbre << 6) & 0xFFFF;

    // Within a chord's cell the intervals glide to the next chord's over colour 960..1087 of
    // the cell's 2048.
    const auto& chord = atlasChordTable[(size_t) (osc.colour >> 11)];
    const auto& next = atlasChordTable[(size_t) (osc.colour >> 11) + 1];
    const int32_t glide = std::clamp ((((osc.colour << 5) & 0xFFFF) - 32768) * 16 + 32768, 0, 65535);

    uint32_t increment[voices] { osc.increment };
    for (int k = 1; k < voices; ++k)
        increment[k] = atlasPhaseIncrement (osc.pitch + crossfade (chord[(size_t) k - 1], next[(size_t) k - 1], glide));

    for (int i = 0; i < size; ++i)
    {
        int32_t sum = 0;
        for (int k = 0; k < voices; ++k)
        {
            s->phase[k] += increment[k];
            sum += crossfade (atlasWave (a, s->phase[k]), atlasWave (b, s->phase[k]), waveWeight);
        }
        block[i] = (int16_t) (sum >> 2);
    }
}

} // namespace tulvex::atlas
