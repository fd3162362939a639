/*
 * runRepatch builds one RepatchRun and passes it through a fixed order of stages. The stages read
 * settings, choose and fill the rack, vary knobs, build voice chains and outputs, program
 * sequencers and voices, set effects and utility bays, and last write cables, rack and names back
 * to the processor. Most stages draw from run.rng, so the order and number of draws decide the
 * patch a seed gives. Paradox, cascade and utility work uses side streams seeded from the seed and
 * a key of their own, so their draws never move the main stream. repatchMode chooses between
 * REPATCH, which keeps the racked modules and rewires them, and RANDOM, which resets parameters
 * and adds modules.
 */
#include "generation/RepatchPipeline.h"

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/AtlasPass.h"
#include "generation/ChainOutputs.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "generation/MusicTables.h"
#include "generation/MusicalFrame.h"
#include "generation/PatchIdeas.h"
#include "generation/PatchNames.h"
#include "generation/RackPlacement.h"
#include "generation/RackSetup.h"
#include "generation/RandomDraw.h"
#include "generation/RepatchRun.h"
#include "generation/SequencerProgramming.h"
#include "generation/SoundDirection.h"
#include "generation/UtilityBay.h"
#include "generation/VoiceChains.h"
#include "generation/VoiceShaping.h"
#include "modules/FlightPath.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/UncertaintyDrive.h"

#include <cmath>

