#pragma once

#include "engine/Connections.h"
#include "engine/HostValueSync.h"
#include "engine/IoBus.h"
#include "engine/MidiClockFollower.h"
#include "engine/ModuleGraph.h"
#include "engine/ModulePool.h"
#include "engine/ModuleSetting.h"
#include "engine/RackEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace tulvex
{
struct FactoryPatch;
struct StateTextDocument;
struct PatchIdea;
} // namespace tulvex

// The plug-in's processor and the owner of all rack state: parameter state, module pool and
// graph, I/O bus and connections, preview, and the program-slot Morpher and knob Animator.
// Other subsystems reach these only through it.
class TulvexProcessor : public juce::AudioProcessor, public juce::AsyncUpdater, public juce::AudioProcessorListener
{
public:
    class Morpher;
    class Animator;

    TulvexProcessor();
    ~TulvexProcessor() override;

    //==========================================================================================
    // Host interface: juce::AudioProcessor (host threads; processBlock on the audio thread).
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

    // Parameter gestures open and close undo transactions on the message thread; calls from
    // any other thread (host automation) are ignored. Value changes, from any thread, go to
    // hostValueSync.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    //==========================================================================================
    // Audition preview (message thread): a 48 kHz buffer looped until stopped (PreviewPlayback).
    void startPreview (std::unique_ptr<juce::AudioBuffer<float>> buffer);
    void stopPreview();
    bool isPreviewPlaying();

    //==========================================================================================
    // Built-in wirings (message thread). A starter type outside 0..6 gives the type 0 cabling;
    // setStarterRack ignores it.
    void initDefaultCables();
    void initStarterCables (int type);
    void setStarterRack (int type);

    //==========================================================================================
    // Rack membership: CABINET "size" and "modules" (message thread; placement in RackPlacement).
    void ensureCabinet();
    int getRackSize();
    void setRackSize (int spaces); // clamped to 4..24
    std::vector<tulvex::RackEntry> getRackEntries();
    juce::StringArray getRackModuleKeys();
    void placeModule (const juce::String& key, int wantedSpace);
    void setRackModules (const std::vector<tulvex::RackEntry>& entries);
    void syncRackToEngine();

    //==========================================================================================
    // Patch edits (message thread). Each keeps CABLES and CABINET equal to the engine and
    // notifies the editor; none is an undo step by itself.
    void addCable (const tulvex::Cable& cable);
    bool moveCable (const tulvex::Cable& oldCable, const tulvex::Cable& newCable);
    void removeCable (const tulvex::Cable& cable);
    void removeLatestCableAtPort (int moduleIndex, int portIndex, bool inputSide);
    void setCableColour (const tulvex::Cable& cable, int colourSlot);
    void removeModule (const juce::String& key);
    void clearRack();

    //==========================================================================================
    // Undo history of compressed whole-state snapshots (message thread; SnapshotHistory).
    static constexpr int maxUndoEntries = 100;
    void beginUndoTransaction();
    void endUndoTransaction();
    void performUndoable (const std::function<void()>& action);
    bool stepUndoHistory (int direction); // -1 undo, +1 redo; true when a state was loaded
    static juce::MemoryBlock compressSnapshot (const juce::MemoryBlock& block);
    static juce::MemoryBlock decompressSnapshot (const juce::MemoryBlock& block);
    int getUndoEntryCount() const noexcept { return (int) undoHistory.size(); }
    int getUndoCursor() const noexcept { return undoCursor; }
    int64_t getUndoRevision() const noexcept { return undoRevision; }

    //==========================================================================================
    // Editor notifications: the callback at once on the message thread, otherwise the
    // asynchronous update, which runs both callbacks.
    void notifyStateChanged();
    void notifyRackChanged();

    //==========================================================================================
    // Knob animation and program-slot morphs (message thread).
    void setAnimating (bool shouldAnimate); // "animOn"; the Animator is created when switching on
    void resetAnimationTargets();
    void cancelMorph(); // stops a morph and forgets slot changes made before the call

