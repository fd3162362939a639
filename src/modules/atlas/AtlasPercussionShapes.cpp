// Bell, Metal Drum, Kick, Cymbal and Snare.

#include "dsp/CpuFeatures.h"
#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"
#include "modules/atlas/AtlasWideSine.h"

#include <cstdlib>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tulvex::atlas
{
namespace
{

// A quarter of the full 2^32 phase cycle. Struck Bell partials start here, and so do Metal Drum
// partials when a strike restarts them.
constexpr uint32_t quarterCycle = 1u << 30;
constexpr int32_t noDecayTimbre = 32000; // at or above: Bell and Metal Drum ring on
constexpr int halfBlock = 12;            // steps of a half-rate shape in one of the engine's blocks

// The decay amount of Bell and Metal Drum: 126 at timbre 0, 0 near full timbre.
int32_t decayAmount (int32_t timbre) noexcept
{
    // Worked example: timbre 16384 gives t = 16383 >> 8 = 63, and 63 x 63 >> 7 = 31. At timbre
    // 32000, t = 2, which squares to 4 and shifts down to 0.
    const int32_t t = (32767 - timbre) >> 8;
    return (t * t) >> 7;
}

// a x (c - (d x k >> 7)) >> 16: one block's decay of an amplitude.
int32_t decayed (int32_t amplitude, int32_t c, int32_t k, int32_t d) noexcept
{
    // The product is widened to 64 bits because an amplitude times a factor near 65536 passes
    // 2^31. Example for Bell partial 0 at d = 126: 126 x 225 >> 7 = 221, giving the factor 65533 -
    // 221 = 65312, so 8192 decays to 8164 in one block. With d = 0 the factor is only c / 65536.
    return (int32_t) (((int64_t) amplitude * (c - ((d * k) >> 7))) >> 16);
}

// Increment of a partial at half rate.
uint32_t doubledIncrement (int32_t pitch) noexcept
{
    // Each half-rate step stands for two output samples, so the phase must advance twice as far
    // per step.
    return atlasPhaseIncrement (pitch) << 1;
}

} // namespace

// Eleven sine partials are summed at half rate. On init every increment is set. A strike resets
// phases and amplitudes and skips that block's decay. Otherwise each block's amplitudes decay, and
// three increments are refreshed per call to follow pitch and colour.
void renderBell (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int partials = 11;
    // Starting amplitude of each partial on a strike. The weighted sum of sines is scaled down by
    // 2^17 at the end.
    constexpr int32_t struck[partials] { 8192, 5488, 8192, 14745, 21872, 13680, 11960, 10895, 10895, 6144, 10895 };
    // The pair { c, k } for each partial is passed to decayed. The later partials have a smaller c
    // and a larger k, so they fade faster.
    constexpr int32_t decay[partials][2] { { 65533, 225 },  { 65533, 250 },  { 65533, 347 }, { 65532, 409 },
                                           { 65531, 692 },  { 65531, 642 },  { 65530, 898 }, { 65529, 1120 },
                                           { 65527, 1489 }, { 65523, 2221 }, { 65519, 2944 } };
    struct Bell
    {
        uint32_t phase[partials];
        uint32_t increment[partials];
        int32_t amplitude[partials];
        int32_t next; // first partial whose increment is recomputed this block
        int32_t previous;
    };
    ShapeState<Bell> s (osc);

    // Colour spreads the partials: up for odd ones, down for even ones.
    const auto partialIncrement = [&osc] (int i) {
        // Example: colour 12800 gives 12800 >> 7 = 100. Odd partials then rise by 100 pitch units
        // and even ones fall by 100.
        const int32_t spread = (i & 1) != 0 ? osc.colour >> 7 : -(osc.colour >> 7);
        return doubledIncrement (osc.pitch + atlasBellPartials[(size_t) i] + spread);
    };

    // Every increment is filled once here, so none is left unset before the round-robin refresh
    // below reaches it.
    if (osc.init)
    {
        for (int i = 0; i < partials; ++i)
            s->increment[i] = partialIncrement (i);
        osc.init = false;
    }

    // The strike block sets amplitudes without decaying them. Clearing the flag makes the next
    // call decay.
    if (osc.strike)
    {
        for (int i = 0; i < partials; ++i)
        {
            s->phase[i] = quarterCycle;
            s->amplitude[i] = struck[i];
        }
        osc.strike = false;
    }
    else if (osc.timbre < noDecayTimbre)
    {
        // Only below noDecayTimbre does anything decay. At or above it the amplitudes are kept as
        // they are.
        const int32_t d = decayAmount (osc.timbre);
        for (int i = 0; i < partials; ++i)
            s->amplitude[i] = decayed (s->amplitude[i], decay[i][0], decay[i][1], d);
    }

    // With 11 partials, next runs 0, 3, 6, 9, 1, 4, and so on. Every partial therefore picks up a
    // pitch or colour change within four calls.
    for (int k = 0; k < 3; ++k)
    {
        const int i = (s->next + k) % partials;
        s->increment[i] = partialIncrement (i);
    }
    s->next = (s->next + 3) % partials;

    renderHalfRate (block, size, s->previous, [&] (int) {
        int64_t sum = 0;
        for (int i = 0; i < partials; ++i)
        {
            s->phase[i] += s->increment[i];
            // The sum is 64-bit because eleven amplitude-times-sine products can pass the 32-bit
            // range.
            sum += (int64_t) s->amplitude[i] * atlasSine (s->phase[i]);
        }
        return clampSample (sum >> 17);
    });
}

// Six sine partials ramp from their current amplitudes to new targets across the block through
// runDrumPartials. The result is mixed with lowpassed noise that is ring-modulated by partials 1
// and 3. Only the phases, targets and final amplitudes are kept between calls.
void renderMetalDrum (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int partials = 6;
    constexpr int32_t struck[partials] { 16986, 2654, 3981, 5308, 3981, 2985 };
    constexpr int32_t restartBelow = 1024; // the first partial's amplitude at which a strike restarts the phases
    struct Drum
    {
        uint32_t phase[partials];
        int32_t amplitude[partials];
        int32_t target[partials];
        int32_t noise[3];
        int32_t previous;
        uint32_t increment[partials]; // for tunedPitch, when tuned
        int32_t tunedPitch;
        bool tuned;
    };
    ShapeState<Drum> s (osc);

    if (osc.strike)
    {
        // If the first partial is still loud, the phases keep running and only the targets rise.
        // The ramp then starts from the current amplitudes rather than jumping.
        if (s->amplitude[0] < restartBelow)
            for (auto& phase : s->phase)
                phase = quarterCycle;
        for (int i = 0; i < partials; ++i)
            s->target[i] = struck[i];
        osc.strike = false;
    }
    else if (osc.timbre < noDecayTimbre)
    {
        const int32_t d = decayAmount (osc.timbre);
        // The same decay rule as the Bell. Partial 0 decays slowest, partials 1 to 4 share one
        // rate, and partial 5 decays fastest.
        s->target[0] = decayed (s->amplitude[0], 65533, 450, d);
        for (int i = 1; i < 5; ++i)
            s->target[i] = decayed (s->amplitude[i], 65531, 816, d);
        s->target[5] = decayed (s->amplitude[5], 65516, 3204, d);
    }

    if (! s->tuned || s->tunedPitch != osc.pitch) // the increments follow the pitch alone
    {
        for (int i = 0; i < partials; ++i)
            s->increment[i] = doubledIncrement (osc.pitch + atlasDrumPartials[(size_t) i]);
        s->tunedPitch = osc.pitch;
        s->tuned = true;
    }
    const uint32_t* increment = s->increment;

    // The high byte of the clamped value indexes the cutoff table and the low byte interpolates.
    // Example: pitch 8192 and colour 8192 give 8192 + 2048 - 1536 = 8704, which is index 34 with
    // fraction 0.
    const int32_t noisePitch = std::clamp (osc.pitch + (osc.colour >> 2) - 1536, 0, 32767);
    const int64_t k = interpolate8 (atlasCutoffTable, noisePitch >> 8, noisePitch & 255);
    // b is 0 up to colour 16384, where the two terms cancel. It rises to 12887 at colour 32767 and
    // moves the noise modulation from partial 1 to partial 3.
    const int64_t b = osc.colour >= 16384 ? ((int64_t) osc.colour * 12888 - 0xC960000) >> 14 : 0;
    // The gain on the partial sum in units of 1/16384. It is colour + 4096 up to colour 12887 and
    // 16384 above that.
    const int64_t g = osc.colour > 12887 ? 16384 : osc.colour + 4096;

    DrumPartials d; // out is written before it is read: only the inputs are filled
    // Lanes past the six partials are zeroed, so the wide path computes them as silence.
    for (int i = 0; i < DrumPartials::lanes; ++i)
    {
        const bool used = i < partials;
        d.phase[i] = used ? s->phase[i] : 0;
        d.increment[i] = used ? increment[i] : 0;
        d.from[i] = used ? s->amplitude[i] : 0;
        d.to[i] = used ? s->target[i] : 0;
    }
    d.steps = size / 2;
    const bool wide = dsp::cpuHasAvx2();

    int32_t previous = s->previous;
    // first counts steps from 1, matching rampAt's step index. The work is cut into chunks of at
    // most maxSteps, the number of rows d.out holds.
    for (int first = 1; first <= d.steps; first += DrumPartials::maxSteps)
    {
        const int count = std::min (DrumPartials::maxSteps, d.steps - first + 1);
        runDrumPartials (d, first, count, wide);

        // Each half-rate step fills two samples, so a chunk starting at step first begins at
        // sample 2 x (first - 1).
        renderHalfRate (block + 2 * (first - 1), 2 * count, previous, [&] (int i) {
            const int32_t* p = d.out[i / 2];
            int64_t sum = 0;
            for (int j = 0; j < partials; ++j)
                sum += p[j];

            // The noise is limited to plus or minus 16384. It then passes through a chain of
            // one-pole lowpass stages, each fed by the one before, all using the table coefficient
            // k.
            int64_t m = std::clamp (atlasNoise (random), -16384, 16384);
            for (auto& stage : s->noise)
                m = stage += (int32_t) (((m - stage) * k) >> 15);

            // The output is the gain-scaled partial sum plus partial 0 once more. Noise modulated
            // by partial 1 is weighted by 12288 - b and noise modulated by partial 3 by b.
            return clampSample (((g * sum) >> 14) + p[0] + (((m * p[1]) >> 8) * (12288 - b) >> 14)
                                + (((m * p[3]) >> 9) * b >> 14));
        });
    }
    // The local previous carries the value between chunks and is stored back only once all chunks
    // are done.
    s->previous = previous;

    for (int i = 0; i < partials; ++i)
    {
        s->phase[i] = d.phase[i];
        // When no step ran, for a block under two samples, the ramp never moved and the amplitudes
        // stay where they were.
        if (d.steps > 0)
            s->amplitude[i] = s->target[i]; // where the ramp ends
    }
}

namespace
{

// Scalar path. For each step and partial it takes the ramp value at absolute step first + n,
// advances the phase, and writes the sine times amplitude shifted down by 16 into row n.
void runDrumPartialsNarrow (DrumPartials& d, int first, int count) noexcept
{
    // Steps is a constant in the engine's blocks, so the ramps divide by multiplying.
    const auto run = [&] (auto steps) {
        for (int n = 0; n < count; ++n)
            for (int j = 0; j < DrumPartials::partials; ++j)
            {
                const auto amplitude = (int32_t) rampAt (d.from[j], d.to[j], first + n, steps);
                d.phase[j] += d.increment[j];
                d.out[n][j] = (int32_t) (((int64_t) atlasSine (d.phase[j]) * amplitude) >> 16);
            }
    };
    if (d.steps == halfBlock)
        run (std::integral_constant<int, halfBlock> {});
    else
        run (d.steps);
}

#if defined(__x86_64__)
// Unaligned 256-bit loads. There is one overload per element type so the same call reads both
// signed and unsigned arrays.
__attribute__ ((target ("avx2"))) inline __m256i load (const int32_t* p) noexcept
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

__attribute__ ((target ("avx2"))) inline __m256i load (const uint32_t* p) noexcept
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

// All lanes at once. 32-bit products are exact here: a sine step is under 1024, the fraction
// under 2^16, a sine under 2^15 and an amplitude under 2^15. The ramp's quotient is kept as a
// running quotient and remainder of |to - from| x n / steps, the sign put back after.
__attribute__ ((target ("avx2"))) void runDrumPartialsWide (DrumPartials& d, int first, int count) noexcept
{
    // The ramp is resumed at step first - 1, so chunked calls continue it without a gap. Example:
    // distance 1000 with 12 steps gives qStep 83 and rStep 4. After three steps q = 249 and r =
    // 12, which carries to q = 250, equal to 1000 x 3 / 12.
    alignas (32) int32_t quotient[DrumPartials::lanes], remainder[DrumPartials::lanes];
    alignas (32) int32_t quotientStep[DrumPartials::lanes], remainderStep[DrumPartials::lanes];
    for (int j = 0; j < DrumPartials::lanes; ++j)
    {
        const int64_t distance = std::abs ((int64_t) d.to[j] - d.from[j]);
        quotient[j] = (int32_t) (distance * (first - 1) / d.steps);
        remainder[j] = (int32_t) (distance * (first - 1) % d.steps);
        quotientStep[j] = (int32_t) (distance / d.steps);
        remainderStep[j] = (int32_t) (distance % d.steps);
    }

    __m256i phase = load (d.phase);
    const __m256i increment = load (d.increment);
    const __m256i from = load (d.from);
    // sign is all ones in lanes whose ramp falls and zero elsewhere. (q xor sign) - sign then
    // negates q only in the falling lanes.
    const __m256i sign = _mm256_srai_epi32 (_mm256_sub_epi32 (load (d.to), from), 31);
    __m256i q = load (quotient), r = load (remainder);
    const __m256i qStep = load (quotientStep), rStep = load (remainderStep);
    const __m256i steps = _mm256_set1_epi32 (d.steps);
    const __m256i lastRemainder = _mm256_set1_epi32 (d.steps - 1);

    for (int n = 0; n < count; ++n)
    {
        q = _mm256_add_epi32 (q, qStep);
        r = _mm256_add_epi32 (r, rStep);
        const __m256i carry = _mm256_cmpgt_epi32 (r, lastRemainder); // all ones where r >= steps
        // A carry lane holds -1, so subtracting it adds one to the quotient.
        q = _mm256_sub_epi32 (q, carry);
        r = _mm256_sub_epi32 (r, _mm256_and_si256 (carry, steps));
        const __m256i amplitude = _mm256_add_epi32 (from, _mm256_sub_epi32 (_mm256_xor_si256 (q, sign), sign));

        phase = _mm256_add_epi32 (phase, increment);
        const __m256i sine = wideSine (phase);
        // The low 32 bits of the product are exact because of the bounds above. Shifting by 16
        // gives the same result as the scalar path.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d.out[n]),
                             _mm256_srai_epi32 (_mm256_mullo_epi32 (sine, amplitude), 16));
    }
    // Only the phases are written back. The quotient and remainder are rebuilt from first on each
    // call.
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d.phase), phase);
}
#endif

} // namespace