namespace tulvex
{

namespace
{
// Side streams: the seed widened with its sign, XOR a constant of each stream's own.
constexpr juce::int64 routingStreamKey = 0x524F5554;
// The keys differ from one another and are nonzero, so for any one seed each side stream gets its
// own seed, none equal to the main stream's.
constexpr juce::int64 paradoxStreamKey = 0x50415241;
constexpr juce::int64 cascadeStreamKey = 0x43415343;
constexpr juce::int64 utilityStreamKey = 0x5554494C;

// The cast sign-extends: seed 0 yields the key itself, seed -1 yields the key with every bit
// flipped.
juce::Random sideStream (int seed, juce::int64 key)
{
    return juce::Random ((juce::int64) seed ^ key);
}

// Keys in rack-entry order, for varyKnobs and routeCables.
juce::StringArray rackedKeys (const RepatchRun& run)
{
    juce::StringArray keys;
    for (const auto& entry : run.entries)
        keys.add (entry.key);
    return keys;
}

//==============================================================================================
// The stages, in the order they run.

void buildLocks (RepatchRun& run, const juce::ValueTree& root)
{
    // RANDOM follows this instance's own locks; REPATCH only when asked to.
    if (! run.repatchMode || settings::readSetting (root, settings::rpUseAnimLocks))
        run.skipSet = readKnobSet (root);
    // lockOn follows the mode alone. In RANDOM, skipSet is filled while lockOn stays false.
    run.lockOn = run.repatchMode;
}

void removeObsoleteProperties (juce::ValueTree root)
{
    // All three keys are removed on every run, present or not.
    for (const auto& key : { settings::randSmart, settings::rpSmart, settings::rkSmart })
        root.removeProperty (key.name, nullptr);
}

void createStreams (RepatchRun& run)
{
    // Reseeding means the same seed restarts the same main sequence on every run.
    run.rng.setSeed ((juce::int64) run.seed);
    run.routingRng = sideStream (run.seed, routingStreamKey);
    // Two values are thrown away, so routing draws start at the third value of its stream.
    run.routingRng.nextInt();
    run.routingRng.nextInt();
}

void removeEveryCable (TulvexProcessor& processor)
{
    // The cable list is cleared under the graph's edit lock.
    const juce::ScopedLock edit (processor.graph.editLock);
    processor.graph.setCables ({});
}

// RANDOM only: drives get a reset request through an atomic flag, loops are cleared and every
// ranged parameter goes back to its default.
void resetForRandom (TulvexProcessor& processor)
{
    for (auto* drive : processor.modulePointers.sou)
        if (drive != nullptr)
            drive->resetRequest.store (true);
    for (auto* recorder : processor.modulePointers.loop)
        if (recorder != nullptr)
            recorder->clearLoop();

    // Parameters already at their default are left alone: the same result without thousands of
    // host notifications.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getValue() != ranged->getDefaultValue())
                tulvex::setHeldValueNotifyingHost (*ranged, ranged->getDefaultValue());
}

// Examples for density: rolled gives the range 0.05 to 1, and a fixed 0.4 gives 0.4 to 0.4. RANDOM
// takes randPatchMin to randPatchMax instead.
void readModeSettings (RepatchRun& run, TulvexProcessor& processor)
{
    const auto root = processor.parameters.state;
    const auto rpReverb = settings::readSetting (root, settings::rpReverb);
    const auto rpDelay = settings::readSetting (root, settings::rpDelay);
    run.allOsc = settings::readSetting (root, settings::rpAllOsc);
    run.allModules = settings::readSetting (root, settings::rpAllModules);
    const auto melodicRandom = settings::readSetting (root, settings::rpMelodicRandom);
    const auto melodic = (float) settings::readSetting (root, settings::rpMelodic);
    // nextFloat runs only when the melodic amount is rolled. That one extra main draw shifts every
    // later draw of the run.
    run.melodicAmount = melodicRandom ? run.rng.nextFloat() : melodic;

    chooseMusicalFrame (run, processor);

    // REPATCH uses the rp switches for MIDI and effects, and RANDOM its own. rpReverb and rpDelay
    // are read in both modes but used only here.
    if (run.repatchMode)
    {
        run.allowMidi = settings::readSetting (root, settings::rpMidi);
        run.allowReverb = rpReverb;
        run.allowDelay = rpDelay;
    }
    else
    {
        run.allowMidi = settings::readSetting (root, settings::randomMidi);
        run.allowReverb = settings::readSetting (root, settings::randReverb);
        run.allowDelay = settings::readSetting (root, settings::randDelay);
    }

    // Case-size settings are read in both modes, yet chooseRackSize uses them only for RANDOM.
    run.caseVary = settings::readSetting (root, settings::randCaseVary);
    const auto patchMin = (float) settings::readSetting (root, settings::randPatchMin);
    const auto patchMax = (float) settings::readSetting (root, settings::randPatchMax);
    if (run.repatchMode)
    {
        const auto fixed = (float) settings::readSetting (root, settings::rpDensity);
        const auto random = settings::readSetting (root, settings::rpDensityRandom);
        run.densityLow = random ? 0.05f : fixed;
        run.densityHigh = random ? 1.0f : fixed;
    }
    else
    {
        run.densityLow = patchMin;
        run.densityHigh = patchMax;
    }
    run.caseMin = (float) settings::readSetting (root, settings::randCaseMin);
    run.caseMax = (float) settings::readSetting (root, settings::randCaseMax);

    run.stackAmount = (float) settings::readSetting (root, settings::rpStack);
    run.keepRack = run.repatchMode;
    run.stackLimitOn = run.repatchMode;
}

void drawPatchIdea (RepatchRun& run)
{
    const auto& ideas = patchIdeas();
    // Always takes one main-stream draw.
    run.idea = &ideas[(size_t) drawBelow (run.rng, (int) ideas.size())];
}

void switchClocksOn (RepatchRun& run, TulvexProcessor& processor)
{
    auto& state = processor.parameters;
    // Sets run to 1 for 12 sequencers on channels A and B, 24 pen and 12 rot instances: 72 writes
    // in all.
    for (int i = 0; i < 12; ++i)
        for (const auto* channel : { "A", "B" })
            setParamChecked (run, state, TulvexProcessor::seqKey (i) + channel + ".run", 1.0f);
    for (int i = 0; i < 24; ++i)
        setParamChecked (run, state, TulvexProcessor::penKey (i) + ".run", 1.0f);
    for (int i = 0; i < 12; ++i)
        setParamChecked (run, state, TulvexProcessor::rotKey (i) + ".run", 1.0f);
}

void writeNoticeAndRack (RepatchRun& run, TulvexProcessor& processor)
{
    settings::writeSetting (processor.parameters.state, settings::generationNotice, run.notice);
    // The rack is written here before smartVoicing and written again at the end, after the utility
    // bays.
    processor.setRackModules (run.entries);
}


void revoiceParadoxesAndCascades (RepatchRun& run, TulvexProcessor& processor)
{
    // Each gets its own stream, so paradox voicing does not change the cascade draws.
    auto paradoxStream = sideStream (run.seed, paradoxStreamKey);
    processor.voiceParadoxes (paradoxStream, run.melodicDir, run.skipSet);
    auto cascadeStream = sideStream (run.seed, cascadeStreamKey);
    processor.voiceCascades (cascadeStream, run.melodicDir, run.skipSet);
}

void patchUtilityBays (RepatchRun& run, TulvexProcessor& processor)
{
    auto utilityStream = sideStream (run.seed, utilityStreamKey);
    // routeCables returns how many bay modules it inserted. With none, the master level is left as
    // it is.
    const auto inserted =
        processor.routeCables (utilityStream, rackedKeys (run), run.previousUtilityTypes, run.skipSet);
    if (inserted <= 0)
        return;

    // The master falls as the Bridge gains inputs.
    const auto paths = (double) juce::jmax (1, (int) run.tails.size() + run.patcherInserts);
    if (auto* master = processor.parameters.getParameter ("out.master"))
    {
        // Works in the parameter's real range, not 0 to 1, before scaling.
        const auto current = (double) master->convertFrom0to1 (master->getValue());
        setParamChecked (run, processor.parameters, "out.master",
                         (float) (current * std::sqrt (paths / ((double) inserted + paths))));
    }
}

void writeCablesAndRack (RepatchRun& run, TulvexProcessor& processor)
{
    // The cabinet is ensured before the cables are written to the state.
    processor.ensureCabinet();
    processor.writeCablesToState();
    processor.setRackModules (run.entries);
}

juce::String writeNamesAndTexts (RepatchRun& run, TulvexProcessor& processor)
{
    auto root = processor.parameters.state;
    // A name is drawn in both modes, even when REPATCH keeps the stored one, so the number of main
    // draws stays the same.
    auto name = randomPatchName (run.rng);
    const auto density = "  -  " + run.densityText;

    if (run.repatchMode)
    {
        if (const auto stored = settings::readSetting (root, settings::patchName); stored.isNotEmpty())
            name = stored;
        // REPATCH example: "repatched / <palette or direction>  -  <density text>".
        const juce::String frame = run.musical ? palette (run.palette).name : soundDirections()[run.direction];
        settings::writeSetting (root, settings::patchIdea, "repatched / " + frame + density);
        settings::writeSetting (root, settings::rpLastDensity, (double) run.density);
        // Counted after every routing stage, so the count includes the utility-bay cables.
        settings::writeSetting (root, settings::rpLastCableCount, (int) processor.copyCables().size());
    }
    else
    {
        // RANDOM prefers a rhythm scene over the palette. Outside musical runs the patch idea's
        // name is used instead.
        const juce::String frame = run.scene >= 0 ? rhythmScene (run.scene).name : palette (run.palette).name;
        const auto idea = run.musical ? soundDirections()[run.direction] + " / " + frame : run.idea->name;
        settings::writeSetting (root, settings::patchIdea, idea + density);
    }
    settings::writeSetting (root, settings::patchName, name);
    return name;
}
} // namespace

juce::String runRepatch (TulvexProcessor& processor, int seed, bool repatchMode)
{
    RepatchRun run;
    run.repatchMode = repatchMode;
    run.seed = seed;
    auto root = processor.parameters.state;

    // Utility types are captured before the cables are removed, so routeCables can compare against
    // the previous patch.
    run.previousUtilityTypes = processor.captureUtilityTypes();
    buildLocks (run, root);
    removeObsoleteProperties (root);
    createStreams (run);
    // Cables are cleared in both modes. REPATCH keeps modules but not a single cable.
    removeEveryCable (processor);
    if (! repatchMode)
        resetForRandom (processor);
    readModeSettings (run, processor);
    drawPatchIdea (run);

    chooseRackSize (run, processor);
    collectRack (run, processor);
    addModuleSet (run);
    drawDensity (run);
    fillRack (run);
    if (! repatchMode)
        writeStartingValues (run, processor);

    // The melodic flag is always true in RANDOM. In REPATCH it is true only above 0.5, so an
    // amount of 0.5 gives false.
    processor.varyKnobs (
        run.rng, rackedKeys (run),
        (float) settings::readSetting (root, repatchMode ? settings::rpKnobVar : settings::randKnobVar),
        ! repatchMode || run.melodicAmount > 0.5f, run.skipSet);

    buildVoiceChains (run, processor);
    patchOutputs (run, processor);

    if (! repatchMode)
        switchClocksOn (run, processor);
    if (run.musical)
        programSequencers (run, processor);
    writeNoticeAndRack (run, processor);
    // Runs after the rack is written, at full amount, with false where Reknob passes true.
    processor.smartVoicing (run.seed, 1.0f, false, run.skipSet);
    if (run.musical)
    {
        // The phrase plan has to come before programPulsars, which takes it.
        const auto plan = programPhrases (run, processor);
        voiceOscillators (run, processor);
        programPulsars (run, processor, plan);
        shapeVoices (run, processor);
    }
    // Effect returns and atlas voicing run in both modes, whether musical or not.
    setEffectReturns (run, processor);
    voiceAtlases (run, processor);
    if (repatchMode)
        revoiceParadoxesAndCascades (run, processor);
    patchUtilityBays (run, processor);
    writeCablesAndRack (run, processor);
    const auto name = writeNamesAndTexts (run, processor);

    processor.resetAnimationTargets();
    processor.notifyStateChanged();
    // Only a RANDOM run cancels a running morph.
    if (! repatchMode)
        processor.cancelMorph();
    return name;
}

} // namespace tulvex