    //==========================================================================================
    // Generation, animation and program slots (message thread). Thin forwards: the logic lives
    // in src/generation.
    void refreshAnimation();  // a running Animator draws new rates and depths
    void retargetAnimation(); // a running Animator keeps its targets, adds new knobs, drops locked ones
    void varyKnobs (juce::Random& rng, const juce::StringArray& moduleKeys, float amount, bool melodic,
                    const std::set<juce::String>& skip);
    static const std::vector<tulvex::PatchIdea>& patchIdeaName();
    void voiceCascades (juce::Random& rng, bool melodic, const std::set<juce::String>& skip);
    void voiceParadoxes (juce::Random& rng, bool melodic, const std::set<juce::String>& skip);
    std::vector<tulvex::Cable> copyCables() const;
    void setSlotSource (int slot, const juce::String& source); // "prgSlot" + slot, no undo step
    tulvex::FlightComputer* programComputer() const;           // the first Flight Computer ("prgA")

    // Random (repatchMode false) or Repatch for a seed; returns the name written to "patchName".
    // The utility bay steps run inside it. Message thread.
    juce::String repatch (int seed, bool repatchMode);
    // New knob settings for the current patch, cables and modules kept; returns "patchName".
    juce::String reknob (int seed);
    // Pulls the racked knobs `amount` of the way toward one sound idea's targets; float knobs in
    // `skip` stay. The caller owns the undo step.
    void smartVoicing (int seed, float amount, bool reknob, const std::set<juce::String>& skip);
    std::map<juce::String, int> captureUtilityTypes();
    int routeCables (juce::Random& rng, const juce::StringArray& rackedKeys,
                     const std::map<juce::String, int>& previousTypes, const std::set<juce::String>& skip);
    std::pair<int, int> findGateEnvelope (int module, int output) const; // (-1, -1) when none

    //==========================================================================================
    // Module pool and keys. Key makers take the instance index (0..23, or 0..11 for 12-instance types).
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

    //==========================================================================================
    // The rack-state tree. createStateXml may run on any thread: off the message thread it
    // writes CABLES, LOOPS and "preset" only into the copy it returns. restoreStateXml refuses
    // (false, nothing changed) a root other than "PARAMS" (any case) or one nested too deep.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    std::unique_ptr<juce::XmlElement> createStateXml();
    bool restoreStateXml (const juce::XmlElement& xml);
    void writeCablesToState();
    void readCablesFromState();
    void writeLoopsToState();
    void readLoopsFromState();
    static juce::String loopEventsToText (const tulvex::MemoryCore& recorder);

    //==========================================================================================
    // Factory patches (message thread). loadFactoryPatch ignores an index outside the table;
    // applyFactoryPatch lays one record over the rack as a load of program `programIndex`.
    void loadFactoryPatch (int index);
    void applyFactoryPatch (const tulvex::FactoryPatch& patch, int programIndex);

private:
    void handleAsyncUpdate() override;

    // Construction: the module pool and its key tables.
    void buildModulePool();
    void registerModules();

    // Audio callback steps (audio thread only).
    void handleMidiEvent (const juce::MidiMessage& message, int offset);
    void measureClockTick (int offset);
    void resetClockFollower();
    void publishTempo();
    void writeOutput (juce::AudioBuffer<float>& buffer, int numRendered);
    void playPreview (juce::AudioBuffer<float>& buffer, int numRendered);

    // State and edit helpers (message thread, or a host thread restoring).
    juce::ValueTree copyStateTree(); // what createStateXml returns, as a tree
    void writeCablesTo (juce::ValueTree root) const;
    void writeLoopsTo (juce::ValueTree root) const;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> prepareParameterInput (juce::ValueTree& root);
    void settleParameterValues (const std::vector<std::pair<juce::RangedAudioParameter*, float>>& values);
    bool restoreStateDocument (const tulvex::StateTextDocument& document);
    bool restoreStateInPlace (const tulvex::StateTextDocument& document);
    void restoreStateTree (juce::ValueTree root);
    void finishStateRestore();
    void indexParameterOrder();
    bool parameterValuesToWrite (std::vector<std::pair<int, float>>& values);
    void installCables (const std::vector<tulvex::Cable>& cables);
    void resetModulesAfterClear();
    void releaseAnimator();