// Away from x86_64 the wide flag has no effect and the scalar path always runs.
void runDrumPartials (DrumPartials& d, int first, int count, bool wide) noexcept
{
#if defined(__x86_64__)
    if (wide)
    {
        runDrumPartialsWide (d, first, count);
        return;
    }
#endif
    runDrumPartialsNarrow (d, first, count);
}

// Three pulse excitations drive a state-variable filter whose frequency starts 2176 above the
// pitch and falls once pulse 2 stops waiting. The filter output plus a sixteenth of the drive goes
// through a one-pole smoother to produce each sample.
void renderKick (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int32_t dropPitch = 2176; // 17 semitones while excitation 2 waits
    struct Kick
    {
        int32_t out;
    };
    ShapeState<Kick> s (osc);
    auto& e = osc.excitations;
    auto& filter = osc.filters[0];

    if (osc.init)
    {
        e[0].delay = 0;
        e[0].decay = 3340;
        e[1].delay = 48;
        e[1].decay = 3072;
        e[2].delay = 192;
        e[2].decay = 4093;
        filter.mode = AtlasSvf::bandPass;
        filter.punch = 64;
        osc.init = false;
    }

    // Each strike sets the three levels and restarts every pulse. Excitation 1 is given a small
    // negative level against the other two.
    if (osc.strike)
    {
        e[0].level = 275251;
        e[1].level = -13763;
        e[2].level = 18000;
        for (int i = 0; i < 3; ++i)
            e[(size_t) i].strike();
        filter.punch = 34;
        osc.strike = false;
    }

    // Timbre lengthens the ring; colour brightens the output smoother.
    const int64_t b = 65535 - 2 * osc.timbre;
    // Timbre 0 makes b = 65535, so the cubic term is 16383 and resonance is 16257. Timbre 32767
    // makes b = 1, so resonance is 32640.
    filter.setResonance ((int32_t) (32640 - (((b * b / 65536) * b) >> 18)));
    // Smoothing runs from 128 at colour 0 to 49274 at colour 32767, with c = 32766 there.
    const int64_t c = ((int64_t) osc.colour * osc.colour) >> 15;
    const int64_t smoothing = ((c * c) >> 16) * 3 + 128;

    // Local copies, so the loop keeps them in registers; the filter's mode is checked once.
    auto pulses = e;
    // These copies are written back to the oscillator after the loop.
    AtlasSvf ring = filter;
    const int32_t pitch = osc.pitch;
    int32_t out = s->out;
    const auto run = [&] (auto filterStep) {
        for (int i = 0; i + 1 < size; i += 2)
        {
            pulses[0].process();
            pulses[1].process();
            pulses[2].process();
            // While pulse 1 is still waiting, a constant 16384 is added to the drive.
            const int32_t x = pulses[0].signedState() + pulses[1].signedState() + (pulses[1].waiting() ? 16384 : 0);
            ring.setFrequency (pulses[2].waiting() ? pitch + dropPitch : pitch);

            for (int j = 0; j < 2; ++j)
            {
                // The pulses and the filter frequency update once per pair, while the filter and
                // smoother run on each sample of the pair.
                const int64_t y = filterStep (x);
                out = clampSampleRarely (out + (((y + (x >> 4) - out) * smoothing) >> 15));
                block[i + j] = (int16_t) out;
            }
        }
    };
    // The band-pass mode set on init takes the specialised filter step. Any other mode uses the
    // general process.
    if (ring.mode == AtlasSvf::bandPass)
        run ([&ring] (int32_t x) { return ring.processAs<AtlasSvf::bandPass> (x); });
    else
        run ([&ring] (int32_t x) { return ring.process (x); });
    e = pulses;
    filter = ring;
    s->out = out;
}

