/*
 * Lays out the dual sequencer's panel from a table built once. Each channel adds a block of
 * controls 192 px below the previous one, with a knob, a light and a play toggle per stage. The
 * constructor then names the stage toggles and restyles the gate-length faders the base panel has
 * already created. displayLevel reads each channel's current step from the module, so one light
 * per channel is lit.
 */
#include "panels/FlightPathPanel.h"

#include "modules/FlightPath.h"
#include "modules/SharedTables.h"
#include "panels/SequencerPanelParts.h"

namespace tulvex
{

namespace
{
// Channel r (0 A, 1 B): its parameters carry the channel letter after the key ("seq2B.s4").
void addRow (std::vector<PanelRow>& rows, int r)
{
    using M = FlightPath;
    // y is the control row and t the section frame's top, both 192 px lower per channel: channel 1
    // gives y 270 and t 233.
    const auto y = 78 + 192 * r;
    const auto t = 41 + 192 * r;
    // The letter is both the parameter key prefix and the section title's suffix.
    const juce::String p = M::channelLetters[(size_t) r];
    // clang-format off
    appendRows (rows, {
        section ("SEQUENCE " + p,                   { 8, t + 5, 584, 184 }),
        caption ("GATE LENGTH",                     { 218, t + 167, 78, 12 }, 7.0f, juce::Justification::centredRight),
        // Root, scale and quant sit 12, 8 and 4 px right of their written places so the root
        // selector and its caption clear the PULSE jack.
        caption ("ROOT",                            { 380, t + 25, 52, 9 }, 7.0f),
        caption ("SCALE",                           { 432, t + 25, 108, 9 }, 7.0f),
        knob (p + ".rate", "RATE",                  { 14, y - 20, 58, 64 }),
        knob (p + ".glide", "GLIDE",                { 76, y - 20, 58, 64 }),
        knob (p + ".steps", "STAGES",               { 138, y - 20, 58, 64 }),
        toggle (p + ".run", "RUN",                  { 206, y, 46, 22 }),
        jackIn (M::clkA + r, "CLK",                 266, y - 10),
        jackOut (M::cvA + 2 * r, "CV",              306, y - 10),
        jackOut (M::pulseA + 2 * r, "PULSE",        346, y - 10),
        modeBox (p + ".root", rootNames(),          { 380, y, 52, 22 }),
        modeBox (p + ".scale", scaleNames(),        { 432, y, 108, 22 }),
        toggle (p + ".quant", "QUANT",              { 540, y, 48, 22 }),
        fader (p + ".gate",                         { 300, y + 126, 280, 20 }),
    });
    // Stages run left to right 36 px apart. Stage i of channel r gets light index numStages * r +
    // i, the index displayLevel decodes. Its knob and toggle keys end in i + 1 (".s1", ".play1").
    for (int i = 0; i < M::numStages; ++i)
    {
        const auto x = 14 + 36 * i;
        const auto n = juce::String (i + 1);
        appendRows (rows, {
            led (M::numStages * r + i,              { x + 7, y + 52, 20, 20 }),
            miniKnob (p + ".s" + n,                 { x, y + 74, 34, 34 }),
            toggle (p + ".play" + n, n,             { x + 3, y + 110, 28, 16 }),
        });
    }
    // clang-format on
}

// Rows are appended channel by channel, so channel 0's controls come first in the table.
PanelTable makeLayout()
{
    PanelTable table { "FLIGHT PATH", "16-STAGE SEQUENCER", false, portsOf<FlightPath>(), {} };
    for (int r = 0; r < FlightPath::numChannels; ++r)
        addRow (table.rows, r);
    return table;
}
} // namespace

const PanelTable& FlightPathPanel::layout()
{
    // Built on the first call and then shared by every instance.
    static const PanelTable table = makeLayout();
    return table;
}

// sequencer stays null when the module is not a FlightPath; displayLevel then leaves every light
// dark.
FlightPathPanel::FlightPathPanel (const PanelContext& context) :
    TablePanel (context, layout()), sequencer (dynamic_cast<const FlightPath*> (context.module))
{
    nameStageToggles (*this);
    // Every fader row is restyled; the layout adds exactly one per channel, the gate-length
    // slider.
    for (const auto& p : placedChildren())
        if (p.row->kind == PanelChild::fader)
        {
            // Installed after the attachment, whose reset on double click stays.
            auto& gate = static_cast<juce::Slider&> (*p.component);
            gate.setTextBoxStyle (juce::Slider::TextBoxRight, false, 45, 18);
            gate.textFromValueFunction = [] (double value) { return gateText (value); };
            // Without updateText the box would keep the old format until the value next changed.
            gate.updateText();
            gate.setName ("Gate length");
            gate.setTooltip ("Note gate length as a percentage of the step. Zero keeps the original 5 ms trigger.");
        }
}

juce::String FlightPathPanel::gateText (double value)
{
    // Rounds to the nearest whole percent: 37.6 shows as "38%".
    return juce::String (juce::roundToInt (value)) + "%";
}

float FlightPathPanel::displayLevel (int index) const
{
    // With no module, or an index outside 0 .. numStages * numChannels - 1, the light stays dark.
    if (sequencer == nullptr || ! juce::isPositiveAndBelow (index, FlightPath::numStages * FlightPath::numChannels))
        return 0.0f;
    // With sixteen stages, index 19 is channel 1, stage 3; it is lit only while that channel's
    // stepDisplay equals 3.
    const auto channel = (size_t) (index / FlightPath::numStages);
    return sequencer->stepDisplay[channel].load (std::memory_order_relaxed) == index % FlightPath::numStages ? 1.0f
                                                                                                             : 0.0f;
}

} // namespace tulvex