    // Data members, in the order that gives the destruction order (the last goes first).
public:
    //==========================================================================================
    // Shared with the Translator and the connection thread: queues, tempo atomics, flags.
    tulvex::IoBus ioBus;

private:
    // MIDI-clock follower: clockSamplePosition, lastClockTick, the interval ring and
    // followedClockBpm (audio thread only).
    tulvex::MidiClockFollower clockFollower;

public:
    // External MIDI devices and OSC, with its own thread; the connection panel opens and closes it.
    tulvex::Connections connections;

    //==========================================================================================
    // Rack state and engine.
    std::function<void()> onStateChanged; // installed by the editor, message thread
    juce::AudioProcessorValueTreeState parameters;

    // Held by a whole state restore, from whatever thread the host calls it on, and by a host
    // thread's copy of the tree for a save. Message-thread readers of the tree take it: timers try
    // it and skip their tick when it is busy.
    juce::CriticalSection stateLock;

    // Keeps the host's parameter values equal to ours across a restore the host makes off our
    // message thread.
    tulvex::HostValueSync hostValueSync { *this };

    tulvex::ModuleGraph graph;
    tulvex::ModuleIndices moduleIndices;
    int32_t translatorIndex = 0;
    int32_t bridgeIndex = 0;
    tulvex::ModulePointers modulePointers;
    std::unique_ptr<Morpher> morpher;
    std::unique_ptr<Animator> animator;
    std::function<void()> onRackChanged;          // installed by the editor, message thread
    std::vector<juce::String> moduleKeys;         // instance key of each pool index
    std::map<juce::String, int> moduleIndexByKey; // pool index of each instance key

private:
    // Each instance key's own parameters in host order, filled once with the key tables.
    std::map<juce::String, std::vector<juce::RangedAudioParameter*>> parametersByModule;
    void indexModuleParameters();

    // Host order of each parameter ID and each parameter's plain-value atomic in host order,
    // for restores laid over the live tree; filled on first use (message thread).
    std::unordered_map<std::string, int> parameterOrderById;
    std::vector<std::atomic<float>*> plainValueByOrder;
    // Each parameter's last value text seen in the live tree and the number it reads as.
    std::vector<std::pair<juce::String, float>> valueTextByOrder;
    // The host order of the parameter each child of the live tree named when last seen (a hint,
    // checked before use; -1 = none).
    std::vector<int> parameterOrderByChild;

private:
    //==========================================================================================
    // Host settings: 0 until the host's first prepareToPlay.
    int maxBlockSize = 0;
    double sampleRate = 0.0;

    // Audition preview: the message thread enters previewLock, the audio thread only tries.
    juce::SpinLock previewLock;
    std::unique_ptr<juce::AudioBuffer<float>> previewBuffer;
    double previewPosition = 0.0;
    bool previewPlaying = false;

    std::atomic<int> currentProgram { 0 }; // written by program changes from any thread

    // Undo state, message thread only.
    int undoDepth = 0;                         // open transactions
    juce::MemoryBlock undoSnapshot;            // host state at the outermost begin
    std::deque<juce::MemoryBlock> undoHistory; // compressed host states, oldest first
    int undoCursor = -1;                       // entry matching the live state; -1 = none
    int64_t undoRevision = 0;                  // grows with every stored entry and step
    // The state the last recorded step ended on, plain and compressed: the next step usually
    // starts from it, so its compression is reused.
    juce::MemoryBlock lastRecordedState, lastRecordedCompressed;
    std::array<juce::MemoryBlock, 2> undoSpareBlocks; // buffers kept for the next snapshots

public:
    //==========================================================================================
    // Library (message thread): writes the state into `patches` / "My Patches" under a free name
    // made from `name`; the full path, or empty on failure.
    juce::String writeUserPatchFile (const juce::File& patches, const juce::String& name, juce::XmlElement& stateXml);
    // The quick save: the state under a drawn name in `patches` / "My Patches" (saveUserPatch).
    juce::String saveUserPatch (juce::Random& rng, const juce::File& patches);

private:
    // A host program change made off the message thread: its load is posted here and runs on
    // the message thread (the latest index wins). Declared last so it goes first on destruction.
    struct ProgramLoader : juce::AsyncUpdater
    {
        explicit ProgramLoader (TulvexProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override;

        TulvexProcessor& owner;
        std::atomic<int> pendingIndex { -1 };
    };
    ProgramLoader programLoader { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TulvexProcessor)
};
