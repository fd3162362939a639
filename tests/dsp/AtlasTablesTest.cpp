/*
 * Pins the Atlas lookup tables and pitch conversions to exact endpoints, symmetries, monotonic
 * runs and counts of slope reversals. Where a table has a closed-form curve, it is also checked
 * against that curve. Pitch runs at 128 units per semitone, so 7680 is note 60 and 1536 is an
 * octave, and the conversions are referenced to 96 kHz. The last test compares the eight-lane sine
 * with atlasSine at every table entry boundary and at random phases, and is skipped when the
 * processor lacks AVX2.
 */
#include "modules/atlas/AtlasMath.h"
#include "modules/atlas/AtlasTables.h"
#include "modules/atlas/AtlasWideSine.h"
#include "dsp/CpuFeatures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <vector>

namespace tulvex
{
namespace
{

constexpr double pi = 3.141592653589793;

// Counts indices in the open range where a strict rise or fall is followed by a flat or opposite
// step. The range endpoints never count, and a flat step after a rise or fall counts once at its
// start.
template <typename Table>
int turningPoints (const Table& table, size_t from, size_t to)
{
    int count = 0;
    for (size_t i = from + 1; i + 1 < to; ++i)
    {
        const auto before = table[i] - table[i - 1];
        const auto after = table[i + 1] - table[i];
        count += (before > 0 && after <= 0) || (before < 0 && after >= 0) ? 1 : 0;
    }
    return count;
}

TEST (AtlasTables, PitchConversionsMatchTheNoteFrequency)
{
    // Pitch 7680 is middle C: 261.6256 Hz.
    const double f = 261.6255653;
    // The increment is 2^32 × f / 96000, one 32-bit phase wrap per cycle. The period is 65536 ×
    // 96000 / f, samples in 16.16. Both must be within 0.02 %.
    EXPECT_NEAR (atlasPhaseIncrement (7680), 4294967296.0 * f / 96000.0, 4294967296.0 * f / 96000.0 * 2e-4);
    EXPECT_NEAR (atlasPeriod (7680), 65536.0 * 96000.0 / f, 65536.0 * 96000.0 / f * 2e-4);

    // Every octave doubles the increment and halves the period, at any eighth of a semitone.
    for (int pitch : { 100, 1536, 5000, 9999, 13000 })
    {
        // Adding 1536 raises the pitch one octave, so 100 and 1636 must differ by a factor of two.
        EXPECT_NEAR ((double) atlasPhaseIncrement (pitch + 1536) / atlasPhaseIncrement (pitch), 2.0, 1e-3) << pitch;
        EXPECT_NEAR ((double) atlasPeriod (pitch) / atlasPeriod (pitch + 1536), 2.0, 1e-3) << pitch;
    }
}

TEST (AtlasTables, PitchConversionsClampOutOfRangePitches)
{
    // Increments stop at pitch 16383 but periods at 16384.
    EXPECT_EQ (atlasPhaseIncrement (30000), atlasPhaseIncrement (16383));
    EXPECT_EQ (atlasPeriod (30000), atlasPeriod (16384));

    // Pitches far below note 0 (sums of offsets in the models) stay defined: tiny increments,
    // and periods no longer than 2^32 - 1 in 16.16.
    EXPECT_LE (atlasPhaseIncrement (-32768), atlasPhaseIncrement (0));
    EXPECT_GT (atlasPeriod (-32768), atlasPeriod (0));
    // Periods stop growing at pitch -2048, so every lower pitch reads the same value.
    EXPECT_EQ (atlasPeriod (-32768), atlasPeriod (-2048));
    // -2048 / 128 = -16 semitones, and the period there is compared with 96000 / f scaled out of
    // 16.16.
    const double lowest = 440.0 * std::pow (2.0, (-16.0 - 69.0) / 12.0); // pitch -2048 is note -16
    EXPECT_NEAR (atlasPeriod (-2048) / 65536.0, 96000.0 / lowest, 96000.0 / lowest * 2e-3);
}

TEST (AtlasTables, SineTableStartsAtItsTrough)
{
    // The table is a negated cosine over 256 steps: entry 0 is the trough, 128 the peak, and entry
    // 256 repeats entry 0.
    EXPECT_EQ (atlasSineTable[0], -32512);
    EXPECT_EQ (atlasSineTable[128], 32766);
    EXPECT_EQ (atlasSineTable[256], atlasSineTable[0]);
    for (int i = 0; i < 257; ++i)
        EXPECT_NEAR (atlasSineTable[(size_t) i], -32767.0 * std::cos (2.0 * pi * i / 256.0), 256.0) << i;

    // The lookup interpolates between entries: a quarter cycle is the zero crossing.
    EXPECT_NEAR (atlasSine (1u << 30), 0, 2);
    EXPECT_NEAR (atlasSine ((1u << 30) + (1u << 23)), 32767.0 * std::sin (2.0 * pi / 512.0), 8.0);
}

TEST (AtlasTables, CutoffTableFollowsTheNoteUpTo12kHz)
{
    EXPECT_EQ (atlasCutoffTable[0], 17);
    EXPECT_EQ (atlasCutoffTable[1], 18);
    EXPECT_EQ (atlasCutoffTable[2], 19);
    EXPECT_EQ (atlasCutoffTable[126], 24761);
    // From entry 127 on, every entry holds the same capped value, 25078.
    for (size_t i = 127; i < 257; ++i)
        EXPECT_EQ (atlasCutoffTable[i], 25078) << i;
    // Note 69 (440 Hz): 65536 sin (pi 440 / 96000) = 943.6.
    EXPECT_EQ (atlasCutoffTable[69], 943);
}

TEST (AtlasTables, IntervalTableHoldsEverySemitoneAndItsDetunes)
{
    // Entry 0 is -24 semitones at 128 per semitone, and entry 1 repeats it. The table is odd about
    // entry 32 and never decreases across its 65 entries.
    EXPECT_EQ (atlasIntervalTable[0], -3072);
    EXPECT_EQ (atlasIntervalTable[1], -3072);
    EXPECT_EQ (atlasIntervalTable[2], -3068);
    EXPECT_EQ (atlasIntervalTable[32], 0);

    std::set<int> values;
    for (size_t i = 0; i < 65; ++i)
    {
        EXPECT_EQ (atlasIntervalTable[i], -atlasIntervalTable[64 - i]) << i;
        if (i > 0)
            EXPECT_LE (atlasIntervalTable[i - 1], atlasIntervalTable[i]) << i;
        values.insert (atlasIntervalTable[i]);
    }
    // std::set::count returns only 0 or 1, so these checks prove presence, not uniqueness. Entries
    // 0 and 1 share -3072, so the set holds fewer than 65 values.
    for (int semitone = -24; semitone <= 24; ++semitone)
        EXPECT_EQ (values.count (semitone * 128), 1u) << semitone;
    for (int detune : { 4, 8, 24, 900, 1540, 2180 })
    {
        EXPECT_EQ (values.count (detune), 1u) << detune;
        EXPECT_EQ (values.count (-detune), 1u) << detune;
    }
}

TEST (AtlasTables, ShapingCurvesHaveTheirStatedValues)
{
    // The shaper ends at ±32766 with 0 at the centre, and entry 136, eight steps past the centre,
    // sits near 32767 tanh(0.5).
    EXPECT_EQ (atlasShaperTable[0], -32766);
    EXPECT_EQ (atlasShaperTable[128], 0);
    EXPECT_EQ (atlasShaperTable[256], 32766);
    EXPECT_NEAR (atlasShaperTable[136], 32767.0 * std::tanh (0.5), 1.0);

    EXPECT_NEAR (atlasSoftClipTable[0], -32766, 2);
    EXPECT_EQ (atlasSoftClipTable[128], 0);
    EXPECT_NEAR (atlasSoftClipTable[255], 32728, 2);
    // The soft clip's wrap entry repeats entry 255 instead of continuing the curve.
    EXPECT_EQ (atlasSoftClipTable[256], atlasSoftClipTable[255]);

    EXPECT_EQ (atlasSineFoldTable[0], -32766);
    EXPECT_EQ (atlasSineFoldTable[128], 0);
    EXPECT_EQ (atlasSineFoldTable[256], 32682);
    // The sine fold is odd about entry 128 for offsets 1..127, but its ends differ (-32766 against
    // 32682). It reverses slope 12 times over all 257 entries.
    EXPECT_EQ (turningPoints (atlasSineFoldTable, 0, 257), 12);
    for (size_t i = 1; i < 128; ++i)
        EXPECT_EQ (atlasSineFoldTable[128 + i], -atlasSineFoldTable[128 - i]) << i;

    // The triangle fold holds -78 at the start and at the centre and reverses slope 22 times.
    EXPECT_EQ (atlasTriangleFoldTable[0], -78);
    EXPECT_EQ (atlasTriangleFoldTable[128], -78);
    EXPECT_EQ (turningPoints (atlasTriangleFoldTable, 0, 257), 22);

    EXPECT_EQ (atlasVosimWindowTable[0], 0);
    // The VOSIM window rises from 0 to its peak at entry 16, then never increases on the way back
    // to 0 at 256.
    EXPECT_EQ (atlasVosimWindowTable[16], 65534);
    EXPECT_EQ (atlasVosimWindowTable[256], 0);
    for (size_t i = 17; i < 257; ++i)
        EXPECT_LE (atlasVosimWindowTable[i], atlasVosimWindowTable[i - 1]) << i;
}

TEST (AtlasTables, BuzzTablesLoseHarmonicsWithTheirIndex)
{
    // Harmonic h of a 256-entry cycle.
    const auto harmonic = [] (int table, int h) {
        // This is a single-bin DFT of one table's first 256 entries. Dividing the magnitude by
        // 128, half the length, gives the amplitude of harmonic h in sample units.
        double re = 0.0, im = 0.0;
        for (int i = 0; i < 256; ++i)
        {
            const double v = atlasBuzzTables[(size_t) (table * atlasBuzzTableStride + i)];
            re += v * std::cos (2.0 * pi * h * i / 256.0);
            im += v * std::sin (2.0 * pi * h * i / 256.0);
        }
        return std::hypot (re, im) / 128.0;
    };

    // Table 14: a plain sine starting at 0.
    EXPECT_NEAR (atlasBuzzTables[14 * atlasBuzzTableStride], 0, 1);
    EXPECT_GT (harmonic (14, 1), 31000.0);
    EXPECT_LT (harmonic (14, 2), 50.0);

    // Starting at 1000 lets table 0 pass. Each later table may count no more harmonics above 100
    // than the one before it.
    int previousCount = 1000;
    for (int table = 0; table < atlasBuzzTableCount; ++table)
    {
        int count = 0;
        for (int h = 1; h < 128; ++h)
            count += harmonic (table, h) > 100.0 ? 1 : 0;
        EXPECT_LE (count, previousCount) << table;
        previousCount = count;
    }
    // Harmonic 40 of table 0 still above 100 shows that the first table is rich, so the
    // non-increasing count really narrows.
    EXPECT_GE (harmonic (0, 40), 100.0);
}

TEST (AtlasTables, FmRatioTableStepsBetweenRatios)
{
    EXPECT_EQ (atlasFmRatioTable[0], 7168);
    EXPECT_EQ (atlasFmRatioTable[128], 25600);
    // All 129 entries are checked to be non-decreasing, from 7168 up to 25600.
    for (size_t i = 1; i < 129; ++i)
        EXPECT_LE (atlasFmRatioTable[i - 1], atlasFmRatioTable[i]) << i;

    // The 25 flat values each hold for at least two entries.
    for (int value : { 7168,  10240, 13312, 13352, 14848, 15313, 16384, 16424, 17920, 18385, 18864, 19456, 19496,
                       19978, 20867, 20992, 21253, 21457, 21890, 22528, 22789, 23254, 23516, 24064, 25600 })
    {
        int run = 0;
        for (auto v : atlasFmRatioTable)
            run += v == value ? 1 : 0;
        EXPECT_GE (run, 2) << value;
    }

    // The patch generator's colour knob values (volts x 0.1 x 32767, truncated) and the
    // modulator-to-carrier ratio their table value gives in the FM model (16384 = 1:1,
    // 1536 units per octave).
    const auto ratioAt = [] (double knob) {
        // Knob 5.0 gives c = 0.5 × 32767 = 16383 after truncation, so c >> 8 = 63 picks the entry
        // and c & 255 = 255 is the fraction. The ratio is 2^((value - 16384) / 3072), so the last
        // entry, 25600, is 2^3 = 8.
        const int c = (int) ((float) (knob * 0.1) * 32767.0f);
        const int a = atlasFmRatioTable[(size_t) (c >> 8)];
        const int b = atlasFmRatioTable[(size_t) (c >> 8) + 1];
        const int value = a + (((b - a) * (c & 255)) >> 8);
        return std::pow (2.0, (value - 16384) / 2.0 / 1536.0);
    };
    EXPECT_NEAR (ratioAt (4.0625), 0.5, 1e-3);
    EXPECT_NEAR (ratioAt (5.0), 1.0, 1e-3);
    // Only the 1.5 case has the loose 0.08 tolerance; the others must hit their ratio within 1e-3.
    EXPECT_NEAR (ratioAt (5.5484), 1.5, 0.08);
    EXPECT_NEAR (ratioAt (5.9375), 2.0, 1e-3);
}

TEST (AtlasTables, FormantTablesStayInRange)
{
    // Every vowel formant has an amplitude of at most 15 and a positive frequency, and every FOF
    // amplitude cell's first value is 16384.
    for (const auto& set : atlasVowelTable)
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_LE (set.amplitude[j], 15);
            EXPECT_GT (set.frequency[j], 0);
        }
    for (const auto& row : atlasFofAmplitudeTable)
        for (const auto& cell : row)
            EXPECT_EQ (cell[0], 16384);

