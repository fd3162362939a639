// Vowel, Vowel FOF and Harmonics.

#include "dsp/CpuFeatures.h"
#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"
#include "modules/atlas/AtlasWideSine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tulvex::atlas
{
namespace
{

constexpr int formants = 3;
constexpr int32_t consonantLength = 160; // samples
// Consonants 6 and 7, of the 0..7 drawn at a strike, also jitter the carrier phase with noise.
constexpr int firstNoisyConsonant = 6;

// 2^32 / 96000 / 456: a formant of 1 Hz at the colour knob's centre (scale 456).
constexpr uint32_t formantUnit = 98;

// a / b rounded toward zero, for a >= 0 and b > 0, without an integer division (four of them per
// harmonic and block were a fifth of the Harmonics model's time): both are exact doubles, and the
// quotient's rounding, at most 2^-53 of it, cannot carry it across a whole number while a < 2^53,
// so truncating it gives the integer quotient.
int32_t quotient (int32_t a, int32_t b) noexcept
{
    return (int32_t) ((double) a / (double) b);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) inline __m256i load (const int32_t* p) noexcept
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

// The sum of eight 32-bit lanes in 64 bits.
__attribute__ ((target ("avx2"))) inline __m256i widenedSum (__m256i x) noexcept
{
    // Each half is sign-extended to 64 bits before the adds, so sums of products near ±2^31 cannot
    // overflow.
    return _mm256_add_epi64 (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (x)),
                             _mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (x, 1)));
}

// Twelve harmonics sit in two vectors: multiples 1..8, then 9..12 with four spare lanes. The spare
// lanes' multiple 0 and their zero amplitude and target keep them silent. Each step glides the
// amplitudes, multiplies them by sines at phase × multiple, and folds the products into one 64-bit
// sum in h.sums[n].
__attribute__ ((target ("avx2"))) void runHarmonicStepsAvx2 (HarmonicSteps& h, int count) noexcept
{
    __m256i low = load (h.amplitude), high = load (h.amplitude + 8);
    const __m256i lowTarget = load (h.target), highTarget = load (h.target + 8);
    const __m256i lowMultiple = _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i highMultiple = _mm256_setr_epi32 (9, 10, 11, 12, 0, 0, 0, 0);

    for (int n = 0; n < count; ++n)
    {
        // Each amplitude moves 1/256 of its distance to the target per step. For example, from 0
        // toward 25600 the first step adds 100.
        low = _mm256_add_epi32 (low, _mm256_srai_epi32 (_mm256_sub_epi32 (lowTarget, low), 8));
        high = _mm256_add_epi32 (high, _mm256_srai_epi32 (_mm256_sub_epi32 (highTarget, high), 8));

        const __m256i phase = _mm256_set1_epi32 ((int) h.phases[n]);
        // mullo keeps only 32 bits. That holds the products only because this path is entered with
        // amplitudes in 0..32767.
        const __m256i lowProducts = _mm256_mullo_epi32 (low, wideSine (_mm256_mullo_epi32 (phase, lowMultiple)));
        const __m256i highProducts = _mm256_mullo_epi32 (high, wideSine (_mm256_mullo_epi32 (phase, highMultiple)));

        const __m256i sum = _mm256_add_epi64 (widenedSum (lowProducts), widenedSum (highProducts));
        // The four 64-bit lanes fold to two, then to one scalar.
        const __m128i half = _mm_add_epi64 (_mm256_castsi256_si128 (sum), _mm256_extracti128_si256 (sum, 1));
        h.sums[n] = _mm_cvtsi128_si64 (half) + _mm_extract_epi64 (half, 1);
    }
    // The glided amplitudes are written back so the next chunk continues from them.
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (h.amplitude), low);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (h.amplitude + 8), high);
}
#endif

} // namespace

