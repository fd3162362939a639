#pragma once

#include "engine/RackEntry.h"
#include "generation/PercussionVoice.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tulvex
{

struct PatchIdea;

// One port of a module the generator patches: pool index and port index; -1 for none. (The
// panel widget for a jack is tulvex::Jack.)
struct PortRef
{
    int module = -1;
    int port = -1;

    bool operator== (const PortRef& other) const { return module == other.module && port == other.port; }
    bool operator!= (const PortRef& other) const { return ! (*this == other); }
};

// A sound source a chain starts from: its output and its pitch and first modulation inputs
// (-1 when it has none).
struct ChainVoice
{
    juce::String type; // "osc", "tws", "atl", "pdx" or "sou" (a noise voice)
    int module = -1;
    int outPort = 0;
    int pitchIn = -1;
    int modIn = -1;
};

// A channel prefix a chain used ("envA2", "lpgB1", "casA2"), with its module and channel.
struct ChainPrefix
{
    int chain = 0;
    juce::String prefix;
    int module = -1;
    int channel = 0;
};

// The working state of one generation, shared by its stages. The pipeline owns it; the
// placement and cable operations read and write the parts named here.
struct RepatchRun
{
    // The call: REPATCH (true) or RANDOM, its seed and the streams. The side streams are seeded
    // with the seed, widened with its sign, XOR a constant of their own.
    bool repatchMode = false;
    int seed = 0;
    juce::Random rng;
    juce::Random routingRng;

    // The musical frame.
    int direction = 0; // 0 Explore, 1 Melodic, 2 Rhythmic, 3 Melodic + Rhythmic
    bool rhythmDirection = false;
    bool musical = false;
    int palette = 2;
    float tempo = 120.0f; // BPM
    float beatsPerSecond = 2.0f;
    float melodicAmount = 0.7f;
    int kit = 0;
    int scene = -1; // -1: no rhythm scene
    int scenePulses = 3;
    int sceneRotation = 0;
    int colour = 0;
    int voiceCharacter = 0;
    bool allOsc = false;
    bool allModules = false;

    // Rack filling and cable density.
    bool caseVary = false;
    float caseMin = 0.55f, caseMax = 1.0f;
    float densityLow = 0.12f, densityHigh = 1.0f;
    float density = 0.5f;
    juce::String densityText;
    const PatchIdea* idea = nullptr;
    juce::String notice;

    // Utility bay channel types before the run: ".type" ID -> type.
    std::map<juce::String, int> previousUtilityTypes;

    // What the chains stage builds and the later stages read.
    std::vector<PortRef> pitchSources, gateSources, modSources;
    std::vector<ChainVoice> voices;
    std::vector<const PercussionVoice*> voiceDesign; // per voice; nullptr = none
    std::vector<PortRef> tails;                      // chain ends, in chain order
    std::vector<ChainPrefix> envPrefixes, lpgPrefixes, casPrefixes;
    std::set<int> pulsarDriven; // chains whose envelope a Pulsar output triggers
    bool hasSequencer = false;
    int patcherInserts = 0; // modules the modulation patcher wired into the audio path

    // Rack placement.
    std::vector<bool> spaceUsed;                           // one flag per rack space
    std::vector<RackEntry> entries;                        // in placing order
    std::map<juce::String, std::vector<int>> rackedByType; // type key -> instance ordinals placed
    std::map<std::pair<int, int>, int> cableCount;         // (module, input) -> cables laid into it

    // Options of the run.
    bool allowNoise = true;
    bool melodicDir = false;
    bool allowMidi = true;
    bool allowReverb = true;
    bool allowDelay = true;
    float stackAmount = 0.0f;
    bool stackLimitOn = false;
    bool keepRack = false;
    int rackSize = 24;

    // Guarded parameter writes: with lockOn, float parameters whose ID is in skipSet keep their
    // values.
    bool lockOn = false;
    std::set<juce::String> skipSet;

    // Re-clocking: (chain, the trigger jack of its envelope such as "envA1", a key and a 1-based
    // input digit), listed as the chains take envelopes; and the chains already served.
    std::vector<std::pair<int, juce::String>> clockJacks;
    std::set<int> clockGroupsDone;

    // The Pulsar whose divisions setPulsarDivision writes.
    juce::String pulsarKey;

    // Empties the placement state for a rack of `spaces` spaces.
    void resetRack (int spaces)
    {
        rackSize = spaces;
        spaceUsed.assign ((size_t) juce::jmax (0, spaces), false);
        entries.clear();
        rackedByType.clear();
    }
};

} // namespace tulvex
