#include "engine/HostValueSync.h"

#include "engine/HeldValueNotification.h"
#include "engine/ReportingInput.h"

#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
constexpr auto none = std::numeric_limits<float>::quiet_NaN();
constexpr auto never = std::numeric_limits<double>::infinity();

// How often the message thread looks for values set back from a thread that cannot post to it
// (a host's audio thread) and tells the restored values again, while marks stand.
constexpr int pollMilliseconds = 50;

template <typename T>
std::unique_ptr<std::atomic<T>[]> filled (size_t count, T value) {
    auto values = std::make_unique<std::atomic<T>[]> (count);
    for (size_t i = 0; i < count; ++i)
        values[i].store (value, std::memory_order_relaxed);
    return values;
}

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// The value a parameter reports once set to `normalised`. A skewed range does not always give
// back the value it reported.
float heldValue (juce::AudioProcessorParameter& parameter, float normalised)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        return ranged->convertTo0to1 (ranged->convertFrom0to1 (normalised));
    return normalised;
}

// The value to set a parameter to so that it reports `reported` again.
float settingFor (juce::AudioProcessorParameter& parameter, float reported)
{
    if (heldValue (parameter, reported) == reported)
        return reported;
    return reportingInput ([&] (float normalised) { return heldValue (parameter, normalised); }, reported, reported);
}
} // namespace

HostValueSync::HostValueSync (juce::AudioProcessor& processor) :
    parameters (processor.getParameters()), count ((size_t) parameters.size()), announced (filled (count, none)),
    superseded (filled (count, none)), kept (filled (count, none)), toAnnounce (filled (count, false)),
    marksEndMs (never), lastRestoreEndMs (-never)
{
}

HostValueSync::~HostValueSync()
{
    stopTimer();
    cancelPendingUpdate();
}

void HostValueSync::parameterChanged (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, (int) count))
        return;

    const auto i = (size_t) index;
    const auto fromMessageThread = onMessageThread();

    // What the wrapper passes on to a host from here; a host's own set heard here is not.
    if (fromMessageThread && isAnnouncingHeldValue())
        announced[i].store (value, std::memory_order_relaxed);

    auto late = superseded[i].load (std::memory_order_acquire);
    // No late copy can come any more: whatever arrives is the host's own. The mark itself stays
    // until the next restore or host state call replaces it.
    if (std::isnan (late) || marksOver())
        return;

    if (value != late)
    {
        // Set to another value since the restore, by anyone: a late copy goes back to this.
        if (value != heldValue (*parameters[index], kept[i].load (std::memory_order_relaxed)))
            kept[i].store (value, std::memory_order_relaxed);
        return;
    }

    if (fromMessageThread)
    {
        // Set to exactly that value here (by the plug-in, or a host on this thread): it is no
        // copy.
        superseded[i].compare_exchange_strong (late, none);
        return;
    }

    // The host's late copy of a value the restore superseded, unless setting the kept value back
    // would give that value again.
    auto& parameter = *parameters[index];
    const auto keep = kept[i].load (std::memory_order_relaxed);
    if (heldValue (parameter, keep) == late)
    {
        superseded[i].compare_exchange_strong (late, none);
        return;
    }
    setHeldValueNotifyingHost (parameter, keep);
    toAnnounce[i].store (true, std::memory_order_relaxed);
    anyToAnnounce.store (true, std::memory_order_release);
    // The host's UI thread may post to the message thread; an audio thread leaves it to the poll.
    if (juce::Thread::getCurrentThreadId() == restoringThread.load())
        triggerAsyncUpdate();
}