// At a strike, a consonant's fixed formants sound for a while. After that, timbre blends between
// neighbouring vowels. Three formant oscillators restart at each carrier cycle, and their table
// values sum into a pulse that the carrier phase fades out.
void renderVowel (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t& random) noexcept
{
    struct Vowel
    {
        uint32_t formant[formants];
        int32_t consonantSamples;
        int32_t consonant;
    };
    ShapeState<Vowel> s (osc);

    if (osc.strike)
    {
        // The top 16 bits plus one, masked with 7, choose consonant 0..7.
        s->consonant = (int32_t) (((atlasRandom (random) >> 16) + 1) & 7);
        s->consonantSamples = consonantLength;
        // Clearing the strike here means each strike picks exactly one consonant.
        osc.strike = false;
    }

    // Frequencies in Hz (16ths of the table's unit) and levels 0..15.
    int32_t hz[formants];
    int32_t level[formants];
    const bool inConsonant = s->consonantSamples > 0;
    const bool noisy = inConsonant && s->consonant >= firstNoisyConsonant;

    if (inConsonant)
    {
        const auto& set = atlasConsonantTable[(size_t) s->consonant];
        for (int j = 0; j < formants; ++j)
        {
            hz[j] = set.frequency[j] * 16;
            level[j] = set.amplitude[j];
        }
        s->consonantSamples -= size;
    }
    else
    {
        // timbre >> 12 picks vowel 0..7, and the low 12 bits blend it with the next vowel, so
        // entries vowel and vowel + 1 are read.
        const auto vowel = (size_t) (osc.timbre >> 12);
        const int32_t blend = osc.timbre & 4095;
        const auto& a = atlasVowelTable[vowel];
        const auto& b = atlasVowelTable[vowel + 1];
        for (int j = 0; j < formants; ++j)
        {
            hz[j] = (a.frequency[j] * (4096 - blend) + b.frequency[j] * blend) >> 8;
            // The +2048 rounds the 12-bit blend to the nearest level.
            level[j] = (a.amplitude[j] * (4096 - blend) + b.amplitude[j] * blend + 2048) >> 12;
        }
    }

    // The scale runs from 200 to 711. It is 456 at colour 16384 (256 + 200), the centre that
    // formantUnit is worked out for.
    const uint32_t scale = (uint32_t) (osc.colour >> 6) + 200;
    uint32_t increments[formants];
    for (int j = 0; j < formants; ++j)
        increments[j] = (uint32_t) hz[j] * scale * formantUnit;

    for (int i = 0; i < size; ++i)
    {
        const uint32_t before = osc.phase;
        osc.phase = marked (sync, i) ? 0 : osc.phase + osc.increment;
        if (noisy)
            osc.phase += (uint32_t) (atlasNoise (random) * 4096);

        // A carrier phase lower than before means it wrapped. A wrap, or a sync mark, restarts
        // every formant phase, so the formants sound as bursts at the carrier's rate.
        const bool restart = osc.phase < before || marked (sync, i);
        int32_t sum = 0;
        for (int j = 0; j < formants; ++j)
        {
            s->formant[j] = restart ? 0 : s->formant[j] + increments[j];
            // The top nibble of the formant phase selects one of 16 rows, 16 entries apart, and
            // the level 0..15 selects the column, giving an index of 0..255.
            const auto index = (size_t) (((s->formant[j] >> 24) & 0xF0) + (uint32_t) level[j]);
            sum += atlasFormantWaveTables[j == 2 ? 1 : 0][index];
        }

        // The window falls from 255 to 0 across a carrier cycle, so each formant burst fades out
        // before the next restart.
        const int32_t x = (sum * (int32_t) (255 - (osc.phase >> 24))) >> 8;
        block[i] = (int16_t) lookupBipolar (atlasSoftClipTable, x);
    }
}

