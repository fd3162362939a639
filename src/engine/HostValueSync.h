#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <vector>

namespace tulvex
{

// Keeps the value a host reads of each parameter equal to the plug-in's across a state restore
// made off the plug-in's message thread.
//
// A host restores on its own UI thread. JUCE's VST3 wrapper on Linux runs the plug-in's message
// thread apart from it until a view of the plug-in is attached to a host window (and a host
// that never opens the window stays so). Changes the plug-in announces from its message thread
// (a program load the host asked for, the first patch, a morph) then reach JUCE's host from a
// thread that is not its UI thread, and the host keeps a copy to send back to the plug-in later.
// When a restore supersedes those changes before the host sent them back, the late copies would
// overwrite the restored values in the plug-in while the host reads the restored ones. So a
// restore made off the message thread marks each such superseded value: the host's late copy of
// it is undone when it arrives, and the message thread then announces the restored values, which
// replaces whatever copy the host still keeps.
class HostValueSync : private juce::AsyncUpdater
{
public:
    explicit HostValueSync (juce::AudioProcessor& processor);
    ~HostValueSync() override;

    // Every parameter change the processor's listeners hear, on any thread (the audio thread
    // too: atomics only, unless the change is the host's late copy of a superseded value).
    void parameterChanged (int index, float value);

    // After a state restore took effect, on the thread that restored.
    void restored();

private:
    void handleAsyncUpdate() override;

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const size_t count;
    // Per parameter; NaN for none. The value last announced from the message thread since the
    // last restore; a value a restore superseded that the host may still send back; the value
    // that restore left.
    std::unique_ptr<std::atomic<float>[]> announced, superseded, restoredValue;
    // Parameters whose restored value the message thread is to announce.
    juce::CriticalSection pendingLock;
    std::vector<int> pending;
};

} // namespace tulvex
