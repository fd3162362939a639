/*
 * Derives five related colours from one phase, writes them into the shared lookColours set, and
 * steps that phase once per editor tick.
 */
#include "panels/AuroraDrift.h"

#include "panels/LookColours.h"

#include <cmath>
#include <cstdlib>

namespace tulvex
{

float auroraPhase = 0.0f;

AuroraColours auroraColoursAt (float phase)
{
    const auto wrap = [] (float x) { return x - std::floor (x); };
    // Hue p swings sinusoidally between 0.14 and 0.58; at phase 0, p = 0.36, r = 0.50, and the
    // fifth colour's hue is 0.86.
    const auto p = wrap (std::sin (juce::MathConstants<float>::twoPi * phase) * 0.22f + 0.36f);
    const auto r = wrap (p + 0.14f);
    return { juce::Colour::fromHSV (p, 0.55f, 0.78f, 1.0f), juce::Colour::fromHSV (r, 0.7f, 0.9f, 1.0f),
             juce::Colour::fromHSV (p, 0.45f, 0.7f, 1.0f), juce::Colour::fromHSV (r, 0.18f, 0.8f, 1.0f),
             juce::Colour::fromHSV (wrap (p + 0.5f), 0.6f, 0.85f, 1.0f) };
}

void advanceAuroraColours()
{
    auroraPhase += 1.0f / 720.0f;
    // Keeps the phase in 0..1, so it returns to its start after 720 calls.
    auroraPhase -= std::floor (auroraPhase);
    // The colours are recomputed from the phase each tick.
    setAuroraColours (auroraColoursAt (auroraPhase));
}

void setAuroraColours (const AuroraColours& colours)
{
    auto& c = lookColours;
    // The slot order must match auroraColours(), so reading back returns what was set.
    c.knobCap = colours[0];
    c.accent = colours[1];
    c.cvColour = colours[2];
    c.line = colours[3];
    c.gateColour = colours[4];
}

int repaintsWithoutDrift = 0;
bool drawingForDriftMeasure = false;
int driftMeasureNumber = 0;

AuroraColours auroraColours()
{
    const auto& c = lookColours;
    return { c.knobCap, c.accent, c.cvColour, c.line, c.gateColour };
}

bool auroraStepVisible (const AuroraColours& drawn, const AuroraColours& now)
{
    for (size_t i = 0; i < now.size(); ++i)
    {
        const auto a = drawn[i], b = now[i];
        // Channels are 0..255; a difference of 2 (120 against 122) is not visible, 3 is, and any
        // alpha change counts.
        if (std::abs (a.getRed() - b.getRed()) >= 3 || std::abs (a.getGreen() - b.getGreen()) >= 3
            || std::abs (a.getBlue() - b.getBlue()) >= 3 || a.getAlpha() != b.getAlpha())
            return true;
    }
    return false;
}

} // namespace tulvex
