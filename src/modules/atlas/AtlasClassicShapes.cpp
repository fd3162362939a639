// Ring, Saw Swarm, Comb, Circuit Toy, the four digital filters and VOSIM.

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex::atlas
{
namespace
{

// A quarter of the 2^32 phase cycle. The ring carrier is read this far ahead of the oscillator
// phase.
constexpr uint32_t quarterCycle = 1u << 30;

} // namespace

// Multiplies three sines and passes the product through the soft-clip table. The carrier runs on
// the oscillator phase. The two modulators sit up to about 32 semitones either side of the pitch,
// set by timbre and colour. For example, timbre 32767 gives 16383 >> 2 = 4095 units of 1/128
// semitone.
void renderRing (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    struct Ring
    {
        uint32_t modulator[2];
    };
    ShapeState<Ring> s (osc);

    const uint32_t inc1 = atlasPhaseIncrement (osc.pitch + ((osc.timbre - 16384) >> 2));
    const uint32_t inc2 = atlasPhaseIncrement (osc.pitch + ((osc.colour - 16384) >> 2));

    for (int i = 0; i < size; ++i)
    {
        // A sync mark restarts the carrier at 0. Each modulator is placed one step past 0.
        if (marked (sync, i))
        {
            osc.phase = 0;
            s->modulator[0] = inc1;
            s->modulator[1] = inc2;
        }
        else
        {
            osc.phase += osc.increment;
            s->modulator[0] += inc1;
            s->modulator[1] += inc2;
        }

        const int32_t carrier = atlasSine (osc.phase + quarterCycle);
        const int32_t x = (((carrier * atlasSine (s->modulator[0])) >> 16) * atlasSine (s->modulator[1])) >> 16;
        block[i] = (int16_t) lookupBipolar (atlasSoftClipTable, x);
    }
}

void renderSawSwarm (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size,
                     uint32_t& random) noexcept
{
    constexpr int saws = 7;
    constexpr int centre = 3; // the undetuned saw runs on the main phase
    struct Swarm
    {
        uint32_t phases[saws];
        int32_t lp;
        int32_t bp;
        uint32_t increments[saws]; // for tunedPitch and tunedTimbre, when tuned
        int32_t tunedPitch;
        int32_t tunedTimbre;
        bool tuned;
    };
    ShapeState<Swarm> s (osc);

    // A trigger gives the six outer saws random phases from the engine's generator. Clearing
    // strike makes each trigger act only once.
    if (osc.strike)
    {
        for (int k = 0; k < saws; ++k)
            if (k != centre)
                s->phases[k] = atlasRandom (random);
        osc.strike = false;
    }

    // The increments follow pitch and timbre alone: worked out again only when one moves.
    if (! s->tuned || s->tunedPitch != osc.pitch || s->tunedTimbre != osc.timbre)
    {
        // Spread grows with the square of timbre: timbre 0 gives 2048 and timbre 32767 gives
        // 33791² >> 9 = 2230140. At full timbre the outermost saws sit 3 × 2230140 >> 16 = 102
        // units, about 0.8 semitone, from the centre.
        const int32_t spread = ((osc.timbre + 1024) * (osc.timbre + 1024)) >> 9;
        for (int k = 0; k < saws; ++k)
        {
            const int32_t detune = spread * (k - centre);
            // The whole part of detune shifts the pitch. Its low 16 bits interpolate between the
            // increments at p and p + 1. For negative values the shift floors, so −1.5 becomes −2
            // plus a fraction of 32768.
            const int32_t p = osc.pitch + (detune >> 16);
            const int64_t a = atlasPhaseIncrement (p);
            const int64_t b = atlasPhaseIncrement (p + 1);
            s->increments[k] = (uint32_t) (a + (((b - a) * (detune & 0xFFFF)) >> 16));
        }
        s->tunedPitch = osc.pitch;
        s->tunedTimbre = osc.timbre;
        s->tuned = true;
    }
    const uint32_t* increments = s->increments;

    // The term 3 × colour − 32766 crosses zero near colour 10922, and its slope doubles below that
    // point. Colour 0 gives −8192 and colour 32767 gives 8191, so the cutoff spans 64 semitones
    // either side of the pitch.
    const int32_t colourOffset = 3 * osc.colour - 32766;
    const int32_t e = osc.colour > 10921 ? colourOffset * 4 : colourOffset * 8;
    const int32_t k = atlasCutoff (osc.pitch + (e >> 5));

    // The saws' sum for a whole piece first, one saw at a time in loops that vectorise (a sync
    // mark zeroes every phase); then the soft clip and the filter, sample by sample. The centre
    // saw runs on the oscillator's own phase.
    for (int start = 0; start < size; start += maxPiece)
    {
        const int count = std::min (maxPiece, size - start);
        int32_t sums[maxPiece];
        // The 4096 start is a bias. Each saw adds phase >> 19 (0..8191), so seven saws give sums
        // of 4096..61433 and table indices of 16..239.
        std::fill (sums, sums + count, 4096);
        // ORing the piece's sync bytes lets an unsynced piece skip the per-sample mark test.
        uint8_t marks = 0;
        if (sync != nullptr)
            for (int i = 0; i < count; ++i)
                marks |= sync[start + i];
        const bool synced = marks != 0;

        // The centre saw's phase is copied in from osc.phase and back out afterwards, so osc.phase
        // advances with that saw.
        s->phases[centre] = osc.phase;
        for (int j = 0; j < saws; ++j)
        {
            uint32_t phase = s->phases[j];
            const uint32_t step = increments[j];
            if (synced)
            {
                for (int i = 0; i < count; ++i)
                {
                    phase = marked (sync, start + i) ? 0 : phase + step;
                    sums[i] += (int32_t) (phase >> 19);
                }
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    phase += step;
                    sums[i] += (int32_t) (phase >> 19);
                }
            }
            s->phases[j] = phase;
        }
        osc.phase = s->phases[centre];

        int32_t lp = s->lp, bp = s->bp;
        for (int i = 0; i < count; ++i)
        {
            const int32_t y = interpolate8 (atlasSoftClipTable, sums[i] >> 8, sums[i] & 255);
            // A state-variable filter with damping 65534/32768, close to 2. The block receives its
            // high-pass output.
            lp = clampSampleRarely (lp + (((int64_t) bp * k) >> 15));
            const int64_t hp = y - (((int64_t) bp * 65534) >> 15) - lp;
            bp = clampSampleRarely (bp + ((hp * k) >> 15));
            block[start + i] = (int16_t) clampSample (hp);
        }
        s->lp = lp;
        s->bp = bp;
    }
}

