#include "modules/VectorField.h"

#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& VectorField::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", "Level", 0.0f, 10.0f, 7.0f),
        knobRow (".angle", "Angle", 0.0f, 10.0f, 0.0f),     // 10 = one full turn
        knobRow (".radius", "Radius", 0.0f, 10.0f, 7.0f),   // 10 reaches the field's edge
        knobRow (".rate", "Rate", 0.0f, 10.0f, 0.0f, 0.5f), // turns per second
        toggleRow (".dir", "Reverse", false),
    };
    return rows;
}

float VectorField::defaultFor (const juce::String& suffix, int channel)
{
    if (suffix == ".angle")
        return (float) (channel - 1) * 2.5f;

    for (const auto& row : channelRows())
        if (row.suffix == suffix)
            return row.defaultValue;

    jassertfalse; // not a row of this type
    return 0.0f;
}

VectorField::VectorField (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("xcv" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("ycv" + juce::String (c), PortKind::cv);
    addOutput ("frontL", PortKind::audio);
    addOutput ("frontR", PortKind::audio);
    addOutput ("rearL", PortKind::audio);
    addOutput ("rearR", PortKind::audio);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        level[(size_t) c] = bindParameter (state, prefix + ".level");
        angle[(size_t) c] = bindParameter (state, prefix + ".angle");
        radius[(size_t) c] = bindParameter (state, prefix + ".radius");
        rate[(size_t) c] = bindParameter (state, prefix + ".rate");
        reverse[(size_t) c] = bindParameter (state, prefix + ".dir");
    }
}

void VectorField::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    phase.fill (0.0f);
}

void VectorField::process (int numSamples)
{
    // Inputs and CVs are used unclamped (volts). Cables already turn non-finite sums into 0 V; a
    // non-finite sample that reaches a buffer any other way reads as 0 V too.
    constexpr float noClamp = std::numeric_limits<float>::max();
    constexpr float twoPi = 6.28318531f;

    // Corners in output order: front left, front right, rear left, rear right.
    constexpr int numCorners = 4;
    constexpr float cornerX[numCorners] { -1.0f, 1.0f, -1.0f, 1.0f };
    constexpr float cornerY[numCorners] { 1.0f, 1.0f, -1.0f, -1.0f };

    const auto T = (float) (1.0 / sampleRate); // seconds per sample
    const int m = std::max (0, std::min (numSamples, (int) outputs[0].buffer.size()));

    float* out[numCorners];
    for (int k = 0; k < numCorners; ++k)
    {
        out[k] = outputs[(size_t) k].buffer.data();
        std::fill_n (out[k], m, 0.0f);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const float direction = reverse[ch]->load() > 0.5f ? -1.0f : 1.0f;
        const float inc = rate[ch]->load() * direction * T; // turns per sample
        const float a = angle[ch]->load() * 0.1f;           // turns
        const float r = radius[ch]->load() * 0.1f;          // 1 reaches the middle of an edge
        const float g = level[ch]->load() * 0.1f;

        const float* in = inputs[ch].buffer.data();
        const float* xcv = inputs[(size_t) (numChannels + c)].buffer.data();
        const float* ycv = inputs[(size_t) (2 * numChannels + c)].buffer.data();

        float turn = phase[ch];
        float peak = 0.0f;
        float x = 0.0f;
        float y = 0.0f;

        // A still point (no rotation, steady CVs) reuses its circle position and its gains;
        // the sentinels lie outside every reachable value, so the first sample computes both.
        float lastTheta = -1.0f;
        float circleX = 0.0f;
        float circleY = 0.0f;
        float lastX = 2.0f;
        float lastY = 2.0f;
        float w[numCorners] {};
        float norm = 0.0f;

        for (int j = 0; j < m; ++j)
        {
            turn += inc;
            if (turn >= 1.0f)
                turn -= 1.0f;
            if (turn < 0.0f)
                turn += 1.0f;

            // Counter-clockwise for a positive rate; the CVs push the point 0.1 per volt.
            const float theta = (turn + a) * twoPi;
            if (theta != lastTheta)
            {
                lastTheta = theta;
                circleX = std::cos (theta) * r;
                circleY = std::sin (theta) * r;
            }

            x = juce::jlimit (-1.0f, 1.0f, circleX + guardInput (xcv[j], noClamp) * 0.1f);
            y = juce::jlimit (-1.0f, 1.0f, circleY + guardInput (ycv[j], noClamp) * 0.1f);

            if (x != lastX || y != lastY)
            {
                lastX = x;
                lastY = y;

                // Gains fall off with the squared distance to each corner and are normalised to
                // constant power.
                float sumOfSquares = 0.0f;

                for (int k = 0; k < numCorners; ++k)
                {
                    const float dx = x - cornerX[k];
                    const float dy = y - cornerY[k];
                    const float distance = std::sqrt (dx * dx + dy * dy);
                    w[k] = 1.0f / (distance * distance + 0.35f);
                    sumOfSquares += w[k] * w[k];
                }

                norm = 1.0f / std::sqrt (std::max (sumOfSquares, 1.0e-6f));
            }

            const float s = g * guardInput (in[j], noClamp);
            peak = std::max (peak, std::abs (s));

            for (int k = 0; k < numCorners; ++k)
                out[k][j] += s * w[k] * norm;
        }

        phase[ch] = turn;
        lights[ch].exchange (std::min (peak * 0.25f, 1.0f));
        pointX[ch].exchange (x);
        pointY[ch].exchange (y);
    }
}

} // namespace tulvex
