#include "dsp/QuadRouter.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
inline float clampUnit (float v) noexcept
{
    return v < -1.0f ? -1.0f : (1.0f < v ? 1.0f : v);
}
} // namespace

std::array<QuadRouter::ChannelState, QuadRouter::numChannels>
QuadRouter::render (const float* const* in, const float* const* xcv, const float* const* ycv, float* const* out, int m,
                    double sampleRate, const std::array<Knobs, numChannels>& knobs) noexcept
{
    constexpr float noClamp = std::numeric_limits<float>::max();
    constexpr float twoPi = 6.28318531f;
    constexpr float cornerX[numCorners] { -1.0f, 1.0f, -1.0f, 1.0f };
    constexpr float cornerY[numCorners] { 1.0f, 1.0f, -1.0f, -1.0f };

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

            x = clampUnit (circleX + guardInput (xcv[c][j], noClamp) * 0.1f);
            y = clampUnit (circleY + guardInput (ycv[c][j], noClamp) * 0.1f);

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

            const float s = g * guardInput (in[c][j], noClamp);
            peak = std::max (peak, std::abs (s));

            for (int k = 0; k < numCorners; ++k)
                out[k][j] += s * w[k] * norm;
        }

        phase[ch] = turn;
        states[ch] = { peak, x, y };
    }

    return states;
}

} // namespace tulvex
