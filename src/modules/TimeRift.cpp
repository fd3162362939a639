#include "modules/TimeRift.h"
#include "dsp/InputGuard.h"
#include "modules/SharedTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& TimeRift::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".timeA", "Time A", 0.01f, 2.5f, 0.36f, 0.3f),        // seconds
        knobRow (".timeB", "Time B", 0.01f, 2.5f, 0.48f, 0.3f),        // seconds
        knobRow (".fb", "Feedback", 0.0f, 1.1f, 0.45f),
        knobRow (".xfeed", "Cross Feed", 0.0f, 1.0f, 0.3f),
        knobRow (".damp", "Damp", 500.0f, 16000.0f, 6000.0f, 5000.0f), // Hz
        knobRow (".modrate", "Mod Rate", 0.05f, 5.0f, 0.4f, 0.5f),     // Hz
        knobRow (".moddepth", "Mod Depth", 0.0f, 10.0f, 1.5f),         // ms
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
        toggleRow (".sync", "Tempo Sync", false),
        toggleRow (".pingpong", "Ping-Pong", false),
        knobRow (".tempo", "Tempo", 20.0f, 300.0f, 120.0f),            // BPM
        choiceRow (".divA", "Division A", noteDivisionNames(), 8),     // "1/8"
        choiceRow (".divB", "Division B", noteDivisionNames(), 5),     // "1/4"
    };
    return rows;
}

TimeRift::TimeRift (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("inA", PortKind::audio);
    addInput ("inB", PortKind::audio);
    addInput ("tcvA", PortKind::cv); // time of A
    addInput ("tcvB", PortKind::cv); // time of B
    addOutput ("outA", PortKind::audio);
    addOutput ("outB", PortKind::audio);

    timeA = bindParameter (state, key + ".timeA");
    timeB = bindParameter (state, key + ".timeB");
    feedback = bindParameter (state, key + ".fb");
    crossFeed = bindParameter (state, key + ".xfeed");
    damp = bindParameter (state, key + ".damp");
    modRate = bindParameter (state, key + ".modrate");
    modDepth = bindParameter (state, key + ".moddepth");
    mix = bindParameter (state, key + ".mix");
    sync = bindParameter (state, key + ".sync");
    pingPong = bindParameter (state, key + ".pingpong");
    tempo = bindParameter (state, key + ".tempo");
    divisionA = bindParameter (state, key + ".divA");
    divisionB = bindParameter (state, key + ".divB");
}

void TimeRift::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // 3 s of echo memory: 262144 samples at 44.1 and 48 kHz, 524288 at 96 kHz.
    const int minimumLength = 8 + (int) (3.0 * newSampleRate);
    lineA.allocate (minimumLength);
    lineB.allocate (minimumLength);

    smoothedTimeA = timeA->load();
    smoothedTimeB = timeB->load();
    dampStateA = dcStateA = dampStateB = dcStateB = 0.0f;
    modPhase = 0.0f;

    // The exponential in double, the subtraction in float.
    glide = 1.0f - (float) std::exp (-1.0 / (0.08 * newSampleRate));

    lightA.store (0.0f);
    lightB.store (0.0f);
}

namespace
{
// Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
// non-finite cable sums, this keeps a direct NaN from poisoning the lines or the glide).
constexpr float noClamp = std::numeric_limits<float>::max();

// A choice index: truncated, clamped to 0..last (NaN gives 0).
int divisionIndex (float value) noexcept
{
    if (! (value >= 0.0f))
        return 0;
    return std::min ((int) std::min (value, 1000.0f), numNoteDivisions - 1);
}
} // namespace

