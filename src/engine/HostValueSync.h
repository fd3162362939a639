#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

namespace tulvex
{

// Keeps the plug-in holding, and a host reading, the values of a state restore made off the
// plug-in's message thread, whenever the host sends back copies it kept from before.
//
// A host restores on its own UI thread. JUCE's VST3 wrapper on Linux runs the plug-in's message
// thread apart from it until a view of the plug-in is attached to a host window (and a host
// that never opens the window stays so). Changes the plug-in announces from its message thread
// (a program load the host asked for, the first patch, a morph) then reach JUCE's host from a
// thread that is not its UI thread: the host keeps a copy in its dispatcher, which its UI thread
// sends back to the plug-in at its next flush (on a timer, or first thing in a save or restore),
// and its own value, which its next block sends. Copies of values a restore superseded would
// overwrite the restored ones.
//
// So a restore made off the message thread marks each value the plug-in announced from its
// message thread since the last restore that the restore changed. While the mark stands, any
// copy of that value the host sends, at whatever moment, is set back to the value the parameter
// kept (the restored one, or whatever it was set to since), and the message thread tells the
// host and the wrapper that value again. Announcing never clears a mark: a flush that read a
// copy before an announcement can still deliver it after. The marks go when the host next saves
// or restores from a thread of its own: JUCE's host first sends every copy it kept (holding its
// message loop, so no other flush is halfway), and its own values were read back from the
// plug-in at the end of its restore.
class HostValueSync : private juce::AsyncUpdater, private juce::Timer
{
public:
    explicit HostValueSync (juce::AudioProcessor& processor);
    ~HostValueSync() override;

    // Every parameter change the processor's listeners hear, on any thread (the audio thread
    // too: atomics only, and a set of the parameter when the change is a host's late copy).
    void parameterChanged (int index, float value);

    // After a state restore took effect, on the thread that restored (holding the state lock).
    void restored();

    // First thing in a save or a restore, on the caller's thread; only a host's, made off the
    // message thread, ends the marks.
    void hostStateCall();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void announceRequested();

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const size_t count;
    // Per parameter; NaN for none. The value last announced from the message thread since the
    // last restore; a value a restore superseded that the host may still send back; the value
    // such a copy is set back to.
    std::unique_ptr<std::atomic<float>[]> announced, superseded, kept;
    // Per parameter: the message thread is to announce its value; and whether any is.
    std::unique_ptr<std::atomic<bool>[]> toAnnounce;
    std::atomic<bool> anyToAnnounce { false };
    // Whether marks stand, and the thread that made the restore that set them (the host's UI
    // thread, which may post to the message thread).
    std::atomic<bool> anyMarked { false };
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr };
};

} // namespace tulvex