void HostValueSync::restored()
{
    // Marks of an earlier restore go: the host flushed its copies before this restore began
    // (JUCE's host sends everything it kept before it restores).
    marksEndMs.store (never);
    const auto offMessageThread = ! onMessageThread();
    auto marked = false;
    for (size_t i = 0; i < count; ++i)
    {
        const auto told = announced[i].load (std::memory_order_relaxed);
        auto& parameter = *parameters[(int) i];
        const auto now = parameter.getValue();
        // Its block is another matter: JUCE's host keeps the flag an announcement set until a block
        // sends the value under it, and at the end of this restore reads the restored value back
        // under that flag. A block inside a later restore may still send it. (An announcement made
        // meanwhile stays.)
        if (auto expected = told; ! std::isnan (told))
            announced[i].compare_exchange_strong (expected, now, std::memory_order_relaxed);
        if (! offMessageThread || std::isnan (told) || told == now)
        {
            superseded[i].store (none, std::memory_order_release);
            continue;
        }

        kept[i].store (settingFor (parameter, now), std::memory_order_relaxed);
        superseded[i].store (told, std::memory_order_release);
        toAnnounce[i].store (true, std::memory_order_relaxed);
        marked = true;
    }

    anyMarked.store (marked);
    if (! marked)
        return;

    restoringThread.store (juce::Thread::getCurrentThreadId());
    anyToAnnounce.store (true, std::memory_order_release);
    triggerAsyncUpdate();
}

void HostValueSync::hostStateCall()
{
    // The plug-in's own saves and restores are made on its message thread.
    if (! anyMarked.load() || onMessageThread())
        return;

    endMarks();
}

HostValueSync::Restoring::Restoring (HostValueSync& s) : sync (s)
{
    sync.hostStateCall();
    ++sync.restoresBegun;
    ++sync.restoresUnderWay;
}

HostValueSync::Restoring::~Restoring()
{
    // Stored before the count drops: a pass that sees no restore under way sees when it returned.
    sync.lastRestoreEndMs.store (sync.clockMs());
    --sync.restoresUnderWay;
}

void HostValueSync::handleAsyncUpdate()
{
    announceRequested();
}

void HostValueSync::timerCallback()
{
    announceRequested();
}

void HostValueSync::announceRequested()
{
    // What is told here reaches the host only when no restore is under way; and only once the
    // last one has surely returned through the wrapper does it count for the marks' end.
    const auto begun = restoresBegun.load();
    const auto settled = restoresUnderWay.load() == 0 && clockMs() - lastRestoreEndMs.load() >= settleMilliseconds;

    // Told from here, the value the plug-in holds replaces the copy the host keeps and the
    // wrapper's own; a copy the host had already taken is still set back when it arrives.
    if (anyToAnnounce.exchange (false, std::memory_order_acquire))
        for (size_t i = 0; i < count; ++i)
            if (toAnnounce[i].exchange (false, std::memory_order_relaxed))
                announceHeldValue (*parameters[(int) i]);

    if (anyMarked.load() && marksEndMs.load() == never)
    {
        if (settled && restoresBegun.load() == begun)
        {
            marksEndMs.store (clockMs() + marksLastMilliseconds);
            // A restore begun meanwhile has marks of its own, not told yet.
            if (restoresBegun.load() != begun)
                marksEndMs.store (never);
        }
        else
        {
            announceMarkedAgain();
        }
    }

    if ((anyMarked.load() && ! marksOver()) || anyToAnnounce.load())
    {
        if (! isTimerRunning())
            startTimer (pollMilliseconds);
    }
    else
    {
        stopTimer();
    }
}

void HostValueSync::announceMarkedAgain()
{
    for (size_t i = 0; i < count; ++i)
        if (! std::isnan (superseded[i].load (std::memory_order_relaxed)))
            toAnnounce[i].store (true, std::memory_order_relaxed);
    anyToAnnounce.store (true, std::memory_order_release);
}

void HostValueSync::endMarks()
{
    for (size_t i = 0; i < count; ++i)
        superseded[i].store (none, std::memory_order_release);
    anyMarked.store (false);
}

bool HostValueSync::marksOver() const
{
    return clockMs() >= marksEndMs.load();
}

} // namespace tulvex
