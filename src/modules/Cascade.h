#pragma once

#include "engine/Module.h"
#include "dsp/HalfbandDecimator.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Dual four-pole ladder filter, channels A and B, with lowpass, bandpass, highpass and notch
// responses and CV on cutoff, resonance and drive.
class Cascade : public Module
{
public:
    static constexpr const char* typeKey = "cas";
    static constexpr int numChannels = 2;

    // Per-channel parameter handles, indexed in the order of channelRows().
    enum Param
    {
        cutoff,
        resonance,
        drive,
        cv,
        level,
        mode,
        numParams
    };

    // The rows of one channel; the ID puts the channel number (1 or 2) between the instance
    // key and the suffix ("casA1.cutoff").
    static const ParameterRows& channelRows();

    Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Raw parameter values per channel (A, B), bound once here and read once per block on the
    // audio thread.
    std::array<std::array<std::atomic<float>*, numParams>, numChannels> params {};

private:
    // One channel's ladder, run at twice the sample rate; audio thread only after prepare.
    struct Channel
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f; // stage states
        float g = 0.1f;                                   // stage coefficient G / (1 + G), smoothed
        float gTarget = 0.1f;
        float k = 0.0f;                                   // resonance feedback 0..3.92, smoothed
        float kTarget = 0.0f;
        float drive = 1.0f;                               // input gain 1..8
        float makeup = 1.0f;                              // 1 / sqrt (drive)
        float smoothing = 0.001f;                         // 8 ms one-pole at the oversampled rate
        double oversampledRate = 96000.0;                 // Hz
        int mode = 0;                                     // 0 LP, 1 BP, 2 HP, 3 Notch
        HalfbandDecimator decimator;
        float lastCutoff = -1.0f;                         // change detectors (exact comparison)
        float lastResonance = -1.0f;
        float lastDrive = -1.0f;
        float previousInput = 0.0f;                       // last input sample, scaled
        int lastMode = -1;

        // One oversampled step of the ladder for input x (scaled); returns the response of `mode`.
        float step (float x) noexcept;
    };

    std::array<Channel, numChannels> channels {};
};

} // namespace tulvex
