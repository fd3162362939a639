/*
 * Sets up the processor and answers the host's calls for preparation, programs and bus layout, and
 * also controls audition previews and morph cancelling. The constructor registers the processor as
 * its own listener, builds and registers the module pool, then lays the default wiring and syncs
 * the rack. Program changes load at once on the message thread; from any other thread they are
 * posted to programLoader. Preview fields are shared with the audio thread and are only touched
 * under previewLock.
 */
#include "engine/TulvexProcessor.h"

#include "editor/TulvexEditor.h"
#include "generation/Animator.h"
#include "generation/Morpher.h"
#include "modules/FlightComputer.h"
#include "library/FactoryPatch.h"

TulvexProcessor::TulvexProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    connections (&ioBus), parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    addListener (this);

    buildModulePool();
    registerModules();
    graph.setAlwaysActive (translatorIndex);
    graph.setAlwaysActive (bridgeIndex);
    initDefaultCables();
    ensureCabinet();
    syncRackToEngine();
}

// The pending asynchronous update is cancelled first so that it cannot run during destruction. The
// Animator and Morpher are released here, before any member is destroyed.
TulvexProcessor::~TulvexProcessor()
{
    cancelPendingUpdate();
    removeListener (this);
    animator.reset();
    morpher.reset();
}


//==============================================================================================
void TulvexProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A new preparation forgets the followed clock and publishes 0 BPM with a tempo ratio of 1, so
    // no tempo from the previous stream carries over.
    clockFollower.clear();

    ioBus.clockBpm.store (0.0f);
    ioBus.tempoRatio.store (1.0f);

    sampleRate = newSampleRate;
    // A negative block size from the host is clamped to 0, so -1 becomes 0.
    maxBlockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    graph.prepare (sampleRate, maxBlockSize);
}

void TulvexProcessor::releaseResources()
{
    // Only raises requests on the IoBus. The code that reads these flags does the work, so nothing
    // is freed here.
    ioBus.resetNotesRequest.store (true);
    ioBus.silenceOutputRequest.store (true);
}

//==============================================================================================
juce::AudioProcessorEditor* TulvexProcessor::createEditor()
{
    return new TulvexEditor (*this);
}

int TulvexProcessor::getNumPrograms()
{
    return (int) tulvex::factoryPatches().size();
}

void TulvexProcessor::setCurrentProgram (int index)
{
    // Choosing the current program again or an index outside the table does nothing. With 5
    // patches, indices 5 and -1 are both ignored.
    if (index == currentProgram || ! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        loadFactoryPatch (index);
        return;
    }

    // Another thread: the host sees the new program at once; the load follows on the message
    // thread.
    currentProgram = index;
    programLoader.pendingIndex.store (index);
    // JUCE merges repeated triggers into one callback, which reads the latest pendingIndex.
    programLoader.triggerAsyncUpdate();
}

const juce::String TulvexProcessor::getProgramName (int index)
{
    const auto& patches = tulvex::factoryPatches();
    if (! juce::isPositiveAndBelow (index, (int) patches.size()))
        return {};

    const auto& patch = patches[(size_t) index];
    // With category "Bass" and name "Deep" the host sees "Bass / Deep".
    return patch.category + " / " + patch.name;
}

bool TulvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}

//==============================================================================================
void TulvexProcessor::startPreview (std::unique_ptr<juce::AudioBuffer<float>> buffer)
{
    // A null or channel-less buffer is ignored, and any running preview keeps playing.
    if (buffer == nullptr || buffer->getNumChannels() == 0)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        std::swap (previewBuffer, buffer);
        // Every start plays from the beginning of the new buffer.
        previewPosition = 0.0;
        previewPlaying = true;
    }
    // The previous buffer is freed here, outside the lock.
}

void TulvexProcessor::stopPreview()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    // Only the flag is cleared; the buffer stays until the next start replaces it.
    previewPlaying = false;
}

bool TulvexProcessor::isPreviewPlaying()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    return previewPlaying;
}

void TulvexProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    hostValueSync.parameterChanged (index, value);
}

void TulvexProcessor::cancelMorph()
{
    // A slot change made before the cancel must not start a morph at the Morpher's next tick.
    // A host thread's restore cancels too; the Morpher's tick holds the same lock.
    const juce::ScopedLock state (stateLock);
    // The Morpher may not exist yet, and then there is nothing to cancel.
    if (morpher != nullptr)
        morpher->cancel();
}