// Filters, in place, whatever samples are already in block, through a fractional delay with
// feedback. Sync marks are ignored.
void renderComb (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr uint32_t mask = AtlasDigitalOscillator::delaySamples - 1;
    struct Comb
    {
        int32_t tuning;
    };
    ShapeState<Comb> s (osc);

    // Tuning glides per block toward the pitch plus up to 64 semitones of timbre offset, keeping
    // 15/16 of the old value each time. After a change of shape it glides up from 0.
    s->tuning = (((osc.timbre - 16384) >> 1) + osc.pitch + 15 * s->tuning) >> 4;
    // The period is in 16.16 samples. The cap 1 << 29 is 8192 samples, the size of the delay
    // memory.
    const uint32_t delay = std::min<uint32_t> (atlasPeriod (s->tuning), 1u << 29);
    const int32_t feedback = interpolate8 (atlasSoftClipTable, (2 * osc.colour) >> 8, (2 * osc.colour) & 255);
    const uint32_t whole = delay >> 16;
    // The 16-bit fraction is halved to 15 bits to match the >> 15 interpolation below.
    const int32_t fraction = (int32_t) ((delay & 0xFFFF) >> 1);
    auto& line = osc.delayMemory;
    // Between blocks the write position is stored in osc.phase.
    uint32_t write = osc.phase & mask;

    for (int i = 0; i < size; ++i)
    {
        const int32_t x = block[i];
        const int32_t a = line[(write - whole) & mask];
        const int32_t b = line[(write - whole - 1) & mask];
        const int32_t y = a + (((b - a) * fraction) >> 15);
        // The line stores the fed-back output plus half the input. The block receives y + x / 2.
        line[write] = (int16_t) clampSample (((feedback * y) >> 15) + (x >> 1));
        block[i] = (int16_t) clampSample ((2 * y + x) >> 1);
        write = (write + 1) & mask;
    }

    osc.phase = write;
}

// Each output sample takes four sub-steps at a quarter of the increment. Each sub-step feeds a
// sample-and-hold of a bit-masked phase byte, and the four held bytes are filtered into one
// sample.
void renderCircuitToy (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    struct Toy
    {
        int32_t counter;
        uint8_t held;
    };
    ShapeState<Toy> s (osc);

    // Hold length in sub-steps runs from 512 at timbre 0 down to 1 at timbre 32767, where every
    // sub-step samples afresh.
    const int32_t holdLength = 512 - (osc.timbre >> 6);
    const uint32_t c = (uint32_t) (osc.colour >> 8);
    const uint32_t subIncrement = osc.increment >> 2;

    for (int i = 0; i < size; ++i)
    {
        if (marked (sync, i))
            osc.phase = 0;

        int32_t held[4];
        for (auto& value : held)
        {
            osc.phase += subIncrement;
            if (s->counter >= holdLength)
            {
                // With colour 0 the held byte is simply the phase's top byte.
                s->held = (uint8_t) ((((osc.phase >> 24) ^ (c << 1)) & ~c) + (c >> 1));
                s->counter = 1;
            }
            else
            {
                ++s->counter;
            }
            value = s->held;
        }

        // The weights sum to 56416, so a steady byte b gives (b × 56416 >> 8) − 28208. Byte 128
        // maps to 0, and the output spans −28208 to 27989.
        block[i] = (int16_t) ((((held[1] + held[3]) * 14751 + held[0] * 10530 + held[2] * 16384) >> 8) - 28208);
    }
}

