#include "modules/atlas/AtlasAnalogOscillator.h"

#include "dsp/CpuFeatures.h"
#include "modules/atlas/AtlasMath.h"
#include "modules/atlas/AtlasWideSine.h"

#include <algorithm>

namespace tulvex
{
namespace
{

constexpr int32_t middleC = 7680;

// Triangle of a phase: -32768 at 0, +32767 at half a cycle.
inline int32_t trianglePoint (uint32_t p) noexcept
{
    const int32_t x = (int32_t) (p >> 16);
    const int32_t folded = (2 * x) ^ (x >= 32768 ? -1 : 0);
    return (int16_t) (uint16_t) ((folded + 32768) & 0xFFFF);
}

// The next sample's accumulator and the current sample's value, with two-sample polynomial
// steps: a drop of `height` (negative: a rise) T / 65536 of a sample before the end of the
// current sample.
struct StepAccumulator
{
    int32_t current;
    int32_t next;

    void step (int32_t height, uint32_t t) noexcept
    {
        const auto before = (int32_t) ((t * t) >> 18);
        const auto after = (int32_t) (((65535u - t) * (65535u - t)) >> 18);
        current -= (before * height) >> 15;
        next += (after * height) >> 15;
    }
};

#if defined(__x86_64__)
// Sines of whole groups of eight phases into `out`; returns how many it wrote. The pack
// saturates to int16 as saturate16 does.
__attribute__ ((target ("avx2"))) int sinesWide (const uint32_t* phases, int16_t* out, int count) noexcept
{
    int j = 0;
    for (; j + 8 <= count; j += 8)
    {
        const __m256i sines = atlas::wideSine (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (phases + j)));
        const __m128i packed = _mm_packs_epi32 (_mm256_castsi256_si128 (sines), _mm256_extracti128_si256 (sines, 1));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + j), packed);
    }
    return j;
}
#endif

} // namespace

void AtlasAnalogOscillator::reset() noexcept
{
    phase = 0;
    increment = 1;
    high = false;
    parameter = previousParameter = auxParameter = 0;
    notchLevel = -16383;
    pitch = middleC;
    nextSample = 0;
}

uint32_t AtlasAnalogOscillator::rampDelta (int size) const noexcept
{
    const auto n = (uint32_t) size;
    if (increment >= previousIncrement)
        return (increment - previousIncrement) / n;
    return ~((previousIncrement - increment) / n); // -(difference / n) - 1, modulo 2^32
}

void AtlasAnalogOscillator::render (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut) noexcept
{
    if (shape != previousShape)
    {
        previousShape = shape;
        reset();
    }

    increment = atlasPhaseIncrement (std::min<int32_t> (pitch, 16383));
    pitch = (int16_t) std::clamp<int32_t> (pitch, 0, 16384);

    switch (shape)
    {
        case saw:
        case variableSaw:
        case csSaw:
        case square: renderStepped (sync, out, size, syncOut); break;
        case triangle: renderTriangle (sync, out, size); break;
        case sine: renderSine (sync, out, size); break;
        case triangleFold:
        case sineFold: renderFold (sync, out, size); break;
        default: renderBuzz (sync, out, size); break;
    }
}

void AtlasAnalogOscillator::renderStepped (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut) noexcept
{
    // One loop per shape, so the shape's choices are made once rather than at every sample.
    switch (shape)
    {
        case saw: renderSteppedAs<saw> (sync, out, size, syncOut); break;
        case variableSaw: renderSteppedAs<variableSaw> (sync, out, size, syncOut); break;
        case csSaw: renderSteppedAs<csSaw> (sync, out, size, syncOut); break;
        default: renderSteppedAs<square> (sync, out, size, syncOut); break;
    }
}