// Six square waves at fixed ratios are summed into a band-pass filter. A sample-and-hold noise
// clocked at 24 times the base increment goes into a high-pass filter. Colour crossfades the two
// filter outputs.
void renderCymbal (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int squares = 6;
    constexpr int64_t ratios[squares - 1] { 31858, 24273, 22452, 18417, 12561 }; // x 1/16 of d / 1024
    struct Cymbal
    {
        uint32_t phase[squares];
        uint32_t noisePhase;
        int32_t noise;
    };
    ShapeState<Cymbal> s (osc);
    auto& metalFilter = osc.filters[0];
    auto& noiseFilter = osc.filters[1];

    if (osc.init)
    {
        metalFilter.mode = AtlasSvf::bandPass;
        metalFilter.setResonance (12000);
        noiseFilter.mode = AtlasSvf::highPass;
        noiseFilter.setResonance (2000);
        osc.init = false;
    }

    const uint32_t d = atlasPhaseIncrement ((osc.pitch >> 1) + 5120);
    // Increments are d x ratio / 16384. For example, 31858 gives about 1.94 times d.
    const int64_t h = d >> 10;
    // The brace initialiser sets increment[0] to d and zeroes the rest, and the loop then fills
    // those.
    uint32_t increment[squares] { d };
    for (int i = 1; i < squares; ++i)
        increment[i] = (uint32_t) ((h * ratios[i - 1]) >> 4);
    // This is kept in 64 bits so the carry out of bit 32 in nextNoise marks each wrap of the noise
    // clock.
    const uint64_t noiseIncrement = 24 * (uint64_t) d;

    metalFilter.setFrequency (osc.timbre >> 1);
    noiseFilter.setFrequency (osc.timbre >> 1);

    // The filters run sample by sample after the squares of a whole piece are known, so that
    // loop vectorises and the filters' own checks are made once.
    const bool plain = metalFilter.readyPlain() && noiseFilter.readyPlain() && metalFilter.mode == AtlasSvf::bandPass
                       && noiseFilter.mode == AtlasSvf::highPass;
    const int64_t colour = osc.colour;

    // metalIn holds maxPiece samples, so longer blocks are handled piece by piece.
    for (int start = 0; start < size; start += maxPiece)
    {
        const int count = std::min (maxPiece, size - start);
        int32_t metalIn[maxPiece];

        // A whole piece (every engine block) has a length the compiler knows, so these loops
        // vectorise without ends to take care of.
        const auto addSquares = [&] (auto length) {
            // Each bit is 0 or 1, so after adding four and subtracting two the value stays between
            // -3 and 3. Multiplying by 5461 maps that to plus or minus 16383.
            std::fill (metalIn, metalIn + length, -1);
            for (int j = 0; j < squares; ++j)
            {
                uint32_t phase = s->phase[j];
                const uint32_t step = increment[j];
                for (int i = 0; i < length; ++i)
                {
                    phase += step;
                    // The top phase bit makes a square wave with equal high and low halves.
                    const auto bit = (int32_t) (phase >> 31);
                    metalIn[i] += j < 4 ? bit : -bit;
                }
                s->phase[j] = phase;
            }
            for (int i = 0; i < length; ++i)
                metalIn[i] *= 5461;
        };
        if (count == maxPiece)
            addSquares (std::integral_constant<int, maxPiece> {});
        else
            addSquares (count);

        // The held noise, drawn whenever its clock wraps: chosen by masks, as the wraps follow the
        // pitch rather than a pattern the processor would predict, and worked out in the filter
        // loop so that its chain of draws runs alongside the filters' chains.
        uint32_t noisePhase = s->noisePhase, state = random;
        int32_t held = s->noise;
        const auto nextNoise = [&] {
            const uint64_t clock = (uint64_t) noisePhase + noiseIncrement;
            const auto keep = (uint32_t) ((clock >> 32) != 0) - 1u; // all ones when it does not wrap
            uint32_t next = state;
            const int32_t drawn = atlasNoise (next);
            // A draw is made every sample, but state and held take it only when the clock wraps.
            // Otherwise the masks keep the old values.
            state = (next & ~keep) | (state & keep);
            held = (int32_t) (((uint32_t) drawn & ~keep) | ((uint32_t) held & keep));
            noisePhase = (uint32_t) clock;
            return held;
        };

        int16_t* out = block + start;
        // The output moves from the metal filter to the noise filter as colour rises, reaching the
        // noise filter fully at colour 32768.
        const auto mix = [out, colour] (int i, int64_t metal, int64_t noise) {
            out[i] = (int16_t) clampSampleRarely (metal + (((noise - metal) * colour) >> 15));
        };
        if (plain)
        {
            AtlasSvf metal = metalFilter, noise = noiseFilter;
            for (int i = 0; i < count; ++i)
            {
                const int32_t x = nextNoise();
                mix (i, metal.processPlain<AtlasSvf::bandPass> (metalIn[i]),
                     noise.processPlain<AtlasSvf::highPass> (x));
            }
            metalFilter = metal;
            noiseFilter = noise;
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const int32_t x = nextNoise();
                mix (i, metalFilter.process (metalIn[i]), noiseFilter.process (x));
            }
        }
        // These writes happen per piece, so the next piece starts from where this one left off.
        s->noisePhase = noisePhase;
        s->noise = held;
        random = state;
    }
}

