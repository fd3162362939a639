#pragma once

// The steps of the factory table build that FactoryTable.cpp runs in order. Internal to the
// library: nothing outside the table build includes this.

#include "library/FactoryPatch.h"

#include <array>

namespace tulvex::factory
{

// First row of each group, in table order.
constexpr int keyboardVoicesRow = 0;
constexpr int twoVoiceRacksRow = 16;
constexpr int sequencerRowsRow = 32;
constexpr int rhythmRacksRow = 48;
constexpr int padRacksRow = 64;
constexpr int droneRowsRow = 72;
constexpr int effectRowsRow = 80;
constexpr int filterBankVoicesRow = 96;
constexpr int smartSessionsRow = 112;
constexpr int newHorizonsRow = 120;
constexpr int ebbermoorRow = 132;
constexpr int kettlemarshRow = 138;

// Sixteen melodies of sixteen scale degrees; -1 is a rest.
using MelodyPattern = std::array<int, 16>;
const std::array<MelodyPattern, 16>& melodyPatterns();

// Sequencer stage voltage for a scale degree (a rest counts as degree 0) in a scale of n notes.
float stageVolts (int degree, int notesInScale);

// Notes in scale 0..15 of the shared scale table (anything else: 12).
int notesPerScale (int scale);

// Template rows, appended in index order.
void appendKeyboardVoices (std::vector<FactoryPatch>& rows);   // rows 0-15
void appendSequencerRows (std::vector<FactoryPatch>& rows);    // rows 32-47
void appendDroneRows (std::vector<FactoryPatch>& rows);        // rows 72-79
void appendEffectRows (std::vector<FactoryPatch>& rows);       // rows 80-95
void appendFilterBankVoices (std::vector<FactoryPatch>& rows); // rows 96-111

// Reverb and delay of rows 0-111 from each row's own values and a per-row random draw.
void applyRoomPass (std::vector<FactoryPatch>& rows);

// The generated first sentence of the sequencer rows' descriptions.
void describeSequencerRows (std::vector<FactoryPatch>& rows);

// Melodies, tempo and echo timing of the sequencer rows.
void applyPatternPass (std::vector<FactoryPatch>& rows);

// Melody pattern 0..15 as a list of degrees, and the four eight-degree bass lines of the racks.
std::vector<int> melody (int index);
const std::vector<int>& bassPattern (int index);

// The Pulsar division knob that selects clock divisor 2..7.
float dividerKnob (int divisor);

// A record that keeps only the name of `old`, in `category`.
FactoryPatch freshRecord (const FactoryPatch& old, const juce::String& category);

// Rack builders. Each rebuilds its rows in place from records that carry their names (and, for
// the Smart Sessions and New Horizons rows, their categories).
void buildTwoVoiceRacks (std::vector<FactoryPatch>& rows);      // rows 16-31
void buildRhythmRacks (std::vector<FactoryPatch>& rows);        // rows 48-63
void buildPadRacks (std::vector<FactoryPatch>& rows);           // rows 64-71
void buildSmartSessionsRacks (std::vector<FactoryPatch>& rows); // rows 112-119
void buildNewHorizonsRacks (std::vector<FactoryPatch>& rows);   // rows 120-131
void buildStyleRacks (std::vector<FactoryPatch>& rows);         // rows 132-143

} // namespace tulvex::factory
