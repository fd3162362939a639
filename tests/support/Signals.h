#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace tulvex::test
{

using Signal = std::function<float (int)>; // volts at an absolute sample index

inline Signal constant (float volts)
{
    return [volts] (int) { return volts; };
}

inline Signal sine (double volts, double frequency, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586476925;
    return [=] (int i) { return (float) (volts * std::sin (twoPi * frequency * i / sampleRate)); };
}

inline Signal impulseAt (int index, float volts)
{
    return [=] (int i) { return i == index ? volts : 0.0f; };
}

// `width` samples of 10 V from each start, 0 V elsewhere.
inline Signal pulsesAt (std::vector<int> starts, int width)
{
    return [starts = std::move (starts), width] (int t) {
        for (int s : starts)
            if (t >= s && t < s + width)
                return 10.0f;
        return 0.0f;
    };
}

} // namespace tulvex::test