// Used for shapes 4..7. Formant sine a restarts every cycle. Formant sine b restarts every half
// cycle with its sign flipped. Colour crossfades the windowed formant against a resonance built
// from b and its running integral.
void renderDigitalFilter (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size,
                          uint32_t&) noexcept
{
    enum Kind
    {
        lowPass,
        peak,
        bandPass,
        highPass
    };
    struct Filter
    {
        uint32_t a;
        uint32_t b;
        uint32_t formantIncrement;
        int32_t integrator;
        bool negative;
    };
    ShapeState<Filter> s (osc);

    const int kind = osc.shape - 4;
    const uint32_t cycleStart = atlasDigitalFilterPhases[(size_t) kind];
    const uint32_t halfStart = atlasDigitalFilterPhases[kind == peak || kind == highPass ? 5 : 4];
    const uint32_t target = atlasPhaseIncrement (std::min (((osc.timbre - 2048) >> 1) + osc.pitch, 16383));
    const uint32_t from = s->formantIncrement;
    const int32_t colour = osc.colour;
    // The crossfade amount d rises with colour to 65532 at 16383, then falls back. Colour 16384
    // gives 196604 & 0xFFFF = 65532, and colour 32767 gives 131072 & 0xFFFF = 0.
    const int64_t d = colour < 16384 ? 4 * colour : (4 * (65535 - colour)) & 0xFFFF;

    for (int i = 0; i < size; ++i)
    {
        const auto formantIncrement = (uint32_t) rampAt (from, target, i + 1, size);

        if (marked (sync, i))
        {
            osc.phase = 0;
            s->a = cycleStart;
            s->b = halfStart;
            s->integrator = 0;
        }
        else
        {
            const uint32_t before = osc.phase;
            osc.phase += osc.increment;
            // A wrap of the full 32-bit phase restarts a. A wrap of the low 31 bits marks each
            // half cycle.
            s->a = osc.phase < before ? cycleStart : s->a + formantIncrement;
            if ((osc.phase & 0x7FFFFFFF) < (before & 0x7FFFFFFF))
            {
                s->b = halfStart;
                s->negative = ! s->negative;
            }
            else
            {
                s->b += formantIncrement;
            }
        }

        const int64_t w = atlasSine (s->a);
        // Falls from 65535 to 0 over each half cycle, fading b until it restarts.
        const int32_t fall = 65535 - (int32_t) ((osc.phase >> 15) & 0xFFFF);
        int32_t v = (int32_t) (((int64_t) atlasSine (s->b) * fall) >> 16);
        if (s->negative)
            v = -v;
        s->integrator = clampSample (s->integrator + (((int64_t) v * (formantIncrement >> 14)) >> 16));

        const int64_t window =
            colour < 16384 ? 65535 - (osc.phase >> 16) : (osc.phase < 0x80000000u ? osc.phase : ~osc.phase) >> 15;
        int64_t formant, resonance;
        if (kind == bandPass || kind == highPass)
        {
            formant = (w * window) >> 16;
            resonance = v;
        }
        else
        {
            formant = ((window * (w + 32768)) >> 16) - 32768;
            resonance = kind == lowPass ? s->integrator : (v + s->integrator) >> 1;
        }

        block[i] = (int16_t) clampSample (((65535 - d) * formant + resonance * d) >> 16);
    }

    // This block's target is where the next block's ramp starts.
    s->formantIncrement = target;
}

// Two formant sines, tuned by timbre and colour rather than by the pitch, restart every cycle. The
// window table shapes them above a floor of −24576.
void renderVosim (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int32_t rest = -24576;
    struct Vosim
    {
        uint32_t formant[2];
    };
    ShapeState<Vosim> s (osc);

    const uint32_t inc1 = atlasPhaseIncrement (osc.timbre >> 1);
    const uint32_t inc2 = atlasPhaseIncrement (osc.colour >> 1);

    for (int i = 0; i < size; ++i)
    {
        const uint32_t before = osc.phase;
        osc.phase = marked (sync, i) ? 0 : osc.phase + osc.increment;

        if (osc.phase < before || marked (sync, i))
        {
            s->formant[0] = s->formant[1] = 0;
            block[i] = (int16_t) rest;
            continue;
        }

        s->formant[0] += inc1;
        s->formant[1] += inc2;
        const auto index = (size_t) (osc.phase >> 24);
        const int32_t w0 = atlasVosimWindowTable[index];
        const int32_t w1 = atlasVosimWindowTable[index + 1];
        const int32_t window = w0 + (int32_t) (((int64_t) (w1 - w0) * ((osc.phase >> 8) & 0xFFFF)) >> 16);
        const int32_t pulse = (atlasSine (s->formant[0]) >> 1) + (atlasSine (s->formant[1]) >> 2) - rest;
        // The pulse is measured from the floor, so a zero window outputs the floor.
        block[i] = (int16_t) clampSample ((((int64_t) pulse * (window / 2)) >> 15) + rest);
    }
}

} // namespace tulvex::atlas
