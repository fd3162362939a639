#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <optional>

class TulvexProcessor;

namespace tulvex::ai
{

// The offline audition of a candidate: 24 s of stereo at 48 kHz, and its verdict.
struct AuditionResult
{
    juce::AudioBuffer<float> buffer; // 2 x 1,152,000 frames, complete only when the render completed
    double peak = 0.0;
    double rms = 0.0;   // over all samples of a completed render, else 0
    juce::String error; // empty = passed
};

constexpr double auditionSampleRate = 48000.0;
constexpr int auditionBlockSize = 512;
constexpr int auditionFrames = 1152000;
constexpr float auditionPeakLimit = 0.99f; // compared with the float samples themselves
constexpr double auditionLoudRms = 0.32;
constexpr double auditionQuietRms = 0.001;

// Fills one 2 x 512 block from a MIDI buffer (the processor's processBlock, or a test source).
using AuditionBlockRenderer = std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

// The render loop and its verdict, independent of where the blocks come from.
AuditionResult renderAudition (const AuditionBlockRenderer& renderBlock, bool midiRequired,
                               const std::function<bool()>& isCancelled);

// Prepares the scratch processor at 48 kHz / 512 and renders it. Job thread.
AuditionResult auditionCandidate (TulvexProcessor& scratch, bool midiRequired,
                                  const std::function<bool()>& isCancelled);

// The raised "out.master" plain value for a quiet fresh candidate, or none when no lift applies.
std::optional<float> levelLiftTarget (const AuditionResult& result, float currentMaster);

// Raises "out.master" of the scratch processor when the first render asks for it and renders
// again; true when it did (the new result replaces `result`).
bool applyLevelLift (TulvexProcessor& scratch, AuditionResult& result, bool midiRequired,
                     const std::function<bool()>& isCancelled);

} // namespace tulvex::ai
