#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace tulvex::test
{

// Peak amplitude of the sinusoid at `frequency` Hz in `count` samples taken at `sampleRate`:
// a single DFT bin evaluated at that exact frequency through a Hann window, so components a
// few bins away leak far below 1e-6 of their level. The window should span many periods.
inline double toneAmplitude (const float* samples, size_t count, double frequency, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586476925;
    const double step = twoPi * frequency / sampleRate;
    std::complex<double> sum;
    double windowSum = 0.0;

    for (size_t i = 0; i < count; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) count);
        sum += window * (double) samples[i] * std::polar (1.0, -step * (double) i);
        windowSum += window;
    }

    return windowSum > 0.0 ? 2.0 * std::abs (sum) / windowSum : 0.0;
}

inline double toneAmplitude (const std::vector<float>& samples, double frequency, double sampleRate)
{
    return toneAmplitude (samples.data(), samples.size(), frequency, sampleRate);
}

// The same over samples[from..to).
inline double toneAmplitude (const std::vector<float>& samples, double frequency, double sampleRate, int from, int to)
{
    return toneAmplitude (samples.data() + from, (size_t) (to - from), frequency, sampleRate);
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

} // namespace tulvex::test
