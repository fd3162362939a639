// FM, Feedback FM and Chaotic FM. The frame has already turned colour into a modulator pitch
// from the ratio table (16384 = unison).

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex::atlas
{
namespace
{

struct Fm
{
    uint32_t modulator;
    int32_t previousOutput;
};

// Stepped by half its increment, the modulator sits an octave below this pitch.
constexpr int32_t ratioOffset = -6656;

// The timbre ramped from the previous block's across this one, at sample i.
int32_t rampedTimbre (const AtlasDigitalOscillator& osc, int i, int size) noexcept
{
    // Counting from i + 1 puts the block's last sample (i = size - 1) at step size, the end of the
    // ramp. Each shape then stores timbre as smoothTimbre, so the next block's ramp starts where
    // this one ended.
    return (int32_t) rampAt (osc.smoothTimbre, osc.timbre, i + 1, size);
}

// Adds a signed phase offset modulo 2^32.
uint32_t offsetPhase (uint32_t phase, int64_t offset) noexcept
{
    // The round trip through uint64_t keeps the low 32 bits of the two's-complement offset, so a
    // negative offset wraps backwards. For example, an offset of -1 adds 0xFFFFFFFF, which moves
    // the phase back by one.
    return phase + (uint32_t) (uint64_t) offset;
}

} // namespace

void renderFm (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    ShapeState<Fm> s (osc);
    // At colour 16384, colour >> 1 is 8192, and 8192 - 6656 = 1536, one octave. The increment at
    // pitch + 1536, halved, is the increment at the voice's own pitch: unison.
    const uint32_t modulatorIncrement = atlasPhaseIncrement (osc.pitch + (osc.colour >> 1) + ratioOffset) >> 1;

    for (int i = 0; i < size; ++i)
    {
        // A sync mark restarts the carrier and the modulator together, so the modulation pattern
        // stays locked to the sync source.
        if (marked (sync, i))
        {
            osc.phase = 0;
            s->modulator = 0;
        }
        else
        {
            osc.phase += osc.increment;
            s->modulator += modulatorIncrement;
        }

        const int64_t index = rampedTimbre (osc, i, size);
        // index × sine × 4 reaches about 2^32 at full timbre and sine peak (32767 × 32767 × 4), a
        // deviation of up to one whole cycle. That product passes 2^31, hence the 64-bit index.
        block[i] = (int16_t) atlasSine (offsetPhase (osc.phase, index * atlasSine (s->modulator) * 4));
    }

    osc.smoothTimbre = osc.timbre;
}

void renderFeedbackFm (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    ShapeState<Fm> s (osc);
    // At colour 16384, modulatorPitch equals the voice pitch. The +1536 with the halved increment
    // below keeps it there, and the colour extremes move it 8192 units either way.
    const int32_t modulatorPitch = osc.pitch + ((osc.colour - 16384) >> 1);
    const uint32_t modulatorIncrement = atlasPhaseIncrement (modulatorPitch + 1536) >> 1;
    // Depth falls as the modulator rises: full (32767) up to modulatorPitch 9216, and zero from
    // 17408 on.
    const int64_t depthLimit = std::clamp (69631 - 4 * modulatorPitch, 0, 32767);

    for (int i = 0; i < size; ++i)
    {
        if (marked (sync, i))
        {
            osc.phase = 0;
            s->modulator = 0;
        }
        else
        {
            osc.phase += osc.increment;
            s->modulator += modulatorIncrement;
        }

        const int64_t amount = ((depthLimit * rampedTimbre (osc, i, size)) >> 14) & ~(int64_t) 1;
        // The previous output, times 2^14, shifts the modulator's phase. At full scale, 32767 ×
        // 16384 is about 2^29, an eighth of a cycle.
        const int64_t modulation = atlasSine (offsetPhase (s->modulator, (int64_t) s->previousOutput * 16384));
        s->previousOutput = atlasSine (offsetPhase (osc.phase, modulation * amount));
        block[i] = (int16_t) s->previousOutput;
    }

    osc.smoothTimbre = osc.timbre;
}

void renderChaoticFm (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    ShapeState<Fm> s (osc);
    const uint32_t step = atlasPhaseIncrement (osc.pitch + (osc.colour >> 1) + ratioOffset) / 512;

    for (int i = 0; i < size; ++i)
    {
        if (marked (sync, i))
        {
            osc.phase = 0;
            s->modulator = 0;
        }
        else
        {
            osc.phase += osc.increment;
        }

        const int64_t index = rampedTimbre (osc, i, size);
        const int32_t out = atlasSine (offsetPhase (osc.phase, index * atlasSine (s->modulator) * 2));
        // out >> 9 lies in -64..63, so the modulator advances 65 to 192 steps of increment / 512
        // per sample. The output's own level sets how fast its modulator turns.
        s->modulator += step * (uint32_t) ((out >> 9) + 129);
        block[i] = (int16_t) out;
    }

    osc.smoothTimbre = osc.timbre;
}

} // namespace tulvex::atlas
