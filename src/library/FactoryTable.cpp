// The factory table: every row's name and category in index order, the build steps that fill
// the rows, and the final pass that sets each row's look and moves rows that need a player into
// "MIDI Instruments".

#include "library/FactoryBuildSteps.h"

namespace tulvex
{
using namespace factory;

namespace
{

const char* const midiInstruments = "MIDI Instruments";
const char* const melodicSequences = "Melodic Sequences";
const char* const melodyAndBeats = "Melody & Beats";
const char* const rhythmsAndPercussion = "Rhythms & Percussion";
const char* const padsAndDrones = "Pads & Drones";
const char* const soundEffects = "Sound Effects";
const char* const evolvingTextures = "Evolving Textures";
const char* const ebbermoor = "Ebbermoor";
const char* const kettlemarsh = "Kettlemarsh";

// A row whose rack comes from a rack builder: its name and final category.
struct RackRow
{
    const char* name;
    const char* category;
};

// Rows 16-31: two-voice sequenced racks ("Melody & Beats" with a drum voice).
const RackRow twoVoiceRacks[] {
    { "Star Chart", melodicSequences },      { "Trajectory Plotter", melodyAndBeats },
    { "Autopilot", melodyAndBeats },         { "Gyro Wheel", melodicSequences },
    { "Salvage Rig", melodyAndBeats },       { "Hydroponics Bay", melodicSequences },
    { "Antigrav Lift", melodyAndBeats },     { "Fusion Engine", melodyAndBeats },
    { "Decaying Orbit", melodicSequences },  { "Coolant Leak", melodyAndBeats },
    { "Nav Circuit", melodicSequences },     { "Slow Scanner", melodicSequences },
    { "Sensor Grid", melodyAndBeats },       { "Spillway Cascade", melodicSequences },
    { "Drift Compensator", melodyAndBeats }, { "Pulse Manifold", melodyAndBeats },
};

// Rows 48-63: rhythm racks.
const RackRow rhythmRacks[] {
    { "Prime Actuator", rhythmsAndPercussion },     { "Spiral Governor", rhythmsAndPercussion },
    { "Ratchet Assembly", rhythmsAndPercussion },   { "Odd Gearbox", rhythmsAndPercussion },
    { "Failing Gyro", rhythmsAndPercussion },       { "Triplet Turbine", rhythmsAndPercussion },
    { "Particle Density", rhythmsAndPercussion },   { "Pendulum Rig", rhythmsAndPercussion },
    { "Clockwork Servos", rhythmsAndPercussion },   { "Power Coupling", rhythmsAndPercussion },
    { "Cracked Flywheel", rhythmsAndPercussion },   { "Swing Arm", rhythmsAndPercussion },
    { "Polyrhythm Lattice", rhythmsAndPercussion }, { "Burst Thruster", rhythmsAndPercussion },
    { "Metric Slip", rhythmsAndPercussion },        { "Twin Chronometers", rhythmsAndPercussion },
};

// Rows 64-71: pad racks.
const RackRow padRacks[] {
    { "Nebula Bank", padsAndDrones },     { "Deep Field Array", padsAndDrones }, { "Aurora Shield", padsAndDrones },
    { "Tidal Generator", padsAndDrones }, { "Cargo Hold", padsAndDrones },       { "Slow Ignition", padsAndDrones },
    { "Ion Haze", padsAndDrones },        { "Iron Shroud", padsAndDrones },
};

// Rows 112-119: Smart Sessions racks.
const RackRow smartSessionsRacks[] {
    { "Copper Current", rhythmsAndPercussion }, { "Breathing Room", padsAndDrones },
    { "Clockwork Melody", melodicSequences },   { "Warm Orbit", melodicSequences },
    { "Glass Engine", rhythmsAndPercussion },   { "Fractured Bells", rhythmsAndPercussion },
    { "Pulse Weave", melodicSequences },        { "Golden Circuit", melodicSequences },
};

// Rows 120-131: New Horizons racks.
const RackRow newHorizonsRacks[] {
    { "Aurora Veil", padsAndDrones },
    { "Glass Steps", melodicSequences },
    { "Air Choir", padsAndDrones },
    { "Liquid Mirrors", padsAndDrones },
    { "Memory Transit", rhythmsAndPercussion },
    { "Resonant Tides", padsAndDrones },
    { "Notch Garden", evolvingTextures },
    { "Orbital Interlock", melodyAndBeats },
    { "Phase Loom", padsAndDrones },
    { "Vowel Lanterns", melodicSequences },
    { "Particle Exchange", rhythmsAndPercussion },
    { "Copper Rain", melodicSequences },
};

// Rows 132-137 and 138-143: the two style groups.
const RackRow ebbermoorRacks[] {
    { "Glass Estuary", ebbermoor },  { "Slope Garden", ebbermoor },   { "Chance Lanterns", ebbermoor },
    { "Folded Current", ebbermoor }, { "Orbiting Seeds", ebbermoor }, { "Soft Collision", ebbermoor },
};

const RackRow kettlemarshRacks[] {
    { "Clockwork Canopy", kettlemarsh }, { "Voltage Carousel", kettlemarsh },   { "Ratchet Mosaic", kettlemarsh },
    { "Filter Weather", kettlemarsh },   { "Probability Engine", kettlemarsh }, { "Resonant Grid", kettlemarsh },
};

// A rack row before its builder runs: its name and category only.
template <size_t N>
void appendRackRows (std::vector<FactoryPatch>& rows, const RackRow (&table)[N])
{
    for (const auto& entry : table)
    {
        FactoryPatch row;
        row.name = entry.name;
        row.category = entry.category;
        rows.push_back (std::move (row));
    }
}

template <size_t N>
const char* categoryIn (const RackRow (&table)[N], int firstRow, int row)
{
    return table[(size_t) (row - firstRow)].category;
}

// Categories of rows 0-131 before the final pass.
const char* categoryOfRow (int row)
{
    if (row < twoVoiceRacksRow)
        return midiInstruments;
    if (row < sequencerRowsRow)
        return categoryIn (twoVoiceRacks, twoVoiceRacksRow, row);
    if (row < rhythmRacksRow)
        return melodicSequences;
    if (row < padRacksRow)
        return rhythmsAndPercussion;
    if (row < effectRowsRow)
        return padsAndDrones;
    if (row < filterBankVoicesRow)
        return soundEffects;
    if (row < smartSessionsRow)
        return row == 105 || row == 111 ? evolvingTextures : midiInstruments;
    if (row < newHorizonsRow)
        return categoryIn (smartSessionsRacks, smartSessionsRow, row);
    return categoryIn (newHorizonsRacks, newHorizonsRow, row);
}

void assignCategories (std::vector<FactoryPatch>& rows)
{
    for (int i = 0; i < ebbermoorRow && i < (int) rows.size(); ++i)
        rows[(size_t) i].category = categoryOfRow (i);
}

// Panel finish A[i mod 17] and cable style B[(i + i div 17) mod 17]: the style sequence slips
// one step against the finishes after every 17 rows.
constexpr int finishSequence[17] { 4, 1, 8, 5, 0, 3, 9, 6, 2, 12, 7, 14, 10, 16, 11, 15, 13 };
constexpr int styleSequence[17] { 5, 6, 1, 3, 4, 0, 6, 3, 1, 4, 5, 0, 3, 6, 4, 1, 5 };

void applyFinalPass (std::vector<FactoryPatch>& rows)
{
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto& row = rows[(size_t) i];
        if (row.needsPlayer())
            row.category = midiInstruments;

        row.theme = finishSequence[i % 17];
        row.cableway = styleSequence[(i + i / 17) % 17];
    }

