#include "dsp/QuadRouter.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
inline float clampUnit (float v) noexcept
{
    return std::min (std::max (v, -1.0f), 1.0f);
}

// Samples per pass of the vectorised part.
constexpr int chunk = 64;
} // namespace

std::array<QuadRouter::ChannelState, QuadRouter::numChannels>
QuadRouter::render (const float* const* in, const float* const* xcv, const float* const* ycv, float* const* out, int m,
                    double sampleRate, const std::array<Knobs, numChannels>& knobs) noexcept
{
    const auto T = (float) (1.0 / sampleRate); // seconds per sample
    std::array<ChannelState, numChannels> states {};

    for (int k = 0; k < numCorners; ++k)
        std::fill_n (out[k], m, 0.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const auto& knob = knobs[ch];
        const float direction = knob.reverse ? -1.0f : 1.0f;
        const float inc = knob.rate * direction * T; // turns per sample
        const float a = knob.angle * 0.1f;           // turns
        const float r = knob.radius * 0.1f;          // 1 reaches the middle of an edge
        const float g = knob.level * 0.1f;

        float turn = phase[ch];
        float peak = 0.0f;
        float x = 0.0f;
        float y = 0.0f;

        // In chunks: the rotation is a running sum, everything after it is per sample and
        // branch-free so the compiler vectorises it.
        for (int start = 0; start < m; start += chunk)
        {
            const int n = std::min (chunk, m - start);
            float turns[chunk];

            for (int j = 0; j < n; ++j)
            {
                turn += inc;
                if (turn >= 1.0f)
                    turn -= 1.0f;
                if (turn < 0.0f)
                    turn += 1.0f;
                turns[j] = turn + a;
            }

            const float* input = in[c] + start;
            const float* xs = xcv[c] + start;
            const float* ys = ycv[c] + start;

            // Separate simple loops: the compiler vectorises each of them, not their union.
            float pointXs[chunk];
            float pointYs[chunk];
            for (int j = 0; j < n; ++j)
            {
                // Counter-clockwise for a positive rate; the CVs push the point 0.1 per volt.
                pointXs[j] = clampUnit (dsp::fast::cos2Pi (turns[j]) * r + dsp::fast::finiteOrZero (xs[j]) * 0.1f);
                pointYs[j] = clampUnit (dsp::fast::sin2Pi (turns[j]) * r + dsp::fast::finiteOrZero (ys[j]) * 0.1f);
            }

            // Gains fall off with the squared distance to each corner and are normalised to
            // constant power. Every weight is at least 1 / 8.35 inside the field, so the sum of
            // squares never nears 0.
            float weights[numCorners][chunk];
            float scaled[chunk];
            for (int j = 0; j < n; ++j)
            {
                const float px = pointXs[j];
                const float py = pointYs[j];
                const auto weight = [px, py] (float cornerX, float cornerY) {
                    const float dx = px - cornerX;
                    const float dy = py - cornerY;
                    return 1.0f / (dx * dx + dy * dy + 0.35f);
                };
                const float w0 = weight (-1.0f, 1.0f);
                const float w1 = weight (1.0f, 1.0f);
                const float w2 = weight (-1.0f, -1.0f);
                const float w3 = weight (1.0f, -1.0f);
                weights[0][j] = w0;
                weights[1][j] = w1;
                weights[2][j] = w2;
                weights[3][j] = w3;

                const float sumOfSquares = (w0 * w0 + w1 * w1) + (w2 * w2 + w3 * w3);
                scaled[j] = g * dsp::fast::finiteOrZero (input[j]) * dsp::fast::inverseSqrt (sumOfSquares);
            }

            for (int k = 0; k < numCorners; ++k)
            {
                float* corner = out[k] + start;
                for (int j = 0; j < n; ++j)
                    corner[j] += scaled[j] * weights[k][j];
            }

            // |g x| grows with |x|, so the largest input gives the peak.
            float loudest = 0.0f;
            for (int j = 0; j < n; ++j)
                loudest = std::max (loudest, std::abs (dsp::fast::finiteOrZero (input[j])));
            peak = std::max (peak, std::abs (g) * loudest);

            x = pointXs[n - 1];
            y = pointYs[n - 1];
        }

        phase[ch] = turn;
        states[ch] = { peak, x, y };
    }

    return states;
}

} // namespace tulvex
