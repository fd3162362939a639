/*
 * Holds the process-wide look state and fills it from the finish and cable-style tables.
 * applyPanelFinish copies one finish row into lookColours, derives the colours no row stores,
 * picks cable colours according to the current cable style, and bumps finishRevision.
 * applyCableStyle swaps only the cable colours. finishColour reads a row's stored colours without
 * touching the current look, and contrastingTextColour picks black or white text for a background.
 */
#include "panels/LookColours.h"

namespace tulvex
{

// Finish 0's colours until a finish is first applied.
LookColours lookColours { juce::Colour (0xffdedcd7),
                          juce::Colour (0xffc7c6c1),
                          juce::Colour (0xffd6d5d0),
                          juce::Colour (0xff8f8f8a),
                          juce::Colour (0xff2b2018),
                          juce::Colour (0xff17171a),
                          juce::Colour (0xff45454a),
                          juce::Colour (0xff232326),
                          juce::Colour (0xff3d72b4),
                          juce::Colour (0xffe9e7e1),
                          juce::Colour (0xff3d72b4),
                          juce::Colour (0xffd0802e),
                          juce::Colour (0xff3d72b4),
                          { juce::Colour (0xffcf8a3b), juce::Colour (0xff4a7fc1), juce::Colour (0xffc14a42),
                            juce::Colour (0xff5f9e6e), juce::Colour (0xffd4c05a), juce::Colour (0xff9a9aa2) },
                          juce::Colour (0xffb43a32),
                          juce::Colour (0xffd8d2c0),
                          juce::Colour (0xff232326) };

int currentFinish = 0;
int currentCableStyle = 0;
float finishAmount = 0.35f;
int faceStyle = 0;
// Incremented on every applyPanelFinish call, even when the same finish is applied again, so
// anything keyed on it redraws.
int finishRevision = 0;

namespace
{
void fillCableColours (const std::array<juce::uint32, 6>& cables)
{
    // All six entries are overwritten, so no cable colour from the previous style survives.
    for (size_t i = 0; i < cables.size(); ++i)
        lookColours.cableColours[i] = juce::Colour (cables[i]);
}
} // namespace

void applyPanelFinish (int index)
{
    // An out-of-range index picks the nearest finish: -3 gives 0, and 40 gives 16.
    currentFinish = juce::jlimit (0, numPanelFinishes - 1, index);
    const auto& row = panelFinishes[(size_t) currentFinish];
    auto& c = lookColours;

    c.faceTop = juce::Colour (row.faceTop);
    c.faceBottom = juce::Colour (row.faceBottom);
    // faceMiddle is not stored in the row; it is the halfway blend of top and bottom.
    c.faceMiddle = c.faceTop.interpolatedWith (c.faceBottom, 0.5f);
    c.faceEdge = juce::Colour (row.faceEdge);
    c.rackBackground = juce::Colour (row.rackBackground);
    c.ink = juce::Colour (row.ink);
    c.dimInk = juce::Colour (row.dimInk);
    c.line = juce::Colour (row.line);
    c.accent = juce::Colour (row.accent);
    c.headerInk = juce::Colour (row.headerInk);
    c.knobCap = juce::Colour (row.knobCap);
    c.gateColour = juce::Colour (row.gateColour);
    c.cvColour = juce::Colour (row.cvColour);

    // A cable style of 1 or more overrides the finish's cables; style 0 follows the finish.
    fillCableColours (currentCableStyle >= 1 ? cableStyles[(size_t) currentCableStyle].cables : row.cables);

    // These three are derived from colours set above, so they must come after those assignments.
    c.warmCap = c.gateColour.interpolatedWith (juce::Colour (0xffb43a32), 0.45f);
    c.knobCapMuted = c.headerInk.darker (0.18f);
    c.knobCapDark = c.line.darker (0.35f);

    finishAmount = row.amount;
    faceStyle = row.faceStyle;
    ++finishRevision;
}

void applyCableStyle (int index)
{
    // Negative indices give 0, and larger ones give the last style.
    currentCableStyle = index < 0 ? 0 : juce::jmin (index, numCableStyles - 1);
    // Style 0 reads currentFinish, so it always shows the cables of the finish applied last.
    fillCableColours (currentCableStyle == 0 ? panelFinishes[(size_t) currentFinish].cables
                                             : cableStyles[(size_t) currentCableStyle].cables);
}

juce::Colour finishColour (int finish, int n)
{
    // Both arguments are clamped: n above 11 gives cvColour and n below 0 gives faceTop; the list
    // order matches PanelFinish's fields.
    const auto& row = panelFinishes[(size_t) juce::jlimit (0, numPanelFinishes - 1, finish)];
    const juce::uint32 colours[] = { row.faceTop,   row.faceBottom, row.faceEdge,   row.rackBackground,
                                     row.ink,       row.dimInk,     row.line,       row.accent,
                                     row.headerInk, row.knobCap,    row.gateColour, row.cvColour };
    return juce::Colour (colours[juce::jlimit (0, 11, n)]);
}

juce::Colour contrastingTextColour (juce::Colour background)
{
    // Converts each sRGB channel to linear light before weighting, then adds 0.05 as the flare
    // term of the contrast ratio.
    const auto linear = [] (float c) { return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f); };
    const auto luminance = 0.2126f * linear (background.getFloatRed()) + 0.7152f * linear (background.getFloatGreen())
                           + 0.0722f * linear (background.getFloatBlue()) + 0.05f;
    // Contrast against black is L / 0.05 and against white is 1.05 / L; the higher one wins. Mid
    // grey 0.5 linearises to about 0.214, so L is about 0.264, giving 5.3 against black and 4.0
    // against white, which chooses black.
    return luminance / 0.05f >= 1.05f / luminance ? juce::Colours::black : juce::Colours::white;
}

} // namespace tulvex