template <int32_t steppedShape>
void AtlasAnalogOscillator::renderSteppedAs (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut) noexcept
{
    const uint32_t delta = rampDelta (size);
    uint32_t inc = previousIncrement;

    // Shape constants of the block.
    const uint32_t sawSplit = (uint32_t) std::max<int32_t> (parameter, 1024) << 16;
    const int32_t notch = (auxParameter >> 2) - 2048;
    const uint32_t squareEdge = (uint32_t) (32768 - std::min<int32_t> (parameter, 32000)) << 16;
    notchLevel = (int16_t) notch;
    // The CS saw's notch is at least 8 samples wide, so its edge never shares a sample with the
    // wrap; 8 x increment passes 2^32 at the top notes.
    const auto notchEnd = (uint32_t) std::min<uint64_t> (
        std::max<uint64_t> ((uint64_t) parameter * 49152u, (uint64_t) increment * 8u), 0xFFFFFFFFu);

    // The oscillator's state in locals: the sync marks written out are bytes, which the compiler
    // must assume could be any member, so members would go through memory at every sample.
    uint32_t cycle = phase;
    bool isHigh = high;
    int32_t carried = nextSample;

    for (int i = 0; i < size; ++i)
    {
        inc += delta;
        cycle += inc;

        const auto naive = [&] (uint32_t p) -> int32_t {
            switch (steppedShape)
            {
                case saw: return (int32_t) (p >> 17);
                case variableSaw: return (int32_t) ((p >> 18) + ((p - sawSplit) >> 18));
                case csSaw: return p < notchEnd ? notch : (int32_t) (p >> 18);
                default: return isHigh ? 32767 : 0;
            }
        };

        const uint32_t perT = std::max<uint32_t> (inc >> 16, 1);
        const auto since = [perT] (uint32_t phaseSince) { return std::min<uint32_t> (phaseSince / perT, 65535); };

        const uint8_t mark = sync != nullptr ? sync[i] : 0;
        const uint32_t restartT = mark > 0 ? (uint32_t) (mark - 1) << 9 : 0;
        // An edge at `t` before the end happened when no restart came after it.
        const auto happened = [mark, restartT] (uint32_t t) { return mark == 0 || t > restartT; };

        StepAccumulator acc { carried, 0 };

        if (cycle < inc && happened (since (cycle)))
        {
            const uint32_t t = since (cycle);
            switch (steppedShape)
            {
                case saw: acc.step (32768, t); break;
                case variableSaw: acc.step (16384, t); break;
                case csSaw: acc.step (16383 - notch, t); break;
                default:
                    if (isHigh)
                        acc.step (32767, t);
                    isHigh = false;
                    break;
            }
        }

        if (steppedShape == variableSaw || steppedShape == csSaw)
        {
            const uint32_t edge = steppedShape == variableSaw ? sawSplit : notchEnd;
            const uint32_t past = cycle - edge;
            if (past < inc && cycle >= edge && happened (since (past)))
                acc.step (steppedShape == variableSaw ? 16384 : notch - (int32_t) (edge >> 18), since (past));
        }
        else if (steppedShape == square && ! isHigh && cycle >= squareEdge && happened (since (cycle - squareEdge)))
        {
            acc.step (-32767, since (cycle - squareEdge));
            isHigh = true;
        }

        if (mark > 0)
        {
            const uint32_t restartPhase = restartT * (inc >> 16);
            const uint32_t atRestart = cycle - restartPhase;
            const int32_t before = naive (atRestart);
            isHigh = false;
            acc.step (before - naive (0), restartT);
            cycle = restartPhase;
        }

        acc.next += naive (cycle);

        if (syncOut != nullptr)
            syncOut[i] = cycle < inc ? (uint8_t) (cycle / std::max<uint32_t> (inc >> 7, 1) + 1) : 0;

        out[i] = saturate16 (2 * acc.current - (steppedShape == csSaw ? 16384 : 32768));
        carried = acc.next;
    }

    previousIncrement = inc;
    phase = cycle;
    high = isHigh;
    nextSample = carried;
}

void AtlasAnalogOscillator::renderTriangle (const uint8_t* sync, int16_t* out, int size) noexcept
{
    const uint32_t delta = rampDelta (size);
    uint32_t inc = previousIncrement;

    for (int i = 0; i < size; ++i)
    {
        inc += delta;
        const uint32_t p1 = (sync != nullptr && sync[i] != 0 ? 0 : phase) + inc / 2;
        const uint32_t p2 = p1 + inc / 2;
        phase = p2;
        out[i] = saturate16 ((trianglePoint (p1) >> 1) + (trianglePoint (p2) >> 1));
    }

    previousIncrement = inc;
}

