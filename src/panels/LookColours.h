#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

namespace tulvex
{

// One panel finish: the faceplate, ink and accent colours, six cable colours, the strength of
// the knob sheen and face texture, and the texture style (0 brushed, 1 hex mesh, 2 bands,
// 3 glyphs, 4 grid).
struct PanelFinish
{
    const char* name;
    juce::uint32 faceTop, faceBottom, faceEdge, rackBackground, ink, dimInk, line, accent, headerInk, knobCap,
        gateColour, cvColour;
    std::array<juce::uint32, 6> cables;
    float amount;
    int faceStyle;
};

// Six cable colours; row 0 ("Match the finish") has none and takes the finish's own.
struct CableStyle
{
    const char* name;
    std::array<juce::uint32, 6> cables;
};

constexpr int numPanelFinishes = 17;
constexpr int numCableStyles = 7;
extern const std::array<PanelFinish, numPanelFinishes> panelFinishes;
extern const std::array<CableStyle, numCableStyles> cableStyles;

// The colours every panel, widget, cable and pop-up paints with, filled from the current finish
// and cable style. Process-wide and message thread only: the look applied last is the one every
// editor of the process shows.
struct LookColours
{
    juce::Colour faceTop, faceBottom, faceMiddle, faceEdge, rackBackground, ink, dimInk, line, accent, headerInk,
        knobCap, gateColour, cvColour;
    std::array<juce::Colour, 6> cableColours;
    juce::Colour warmCap, knobCapMuted, knobCapDark;
};

// The look of a patch that names none: the "theme" and "cableway" state properties default to
// these wherever they are read.
constexpr int defaultFinish = 4;
constexpr int defaultCableStyle = 5;

extern LookColours lookColours;
extern int currentFinish;     // 0..16
extern int currentCableStyle; // 0..6
extern float finishAmount;    // knob sheen and face texture strength
extern int faceStyle;         // texture style of the current finish
extern int finishRevision;    // grows with every applied finish; texture caches compare it

// Selects finish clamp (index, 0, 16); a cable style other than 0 keeps its own colours.
void applyPanelFinish (int index);
// Selects cable style clamp (index, 0, 6); style 0 takes the current finish's cable colours.
void applyCableStyle (int index);

// The finish's colour number n in table order (0 faceTop .. 11 cvColour).
juce::Colour finishColour (int finish, int n);

// Black or white, whichever reads better on `background` (relative luminance contrast).
juce::Colour contrastingTextColour (juce::Colour background);

} // namespace tulvex
