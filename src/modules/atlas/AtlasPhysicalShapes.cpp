// Plucked, Bowed, Blown and Flute: waveguides in the oscillator's delay memory. Bowed and
// Flute keep 8-bit lines (int8 values stored in the int16 memory).

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

#include <cmath>

namespace tulvex::atlas
{
namespace
{

using Memory = decltype (AtlasDigitalOscillator::delayMemory);

int16_t toByteSample (int64_t x) noexcept
{
    return (int16_t) std::clamp<int64_t> ((x + 128) >> 8, -128, 127); // rounded: no drift in the loop
}

void clearMemory (Memory& memory, size_t count) noexcept
{
    std::fill (memory.begin(), memory.begin() + (long) count, (int16_t) 0);
}

// Halves both lengths (16.16) until each whole part is below its limit; at least one step each.
void fitLengths (int64_t& a, int64_t aLimit, int64_t& b, int64_t bLimit) noexcept
{
    while ((a >> 16) >= aLimit || (b >> 16) >= bLimit)
    {
        a >>= 1;
        b >>= 1;
    }
    a = std::max<int64_t> (a, 65536);
    b = std::max<int64_t> (b, 65536);
}

// A line read `delay` steps (16.16) behind the write index, linearly interpolated, so the loop
// keeps the fraction of the period that whole-step lengths would round away.
int64_t readFractional (const int16_t* line, uint32_t mask, uint32_t write, int64_t delay) noexcept
{
    const auto whole = (uint32_t) (delay >> 16);
    const int64_t fraction = delay & 0xFFFF;
    const int64_t a = line[(write - whole) & mask];
    const int64_t b = line[(write - whole - 1) & mask];
    return (a * (65536 - fraction) + b * fraction) >> 16;
}

} // namespace

void renderPlucked (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int voices = 3;
    constexpr int lineStride = 1025; // 1024 samples and a copy of the first
    constexpr uint32_t longestIncrement = 1u << 23;
    struct Voice
    {
        uint32_t phase;
        uint32_t limit;  // at most an octave above the struck note
        int32_t bits;    // log2 of the line length; 0 = never struck
        int32_t fill;    // noise samples still to write
        int32_t written; // noise samples written so far
    };
    struct Plucked
    {
        Voice voice[voices];
        int32_t previous;
    };
    ShapeState<Plucked> s (osc);

    const uint32_t doubled = osc.increment << 1;

    if (osc.init)
    {
        osc.voice = 0;
        osc.init = false;
    }

    if (osc.strike)
    {
        auto& v = s->voice[osc.voice];
        int32_t halvings = 0;
        for (uint32_t inc = doubled; inc > longestIncrement; inc >>= 1)
            ++halvings;
        const int32_t length = 1024 >> halvings;
        v.bits = 10 - halvings;
        v.phase = 0;
        v.limit = doubled << 1;
        v.fill = (((osc.colour * 3) >> 1) + 8192) * length >> 16;
        v.written = 0;
        osc.voice = (uint8_t) ((osc.voice + 1) % voices);
        osc.strike = false;
    }

    // Timbre up to its centre shortens the note by loss; above it, by fewer averagings.
    const uint32_t averageBelow = osc.timbre <= 16383 ? 0xFFFF : 0x20000 - (uint32_t) (osc.timbre >> 3) * 31;
    const int32_t d = std::max (4096 - (int32_t) (doubled >> 14), 256);
    const int32_t loss = osc.timbre <= 16383 ? 32768 - (((16384 - osc.timbre) * d) >> 14) : 32768;

    renderHalfRate (block, size, s->previous, [&] (int) {
        int64_t sum = 0;
        for (int n = 0; n < voices; ++n)
        {
            auto& v = s->voice[n];
            if (v.bits == 0)
                continue;
            int16_t* line = osc.delayMemory.data() + n * lineStride;
            const int32_t length = 1 << v.bits;
            const int32_t shift = 32 - v.bits;

            if (v.fill > 0)
            {
                const int32_t value = (atlasNoise (random) * 3 + line[v.written]) >> 2;
                line[v.written] = (int16_t) value;
                if (v.written == 0)
                    line[length] = (int16_t) value;
                ++v.written;
                --v.fill;
                sum += value;
                continue;
            }

            const uint32_t from = v.phase >> shift;
            v.phase += std::min (v.limit, doubled);
            const uint32_t to = v.phase >> shift;
            for (uint32_t j = from; j != to; j = (j + 1) & (uint32_t) (length - 1))
            {
                if ((atlasRandom (random) >> 16) > averageBelow)
                    continue;
                const int32_t averaged = (line[j] + line[j + 1]) >> 1;
                line[j] = (int16_t) ((averaged * loss) >> 15);
                if (j == 0)
                    line[length] = line[0];
            }

            const int64_t a = line[to];
            const int64_t b = line[to + 1];
            sum += a + (((b - a) * ((v.phase << v.bits) >> 16)) >> 16);
        }
        return clampSample (sum);
    });
}

void renderBowed (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    constexpr int nutSize = 4096;
    constexpr int bridgeSize = 1024;
    constexpr int attackSteps = 1440;
    struct Bowed
    {
        int32_t attack; // steps since the strike
        int32_t loss;
        int32_t body[2];
        uint32_t write;
        int32_t previous;
    };
    ShapeState<Bowed> s (osc);
    int16_t* nut = osc.delayMemory.data();
    int16_t* bridge = nut + nutSize;

    if (osc.strike)
    {
        clearMemory (osc.delayMemory, nutSize + bridgeSize);
        *s = {};
        osc.strike = false;
    }

    // Half the period at 96 kHz is a period in steps, less 2 samples (one step) for the loss
    // filter's delay; colour is the bow position.
    const int64_t total = std::max<int64_t> (((int64_t) osc.period >> 1) - 65536, 2 << 16);
    const int32_t position = (osc.colour >> 9) + 6;
    int64_t bridgeLength = (total * position) >> 8;
    int64_t nutLength = total - bridgeLength;
    fitLengths (nutLength, nutSize - 1, bridgeLength, bridgeSize - 1);

    // Timbre is the bow pressure. Nearer the bridge the string needs more force to stay in its
    // fundamental (stick-slip) motion, so the grip also widens as the square root of the
    // distance from the bridge shrinks (unchanged at the centre position, 37).
    const int64_t pressure = 172 - (osc.timbre >> 8);
    const auto grip = (int64_t) std::lround ((double) pressure * 256.0 * std::sqrt (position / 37.0));

    renderHalfRate (block, size, s->previous, [&] (int) {
        // A quarter of the ramp: full speed is 3840, which keeps the string's travelling waves
        // within the 8-bit lines at every bow position.
        const int64_t bow = atlasBowTables.attack[(size_t) std::min (s->attack, attackSteps)] >> 2;
        s->attack = std::min (s->attack + 1, attackSteps);

        const int64_t nutReflection = -256 * readFractional (nut, nutSize - 1, s->write, nutLength);
        const int64_t arriving = readFractional (bridge, bridgeSize - 1, s->write, bridgeLength);
        s->loss = (int32_t) ((s->loss * (int64_t) 18022 + arriving * 3586048) >> 15);
        const int64_t bridgeReflection = -s->loss;

        const int64_t difference = bow - (bridgeReflection + nutReflection);
        const int32_t friction = lookupBipolar (
            atlasBowTables.friction, (int32_t) std::clamp<int64_t> ((difference * grip) >> 15, -32768, 32767));
        const int64_t velocity = (difference * friction) >> 15;
        nut[s->write & (nutSize - 1)] = toByteSample (bridgeReflection + velocity);
        bridge[s->write & (bridgeSize - 1)] = toByteSample (nutReflection + velocity);
        ++s->write;

        // A two-pole body resonance, with zeros at DC and the half rate.
        const int64_t o = ((arriving * 1677568) >> 15) + ((s->body[0] * (int64_t) 6948) >> 12)
                          - ((s->body[1] * (int64_t) 2959) >> 12);
        const int32_t out = clampSample (o - s->body[1]);
        s->body[1] = s->body[0];
        s->body[0] = (int32_t) std::clamp<int64_t> (o, -(1 << 20), 1 << 20);
        return out;
    });
}

void renderBlown (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int lineSize = 2048;
    struct Blown
    {
        int32_t previousDelayed;
        int32_t lp;
        uint32_t write;
    };
    ShapeState<Blown> s (osc);
    int16_t* line = osc.delayMemory.data();

    if (osc.strike)
    {
        clearMemory (osc.delayMemory, lineSize);
        *s = {};
        osc.strike = false;
    }

    // Length period / 2 - 1 samples (16.16), halved until it fits the line.
    int64_t length = std::max<int64_t> ((osc.period >> 1) - 65536, 65536);
    while (length >= (int64_t) lineSize << 16)
        length >>= 1;
    const auto whole = (uint32_t) (length >> 16);
    const int64_t fraction = length & 0xFFFF;

    const int64_t noiseLevel = 28000 - (osc.timbre >> 1);
    const int64_t k = atlasBlownFilterTable[(size_t) std::clamp ((osc.pitch + (osc.colour >> 1) - 8192) >> 7, 0, 127)];

    for (int i = 0; i < size; ++i)
    {
        const int64_t u = 26214 + ((((noiseLevel * atlasNoise (random)) >> 15) * 26214) >> 15);
        const int64_t a = line[(s->write - whole) & (lineSize - 1)];
        const int64_t b = line[(s->write - whole - 1) & (lineSize - 1)];
        const int64_t delayed = (a * (65536 - fraction) + b * fraction) >> 17;

        const int64_t w = (((delayed + s->previousDelayed) * -3891) >> 12) - u;
        s->previousDelayed = (int32_t) delayed;
        const int64_t reed = std::clamp<int64_t> (((w * -1229) >> 12) + 22938, -32767, 32767);
        const int32_t in = clampSample (u + ((reed * w) >> 15));
        line[s->write & (lineSize - 1)] = (int16_t) in;
        ++s->write;

        s->lp += (int32_t) (((in - (int64_t) s->lp) * k) >> 12);
        block[i] = (int16_t) s->lp;
    }
}

void renderFlute (AtlasDigitalOscillator& osc, const uint8_t*, int16_t* block, int size, uint32_t& random) noexcept
{
    constexpr int boreSize = 4096;
    constexpr int jetSize = 1024;
    constexpr int attackSteps = 360;
    struct Flute
    {
        int32_t attack;
        uint32_t samples;
        int32_t loss;
        int32_t dc;
        int32_t previousReflection;
        uint32_t write;
    };
    ShapeState<Flute> s (osc);
    int16_t* bore = osc.delayMemory.data();
    int16_t* jet = bore + boreSize;

    if (osc.strike)
    {
        clearMemory (osc.delayMemory, boreSize + jetSize);
        *s = {};
        osc.strike = false;
    }

    // Two periods (16.16), split by colour between the jet and the bore. The loss filter and
    // the DC blocker in the loop shift the phase at the note (a lag below the blocker's corner,
    // a lead above it); the bore takes up that shift, so the loop is two periods long at the
    // note (the fixed 2 samples of the recipe stand for it at one pitch only).
    const int64_t total = std::max<int64_t> ((int64_t) osc.period << 1, 2 << 16);
    int64_t jetLength = (total * ((osc.colour >> 10) + 48)) >> 8;
    int64_t boreLength = total - jetLength;
    fitLengths (boreLength, boreSize, jetLength, jetSize);

    const int64_t noiseLevel = 2100 - (osc.timbre >> 4);
    const int64_t k = atlasBlownFilterTable[(size_t) std::clamp (osc.pitch >> 7, 0, 127)];
    {
        const double w = 2.0 * 3.141592653589793 * 65536.0 / (double) std::max<uint32_t> (osc.period, 65536);
        const double pole = 1.0 - (double) k / 4096.0;
        const double blocker = 4055.0 / 4096.0;
        const double lag = std::atan2 (pole * std::sin (w), 1.0 - pole * std::cos (w))
                           + std::atan2 (blocker * std::sin (w), 1.0 - blocker * std::cos (w))
                           - std::atan2 (std::sin (w), 1.0 - std::cos (w));
        boreLength =
            std::clamp<int64_t> (boreLength - (int64_t) (lag / w * 65536.0), 65536, (int64_t) (boreSize - 2) << 16);
    }

    for (int i = 0; i < size; ++i)
    {
        // The breath ramp advances on three samples of every four.
        const int64_t ramp = atlasFluteTables.attack[(size_t) s->attack];
        if ((++s->samples & 3) != 0)
            s->attack = std::min (s->attack + 1, attackSteps);
        const int64_t breath = (ramp >> 1) + ((atlasNoise (random) * noiseLevel) >> 15);

        const int64_t boreOut = 256 * readFractional (bore, boreSize - 1, s->write, boreLength);
        s->loss += (int32_t) (((boreOut - s->loss) * k) >> 12);
        const int32_t reflection = -s->loss;
        s->dc = (int32_t) (((s->dc * (int64_t) 4055) >> 12) + reflection - s->previousReflection);
        s->previousReflection = reflection;

        jet[s->write & (jetSize - 1)] = toByteSample (breath - (s->dc >> 1));
        const auto jetOut = (int32_t) (256 * readFractional (jet, jetSize - 1, s->write, jetLength));
        const int64_t excitation = lookupBipolar (atlasFluteTables.jet, jetOut) + (s->dc >> 1);
        bore[s->write & (boreSize - 1)] = toByteSample (excitation);
        ++s->write;

        block[i] = (int16_t) clampSample (boreOut);
    }
}

} // namespace tulvex::atlas
