#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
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
// message thread since the last restore that the restore changed, and each value the host read
// back at the end of an earlier restore under the flag of such an announcement, which its block
// may still send (the host keeps that flag until a block sends the value under it). While the
// mark stands, any copy of that value the host sends, at whatever moment, is set back to the
// value the parameter kept (the restored one, or whatever it was set to since), and the message
// thread tells the host and the wrapper that value again.
//
// A mark stands only while a late copy can still come. Once the message thread has told the
// host the restored values (outside any restore, so the wrapper passed them on), the host's
// dispatcher holds those instead of the copies, and a copy can come only from a flush or a block
// that had read it before and was still under way: the marks end marksLastMilliseconds after
// that. The restore's end cannot be seen from here (the wrapper clears its flag just after our
// restore returns), so the values are told again, and the time starts, only settleMilliseconds
// after the restore returned. Not covered: a host thread stalled for longer than these in the
// middle of one flush or block, or between our restore's return and its own. The host's next
// save or restore from a thread of its own ends the marks as well: JUCE's host first sends every
// copy it kept, and its own values were read back from the plug-in at the end of its restore.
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

    // First thing in a save, on the caller's thread; only a host's, made off the message thread,
    // ends the marks.
    void hostStateCall();

    // Spans a whole restore, on the caller's thread: first thing, it is a host state call; while
    // it lasts, what the message thread announces counts for nothing (a VST3 wrapper drops the
    // plug-in's announcements while the host is inside a restore).
    class Restoring
    {
    public:
        explicit Restoring (HostValueSync& sync);
        ~Restoring();

    private:
        HostValueSync& sync;
        JUCE_DECLARE_NON_COPYABLE (Restoring)
    };

    // Milliseconds, read on any thread (the audio thread too); tests replace it before the
    // processor is used.
    std::function<double()> clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // How long the marks stand once the restored values were told, and how long after a restore
    // returned the telling counts (see above).
    static constexpr double marksLastMilliseconds = 250.0;
    static constexpr double settleMilliseconds = 50.0;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void announceRequested();
    void announceMarkedAgain();
    bool marksOver() const;
    void endMarks();

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const size_t count;
    // Per parameter; NaN for none. The value last announced from the message thread since the
    // last restore or, for one announced before it, the value held once that restore was made; a
    // value a restore superseded that the host may still send back; the value such a copy is set
    // back to.
    std::unique_ptr<std::atomic<float>[]> announced, superseded, kept;
    // Per parameter: the message thread is to announce its value; and whether any is.
    std::unique_ptr<std::atomic<bool>[]> toAnnounce;
    std::atomic<bool> anyToAnnounce { false };
    // Whether the last restore left marks (they may have ended since), and its thread (the host's
    // UI thread, which may post to the message thread).
    std::atomic<bool> anyMarked { false };
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr };
    // When the marks end, on clockMs: never, until the restored values have been told in earnest.
    std::atomic<double> marksEndMs;
    // Restores under way and begun so far, and when the last one returned (clockMs).
    std::atomic<int> restoresUnderWay { 0 };
    std::atomic<unsigned> restoresBegun { 0 };
    std::atomic<double> lastRestoreEndMs;
};

} // namespace tulvex
