#pragma once

// Rendering and measuring helpers for the Atlas engine tests (no JUCE).

#include "modules/atlas/AtlasEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace tulvex::test
{

struct EngineDeleter
{
    void operator() (AtlasEngine* e) const noexcept { AtlasEngine::destroy (e); }
};
using EnginePtr = std::unique_ptr<AtlasEngine, EngineDeleter>;

inline EnginePtr makeEngine (double rate)
{
    EnginePtr engine (AtlasEngine::create());
    engine->setSampleRate (rate);
    return engine;
}

struct Controls
{
    float note = 60.0f;
    float timbre = 0.4f;
    float colour = 0.5f;
    int model = 1;
};

// `count` host samples with steady controls and no trigger.
inline std::vector<float> renderEngine (AtlasEngine& engine, const Controls& c, int count)
{
    std::vector<float> out ((size_t) count);
    for (auto& y : out)
        y = engine.render (c.note, c.timbre, c.colour, c.model, false);
    return out;
}

// Amplitude of the component at `frequency` through a Hann window over the whole signal.
inline double componentAmplitude (const std::vector<float>& x, double frequency, double rate)
{
    constexpr double twoPi = 6.283185307179586;
    const std::complex<double> turn = std::polar (1.0, -twoPi * frequency / rate);
    const std::complex<double> windowTurn = std::polar (1.0, twoPi / (double) x.size());
    std::complex<double> rotor (1.0, 0.0), windowRotor (1.0, 0.0), sum;
    double windowSum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * windowRotor.real();
        sum += w * (double) x[i] * rotor;
        windowSum += w;
        rotor *= turn;
        windowRotor *= windowTurn;
    }
    return 2.0 * std::abs (sum) / windowSum;
}

// The frequency of the strongest line within 3 % of `guess`: a coarse scan of the first 4096
// samples in half-bin steps, a scan of the whole signal in quarter-bin steps around its best,
// and a parabola through the best three points.
inline double peakFrequency (const std::vector<float>& x, double guess, double rate)
{
    const auto scan = [&rate] (const std::vector<float>& signal, double from, double to, double step) {
        std::vector<double> amps;
        for (double f = from; f <= to; f += step)
            amps.push_back (componentAmplitude (signal, f, rate));
        const auto best = (size_t) (std::max_element (amps.begin(), amps.end()) - amps.begin());
        double offset = 0.0;
        if (best > 0 && best + 1 < amps.size())
        {
            const double a = amps[best - 1], b = amps[best], c = amps[best + 1];
            if (a - 2.0 * b + c != 0.0)
                offset = 0.5 * (a - c) / (a - 2.0 * b + c);
        }
        return from + ((double) best + offset) * step;
    };

    const std::vector<float> head (x.begin(), x.begin() + (long) std::min<size_t> (x.size(), 4096));
    const double coarseBin = rate / (double) head.size();
    const double coarse = scan (head, guess * 0.97, guess * 1.03, 0.5 * coarseBin);
    return scan (x, coarse - coarseBin, coarse + coarseBin, 0.25 * rate / (double) x.size());
}

// The repetition frequency of a signal by the YIN difference function: the first lag between
// rate / maxF and rate / minF whose cumulative-mean-normalised difference dips below
// `threshold`, taken at its local minimum and refined by a parabola; 0 when none dips. Unlike
// the strongest spectral line, this is the pitch heard even when a body resonance lifts an
// upper partial above the fundamental.
inline double periodFrequency (const std::vector<float>& x, double rate, double minF, double maxF,
                               double threshold = 0.1)
{
    const int maxLag = (int) std::ceil (rate / minF) + 1;
    const int minLag = std::max (2, (int) std::floor (rate / maxF));
    const int window = (int) x.size() - maxLag - 2;
    if (window < maxLag)
        return 0.0;
    std::vector<double> normalised ((size_t) maxLag + 2, 1.0);
    double running = 0.0;
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double e = (double) x[(size_t) i] - (double) x[(size_t) (i + lag)];
            sum += e * e;
        }
        running += sum;
        normalised[(size_t) lag] = running > 0.0 ? sum * lag / running : 1.0;
    }
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (normalised[(size_t) lag] < threshold)
        {
            while (lag < maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                ++lag;
            const double a = normalised[(size_t) lag - 1], b = normalised[(size_t) lag],
                         c = normalised[(size_t) lag + 1];
            const double offset = a - 2.0 * b + c != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
            return rate / ((double) lag + offset);
        }
    return 0.0;
}

inline double cents (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

} // namespace tulvex::test