// Five resonators, each a low-pass/band-pass pair, ring from a band-limited saw at half rate.
// Their frequencies and levels are bilinear reads of grids indexed by timbre (row) and colour
// (column).
void renderVowelFof (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int resonators = 5;
    struct Fof
    {
        int32_t lp[resonators];
        int32_t bp[resonators];
        int32_t nextSaw;
        int32_t previous;
    };
    ShapeState<Fof> s (osc);

    // Rows and columns 0..3 come from the top two bits, and the bilinear read also uses row + 1
    // and column + 1.
    const auto row = (size_t) (osc.timbre >> 13);
    const auto column = (size_t) (osc.colour >> 13);
    const int32_t rowBlend = osc.timbre & 8191;
    const int32_t columnBlend = osc.colour & 8191;

    const auto bilinear = [&] (const AtlasFofGrid& grid, size_t k) {
        const auto across = [&] (size_t r) {
            const int32_t a = grid[r][column][k];
            const int32_t b = grid[r][column + 1][k];
            return a + (((b - a) * columnBlend) >> 13);
        };
        const int32_t top = across (row);
        return top + (((across (row + 1) - top) * rowBlend) >> 13);
    };

    int32_t coefficient[resonators];
    int32_t amplitude[resonators];
    for (int k = 0; k < resonators; ++k)
    {
        // Half rate: an octave up in the 96 kHz table is the right coefficient at 48 kHz.
        coefficient[k] = atlasCutoff (bilinear (atlasFofFrequencyTable, (size_t) k) + 1536);
        amplitude[k] = bilinear (atlasFofAmplitudeTable, (size_t) k);
    }

    // Each half-rate step covers two 96 kHz samples, so the phase moves twice the increment.
    const uint32_t doubled = osc.increment * 2;
    // perT is one 65536th of a step. The floor of 1 keeps the division below from dividing by zero
    // at very low pitches.
    const uint32_t perT = std::max<uint32_t> (doubled >> 16, 1);

    renderHalfRate (block, size, s->previous, [&] (int) {
        osc.phase += doubled;
        int32_t saw = s->nextSaw;
        int32_t next = 0;
        // The phase is below the step only just after a wrap. t, the wrap's place within the step
        // scaled to 0..65535, splits the saw's drop between this sample, which loses t²/2^18, and
        // the next, which gains (65535 - t)²/2^18.
        if (osc.phase < doubled)
        {
            const uint32_t t = std::min<uint32_t> (osc.phase / perT, 65535);
            saw -= (int32_t) ((t * t) >> 18);
            next += (int32_t) (((65535u - t) * (65535u - t)) >> 18);
        }
        // phase >> 17 is the rising saw, 0..32767. nextSaw carries it, with the correction, one
        // step ahead.
        s->nextSaw = next + (int32_t) (osc.phase >> 17);

        int64_t out = 0;
        for (int k = 0; k < resonators; ++k)
        {
            s->lp[k] = clampSample (s->lp[k] + (((int64_t) s->bp[k] * coefficient[k]) >> 15));
            // The band-pass / 64 term is the fixed damping, and clampSample keeps both states
            // within ±32767.
            const int64_t drive = (int64_t) saw - s->bp[k] / 64 - s->lp[k];
            s->bp[k] = clampSample (s->bp[k] + ((drive * coefficient[k]) >> 15));
            out += ((int64_t) s->bp[k] * amplitude[k]) >> 17;
        }
        return clampSample (out);
    });
}