    // The New Horizons builder's working names do not survive.
    rows[120].name = "Aurora Veil";
    rows[125].name = "Resonant Tides";
}
} // namespace

std::vector<FactoryPatch> buildFactoryPatches()
{
    std::vector<FactoryPatch> rows;
    rows.reserve (numFactoryPatches);

    appendKeyboardVoices (rows);          // 1. rows 0-15
    appendRackRows (rows, twoVoiceRacks); // 2. rows 16-31: names only for now
    appendSequencerRows (rows);           // 3. rows 32-47
    appendRackRows (rows, rhythmRacks);   // 4. rows 48-63: names only for now
    appendRackRows (rows, padRacks);      // 5. rows 64-71: names only for now
    appendDroneRows (rows);               //    rows 72-79
    appendEffectRows (rows);              // 6. rows 80-95
    appendFilterBankVoices (rows);        //    rows 96-111
    applyRoomPass (rows);                 // 7. rows 0-111, and the generated descriptions
    describeSequencerRows (rows);
    appendRackRows (rows, smartSessionsRacks); // 8. rows 112-119
    buildSmartSessionsRacks (rows);
    appendRackRows (rows, newHorizonsRacks); //    rows 120-131
    buildNewHorizonsRacks (rows);
    assignCategories (rows);                 // 9. rows 0-131
    buildTwoVoiceRacks (rows);               // 10. rows 16-31
    applyPatternPass (rows);                 //     rows 32-47
    buildRhythmRacks (rows);                 //     rows 48-63
    buildPadRacks (rows);                    //     rows 64-71
    appendRackRows (rows, ebbermoorRacks);   // 11. rows 132-137
    appendRackRows (rows, kettlemarshRacks); //     rows 138-143
    buildStyleRacks (rows);
    applyFinalPass (rows); // 12.

    jassert (rows.size() == (size_t) numFactoryPatches);
    return rows;
}

} // namespace tulvex
