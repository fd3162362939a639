#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tulvex::test
{

// Sample spans are half-open, [from, to); the overloads without a span measure every sample.

// Frequency in Hz from the rising zero crossings, each placed by linear interpolation; 0 when
// fewer than two are found. For signals well below a quarter of the sample rate.
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, int from, int to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = std::max (from, 1); i < to; ++i)
    {
        const double a = x[(size_t) i - 1], b = x[(size_t) i];
        if (a < 0.0 && b >= 0.0)
        {
            const double t = (i - 1) + (-a) / (b - a);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) / (last - first) * sampleRate : 0.0;
}

inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate)
{
    return zeroCrossingFrequency (x, sampleRate, 0, (int) x.size());
}

inline double mean (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += x[(size_t) i];
    return sum / std::max (to - from, 1);
}

inline double mean (const std::vector<float>& x)
{
    return mean (x, 0, (int) x.size());
}

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / std::max (to - from, 1));
}

inline double rms (const std::vector<float>& x)
{
    return rms (x, 0, (int) x.size());
}

// Largest magnitude, in volts.
inline float peak (const std::vector<float>& x, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

// A run of samples above a threshold: where it starts and how many samples it lasts.
struct HighRun
{
    int start;
    int length;
};

// The runs above `threshold` volts (gates and triggers: 2.5 V by default).
inline std::vector<HighRun> highRuns (const std::vector<float>& v, float threshold = 2.5f)
{
    std::vector<HighRun> runs;

    for (int i = 0; i < (int) v.size(); ++i)
    {
        if (v[(size_t) i] > threshold && (i == 0 || v[(size_t) i - 1] <= threshold))
            runs.push_back ({ i, 0 });
        if (v[(size_t) i] > threshold)
            ++runs.back().length;
    }

    return runs;
}

} // namespace tulvex::test