    // 800 Hz (soprano "a", first formant) is note 79.37.
    EXPECT_NEAR (atlasFofFrequencyTable[0][4][0], 128.0 * (69.0 + 12.0 * std::log2 (800.0 / 440.0)), 1.0);

    // Three full-level formants cannot overflow the vowel sum.
    int largest = 0;
    for (const auto& table : atlasFormantWaveTables)
        for (auto v : table)
            largest = std::max (largest, std::abs ((int) v));
    EXPECT_LE (3 * largest, 32767);

    // Entries 1 and 2 are half and a quarter of the 32-bit phase cycle.
    EXPECT_EQ (atlasDigitalFilterPhases[1], 1u << 31);
    EXPECT_EQ (atlasDigitalFilterPhases[2], 1u << 30);
}

#if defined(__x86_64__)
// The target attribute enables AVX2 for this function alone. Calling it on a processor without
// AVX2 would raise an illegal-instruction fault, hence the runtime check before use. The loads and
// stores are unaligned, so vector storage needs no 32-byte alignment.
__attribute__ ((target ("avx2"))) void wideSines (const uint32_t* phases, int32_t* out)
{
    const __m256i sines = atlas::wideSine (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (phases)));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), sines);
}

// The eight-wide sine reads the table as atlasSine does: every entry at its start, just before
// the next entry (largest fraction), at the wrap, and phases spread over the cycle.
TEST (AtlasTables, WideSineMatchesTheSineTableRead)
{
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    // The entry index sits in the top 8 bits. The low 24 bits take fraction 0, 0x100, 0x7FFF00 and
    // the largest fraction, 0xFFFFFF, giving 1024 phases.
    std::vector<uint32_t> phases;
    for (uint32_t entry = 0; entry < 256; ++entry)
        for (const uint32_t below : { 0u, 0x100u, 0x7FFF00u, 0xFFFFFFu })
            phases.push_back ((entry << 24) | below);
    uint32_t random = 3;
    // Random phases fill the list to at least 4096 and to a multiple of 8, so each wideSines call
    // reads eight valid lanes.
    while (phases.size() % 8 != 0 || phases.size() < 4096)
        phases.push_back (atlasRandom (random));

    for (size_t i = 0; i < phases.size(); i += 8)
    {
        int32_t wide[8];
        wideSines (phases.data() + i, wide);
        for (size_t k = 0; k < 8; ++k)
            ASSERT_EQ (wide[k], atlasSine (phases[i + k])) << std::hex << phases[i + k];
    }
}
#endif

} // namespace
} // namespace tulvex
