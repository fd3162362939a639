#include "modules/atlas/AtlasEngine.h"

#include "modules/atlas/AtlasAnalogModels.h"
#include "modules/atlas/AtlasMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex
{
namespace
{

static_assert (std::is_trivially_copyable_v<AtlasEngine> && std::is_standard_layout_v<AtlasEngine>,
               "the engine is one plain record, zeroed in place");

constexpr double pi = 3.14159265358979323846;
constexpr int32_t middleC = 7680;
constexpr uint32_t randomSeed = 0x19790521;
constexpr int lastAnalogModel = 12;
constexpr int combModel = 15;
constexpr int firstDigitalModel = 13;
constexpr int32_t pitchAveragingAbove = 11520; // note 90

// A float in [0, 1] from a control; NaN reads as 0.
float unitControl (float x) noexcept
{
    return x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
}

// The resampler's read: tap k is the sample k steps older than the newest. Four running sums
// rather than one, so the products do not wait on each other; written out in SSE because the
// compiler leaves the loop scalar once it is inlined into the run.
#if defined(__SSE2__)
struct Coefficients
{
    explicit Coefficients (const float* row) noexcept
    {
        for (int q = 0; q < AtlasEngine::taps / 4; ++q)
            quads[q] = _mm_loadu_ps (row + 4 * q);
    }
    __m128 quads[AtlasEngine::taps / 4];
};

inline __attribute__ ((always_inline)) float sumTaps (const float* history, const Coefficients& c) noexcept
{
    __m128 sums = _mm_setzero_ps();
    for (int q = 0; q < AtlasEngine::taps / 4; ++q)
        sums = _mm_add_ps (sums, _mm_mul_ps (_mm_loadu_ps (history + 4 * q), c.quads[q]));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, sums);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
#else
struct Coefficients
{
    explicit Coefficients (const float* row) noexcept : taps (row) {}
    const float* taps;
};

inline float sumTaps (const float* history, const Coefficients& c) noexcept
{
    std::array<float, 4> sums {};
    for (int k = 0; k < AtlasEngine::taps; k += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[(size_t) lane] += history[k + lane] * c.taps[k + lane];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
#endif

int phaseOf (double readPos) noexcept
{
    return std::clamp ((int) (readPos * 256.0), 0, AtlasEngine::phases - 1);
}

} // namespace

AtlasEngine* AtlasEngine::create()
{
    auto* engine = new AtlasEngine(); // value-initialised: every byte of the record is zero
    engine->blockIndex = blockSize;
    engine->readPos = 0.0;
    engine->step = 1.0;
    engine->randomState = randomSeed;
    engine->triggerLatch = 0;
    return engine;
}

void AtlasEngine::destroy (AtlasEngine* engine) noexcept
{
    delete engine;
}

void AtlasEngine::setSampleRate (double rate) noexcept
{
    rate = rate >= 8000.0 ? rate : 8000.0;

    std::memset (static_cast<void*> (this), 0, offsetof (AtlasEngine, model) + sizeof (model));
    reset();

    digital.strike = true;
    model = 1;
    timbre = colour = 16384;
    blockIndex = blockSize;
    ringPos = 0;
    pitch = middleC;
    readPos = 0.0;
    triggerLatch = 0;
    randomState = randomSeed;
    step = internalRate / rate;

    ring.fill (0.0f);
    if (rate != sincTableRate)
        buildSincTable (rate);
}

void AtlasEngine::reset() noexcept
{
    for (auto& osc : analog)
        osc.reset();
    digital.reset();
    morphFilter = 0;
    previousColour = 0;
}

void AtlasEngine::buildSincTable (double rate) noexcept
{
    const double fc = std::min (rate / internalRate, 1.0) * 0.9;

    for (int b = 0; b < phases; ++b)
    {
        double row[taps];
        double sum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            const double h = i - 15 + b / 256.0;
            const double s = std::abs (h) < 1e-9 ? fc : std::sin (pi * fc * h) / (pi * h);
            const double w = 0.42 - 0.5 * std::cos (2.0 * pi * i / 31.0) + 0.08 * std::cos (4.0 * pi * i / 31.0);
            row[i] = w * s;
            sum += row[i];
        }
        for (int i = 0; i < taps; ++i)
            sincTable[(size_t) b][(size_t) i] = (float) (row[i] / sum);
    }

    sincTableRate = rate;
}

float AtlasEngine::render (float note, float newTimbre, float newColour, int newModel, bool trigger) noexcept
{
    triggerLatch |= trigger ? 1 : 0;
    readPos += step;

    while (readPos >= 1.0)
    {
        readPos -= 1.0;
        if (blockIndex >= blockSize)
            renderNextBlock (note, newTimbre, newColour, newModel);

        ringPos = (ringPos - 1) & (ringSize - 1);
        ++blockIndex;
    }

    return sumTaps (ring.data() + ringPos, Coefficients (sincTable[(size_t) phaseOf (readPos)].data()));
}

void AtlasEngine::renderRun (const uint8_t* triggers, AtlasControlSource controls, const void* context, float* out,
                             int count) noexcept
{
    // The resampler's position in locals, so the walk does not store it back at every step.
    double position = readPos;
    int32_t newest = ringPos;
    int32_t used = blockIndex;
    uint8_t latch = triggerLatch;

    const auto advance = [&] (int j) {
        if (used >= blockSize)
        {
            const AtlasControls c = controls (context, j);
            ringPos = newest;
            triggerLatch = latch;
            renderNextBlock (c.note, c.timbre, c.colour, c.model);
            latch = triggerLatch;
            used = blockIndex;
        }
        newest = (newest - 1) & (ringSize - 1);
        ++used;
    };

    // At host rates that divide the internal one (48 and 96 kHz) the position stays exactly 0:
    // every host sample takes the same whole number of internal samples and reads phase 0, so
    // the walk needs no floating-point chain from one sample to the next.
    const int wholeStep = (int) step;
    if (position == 0.0 && step >= 1.0 && step == (double) wholeStep)
    {
        const Coefficients coefficients (sincTable[0].data());
        for (int j = 0; j < count; ++j)
        {
            latch |= triggers[j];
            if (used + wholeStep <= blockSize)
            {
                newest = (newest - wholeStep) & (ringSize - 1);
                used += wholeStep;
            }
            else
            {
                for (int k = 0; k < wholeStep; ++k)
                    advance (j);
            }
            out[j] = sumTaps (ring.data() + newest, coefficients);
        }
    }
    else
    {
        for (int j = 0; j < count; ++j)
        {
            latch |= triggers[j];
            position += step;

            while (position >= 1.0)
            {
                position -= 1.0;
                advance (j);
            }

            out[j] = sumTaps (ring.data() + newest, Coefficients (sincTable[(size_t) phaseOf (position)].data()));
        }
    }

    readPos = position;
    ringPos = newest;
    blockIndex = used;
    triggerLatch = latch;
}

void AtlasEngine::renderNextBlock (float note, float newTimbre, float newColour, int newModel) noexcept
{
    const float scaledNote = note * 128.0f;
    pitch = (int16_t) (scaledNote >= 0.0f ? std::min (scaledNote, 16383.0f) : 0.0f);
    colour = (int16_t) (unitControl (newColour) * 32767.0f);
    timbre = (int16_t) (unitControl (newTimbre) * 32767.0f);

    const int32_t m = std::clamp (newModel, 0, numModels - 1);
    if (m != model)
        digital.strike = true;
    model = m;

    blockFlags.fill (0);
    if (triggerLatch != 0)
    {
        digital.strike = true;
        blockFlags[0] = 1;
        triggerLatch = 0;
    }

    renderModel (blockFlags.data(), block.data(), blockSize);
    blockIndex = 0;

    // The whole block goes into the ring now, at the places it will take as it is read: storing
    // each sample just before the taps read it would stall every read on the fresh store. The
    // places lie beyond the taps of every read until then (ringSize >= taps + blockSize).
    // Sample i goes to place ringPos - 1 - i: one run down to place 0, then (when the block wraps)
    // one from the top of the ring, each a plain loop that vectorises.
    static_assert (ringSize >= taps + blockSize);
    const auto store = [this] (int firstPlace, const int16_t* newestFirst, int n) {
        float* low = ring.data() + firstPlace;
        float* high = low + ringSize;
        for (int m = 0; m < n; ++m)
        {
            const float x = (float) newestFirst[n - 1 - m] * (1.0f / 32768.0f);
            low[m] = x;
            high[m] = x;
        }
    };
    const int beforeWrap = std::min<int> (ringPos, blockSize);
    store (ringPos - beforeWrap, block.data(), beforeWrap);
    store (ringSize - (blockSize - beforeWrap), block.data() + beforeWrap, blockSize - beforeWrap);
}

void AtlasEngine::renderModel (const uint8_t* flags, int16_t* out, int size) noexcept
{
    if (model <= lastAnalogModel)
    {
        atlas::renderAnalogModel (*this, model, flags, out, size);
        return;
    }

    if (model == combModel)
    {
        auto& source = analog[0];
        source.shape = AtlasAnalogOscillator::saw;
        source.parameter = 0;
        source.pitch = pitch;
        source.render (flags, out, size);
    }

    digital.timbre = timbre;
    digital.colour = colour;
    digital.pitch = pitch > pitchAveragingAbove && digital.pitch > pitchAveragingAbove
                        ? (int16_t) ((pitch + digital.pitch) >> 1)
                        : pitch;
    digital.shape = model - firstDigitalModel;
    digital.render (flags, out, size, randomState);
}

} // namespace tulvex
