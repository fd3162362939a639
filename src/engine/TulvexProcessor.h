#pragma once

#include "engine/Connections.h"
#include "engine/IoBus.h"
#include "engine/ModuleGraph.h"
#include "engine/ModulePool.h"
#include "engine/ModuleSetting.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <map>

// The plug-in's processor and the owner of all rack state: parameter state, module pool and
// graph, I/O bus and connections, preview, and the program-slot Morpher and knob Animator.
// Other subsystems reach these only through it.
class TulvexProcessor : public juce::AudioProcessor,
                        public juce::AsyncUpdater,
                        public juce::AudioProcessorListener
{
public:
    class Morpher;
    class Animator;

    TulvexProcessor();
    ~TulvexProcessor() override;

    //==========================================================================================
    const juce::String getName() const override { return "Vantorix"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Parameter gestures open and close undo transactions; value changes need nothing here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}

    //==========================================================================================
    // Message thread: playback of an audition buffer (48 kHz), looped until stopped.
    void startPreview (std::unique_ptr<juce::AudioBuffer<float>> buffer);
    void stopPreview();
    bool isPreviewPlaying();

    // Message thread: stops a program-slot morph and forgets slot changes made before the call.
    void cancelMorph();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==========================================================================================
    // Module keys. Key makers take the instance index (0..23, or 0..11 for 12-instance types).
    static juce::String casKey (int i);
    static juce::String dlyKey (int i);
    static juce::String envKey (int i);
    static juce::String fltKey (int i);
    static juce::String loopKey (int i);
    static juce::String lpgKey (int i);
    static juce::String mixKey (int i);
    static juce::String mmKey (int i);
    static juce::String penKey (int i);
    static juce::String prgKey (int i);
    static juce::String revKey (int i);
    static juce::String rotKey (int i);
    static juce::String rtrKey (int i);
    static juce::String shfKey (int i);
    static juce::String souKey (int i);
    static juce::String spcKey (int i);
    static juce::String twsKey (int i);
    static juce::String seqKey (int i);
    static juce::String kbdKey (int i);
    static juce::String unitLetter (int i);
    static int moduleWidth (const juce::String& key);

    // Message thread: the key tables, filled once at construction.
    void setModuleKey (int index, const juce::String& key);
    int moduleIndexForKey (const juce::String& key) const;
    juce::String moduleKeyForIndex (int index) const;

    // Message thread: a module's parameters as a group (IDs are key + channel tag + suffix).
    juce::String moduleKeyForParameter (const juce::String& parameterId) const;
    std::vector<tulvex::ModuleSetting> getModuleParameters (const juce::String& key) const;
    void applyModuleParameters (const juce::String& key, const std::vector<tulvex::ModuleSetting>& settings);
    void resetModuleParameters (const juce::String& key);

    // The whole state as XML ("PARAMS"); restoring refuses any other root and changes nothing.
    std::unique_ptr<juce::XmlElement> createStateXml();
    bool restoreStateXml (const juce::XmlElement& xml);

    tulvex::IoBus ioBus;

private:
    void handleAsyncUpdate() override;
    void buildModulePool();
    void registerModules();

    // MIDI-clock follower (audio thread only).
    int64_t clockSamplePosition = 0;
    int64_t lastClockTick = -1;
    int64_t clockIntervalSum = 0;
    std::array<int64_t, 24> clockIntervals {};
    int32_t clockIntervalCount = 0;
    int32_t clockIntervalIndex = 0;
    float followedClockBpm = 0.0f;

    tulvex::Connections connections;

public:
    std::function<void()> onStateChanged; // installed by the editor, message thread
    juce::AudioProcessorValueTreeState parameters;
    tulvex::ModuleGraph graph;
    tulvex::ModuleIndices moduleIndices;
    int32_t translatorIndex = 0;
    int32_t bridgeIndex = 0;
    tulvex::ModulePointers modulePointers;
    std::unique_ptr<Morpher> morpher;
    std::unique_ptr<Animator> animator;
    std::function<void()> onRackChanged; // installed by the editor, message thread
    std::vector<juce::String> moduleKeys;          // instance key of each pool index
    std::map<juce::String, int> moduleIndexByKey;  // pool index of each instance key

private:
    int maxBlockSize = 0;     // 0 until the host's first prepareToPlay
    double sampleRate = 0.0;  // 0 until the host's first prepareToPlay

    juce::SpinLock previewLock; // message thread enters; audio thread only tries
    std::unique_ptr<juce::AudioBuffer<float>> previewBuffer;
    double previewPosition = 0.0;
    bool previewPlaying = false;

    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TulvexProcessor)
};
