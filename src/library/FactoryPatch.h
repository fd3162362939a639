#pragma once

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

namespace tulvex
{

// One cable of a factory patch, by instance keys and the modules' own port indices.
struct FactoryCable
{
    juce::String srcKey;
    juce::String dstKey;
    int srcPort = 0;
    int dstPort = 0;
};

// One racked module of a factory patch and its first rack space (0-based; row = slot / 6).
struct FactoryModule
{
    juce::String key;
    int slot = 0;
};

// One knob value in the parameter's own units (a choice as its item index, a switch as 0 or 1).
struct FactoryParam
{
    juce::String id;
    float value = 0.0f;
};

using FactoryParams = std::vector<FactoryParam>;

// One built-in patch. A record without cables lays its values over the starter rack of its
// template; a record with cables brings its own modules and rack size.
struct FactoryPatch
{
    FactoryPatch() = default;

    // The builders' entry constructor: the base list and then the extra list, in list order.
    FactoryPatch (const juce::String& category, const juce::String& name, int templateType, const FactoryParams& base,
                  const FactoryParams& extra);

    // True when the patch sounds only when somebody plays it (MIDI or the Contact Plate).
    bool needsPlayer() const;

    void setParam (const juce::String& id, float value);
    void addCable (const juce::String& srcKey, int srcPort, const juce::String& dstKey, int dstPort);

    // Places a module of 1 or 2 spaces at the cursor, moving to the next row of six when it
    // would straddle two rows, and advances the cursor past it.
    void placeModule (const juce::String& key, int width, int& cursor);

    // Places every (key, width) from a fresh cursor and sets rackSize to 12 or 18.
    void placeModules (const std::vector<std::pair<juce::String, int>>& keysAndWidths);

    // A voice strip: oscillator `oscKey` ("atlA".."atlC" or "pdxA") into gate channel `voice`
    // (0..2) under envelope channel `voice`, then for voices 0 and 1 the Cascade channel and the
    // Bridge, delay and reverb; voice 2 goes straight to the Bridge and the reverb. `modelOrTable`
    // is the Atlas model or the Paradox table; `timbre` is the Paradox morph; `colour` is read by
    // an Atlas only; pitch and cutoff in Hz, attack and decay in seconds.
    void addVoice (const juce::String& oscKey, int voice, int modelOrTable, float pitch, float timbre, float colour,
                   float attack, float decay, bool cycling, float cutoff);

    // Lane 0 ("seqA") or 1 ("seqB") of the Flight Path "seq": 16 stages from `degrees` (scale
    // degrees, -1 = rest) repeated every `steps` stages, cabled to the oscillator's pitch and to
    // envelope channel `envelope` (and an Atlas's trigger).
    void addSequencerLane (int lane, const juce::String& oscKey, int envelope, int root, int scale, float rate,
                           int steps, const std::vector<int>& degrees, float gate, float glide);

    // The Bridge levels and pans, a tempo-synced ping-pong delay and the reverb, with their
    // returns on Bridge inputs 3 and 4. Reads `tempo`, so set it first.
    void addOutputStage (float reverbDecay, float feedback, int divisionA, float returnLevel);

    juce::String name;
    juce::String category;
    int templateType = 0;               // starter rack 0..6, read only when cables is empty
    std::vector<FactoryCable> cables;   // empty = the starter cabling of templateType
    std::vector<FactoryModule> modules; // filled exactly when cables is filled
    int rackSize = 0;                   // 12 or 18 with own cables, else 0
    juce::String description;
    float tempo = 0.0f;   // BPM; 0 = the patch names no tempo
    int theme = 4;        // panel finish 0..16
    int cableway = 5;     // cable style 0..6
    FactoryParams params; // applied in order: the last entry of an id counts
};

// The value of the last entry of `id` in the record's params, or `fallback` when there is none.
float factoryParamValue (const FactoryPatch& patch, const juce::String& id, float fallback);

constexpr int numFactoryPatches = 144;

// The table of 144 records, built on the first call (from any thread) and never changed after.
const std::vector<FactoryPatch>& factoryPatches();

// Builds the table; only factoryPatches calls it.
std::vector<FactoryPatch> buildFactoryPatches();

} // namespace tulvex