// Two resonant body modes are driven by pulse pairs, and a third band-pass filters noise shaped by
// pulse 3. The strike sets levels and resonances from colour and pitch. Timbre balances the two
// bodies.
void renderSnare (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    auto& e = osc.excitations;
    auto& f = osc.filters;

    if (osc.init)
    {
        // Pulses 1 and 2 start after a delay of 48, while pulses 0 and 3 start at once.
        constexpr int32_t delays[4] { 0, 48, 48, 0 };
        constexpr int32_t decays[4] { 1536, 3072, 1200, 4093 };
        for (size_t i = 0; i < 4; ++i)
        {
            e[i].delay = delays[i];
            e[i].decay = decays[i];
        }
        for (auto& filter : f)
        {
            filter.mode = AtlasSvf::bandPass;
            filter.setResonance (16384);
        }
        // The noise filter gets a much lower resonance than the two body filters.
        f[2].setResonance (2000);
        osc.init = false;
    }

    // The filter frequencies follow the pitch on every call, not only on a strike.
    f[0].setFrequency (osc.pitch + 1536);
    f[1].setFrequency (osc.pitch + 3072);
    f[2].setFrequency (osc.pitch + 7680);

    if (osc.strike)
    {
        // Example: pitch 8192 and colour 0 give b = 49152 - 8192 = 40960. That sets the noise
        // decay to 2 + 4092 = 4094 and the body resonances to 30280 and 27780.
        const int32_t b = std::min ((osc.colour < 16384 ? 49152 : osc.colour + 32768) - osc.pitch, 65535);
        e[0].level = 0x78000;
        e[1].level = -0x8000;
        e[2].level = 13107;
        // Colour is capped at 14335, so the noise level is at most 29182.
        e[3].level = std::min<int32_t> (osc.colour, 14335) * 2 + 512;
        e[3].decay = (b >> 14) + 4092;
        f[0].setResonance ((b >> 5) + 29000);
        f[1].setResonance ((b >> 5) + 26500);
        for (auto& excitation : e)
            excitation.strike();
        osc.strike = false;
    }

    // Timbre balances the lower and the upper body mode.
    const int64_t lowGain = 22000 - (osc.timbre >> 1);
    // Timbre 0 gives both bodies 22000. Timbre 32767 gives 5617 to the lower body and 38383 to the
    // upper.
    const int64_t highGain = 22000 + (osc.timbre >> 1);

    // Local copies, so the loop keeps them in registers; the filters' modes are checked once.
    auto pulses = e;
    auto bodies = f;
    uint32_t state = random;
    const auto run = [&] (auto filterStep) {
        for (int i = 0; i + 1 < size; i += 2)
        {
            for (auto& excitation : pulses)
                excitation.process();

            const int64_t x1 =
                (int64_t) pulses[0].signedState() + pulses[1].signedState() + (pulses[1].waiting() ? 2621 : 0);
            const int64_t body1 = filterStep (bodies[0], (int32_t) x1);
            const int64_t x2 = (int64_t) pulses[2].signedState() + (pulses[2].waiting() ? 13107 : 0);
            const int64_t body2 = filterStep (bodies[1], (int32_t) x2);
            const int64_t noise =
                filterStep (bodies[2], (int32_t) (((int64_t) atlasNoise (state) * pulses[3].signedState()) >> 15));

            // Each body adds a sixteenth of its own drive. The noise is added without a gain.
            const auto out = (int16_t) clampSample ((((x1 >> 4) + body1) * lowGain >> 15)
                                                    + (((x2 >> 4) + body2) * highGain >> 15) + noise);
            // Unlike the Kick, the filters run once per pair and the same value fills both
            // samples.
            block[i] = block[i + 1] = out;
        }
    };
    // The specialised step is used only when every filter is band-pass, which is how init sets
    // them.
    const bool bandPasses = bodies[0].mode == AtlasSvf::bandPass && bodies[1].mode == AtlasSvf::bandPass
                            && bodies[2].mode == AtlasSvf::bandPass;
    if (bandPasses)
        run ([] (AtlasSvf& filter, int32_t x) { return filter.processAs<AtlasSvf::bandPass> (x); });
    else
        run ([] (AtlasSvf& filter, int32_t x) { return filter.process (x); });
    // The local copies and the noise state are stored back so the next call continues from them.
    e = pulses;
    f = bodies;
    random = state;
}

} // namespace tulvex::atlas
