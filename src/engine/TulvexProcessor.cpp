#include "engine/TulvexProcessor.h"

#include "editor/TulvexEditor.h"
#include "generation/Animator.h"
#include "generation/Morpher.h"

namespace
{
constexpr int numFactoryPrograms = 144;
}

TulvexProcessor::TulvexProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      connections (&ioBus),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    addListener (this);

    buildModulePool();
    registerModules();
    graph.setAlwaysActive (translatorIndex);
    graph.setAlwaysActive (bridgeIndex);
}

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
    lastClockTick = -1;
    clockSamplePosition = 0;
    clockIntervalCount = 0;
    clockIntervalIndex = 0;
    clockIntervalSum = 0;
    followedClockBpm = 0.0f;

    ioBus.clockBpm.store (0.0f);
    ioBus.tempoRatio.store (1.0f);

    sampleRate = newSampleRate;
    maxBlockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    graph.prepare (sampleRate, maxBlockSize);
}

void TulvexProcessor::releaseResources()
{
    ioBus.resetNotesRequest.store (true);
    ioBus.silenceOutputRequest.store (true);
}

void TulvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = juce::jmin (maxBlockSize, buffer.getNumSamples());

    graph.process (numSamples);
    buffer.clear();
    midi.clear();

    // An audition, while one plays, replaces the output. Skipped for a block when the message
    // thread holds the lock.
    const juce::SpinLock::ScopedTryLockType tryLock (previewLock);
    if (! tryLock.isLocked() || ! previewPlaying || previewBuffer == nullptr || sampleRate <= 0.0)
        return;

    const auto length = previewBuffer->getNumSamples();
    const auto channels = previewBuffer->getNumChannels();
    if (length <= 0 || channels <= 0)
        return;

    const auto step = 48000.0 / sampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto index = (int) previewPosition;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, previewBuffer->getSample (juce::jmin (ch, channels - 1), index));

        previewPosition += step;
        if (previewPosition >= (double) length)
            previewPosition = 0.0;
    }
}

//==============================================================================================
juce::AudioProcessorEditor* TulvexProcessor::createEditor()
{
    return new TulvexEditor (*this);
}

int TulvexProcessor::getNumPrograms()
{
    return numFactoryPrograms;
}

void TulvexProcessor::setCurrentProgram (int index)
{
    if (index == currentProgram || ! juce::isPositiveAndBelow (index, numFactoryPrograms))
        return;

    currentProgram = index;
}

const juce::String TulvexProcessor::getProgramName (int index)
{
    juce::ignoreUnused (index);
    return {};
}

bool TulvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}

//==============================================================================================
std::unique_ptr<juce::XmlElement> TulvexProcessor::createStateXml()
{
    return parameters.copyState().createXml();
}

bool TulvexProcessor::restoreStateXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("PARAMS"))
        return false;

    // Accepted in any case, but the live tree keeps its own name.
    juce::XmlElement named (xml);
    named.setTagName ("PARAMS");

    stopPreview();
    parameters.replaceState (juce::ValueTree::fromXml (named));
    triggerAsyncUpdate();
    return true;
}

void TulvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void TulvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        restoreStateXml (*xml);
}

void TulvexProcessor::handleAsyncUpdate()
{
    if (onStateChanged)
        onStateChanged();
}

//==============================================================================================
void TulvexProcessor::startPreview (std::unique_ptr<juce::AudioBuffer<float>> buffer)
{
    if (buffer == nullptr || buffer->getNumChannels() == 0)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        std::swap (previewBuffer, buffer);
        previewPosition = 0.0;
        previewPlaying = true;
    }
    // The previous buffer is freed here, outside the lock.
}

void TulvexProcessor::stopPreview()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    previewPlaying = false;
}

bool TulvexProcessor::isPreviewPlaying()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    return previewPlaying;
}

void TulvexProcessor::cancelMorph()
{
    if (morpher == nullptr)
        return;

    morpher->running = false;
    morpher->startValues.clear();
    morpher->targetValues.clear();
}
