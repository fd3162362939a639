#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

namespace tulvex
{

// The Aurora finish drifts its accent colours while an editor is open: one call per editor tick
// moves the process-wide phase by 1/720 (a 24 s cycle at 30 Hz) and rewrites five colours of the
// live set. Message thread only.
constexpr int auroraFinish = 5;
extern float auroraPhase; // 0..1

void advanceAuroraColours();

// The five drifting colours of the live set: knobCap, accent, cvColour, line, gateColour.
using AuroraColours = std::array<juce::Colour, 5>;
AuroraColours auroraColours();
// The five colours at a phase of the drift (0..1), and the live set's five set to them.
AuroraColours auroraColoursAt (float phase);
void setAuroraColours (const AuroraColours& colours);

// Above 0 while repaints are asked for that draw no drifting colour (a lamp's glow): where they
// meet no drifting pixel, a layer that keeps the drift's pixels apart keeps them as they are.
extern int repaintsWithoutDrift;
struct ScopedRepaintWithoutDrift
{
    ScopedRepaintWithoutDrift() { ++repaintsWithoutDrift; }
    ~ScopedRepaintWithoutDrift() { --repaintsWithoutDrift; }
    ScopedRepaintWithoutDrift (const ScopedRepaintWithoutDrift&) = delete;
    ScopedRepaintWithoutDrift& operator= (const ScopedRepaintWithoutDrift&) = delete;
};
// While a layer is drawn for measuring the drift's pixels (true), drawings that change from tick to
// tick without drifting colours (lamps) show them as they were when the measure began
// (`driftMeasureNumber` counts the measures begun), so that all its drawings agree there.
extern bool drawingForDriftMeasure;
extern int driftMeasureNumber;
// Whether a channel of one of the colours differs by 3 levels (of 255) or more: a step the eye
// can tell apart on a slowly drifting colour.
bool auroraStepVisible (const AuroraColours& drawn, const AuroraColours& now);

} // namespace tulvex
