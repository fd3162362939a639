#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tulvex
{

// Looped playback of an audition buffer sampled at previewSampleRate, read with linear
// interpolation and faded in and out over previewFadeSamples at both ends of the loop. Pure
// functions for the audio thread: no allocation, no locks.
constexpr double previewSampleRate = 48000.0;
constexpr float previewFadeSamples = 960.0f; // source samples (20 ms)

// The fade gain at a read position of a source `length` samples long: 0 at both ends, 1 from
// previewFadeSamples inside them.
float previewFadeGain (double position, int length) noexcept;

// Writes numSamples of the source into the first numSamples of every channel of `destination`
// (source channel j, or the last one for the channels it lacks), starting at `position` and
// stepping `step` source samples per output sample, back to 0 at the end. Returns the position
// after the last sample; a start outside the source reads from 0. A source shorter than 2 samples or without channels
// writes nothing and returns `position`.
double renderPreview (const juce::AudioBuffer<float>& source, double position, double step,
                      juce::AudioBuffer<float>& destination, int numSamples) noexcept;

} // namespace tulvex
