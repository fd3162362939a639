#pragma once

#include "modules/atlas/AtlasAnalogOscillator.h"
#include "modules/atlas/AtlasDigitalOscillator.h"
#include "modules/atlas/AtlasResamplerTaps.h"

#include <array>
#include <cstdint>

namespace tulvex
{

// The controls of the voice at one host sample: note in semitones (MIDI numbering), timbre and
// colour 0..1, model 0..46.
struct AtlasControls
{
    float note;
    float timbre;
    float colour;
    int model;
};

// Gives the controls at host sample `index` of a run; asked only where an internal block starts.
using AtlasControlSource = AtlasControls (*) (const void* context, int index) noexcept;

// The macro-oscillator voice of one Atlas module: integer models rendered at 96 kHz in blocks
// of 24 samples (controls sampled once per block), resampled to the host rate through a
// 32-tap windowed sinc with 256 phases. One heap record per module, zero-filled by create;
// nothing allocates after that. Audio thread only, except create, destroy and setSampleRate
// (message thread, or the audio thread's owner while audio is stopped).
struct AtlasEngine
{
    static constexpr int blockSize = 24;
    static constexpr int numModels = 47;
    static constexpr int ringSize = 64;
    static constexpr int taps = atlas::resamplerTaps;
    static constexpr int phases = atlas::resamplerPhases;
    static constexpr double internalRate = 96000.0;

    // Zero-filled record with its starting values; destroy releases it (null is ignored).
    static AtlasEngine* create();
    static void destroy (AtlasEngine* engine) noexcept;

    // Clears the voice and sets the resampler for a host rate (Hz, at least 8000). The sinc
    // table is rebuilt only when the rate differs from the one it was built for.
    void setSampleRate (double rate) noexcept;

    // Puts every oscillator back to its start.
    void reset() noexcept;

    // One host-rate sample, nominally +-1: note in semitones (MIDI numbering), timbre and colour
    // 0..1, model 0..46; a trigger takes effect at the next internal block.
    float render (float note, float newTimbre, float newColour, int newModel, bool trigger) noexcept;

    // `count` host samples, each as render gives it with the controls the source gives for its
    // index and the trigger of `triggers` (0 or 1 per sample), handed to sink (index, sample) as
    // they are made: a sink that filters them runs its chain alongside the resampler's work. The
    // controls are asked for only where an internal block starts, so the caller works them out
    // once per block rather than once per sample.
    template <typename Sink>
    void renderRun (const uint8_t* triggers, AtlasControlSource controls, const void* context, int count,
                    Sink&& sink) noexcept;

    // renderRun into `out`.
    void renderRun (const uint8_t* triggers, AtlasControlSource controls, const void* context, float* out,
                    int count) noexcept
    {
        renderRun (triggers, controls, context, count, [out] (int j, float y) { out[j] = y; });
    }

    // Renders the current model into `out` (size samples, at most blockSize).
    void renderModel (const uint8_t* flags, int16_t* out, int size) noexcept;

    int16_t timbre; // 0..32767, set once per block
    int16_t colour;
    int16_t previousColour;
    int16_t pitch; // note x 128, 0..16383
    std::array<uint8_t, blockSize> syncBuffer;
    std::array<int16_t, blockSize> auxBuffer;
    int32_t morphFilter;
    std::array<AtlasAnalogOscillator, 3> analog;
    AtlasDigitalOscillator digital;
    int32_t model;
    std::array<int16_t, blockSize> block;
    std::array<uint8_t, blockSize> blockFlags; // byte 0 = trigger
    // The last ringSize internal samples twice over, newest first from ringPos, so the taps of
    // a read lie side by side whatever the position.
    std::array<float, 2 * ringSize> ring;
    std::array<std::array<float, taps>, phases> sincTable; // row = phase, column = tap
    int32_t blockIndex;                                    // next sample of block to consume; blockSize = used up
    int32_t ringPos;
    double readPos;
    double step; // internal samples per host sample
    uint32_t randomState;
    uint8_t triggerLatch;
    double sincTableRate; // the host rate sincTable was built for; 0 = never built

private:
    void buildSincTable (double rate) noexcept;
    void renderNextBlock (float note, float newTimbre, float newColour, int newModel) noexcept;
    void renderNextBlockAt (int index, AtlasControlSource controls, const void* context) noexcept;
};

template <typename Sink>
void AtlasEngine::renderRun (const uint8_t* triggers, AtlasControlSource controls, const void* context, int count,
                             Sink&& sink) noexcept
{
    // The resampler's position in locals, so the walk does not store it back at every step.
    double position = readPos;
    int32_t newest = ringPos;
    int32_t used = blockIndex;
    uint8_t latch = triggerLatch;

    const auto advance = [&] (int j) {
        if (used >= blockSize)
        {
            ringPos = newest;
            triggerLatch = latch;
            renderNextBlockAt (j, controls, context);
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
        const atlas::Coefficients coefficients (sincTable[0].data());
        for (int j = 0; j < count;)
        {
#if defined(__SSE2__)
            // Four samples at once while they take no new internal block.
            if (j + 4 <= count && used + 4 * wholeStep <= blockSize)
            {
                const float* history[4];
                for (int k = 0; k < 4; ++k)
                {
                    latch |= triggers[j + k];
                    newest = (newest - wholeStep) & (ringSize - 1);
                    history[k] = ring.data() + newest;
                }
                used += 4 * wholeStep;
                alignas (16) float four[4];
                _mm_store_ps (four, atlas::sumTapsFour (history, coefficients));
                for (int k = 0; k < 4; ++k)
                    sink (j + k, four[k]);
                j += 4;
                continue;
            }
#endif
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
            sink (j, atlas::sumTaps (ring.data() + newest, coefficients));
            ++j;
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

            sink (j, atlas::sumTaps (ring.data() + newest,
                                     atlas::Coefficients (sincTable[(size_t) atlas::phaseOf (position)].data())));
        }
    }

    readPos = position;
    ringPos = newest;
    blockIndex = used;
    triggerLatch = latch;
}

} // namespace tulvex
