/*
 * Drives the Atlas models through a resampler. Each host-rate render call advances a fractional
 * read position by step internal samples. Whenever the current block is used up, a fresh block is
 * rendered from the current controls. The output is read by windowed-sinc interpolation from a
 * ring of recent samples. setSampleRate clears the record and rebuilds the sinc table when the
 * rate changes, and renderModel routes each block to the analog models or to the digital
 * oscillator.
 */
#include "modules/atlas/AtlasEngine.h"

#include "modules/atlas/AtlasAnalogModels.h"
#include "modules/atlas/AtlasMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace tulvex
{
namespace
{

// setSampleRate clears the record with memset, and these properties are what make that valid.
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
    // Comparisons with NaN are false, so NaN takes the 0 branch.
    return x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
}

} // namespace

AtlasEngine* AtlasEngine::create()
{
    auto* engine = new AtlasEngine(); // value-initialised: every byte of the record is zero
    // Marking the block as used up makes the first render call produce a block.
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
    // Rates below 8000, and NaN, become 8000.
    rate = rate >= 8000.0 ? rate : 8000.0;

    // Zeroes every byte from the start of the record through model. Members laid out after model
    // are either set below or kept.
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
    // Internal samples per host sample. When the internal rate is twice the host rate, step is 2.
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
    // Cutoff in cycles per internal sample, at 90% of the lower of the two Nyquist frequencies.
    const double fc = std::min (rate / internalRate, 1.0) * 0.9;

    for (int b = 0; b < phases; ++b)
    {
        double row[taps];
        double sum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            // Tap i sits i − 15 samples from the centre, shifted by b/256. A Blackman window
            // spanning 31 tapers the sinc, and each row is scaled to sum to 1 so a constant input
            // passes unchanged.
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
    // A trigger is latched until the next block starts, so one arriving mid-block is not lost.
    triggerLatch |= trigger ? 1 : 0;
    readPos += step;

    while (readPos >= 1.0)
    {
        readPos -= 1.0;
        if (blockIndex >= blockSize)
            renderNextBlock (note, newTimbre, newColour, newModel);

        // The ring position steps down one place per internal sample, so the newest sample is at
        // ringPos and older ones lie above it.
        ringPos = (ringPos - 1) & (ringSize - 1);
        ++blockIndex;
    }

    return atlas::sumTaps (ring.data() + ringPos,
                           atlas::Coefficients (sincTable[(size_t) atlas::phaseOf (readPos)].data()));
}

void AtlasEngine::renderNextBlockAt (int index, AtlasControlSource controls, const void* context) noexcept
{
    const AtlasControls c = controls (context, index);
    renderNextBlock (c.note, c.timbre, c.colour, c.model);
}

void AtlasEngine::renderNextBlock (float note, float newTimbre, float newColour, int newModel) noexcept
{
    const float scaledNote = note * 128.0f;
    // The note is scaled to 1/128 semitone and clamped to 0..16383. NaN gives 0.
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
            // Each value is also written ringSize places higher, so taps that start near the top
            // of the ring read on without wrapping.
            high[m] = x;
        }
    };
    // Worked example with ringPos 10 and a 24-sample block: samples 0..9 go to places 9..0, and
    // samples 10..23 go to ringSize − 1 down to ringSize − 14.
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
        // For the comb model, analog[0] renders a plain saw into out, and the comb shape then
        // filters it in place.
        auto& source = analog[0];
        source.shape = AtlasAnalogOscillator::saw;
        source.parameter = 0;
        source.pitch = pitch;
        source.render (flags, out, size);
    }

    digital.timbre = timbre;
    digital.colour = colour;
    // Above note 90, when the previous digital pitch was also above it, the pitch moves halfway
    // per block. For example, 12000 following 11600 becomes 11800.
    digital.pitch = pitch > pitchAveragingAbove && digital.pitch > pitchAveragingAbove
                        ? (int16_t) ((pitch + digital.pitch) >> 1)
                        : pitch;
    digital.shape = model - firstDigitalModel;
    digital.render (flags, out, size, randomState);
}

} // namespace tulvex
