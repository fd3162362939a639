/*
 * Helpers shared by the knob widgets. setUpKnobSlider styles an RClickSlider and binds it to a
 * tree parameter. toggleKnobLockFor flips an ID in the shared lockedKnobs set, notifies the
 * listener and repaints. showsLockRing combines the tree's animation flag with that lock set for
 * painting.
 */
#include "panels/widgets/KnobSetup.h"

#include "generation/KnobLocks.h"

namespace tulvex
{

std::unique_ptr<SliderAttachment> setUpKnobSlider (RClickSlider& slider, juce::AudioProcessorValueTreeState& tree,
                                                   const juce::String& parameterId, int capRole)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.getProperties().set ("caprole", capRole);
    slider.setPopupDisplayEnabled (true, false, nullptr, 2000);

    // The pointer is stored before the null check, so an unbound slider holds null, and its owner
    // can test that.
    slider.parameter = tree.getParameter (parameterId);
    if (slider.parameter == nullptr)
        return nullptr;

    auto attachment = std::make_unique<SliderAttachment> (tree, parameterId, slider);
    // The default is held normalised, so it is mapped back into the slider's range before it is
    // set as the return value.
    const auto* parameter = slider.parameter;
    // Double click or Alt-click returns to the default.
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                      juce::ModifierKeys::altModifier);
    return attachment;
}

void toggleKnobLockFor (const juce::String& parameterId, juce::Component& knob)
{
    if (knobIsFree (parameterId))
        lockedKnobs().insert (parameterId);
    else
        lockedKnobs().erase (parameterId);
    // The listener is optional, so it is called only when one is set.
    if (onKnobLocksChanged != nullptr)
        onKnobLocksChanged();
    knob.repaint();
}

bool showsLockRing (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    static const juce::Identifier animOn ("animOn"); // named once: it is asked on every knob paint
    // A tree without the property counts as not animating, so it shows no ring.
    return (bool) tree.state.getProperty (animOn, false) && ! knobIsFree (parameterId);
}

} // namespace tulvex