// Twelve harmonics of the voice are summed at half rate. Their amplitudes glide toward targets
// made of two peaks: one at a harmonic chosen by timbre, and a second higher one whose level grows
// with colour. Colour also sets how wide both peaks are.
void renderHarmonics (AtlasDigitalOscillator& osc, const uint8_t* sync, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int harmonics = 12;
    struct Harmonics
    {
        int32_t amplitude[harmonics];
        int32_t previous;
    };
    ShapeState<Harmonics> s (osc);

    const int32_t colour = osc.colour;
    // centre runs 0..3071 in units of 256 per harmonic, so timbre moves the main peak from the
    // fundamental to just under harmonic 12.
    const int32_t centre = osc.timbre * 3 >> 5;
    // The fold makes m 0 at both colour extremes and 255 at the centre.
    const int32_t m = colour > 16383 ? 511 - (colour >> 6) : colour >> 6;
    const int32_t squared = (m * m) >> 10;
    // width is 4 at the colour extremes (narrow peaks) and 63² + 4 = 3973 at the centre (wide
    // ones).
    const int32_t width = squared * squared + 4;
    // Zero at colour 0. At full colour it is about 2^22, the same as the main peak's numerator.
    const int32_t second = ((colour * colour) >> 15) << 7;

    int64_t target[harmonics];
    int64_t sum = 0;
    for (int i = 0; i < harmonics; ++i)
    {
        const int32_t d1 = centre - 256 * i;
        const int32_t d2 = 256 * i - centre / 2 - 1536;
        target[i] =
            quotient (1 << 22, quotient (d1 * d1, width) + 128) + quotient (second, quotient (d2 * d2, width) + 128);
        sum += target[i];
    }

    const uint32_t doubled = osc.increment * 2;
    for (int i = 0; i < harmonics; ++i)
    {
        // Scaling by 0x7FFFFFFF / sum, then shifting right by 16, brings the targets' sum to about
        // 32767. A harmonic whose step would pass 2^30, a quarter cycle per half-rate step, gets
        // no amplitude.
        target[i] = (target[i] * 0x7FFFFFFF / std::max<int64_t> (sum, 1)) >> 16;
        if ((int64_t) (doubled >> 16) * (i + 1) > 16384)
            target[i] = 0;
    }

    // The targets lie in 0..32767. While every amplitude lies within +-2^30 (always, unless
    // another shape left other bytes in the state) each glides toward its target without
    // leaving that range, and the moves fit 32 bits: the same results in a loop that vectorises.
    bool narrow = true;
    for (int k = 0; k < harmonics; ++k)
        narrow = narrow && s->amplitude[k] >= -(1 << 30) && s->amplitude[k] <= (1 << 30);

    // The wide path wants amplitudes within 0..32767; they stay there once they are (the glide
    // moves each between where it is and its target), so that is nearly always.
    bool small = narrow && dsp::cpuHasAvx2();
    for (int k = 0; k < harmonics; ++k)
        small = small && s->amplitude[k] >= 0 && s->amplitude[k] <= 32767;

    if (small)
    {
        HarmonicSteps h;
        for (int k = 0; k < HarmonicSteps::lanes; ++k)
        {
            // Lanes past the twelfth start at 0 and aim at 0.
            h.amplitude[k] = k < harmonics ? s->amplitude[k] : 0;
            h.target[k] = k < harmonics ? (int32_t) target[k] : 0;
        }

        int32_t previous = s->previous;
        const int steps = size / 2;
        // Steps are handled in chunks of maxSteps because h.phases and h.sums hold that many.
        for (int first = 0; first < steps; first += HarmonicSteps::maxSteps)
        {
            const int count = std::min (HarmonicSteps::maxSteps, steps - first);
            for (int n = 0; n < count; ++n)
            {
                const int i = 2 * (first + n);
                // A sync mark on either sample of a pair restarts the phase.
                osc.phase = marked (sync, i) || marked (sync, i + 1) ? 0 : osc.phase + doubled;
                h.phases[n] = osc.phase;
            }
            runHarmonicStepsWide (h, count);
            renderHalfRate (block + 2 * first, 2 * count, previous,
                            [&h] (int i) { return clampSample (h.sums[i / 2] >> 15); });
        }
        s->previous = previous;
        for (int k = 0; k < harmonics; ++k)
            s->amplitude[k] = h.amplitude[k];
        return;
    }

    if (narrow)
    {
        int32_t narrowTarget[harmonics];
        int32_t amplitude[harmonics];
        for (int k = 0; k < harmonics; ++k)
            narrowTarget[k] = (int32_t) target[k], amplitude[k] = s->amplitude[k];

        renderHalfRate (block, size, s->previous, [&] (int i) {
            osc.phase = marked (sync, i) || marked (sync, i + 1) ? 0 : osc.phase + doubled;
            for (int k = 0; k < harmonics; ++k)
                amplitude[k] += (narrowTarget[k] - amplitude[k]) >> 8;

            int64_t out = 0;
            // Adding the phase once per harmonic gives phase × (k + 1) without a multiply.
            uint32_t p = 0; // phase x (k + 1), modulo 2^32
            for (int k = 0; k < harmonics; ++k)
            {
                p += osc.phase;
                out += (int64_t) amplitude[k] * atlasSine (p);
            }
            return clampSample (out >> 15);
        });

        for (int k = 0; k < harmonics; ++k)
            s->amplitude[k] = amplitude[k];
        return;
    }

    // Amplitudes outside ±2^30 take this path, which keeps 64-bit targets and glides the stored
    // amplitudes in place.
    renderHalfRate (block, size, s->previous, [&] (int i) {
        osc.phase = marked (sync, i) || marked (sync, i + 1) ? 0 : osc.phase + doubled;
        int64_t out = 0;
        for (int k = 0; k < harmonics; ++k)
        {
            s->amplitude[k] += (int32_t) ((target[k] - s->amplitude[k]) >> 8);
            out += (int64_t) s->amplitude[k] * atlasSine (osc.phase * (uint32_t) (k + 1));
        }
        return clampSample (out >> 15);
    });
}

#if defined(__x86_64__)
void runHarmonicStepsWide (HarmonicSteps& h, int count) noexcept
{
    runHarmonicStepsAvx2 (h, count);
}
#else
// This version leaves h untouched.
void runHarmonicStepsWide (HarmonicSteps&, int) noexcept {}
#endif

} // namespace tulvex::atlas
