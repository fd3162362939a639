#pragma once

#include "panels/widgets/CableHost.h"
#include "panels/widgets/TintedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// One patch socket of a module panel. It draws itself and reports gestures to its host; it
// never edits cables. Message thread only.
class Jack : public juce::Component
{
public:
    Jack (CableHost* host, int moduleIndex, int jackIndex, bool isOutput, int kind, const juce::String& label);

    // The socket centre in local coordinates: where cables plug in.
    juce::Point<float> plugPoint() const { return { (float) getWidth() / 2.0f, socketCentreY }; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr float socketCentreY = 13.0f;

    CableHost* host; // not owned; outlives the jack
    int moduleIndex; // pool index of the module
    int jackIndex;   // port index among the module's inputs or outputs
    int isOutput;    // 1 output, 0 input
    int kind;        // 0 CV, 1 audio, 2 gate
    juce::String label;
    TintedPicture picture; // CV and gate sockets take the drifting colours as tints

private:
    void paintJack (juce::Graphics& g, juce::Colour socketColour, bool hints) const;
    void paintAudioNut (juce::Graphics& g, float cx) const;
    void paintRoundSocket (juce::Graphics& g, float cx, juce::Colour k) const;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Jack)
};

} // namespace tulvex
