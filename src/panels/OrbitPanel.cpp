/*
 * Builds the circular sequencer's panel table once: a left column of knobs, toggles, mode boxes
 * and jacks, a section frame, and then, for each stage, a mini knob, a light and a play toggle
 * placed on three rings around one centre. The constructor passes that shared table to TablePanel
 * and keeps the module only if it really is an Orbit. Lights read the module's stepDisplay value,
 * so only the current stage's light is lit. paintPanel adds the drawn circle over the common face.
 */
#include "panels/OrbitPanel.h"

#include "modules/Orbit.h"
#include "modules/SharedTables.h"
#include "panels/LookColours.h"
#include "panels/SequencerPanelParts.h"

#include <cmath>

namespace tulvex
{

namespace
{
// The rings' centre; the circle drawn in paintPanel (278 + 92, 134 + 92) shares it.
constexpr int centreX = 370, centreY = 226;

// A box of w x h whose top-left is the point at `radius` along (c, s) from the centre, moved
// back by (dx, dy); coordinates are truncated before the offset, as the ring was always laid.
juce::Rectangle<int> onRing (float c, float s, float radius, int dx, int dy, int w, int h)
{
    // Example: stage 1 has (c, s) = (0, -1). With radius 138 and dx = dy = 17 this gives x = 370 -
    // 17 = 353 and y = (int) 88 - 17 = 71, a 34 x 34 box centred on (370, 88).
    return { (int) (radius * c + (float) centreX) - dx, (int) (radius * s + (float) centreY) - dy, w, h };
}

PanelTable makeLayout()
{
    using M = Orbit;
    // clang-format off
    PanelTable table { "ORBIT", "TWELVE-STAGE CIRCULAR SEQUENCER", false, portsOf<M>(), {
        section ("STAGES",                       { 132, 46, 460, 380 }),
        knob (".rate", "RATE",                   { 14, 54, 58, 66 }),
        knob (".glide", "GLIDE",                 { 14, 124, 58, 66 }),
        knob (".steps", "STAGES",                { 14, 194, 58, 66 }),
        knob (".gate", "GATE %",                 { 341, 194, 58, 66 }),
        toggle (".run", "RUN",                   { 14, 266, 58, 22 }),
        toggle (".quant", "QUANT",               { 14, 292, 58, 22 }),
        modeBox (".root", rootNames(),           { 14, 320, 58, 20 }),
        modeBox (".scale", scaleNames(),         { 14, 344, 108, 20 }),
        jackIn (M::clk, "CLK",                   14, 372),
        jackOut (M::cvOut, "CV",                 52, 372),
        jackOut (M::pulseOut, "PULSE",           90, 372),
        jackIn (M::rateCv, "RATE",               86, 66),
        jackIn (M::glideCv, "GLIDE",             86, 136),
        jackIn (M::stagesCv, "STAGES",           86, 206),
    } };
    // The angle starts at -90 degrees, so k = 0 sits straight above the centre. Because screen y
    // grows downward, rising k walks clockwise; k = 3 gives a = 0, which puts the stage at the
    // right.
    for (int k = 0; k < M::numStages; ++k)
    {
        const auto a = (float) k * juce::MathConstants<float>::twoPi / 12.0f - juce::MathConstants<float>::halfPi;
        const auto c = std::cos (a), s = std::sin (a);
        // Labels and parameter suffixes count from 1 (".s1", ".play1"), while light indices count
        // from 0.
        const auto n = juce::String (k + 1);
        appendRows (table.rows, {
            miniKnob (".s" + n,                  onRing (c, s, 138.0f, 17, 17, 34, 34)),
            led (k,                              onRing (c, s, 170.0f, 10, 10, 20, 20)),
            toggle (".play" + n, n,              onRing (c, s, 96.0f, 13, 8, 26, 16)),
        });
    }
    // clang-format on
    return table;
}
} // namespace

const PanelTable& OrbitPanel::layout()
{
    // A function-local static is built on the first call and then shared by every Orbit panel.
    static const PanelTable table = makeLayout();
    return table;
}

// dynamic_cast gives null for a null module or one that is not an Orbit; displayLevel then keeps
// every light dark.
OrbitPanel::OrbitPanel (const PanelContext& context) :
    TablePanel (context, layout()), sequencer (dynamic_cast<const Orbit*> (context.module))
{
    nameStageToggles (*this);
}

float OrbitPanel::displayLevel (int index) const
{
    if (sequencer == nullptr || ! juce::isPositiveAndBelow (index, Orbit::numStages))
        return 0.0f;
    // Only this one value is read, so a relaxed load suffices. A stepDisplay outside 0..11 lights
    // no stage.
    return sequencer->stepDisplay.load (std::memory_order_relaxed) == index ? 1.0f : 0.0f;
}

void OrbitPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);
    g.setColour (lookColours.line);
    // This is a radius-92 circle, just inside the ring of play toggles at radius 96.
    g.drawEllipse (278.0f, 134.0f, 184.0f, 184.0f, 1.2f);
}

} // namespace tulvex
