// Filtered Noise, Twin Peaks, Clocked Noise, Cloud, Particles and Digital Mod.

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex::atlas
{
namespace
{

// About 32 times full scale. Clamping the resonator states here keeps a ringing resonator bounded.
constexpr int32_t stateLimit = 1 << 20; // resonator states, far above full scale

struct Resonator
{
    int64_t cosine; // Q16
    int64_t gain;   // input gain, 1..256
};

// The resonator tables at a pitch: index pitch >> 7 (kept within the coefficient part), a
// 7-bit fraction.
Resonator resonatorAt (int32_t pitch) noexcept
{
    // The table holds atlasResonatorGains cosines followed by as many gains. The clamp keeps i + 1
    // within the cosine half.
    const int32_t p = std::clamp (pitch, 0, (atlasResonatorGains - 2) * 128 + 127);
    const auto i = (size_t) (p >> 7);
    const int32_t fraction = p & 127;
    const auto at = [fraction] (int32_t a, int32_t b) { return (int64_t) a + (((b - a) * fraction) >> 7); };
    const auto& t = atlasResonatorTables;
    return { at (t[i], t[i + 1]), at (t[atlasResonatorGains + i], t[atlasResonatorGains + i + 1]) };
}

// One step of y = 2 r c y1 - r^2 y2 + input (feedback r in Q16).
int32_t resonate (int32_t (&y)[2], int64_t cosine, int64_t r, int64_t input) noexcept
{
    // This is a two-pole resonator with its pole radius r / 65536 and the pole angle given by the
    // cosine.
    const int64_t a1 = (2 * cosine * r) >> 16;
    const int64_t a2 = (r * r) >> 16;
    const int64_t out = ((a1 * y[0]) >> 16) - ((a2 * y[1]) >> 16) + input;
    y[1] = y[0];
    y[0] = (int32_t) std::clamp<int64_t> (out, -stateLimit, stateLimit);
    return y[0];
}

} // namespace

// White noise runs through a state-variable filter: pitch sets the cutoff, timbre sets the damping
// and the gain, and colour crossfades low-pass, band-pass and high-pass.
void renderFilteredNoise (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size,
                          uint32_t& random) noexcept
{
    struct Noise
    {
        int32_t lp;
        int32_t bp;
    };
    ShapeState<Noise> s (osc);

    const int64_t f = atlasCutoff (osc.pitch);
    const int64_t damp = atlasDamp (osc.timbre);
    // Capped at 32767, so after the shift by 15 the gain never exceeds unity.
    const int64_t gain = std::min<int64_t> (atlasNoiseGainTable[(size_t) (osc.timbre >> 7)], 32767);
    const int64_t colour = osc.colour;

    for (int i = 0; i < size; ++i)
    {
        // A signed shift of the whole draw gives noise in ±16384.
        const int64_t x = (int32_t) atlasRandom (random) >> 17;
        s->lp = clampSampleRarely (s->lp + ((f * s->bp) >> 15));
        const int64_t hp = x - ((damp * s->bp) >> 15) - s->lp;
        s->bp = clampSampleRarely (s->bp + ((f * hp) >> 15));

        // Low-pass at colour 0, band-pass at the centre, high-pass at full colour.
        const int64_t y = colour < 16384 ? (s->lp * (16384 - colour) + s->bp * colour) >> 14
                                         : (s->bp * (32768 - colour) + hp * (colour - 16384)) >> 14;
        block[i] = (int16_t) lookupBipolar (atlasSoftClipTable,
                                            (int32_t) std::clamp<int64_t> ((y * gain) >> 15, -32768, 32767));
    }
}

void renderTwinPeaks (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int inputShift = 14;
    struct Peaks
    {
        int32_t y[2][2];
    };
    ShapeState<Peaks> s (osc);

    const Resonator first = resonatorAt (osc.pitch);
    // The second resonator sits up to 8192 pitch units above or below the first, as colour moves
    // from its centre.
    const Resonator second = resonatorAt (osc.pitch + ((osc.colour - 16384) >> 1));
    // r runs 65240..65495, just under 65536, so a higher timbre means a longer ring.
    const int64_t r = (osc.timbre >> 7) + 65240;
    // drive is 8191 at timbre 0 and 0 at full timbre, so the sum is nearly doubled at low timbre.
    const int64_t drive = 8191 - (osc.timbre >> 2);

    // One value is computed per pair and written to both samples.
    for (int i = 0; i + 1 < size; i += 2)
    {
        const int64_t noise = atlasNoise (random);
        const int64_t sum = (int64_t) resonate (s->y[0], first.cosine, r, (first.gain * noise) >> inputShift)
                            + resonate (s->y[1], second.cosine, r, (second.gain * noise) >> inputShift);
        const int64_t x = sum + ((sum * drive) >> 13);
        block[i] = block[i + 1] =
            (int16_t) lookupBipolar (atlasSoftClipTable, (int32_t) std::clamp<int64_t> (x, -32768, 32767));
    }
}

// Held random values are clocked at up to eight times the note. The random sequence starts over at
// a rate set by timbre, and the values are quantised to a number of levels set by colour.
void renderClockedNoise (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size,
                         uint32_t& random) noexcept
{
    struct Clocked
    {
        uint32_t clock;
        uint32_t restart;
        uint32_t generator;
        uint32_t seed;
        int32_t value;
    };
    ShapeState<Clocked> s (osc);

    if (osc.init)
    {
        osc.smoothTimbre = osc.timbre;
        osc.smoothColour = osc.colour;
        osc.init = false;
    }
    // The smoothed controls follow only moves larger than 16 (timbre) or 64 (colour), so small
    // jitter does not change the rates.
    if (std::abs (osc.timbre - osc.smoothTimbre) > 16)
        osc.smoothTimbre = osc.timbre;
    if (std::abs (osc.colour - osc.smoothColour) > 64)
        osc.smoothColour = osc.colour;

    if (osc.strike)
    {
        s->seed = atlasRandom (random);
        s->generator = s->seed;
        osc.strike = false;
    }

    // Eight times the note, or fewer doublings where that would pass 2^31.
    int doublings = 3;
    // For example, an increment of 2^29 shifted by 3 or by 2 reaches 2^31, so one doubling is
    // used, giving 2^30.
    while (doublings > 0 && ((uint64_t) osc.increment << doublings) >= (1ull << 31))
        --doublings;
    const uint32_t clockIncrement = osc.increment << doublings;
    const uint32_t restartIncrement = atlasPhaseIncrement (std::clamp (osc.smoothTimbre - 16384, -16384, 16383));
    // There are (colour >> 10) + 1 levels, at least 2. At colour 0 the step is 32768 and the
    // values are ±16384.
    const int32_t step = 65536 / std::max ((osc.smoothColour >> 10) + 1, 2);

    for (int i = 0; i < size; ++i)
    {
        s->restart += restartIncrement;
        // An unsigned sum smaller than its increment has wrapped.
        if (s->restart < restartIncrement)
        {
            // The pattern starts over: same seed, same clock phase.
            s->generator = s->seed;
            s->clock = 0;
        }

        s->clock += clockIncrement;
        if (s->clock < clockIncrement)
        {
            const auto v = (int32_t) (atlasRandom (s->generator) >> 16);
            s->value = clampSample ((v / step) * step + step / 2 - 32768);
        }
        block[i] = (int16_t) s->value;
    }
}

// Four sine grains with envelopes. At each block, every idle grain has a one-in-four chance to
// start, with a timbre-set envelope rate and a colour-scaled random detune.
void renderCloud (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int grains = 4;
    constexpr uint32_t grainLength = 1u << 24; // envelope phase at the grain's end
    struct Grain
    {
        uint32_t phase;
        uint32_t increment;
        uint32_t envelopePhase;
        uint32_t envelopeIncrement;
    };
    struct Cloud
    {
        Grain grain[grains];
    };
    ShapeState<Cloud> s (osc);
    const auto& envelope = atlasGrainTables.envelope;

    for (auto& g : s->grain)
    {
        // A running grain goes on until its envelope phase passes grainLength. An increment of 0
        // marks a grain as idle.
        if (g.envelopePhase <= grainLength && g.envelopeIncrement != 0)
            continue;
        g.envelopeIncrement = 0;
        if ((atlasRandom (random) & 0xFFFF) >= 16384)
            continue;

        // Colour widens the detune: up to half an octave's worth upwards, half that downwards.
        g.envelopeIncrement = atlasGrainTables.rate[(size_t) (osc.timbre >> 7)] * 8u;
        g.envelopePhase = 0;
        const int32_t c = atlasNoise (random) * osc.colour;
        // c reaches about ±2^30. Shifting by 23 upward and 24 downward gives detune in -64..128 of
        // increment / 256, that is -25% to +50%.
        const int32_t detune = c < 0 ? c >> 24 : c >> 23;
        g.increment = osc.increment + (uint32_t) ((int64_t) (osc.increment / 256) * detune);
    }

    for (int i = 0; i < size; ++i)
    {
        int64_t sum = 0;
        for (auto& g : s->grain)
        {
            if (g.envelopeIncrement == 0)
                continue;
            g.phase += g.increment;
            g.envelopePhase += g.envelopeIncrement;
            // The envelope phase can run past the table before the grain is retired at the next
            // block, so the index is clamped to the last entry.
            const auto index = std::min<size_t> (g.envelopePhase >> 16, envelope.size() - 1);
            sum += ((int64_t) atlasSine (g.phase) * envelope[index]) >> 17;
        }
        block[i] = (int16_t) clampSample (sum);
    }
}

// Random impulses ring three resonators at half rate. Each impulse retunes them around three fixed
// offsets above the pitch, with a random detune scaled by colour.
void renderParticles (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int resonators = 3;
    constexpr int32_t offsets[resonators] { 1536, 2432, 1936 };
    // A pole radius of about 0.992.
    constexpr int64_t feedback = 32506 * 2; // Q16
    constexpr int outputShift = 2;
    struct Particles
    {
        int32_t y[resonators][2];
        int32_t cosine[resonators];
        int32_t gain[resonators];
        int32_t impulse;
        int32_t previous;
    };
    ShapeState<Particles> s (osc);

    // (timbre + 1024) << 9 gives a chance of about 1 in 8192 per step at timbre 0, and about 1 in
    // 248 at full timbre.
    const uint32_t chance = (uint32_t) (osc.timbre + 1024) << 9; // of 2^32 per step

    renderHalfRate (block, size, s->previous, [&] (int) {
        if (atlasRandom (random) < chance)
        {
            for (int k = 0; k < resonators; ++k)
            {
                // Up to about ±2048 pitch units at full colour (32768 × 32767 >> 19).
                const int32_t detune = (atlasNoise (random) * osc.colour) >> 19;
                const Resonator r = resonatorAt (osc.pitch + offsets[k] + detune);
                s->cosine[k] = (int32_t) r.cosine;
                s->gain[k] = (int32_t) r.gain;
            }
            s->impulse = 32767;
        }
        // The impulse decays by 64763 / 65536, about 0.988, each step.
        s->impulse = (s->impulse * 64763) >> 16;

        int64_t sum = 0;
        for (int k = 0; k < resonators; ++k)
            sum += resonate (s->y[k], s->cosine[k], feedback, ((int64_t) s->gain[k] * s->impulse) >> 8);
        return clampSample (sum >> outputShift);
    });
}

// A symbol stream modulates a carrier at the voice pitch. Frames are 1088 two-bit symbols, four
// per byte (272 bytes): 8 zero bytes, 8 sync bytes, and then bytes taken from the smoothed colour.
void renderDigitalMod (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int32_t frameSymbols = 1088;
    constexpr int32_t zeroBytes = 8;
    constexpr int32_t syncBytes = 16; // 4 bytes of 0x99, then 4 of 0xCC
    struct Modem
    {
        uint32_t symbolPhase;
        int32_t symbolIndex;
        int32_t smoothColour;
        int32_t byte;
        int32_t symbol;
    };
    ShapeState<Modem> s (osc);

    if (osc.strike)
    {
        s->symbolPhase = 0;
        s->symbolIndex = 0;
        s->byte = 0;
        s->symbol = 0;
        osc.strike = false;
    }

    // The symbol rate is an octave below the note at full timbre, and falls further as timbre
    // drops.
    const uint32_t symbolIncrement = atlasPhaseIncrement (osc.pitch + ((osc.timbre - 32767) >> 3) - 1536);

    for (int i = 0; i < size; ++i)
    {
        s->symbolPhase += symbolIncrement;
        if (s->symbolPhase < symbolIncrement)
        {
            s->symbolIndex = (s->symbolIndex + 1) % frameSymbols;
            // Every fourth symbol starts a new byte.
            if ((s->symbolIndex & 3) == 0)
            {
                const int32_t byteIndex = s->symbolIndex >> 2;
                if (byteIndex < zeroBytes)
                    s->byte = 0;
                else if (byteIndex < syncBytes)
                    s->byte = byteIndex < zeroBytes + 4 ? 0x99 : 0xCC;
                else
                {
                    // Each byte moves the smoothed colour a quarter of the way toward colour, and
                    // its top eight bits become the byte.
                    s->smoothColour = (osc.colour + 3 * s->smoothColour) >> 2;
                    s->byte = s->smoothColour >> 7;
                }
            }
            // Symbols take the byte's bit pairs from the lowest to the highest.
            s->symbol = (s->byte >> (2 * (s->symbolIndex & 3))) & 3;
        }

        osc.phase += osc.increment;
        const int64_t inPhase = atlasQamTables.inPhase[(size_t) s->symbol];
        const int64_t quadrature = atlasQamTables.quadrature[(size_t) s->symbol];
        // The sine a quarter cycle ahead, times the in-phase level, plus the sine times the
        // quadrature level, each in Q15.
        block[i] = (int16_t) clampSample (((atlasSine (osc.phase + (1u << 30)) * inPhase) >> 15)
                                          + ((atlasSine (osc.phase) * quadrature) >> 15));
    }
}

} // namespace tulvex::atlas