void AtlasAnalogOscillator::renderSine (const uint8_t* sync, int16_t* out, int size) noexcept
{
    const uint32_t delta = rampDelta (size);
    uint32_t inc = previousIncrement;

    // The phases of a run first (a short chain), then their sines, eight at a time where the
    // processor has AVX2.
    constexpr int run = 24;
    const bool wide = dsp::cpuHasAvx2();
    for (int start = 0; start < size; start += run)
    {
        const int count = std::min (run, size - start);
        alignas (32) uint32_t phases[run];
        for (int j = 0; j < count; ++j)
        {
            inc += delta;
            phase = sync != nullptr && sync[start + j] != 0 ? 0 : phase + inc;
            phases[j] = phase;
        }

        int j = 0;
#if defined(__x86_64__)
        if (wide)
            j = sinesWide (phases, out + start, count);
#endif
        for (; j < count; ++j)
            out[start + j] = saturate16 (atlasSine (phases[j]));
    }

    previousIncrement = inc;
}

void AtlasAnalogOscillator::renderFold (const uint8_t* sync, int16_t* out, int size) noexcept
{
    const uint32_t delta = rampDelta (size);
    uint32_t inc = previousIncrement;
    const bool sine = shape == sineFold;
    const auto& table = sine ? atlasSineFoldTable : atlasTriangleFoldTable;
    const int32_t rampStep = (32767 / 24) * (parameter - previousParameter);
    int32_t ramp = 0;

    // The phases and gains of a run first (a short chain), then the folds of the run in a loop
    // of their own with the wave chosen once: the table reads of one sample need not wait on
    // the last.
    constexpr int run = 32;
    for (int start = 0; start < size; start += run)
    {
        const int count = std::min (run, size - start);
        uint32_t p1[run], p2[run];
        int32_t gain[run];

        for (int j = 0; j < count; ++j)
        {
            inc += delta;
            ramp += rampStep;
            const int32_t current = previousParameter + (ramp >> 15);
            gain[j] = ((current * 30720) >> 15) + 2048;

            const int i = start + j;
            p1[j] = (sync != nullptr && sync[i] != 0 ? 0 : phase) + inc / 2;
            p2[j] = p1[j] + inc / 2;
            phase = p2[j];
        }

        const auto foldAll = [&] (auto wave) {
            for (int j = 0; j < count; ++j)
            {
                const int32_t a = lookupBipolar (table, (wave (p1[j]) * gain[j]) >> 15);
                const int32_t b = lookupBipolar (table, (wave (p2[j]) * gain[j]) >> 15);
                // Halves of two table values always fit 16 bits.
                out[start + j] = (int16_t) ((a >> 1) + (b >> 1));
            }
        };
        if (sine)
            foldAll ([] (uint32_t p) { return atlasSine (p); });
        else
            foldAll ([] (uint32_t p) { return trianglePoint (p); });
    }

    previousIncrement = inc;
    previousParameter = parameter;
}

void AtlasAnalogOscillator::renderBuzz (const uint8_t* sync, int16_t* out, int size) noexcept
{
    const int32_t a = pitch + ((32767 - parameter) >> 1);
    const int32_t b = a >> 10;
    const int32_t lower = std::min (b, atlasBuzzTableCount - 1);
    const int32_t upper = std::min (b + 1, atlasBuzzTableCount - 1);
    const int32_t blend = (a * 64) & 0xFFFF;

    const auto read = [] (int32_t table, uint32_t p) {
        const auto i = (size_t) (table * atlasBuzzTableStride) + (p >> 24);
        const int32_t x = atlasBuzzTables[i];
        const int32_t y = atlasBuzzTables[i + 1];
        return x + (int32_t) (((int64_t) (y - x) * (int32_t) ((p >> 8) & 0xFFFF)) >> 16);
    };

    for (int i = 0; i < size; ++i)
    {
        phase = sync != nullptr && sync[i] != 0 ? 0 : phase + increment;
        const int32_t x = read (lower, phase);
        const int32_t y = read (upper, phase);
        out[i] = saturate16 (x + (int32_t) (((int64_t) (y - x) * blend) >> 16));
    }
}

} // namespace tulvex
