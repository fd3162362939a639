#pragma once

#include "panels/widgets/TintedPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace tulvex
{

// A slider (JUCE's Slider is already a SettableTooltipClient) whose right press goes to `onRightClick` instead of the
// slider, and which keeps its parameter in tulvex::heldKnobs while the mouse holds it. Message thread only.
class RClickSlider : public juce::Slider
{
public:
    RClickSlider() = default;
    ~RClickSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<void (const juce::MouseEvent&)> onRightClick;
    std::function<void (bool)> onHeld;               // true on a left press, false on its release
    juce::RangedAudioParameter* parameter = nullptr; // not owned; may be null
    bool rightClickActive = false;                   // the current press went to onRightClick
    bool leftHeld = false;                           // the current press was a left press
    TintedPicture picture;                           // the dial, kept by the look-and-feel

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RClickSlider)
};

} // namespace tulvex
