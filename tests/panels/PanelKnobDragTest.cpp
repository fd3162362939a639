// A knob of a table-built panel turned by a mouse drag writes its own host parameter, and only
// that one, inside one gesture.

#include "editor/GuiTestSupport.h"
#include "panels/PanelTableSupport.h"

#include <gtest/gtest.h>

using tulvex::test::PanelRig;

namespace
{
// Everything the processor tells its listeners about parameters.
struct ParameterRecorder : juce::AudioProcessorListener
{
    // A set, so the many change calls a drag makes for one parameter collapse to one entry, and
    // any other parameter touched shows up as a second entry.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        // Gesture begins and ends are kept as text in arrival order, so the test can check which
        // came first and last and how many there were.
        events.push_back ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }

    std::set<int> changed;
    std::vector<juce::String> events;
};

// A left-button mouse event on `component` at `position`, pressed at `downPosition`.
juce::MouseEvent dragEvent (juce::Component& component, juce::Point<int> downPosition, juce::Point<int> position)
{
    // Both the event's component and its originating component are the slider, so positions are in
    // the slider's own coordinates.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position.toFloat(), tulvex::test::leftButton,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition.toFloat(),
                             now, 1, position != downPosition);
}

// Gives -1 for an unknown id, which can never equal an index the listener records.
int parameterIndex (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}
} // namespace

TEST (PanelKnobDrag, DragWritesOnlyItsParameterInsideOneGesture)
{
    struct Case
    {
        const char* type;
        int instance;
        const char* suffix;
    };
    // Each case names a module type, an instance number and a suffix that is appended to the rig's
    // key to form the parameter id.
    const Case cases[] = {
        { "shf", 3, ".mix" }, { "osc", 6, ".timbre" }, { "cas", 23, "2.cutoff" }, { "flt", 1, "3.morph" },
        { "dly", 3, ".fb" },  { "out", 0, ".lev3" },   { "atl", 2, ".colourCv" }, { "pdx", 1, ".modfreq" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        PanelRig rig (c.type, c.instance);
        auto* panel = rig.table();
        ASSERT_NE (panel, nullptr);
        auto* knobComponent = dynamic_cast<tulvex::LabeledKnob*> (panel->childFor (c.suffix));
        ASSERT_NE (knobComponent, nullptr);
        auto& slider = knobComponent->slider;
        // The drag pop-up goes into the panel rather than onto the test server's desktop.
        slider.setPopupDisplayEnabled (true, false, panel, 2000);
        const auto id = rig.key + c.suffix;
        auto* parameter = rig.processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        // Starting at the middle leaves room for the upward drag to raise the value; the value is
        // then read back, not assumed to be 0.5.
        parameter->setValueNotifyingHost (0.5f);
        const auto before = parameter->getValue();

        ParameterRecorder recorder;
        // Added only after the setup write, so that write is not recorded as part of the gesture.
        rig.processor.addListener (&recorder);
        const auto centre = slider.getLocalBounds().getCentre();
        slider.mouseDown (dragEvent (slider, centre, centre));
        // Six steps of 10 px, up to 60 px above the centre; the release happens at that last
        // point, so it adds no further movement.
        for (int dy = 10; dy <= 60; dy += 10)
            slider.mouseDrag (dragEvent (slider, centre, centre - juce::Point<int> (0, dy)));
        slider.mouseUp (dragEvent (slider, centre, centre - juce::Point<int> (0, 60)));
        // Removed inside the loop because the recorder is destroyed at the end of each pass.
        rig.processor.removeListener (&recorder);

        const auto index = parameterIndex (rig.processor, id);
        EXPECT_GT (parameter->getValue(), before + 0.01f); // dragged upwards: turned up
        EXPECT_EQ (recorder.changed, std::set<int> { index });
        ASSERT_FALSE (recorder.events.empty());
        EXPECT_EQ (recorder.events.front(), "begin " + juce::String (index));
        EXPECT_EQ (recorder.events.back(), "end " + juce::String (index));
        // Exactly two events: one begin and one end, with no nested or repeated gesture.
        EXPECT_EQ (recorder.events.size(), 2u);
    }
}