void TimeRift::process (int numSamples)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const auto srf = (float) sampleRate;

    // Target times in seconds: tempo-synced divisions or the knobs.
    float targetA, targetB;
    if (sync->load() > 0.5f)
    {
        const double followed = tempoBpm.load();
        const float bpm = juce::jlimit (20.0f, 300.0f, followed > 1.0 ? (float) followed : tempo->load());
        targetA = noteDivisions[(size_t) divisionIndex (divisionA->load())].beats * 60.0f / bpm;
        targetB = noteDivisions[(size_t) divisionIndex (divisionB->load())].beats * 60.0f / bpm;
    }
    else
    {
        targetA = timeA->load();
        targetB = timeB->load();
    }

    const bool pingPongOn = pingPong->load() > 0.5f;
    const float fb = feedback->load();
    const float xfeed = crossFeed->load();
    const float wet = mix->load();
    const float depth = modDepth->load() * 0.001f; // seconds

    const float cD = 1.0f - std::exp (std::min (0.4f * srf, damp->load()) * -twoPi / srf);
    const float c55 = 1.0f - std::exp (-345.5752f / srf); // 55 Hz one-pole
    const float increment = modRate->load() * (float) (1.0 / sampleRate);

    const int m = std::min (numSamples, (int) outputs[0].buffer.size());
    const float* inA = inputs[0].buffer.data();
    const float* inB = inputs[1].buffer.data();
    const float* tcvA = inputs[2].buffer.data();
    const float* tcvB = inputs[3].buffer.data();
    float* outA = outputs[0].buffer.data();
    float* outB = outputs[1].buffer.data();
    float peakA = 0.0f;
    float peakB = 0.0f;

    for (int j = 0; j < m; ++j)
    {
        const float xA = guardInput (inA[j], noClamp); // volts
        const float xB = guardInput (inB[j], noClamp);

        // Time CVs scale the time by 10 % per volt, unclamped: +10 V doubles it, -10 V hits 5 ms.
        const float gA = juce::jlimit (0.005f, 2.6f, (guardInput (tcvA[j], noClamp) * 0.1f + 1.0f) * targetA);
        const float gB = juce::jlimit (0.005f, 2.6f, (guardInput (tcvB[j], noClamp) * 0.1f + 1.0f) * targetB);
        smoothedTimeA += ((double) gA - smoothedTimeA) * glide;
        smoothedTimeB += ((double) gB - smoothedTimeB) * glide;

        modPhase += increment;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;
        const float angle = modPhase * twoPi;

        // Quadrature modulation: sine on A, cosine on B; never closer than 2 ms to the write.
        const double dA = std::max ((double) (std::sin (angle) * depth) + smoothedTimeA, 0.002) * sampleRate;
        const double dB = std::max ((double) (std::cos (angle) * depth) + smoothedTimeB, 0.002) * sampleRate;
        const float yA = lineA.read (dA);
        const float yB = lineB.read (dB);

        float uA, uB;
        if (pingPongOn)
        {
            uA = fb * yB;
            uB = fb * yA;
        }
        else
        {
            uA = ((1.0f - xfeed) * yA + xfeed * yB) * fb;
            uB = ((1.0f - xfeed) * yB + xfeed * yA) * fb;
        }

        // Lowpass at the damping frequency with its content below about 55 Hz removed.
        dampStateA += (uA - dampStateA) * cD;
        dcStateA += (dampStateA - dcStateA) * c55;
        dampStateB += (uB - dampStateB) * cD;
        dcStateB += (dampStateB - dcStateB) * c55;
        const float hA = dampStateA - dcStateA;
        const float hB = dampStateB - dcStateB;

        // Every write passes tanh, so the lines stay within ±1 even at feedback 1.1.
        lineA.write (std::tanh (hA + (pingPongOn ? xA + xB : xA) * 0.2f));
        lineB.write (std::tanh (pingPongOn ? hB : hB + xB * 0.2f));

        outA[j] = yA * 5.0f * wet + (1.0f - wet) * xA;
        outB[j] = yB * 5.0f * wet + (1.0f - wet) * xB;

        peakA = std::max (peakA, std::abs (yA));
        peakB = std::max (peakB, std::abs (yB));
    }

    lightA.exchange (std::min (peakA * 1.5f, 1.0f));
    lightB.exchange (std::min (peakB * 1.5f, 1.0f));
}

} // namespace tulvex
