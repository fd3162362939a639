/*
 * Renders a candidate patch offline for a fixed length and judges its level. renderAudition drives
 * any block renderer 512 frames at a time into a stereo buffer, stopping on cancel or on the first
 * non-finite sample, then sets peak, RMS and a too-loud or too-quiet error. auditionCandidate
 * prepares the scratch processor at the audition rate and feeds its processBlock into that loop.
 * levelLiftTarget and applyLevelLift raise the scratch master level for a quiet result and render
 * once more.
 */
#include "ai/Audition.h"

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"

#include <cmath>

namespace tulvex::ai
{

AuditionResult renderAudition (const AuditionBlockRenderer& renderBlock, bool midiRequired,
                               const std::function<bool()>& isCancelled)
{
    AuditionResult result;
    result.buffer.setSize (2, auditionFrames);
    result.buffer.clear();

    juce::AudioBuffer<float> block (2, auditionBlockSize);
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;
    float peak = 0.0f;

    // 1,152,000 frames are exactly 2,250 blocks of 512, so the last block ends at the buffer's
    // end.
    for (int start = 0; start < auditionFrames; start += auditionBlockSize)
    {
        if (isCancelled && isCancelled())
        {
            // On cancel the peak so far is kept, rms stays 0 and the buffer is only partly filled.
            result.peak = peak;
            result.error = "Cancelled.";
            return result;
        }

        // Only the first block gets a note-on (channel 1, note 60, velocity 88) at sample 0; no
        // note-off follows, so the note is held for the whole render.
        if (midiRequired && start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 88), 0);

        block.clear();
        renderBlock (block, midi);
        // Cleared after every block so the note-on is never replayed and any events the renderer
        // left behind are dropped.
        midi.clear();

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* samples = block.getReadPointer (channel);
            auto* target = result.buffer.getWritePointer (channel, start);
            for (int k = 0; k < auditionBlockSize; ++k)
            {
                const auto sample = samples[k];
                if (! std::isfinite (sample))
                {
                    result.peak = peak;
                    result.error = "The candidate produced invalid audio.";
                    return result;
                }
                peak = std::max (peak, std::abs (sample));
                target[k] = sample;
                sumOfSquares += (double) (sample * sample);
            }
        }
    }

    result.peak = peak;
    // The mean runs over both channels: 2 × 1,152,000 samples. A silent render gives 0 and so the
    // quiet message.
    result.rms = std::sqrt (sumOfSquares / (2.0 * auditionFrames));
    // The loud check comes first: a peak over 0.99 or an RMS over 0.32 fails as too loud, and only
    // otherwise does an RMS under 0.001 fail as too quiet.
    if (peak > auditionPeakLimit || result.rms > auditionLoudRms)
        result.error = "The candidate is too loud. Try asking for lower source and output levels.";
    else if (result.rms < auditionQuietRms)
        result.error =
            "The candidate did not produce enough sound. Try asking for a self-playing patch with connected output.";
    return result;
}

AuditionResult auditionCandidate (TulvexProcessor& scratch, bool midiRequired, const std::function<bool()>& isCancelled)
{
    scratch.setNonRealtime (true);
    scratch.setRateAndBufferSizeDetails (auditionSampleRate, auditionBlockSize);
    scratch.prepareToPlay (auditionSampleRate, auditionBlockSize);

    // The processor may have more output channels than the audition keeps; extra ones are dropped.
    juce::AudioBuffer<float> full (juce::jmax (2, scratch.getTotalNumOutputChannels()), auditionBlockSize);
    return renderAudition (
        [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) {
            full.clear();
            // processBlock may fill every output channel of `full`; only the first two reach the
            // audition.
            scratch.processBlock (full, midi);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, full, channel, 0, auditionBlockSize);
        },
        midiRequired, isCancelled);
}

std::optional<float> levelLiftTarget (const AuditionResult& result, float currentMaster)
{
    // A lift applies only to quiet but not silent output, an RMS from 0.00001 up to 0.02 with a
    // peak under 0.3, and only when the render passed or failed as too quiet.
    const auto quietEnough = result.rms >= 0.00001 && result.rms < 0.02 && result.peak < 0.3;
    const auto errorAllows =
        result.error.isEmpty() || result.error.startsWith ("The candidate did not produce enough sound");
    if (! quietEnough || ! errorAllows)
        return std::nullopt;

    // The square root of the smaller of two ratios, peak toward 0.65 and RMS toward 0.04, halves
    // the correction in decibels. Example: peak 0.1, RMS 0.005 gives min (6.5, 8) = 6.5 and a gain
    // of about 2.55.
    const auto gain = std::sqrt (std::min (0.65 / std::max (result.peak, 0.001), 0.04 / std::max (result.rms, 0.001)));
    const auto target = std::min ((double) currentMaster * gain, 10.0);
    // A rise of 0.1 or less in plain units is not worth a second render; a master of 0 stays 0 and
    // is skipped here. Example: master 1.0 with gain 2.55 gives target 2.55.
    if (target <= (double) currentMaster + 0.1)
        return std::nullopt;

    return (float) target;
}

bool applyLevelLift (TulvexProcessor& scratch, AuditionResult& result, bool midiRequired,
                     const std::function<bool()>& isCancelled)
{
    auto* master = scratch.parameters.getParameter ("out.master");
    if (master == nullptr)
        return false;

    const auto target = levelLiftTarget (result, master->convertFrom0to1 (master->getValue()));
    if (! target)
        return false;

    tulvex::setHeldValueNotifyingHost (*master, master->convertTo0to1 (*target));
    // The second render replaces the whole first result, its buffer and error included; each call
    // lifts at most once.
    result = auditionCandidate (scratch, midiRequired, isCancelled);
    return true;
}

} // namespace tulvex::ai
