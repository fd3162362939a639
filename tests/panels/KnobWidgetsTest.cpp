/*
 * Tests the knob, mode box and stepper widgets against the real parameters of an EditorRig's
 * processor. Each test finds a suitable host parameter by predicate, binds a widget to its ID,
 * then drives the widget with synthetic mouse events or direct calls and reads back the parameter,
 * the editor state tree or a snapshot's pixels. The lock set and the held set are globals shared
 * by every widget, so the fixture empties them around each test. Locking goes through the state
 * tree and the undo history, while holding only touches the held set and the knob's onHeld
 * callback.
 */
#include "editor/GuiTestSupport.h"
#include "generation/KnobLocks.h"
#include "panels/widgets/LabeledKnob.h"
#include "panels/widgets/MiniKnob.h"
#include "panels/widgets/ModeBox.h"
#include "panels/widgets/SemitoneStepper.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::rightButton;

namespace
{
// The first host parameter that satisfies `wanted`.
template <typename Predicate>
juce::RangedAudioParameter* findParameter (TulvexProcessor& processor, Predicate wanted)
{
    // Walks the parameters in the processor's order and skips any that are not ranged, so which
    // parameter is found depends on that order. It returns nullptr when nothing matches, which is
    // why every caller asserts on the result.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && wanted (*ranged))
            return ranged;
    return nullptr;
}

juce::RangedAudioParameter* anyFloatKnob (TulvexProcessor& processor)
{
    return findParameter (processor, [] (juce::RangedAudioParameter& p) {
        const auto& range = p.getNormalisableRange();
        // Only float parameters whose range spans more than one unit qualify: a 0..1 range is
        // rejected, while -24..24 is accepted.
        return dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr && range.end - range.start > 1.0f;
    });
}

// Counts gestures, so a test can see whether anything was written.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // Only gesture starts are counted, so each begin/end pair adds one and plain value writes add
    // nothing.
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
    int gestures = 0;
};

struct KnobTest : ::testing::Test
{
    void SetUp() override
    {
        // The lock set and held set outlive a single test, so leftovers from an earlier test would
        // change knobIsFree and the held counts.
        tulvex::lockedKnobs().clear();
        tulvex::heldKnobs.clear();
    }
    void TearDown() override { tulvex::lockedKnobs().clear(); }
};

// Treats a pixel as ink only when its alpha is above 60, so faint antialiasing fringes from
// neighbouring numbers do not count. The box's right and bottom edges are exclusive.
bool hasInk (const juce::Image& image, juce::Rectangle<int> box)
{
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
                return true;
    return false;
}
} // namespace

TEST_F (KnobTest, RightClickTogglesTheLockAsOneUndoStepWithoutMovingTheKnob)
{
    EditorRig rig;
    auto& processor = *rig.processor;
    auto* parameter = anyFloatKnob (processor);
    ASSERT_NE (parameter, nullptr);
    const auto id = parameter->getParameterID();
    // Starting from "none" makes both the switch to "custom" and its undo observable.
    rig.state().setProperty ("animKnobMode", "none", nullptr);

    tulvex::LabeledKnob knob (processor.parameters, id, "TONE", 0);
    knob.setSize (68, 80);
    const auto before = parameter->getValue();

    // The upward drag from y 40 to y 0 would move the value under a left button. Under the right
    // button the value must stay where it was.
    knob.slider.mouseDown (mouseEventAt (knob.slider, { 5, 40 }, rightButton));
    knob.slider.mouseDrag (mouseEventAt (knob.slider, { 5, 0 }, rightButton, true));
    knob.slider.mouseUp (mouseEventAt (knob.slider, { 5, 0 }, rightButton, true));

    EXPECT_FLOAT_EQ (parameter->getValue(), before);
    EXPECT_FALSE (tulvex::knobIsFree (id));
    // A right press must not put the parameter in the held set, because only a left press holds
    // it.
    EXPECT_EQ (tulvex::heldKnobs.count (parameter), 0u);
    EXPECT_EQ (rig.state()["knobHeld"].toString(), id);
    EXPECT_EQ (rig.state()["animKnobMode"].toString(), "custom");

    // One step back restores both properties at once.
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_EQ (rig.state()["knobHeld"].toString(), "");
    EXPECT_EQ (rig.state()["animKnobMode"].toString(), "none");
    // The open editor rebuilds the lock set from the restored state.
    EXPECT_TRUE (tulvex::knobIsFree (id));

    // Each further right click toggles it.
    for (const auto lockedAfter : { true, false })
    {
        // Press and release without a drag also toggle the lock: the first pass locks it again and
        // the second frees it.
        knob.slider.mouseDown (mouseEventAt (knob.slider, { 5, 40 }, rightButton));
        knob.slider.mouseUp (mouseEventAt (knob.slider, { 5, 40 }, rightButton));
        EXPECT_EQ (tulvex::knobIsFree (id), ! lockedAfter);
    }
}

TEST_F (KnobTest, LeftPressHoldsTheParameterUntilReleaseOrDestruction)
{
    EditorRig rig;
    auto* parameter = anyFloatKnob (*rig.processor);
    ASSERT_NE (parameter, nullptr);

    std::vector<bool> heldReports;
    {
        tulvex::MiniKnob knob (rig.processor->parameters, parameter->getParameterID(), 0);
        knob.setSize (30, 30);
        knob.slider.onHeld = [&heldReports] (bool held) { heldReports.push_back (held); };
        // The drag pop-up goes into a parent here rather than onto the test server's desktop.
        juce::Component parent;
        parent.setSize (100, 100);
        parent.addAndMakeVisible (knob);
        // The trailing 2000 is the popup's hide delay in milliseconds. The popup is shown on drag
        // only, not on hover.
        knob.slider.setPopupDisplayEnabled (true, false, &parent, 2000);

        knob.slider.mouseDown (mouseEventAt (knob.slider, { 15, 15 }, leftButton));
        EXPECT_EQ (tulvex::heldKnobs.count (parameter), 1u);
        knob.slider.mouseUp (mouseEventAt (knob.slider, { 15, 15 }, leftButton));
        EXPECT_EQ (tulvex::heldKnobs.count (parameter), 0u);
        EXPECT_EQ (heldReports, (std::vector<bool> { true, false }));

        // Destroyed while held: the held set forgets it and the owner hears the release.
        knob.slider.mouseDown (mouseEventAt (knob.slider, { 15, 15 }, leftButton));
        // Leaving this block destroys the knob while the left button is still down, which must
        // release the hold and report false to onHeld.
        EXPECT_EQ (tulvex::heldKnobs.count (parameter), 1u);
    }
    EXPECT_EQ (tulvex::heldKnobs.count (parameter), 0u);
    EXPECT_EQ (heldReports, (std::vector<bool> { true, false, true, false }));
}

TEST_F (KnobTest, KnobFollowsItsParameterAndDoubleClickRestoresTheDefault)
{
    EditorRig rig;
    auto* parameter = anyFloatKnob (*rig.processor);
    ASSERT_NE (parameter, nullptr);
    tulvex::MiniKnob knob (rig.processor->parameters, parameter->getParameterID(), 2);
    knob.setSize (30, 30);
    // The constructor's last argument ends up as the slider's "caprole" property.
    EXPECT_EQ ((int) knob.slider.getProperties()["caprole"], 2);

    const auto defaultValue = parameter->getDefaultValue();
    // Picks a normalised value far from the default, so both following the parameter and the
    // double-click reset are visible. For example, a default of 0.7 gives 0.1.
    const auto other = defaultValue > 0.5f ? 0.1f : 0.9f;
    parameter->setValueNotifyingHost (other);
    // The tolerance is 0.1% of the slider's range, so it scales with the parameter's units.
    EXPECT_NEAR (knob.slider.getValue(), parameter->convertFrom0to1 (other),
                 1.0e-3 * (knob.slider.getMaximum() - knob.slider.getMinimum()));

    knob.slider.mouseDoubleClick (mouseEventAt (knob.slider, { 15, 15 }, leftButton));
    EXPECT_NEAR (parameter->getValue(), defaultValue, 1.0e-4f);
}

TEST_F (KnobTest, MissingParameterLeavesAnUnboundKnob)
{
    EditorRig rig;
    tulvex::LabeledKnob knob (rig.processor->parameters, "no.such.id", "X", 0);
    knob.setSize (68, 80);
    // An unknown ID leaves both pointers null, and the snapshot below must still paint without
    // them.
    EXPECT_EQ (knob.parameter, nullptr);
    EXPECT_EQ (knob.attachment, nullptr);
    knob.createComponentSnapshot (knob.getLocalBounds());
}

TEST_F (KnobTest, LockRingShowsOnlyWhileAnimating)
{
    EditorRig rig;
    auto* parameter = anyFloatKnob (*rig.processor);
    ASSERT_NE (parameter, nullptr);
    tulvex::LabeledKnob knob (rig.processor->parameters, parameter->getParameterID(), "", 0);
    knob.setSize (68, 80);
    // 68 x 67 above the caption: the slider is the 49 px square at (9, 9); the ring's circle
    // (radius 27.5 around (33.5, 33.5)) crosses the column x = 33 at y = 61.
    ASSERT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (9, 9, 49, 49));
    // One pixel above the crossing at y 61, so the pixel lies on the ring's stroke rather than on
    // its outer edge.
    const juce::Point<int> ringPixel (33, 60);

    tulvex::lockedKnobs().insert (parameter->getParameterID());
    // The knob is locked, but with animation off the ring must not be drawn: alpha stays under 20.
    rig.state().setProperty ("animOn", false, nullptr);
    EXPECT_LT (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (33, 60).getAlpha(), 20);

    rig.state().setProperty ("animOn", true, nullptr);
    const auto ring = knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (ringPixel.x, ringPixel.y);
    EXPECT_GT (ring.getAlpha(), 100);
    // Red exceeding green by more than 60 distinguishes the ring from the grey knob body.
    EXPECT_GT (ring.getRed(), ring.getGreen() + 60);

    tulvex::lockedKnobs().clear();
    // Clearing the set alone hides the ring on the next paint, without any change to the state
    // tree.
    EXPECT_LT (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (33, 60).getAlpha(), 20);
}

TEST_F (KnobTest, ScaleShowsFiveNumbersFromSixtyEightPixelsAndThreeBelow)
{
    EditorRig rig;
    auto* parameter = anyFloatKnob (*rig.processor);
    ASSERT_NE (parameter, nullptr);

    // Number boxes (22 x 8) worked out by hand from the slider square, radius half its side plus
    // 6.5, angles 1.2 pi + 1.6 pi t clockwise from straight up.
    struct Case
    {
        int width;
        std::vector<juce::Rectangle<int>> inked, blank;
    };
    const Case cases[] = {
        // slider (9, 9, 49, 49), centre 33.5, r 31
        { 68, { { 4, 54, 22, 8 }, { 0, 19, 22, 8 }, { 22, 0, 22, 6 }, { 46, 19, 22, 8 }, { 40, 54, 22, 8 } }, {} },
        // slider (9, 13, 40, 40), centre (29, 33), r 26.5; nothing at the quarter positions
        { 58, { { 2, 50, 22, 8 }, { 18, 2, 22, 8 }, { 33, 50, 22, 8 } }, { { 0, 20, 8, 8 }, { 50, 20, 8, 8 } } },
    };
    for (const auto& c : cases)
    {
        tulvex::LabeledKnob knob (rig.processor->parameters, parameter->getParameterID(), "", 0);
        knob.setSize (c.width, 80);
        knob.slider.setVisible (false); // leave only the scale in the picture
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        // At width 68 all five number boxes need ink. At width 58 only three do, and the two boxes
        // where the quarter-position numbers would sit must stay empty.
        for (const auto& box : c.inked)
            EXPECT_TRUE (hasInk (image, box)) << c.width << " " << box.toString();
        for (const auto& box : c.blank)
            EXPECT_FALSE (hasInk (image, box)) << c.width << " " << box.toString();
    }
}

TEST_F (KnobTest, ModeBoxMirrorsItsChoiceParameter)
{
    EditorRig rig;
    // At least three choices are needed so that index 2 exists and differs from the first and last
    // item.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (findParameter (*rig.processor, [] (auto& p) {
        auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p);
        return c != nullptr && c->choices.size() >= 3;
    }));
    ASSERT_NE (choice, nullptr);
    tulvex::ModeBox box (rig.processor->parameters, choice->getParameterID(), choice->choices);
    box.setSize (80, 20);
    EXPECT_EQ (box.box.getNumItems(), choice->choices.size());
    EXPECT_EQ (box.box.getBounds(), box.getLocalBounds());

    *choice = 2;
    // Combo box IDs are one-based: index 2 shows as ID 3, and selecting ID 2 writes index 1.
    EXPECT_EQ (box.box.getSelectedId(), 3);
    box.box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (choice->getIndex(), 1);
}

TEST_F (KnobTest, StepperCaptionsAndLimits)
{
    EditorRig rig;
    auto* transpose = findParameter (*rig.processor, [] (auto& p) {
        return p.getParameterID().endsWith (".transpose") && p.getNormalisableRange().start < 0.0f;
    });
    ASSERT_NE (transpose, nullptr);
    const auto& range = transpose->getNormalisableRange();
    tulvex::SemitoneStepper stepper (rig.processor->parameters, transpose->getParameterID());
    stepper.setSize (100, 20);
    // At width 100 the text area leaves 22 px at each side.
    EXPECT_EQ (stepper.textArea, juce::Rectangle<int> (22, 0, 56, 20));

    const auto setSemitones = [&] (float st) { transpose->setValueNotifyingHost (transpose->convertTo0to1 (st)); };
    struct Case
    {
        float semitones;
        const char* text;
    };
    // Zero has no sign, positive values get a "+", and negative values keep their "-".
    for (const auto& c :
         { Case { 0.0f, "0 ST" }, Case { -3.0f, "-3 ST" }, Case { 5.0f, "+5 ST" }, Case { 1.0f, "+1 ST" } })
    {
        setSemitones (c.semitones);
        EXPECT_EQ (stepper.text, c.text) << c.semitones;
    }

    GestureCounter counter;
    transpose->addListener (&counter);
    // setValueNotifyingHost starts no gesture, so the three steps below account for every counted
    // gesture.
    setSemitones (0.0f);
    stepper.stepUp();
    EXPECT_EQ (stepper.text, "+1 ST");
    stepper.stepDown();
    stepper.stepDown();
    EXPECT_EQ (stepper.text, "-1 ST");
    EXPECT_EQ (counter.gestures, 3);

    // At a range end a further press changes and writes nothing.
    setSemitones (range.end);
    // At each end the step must leave the value in place and open no gesture, which is why the
    // count below stays at 3.
    stepper.stepUp();
    EXPECT_NEAR (transpose->convertFrom0to1 (transpose->getValue()), range.end, 1.0e-3f);
    setSemitones (range.start);
    stepper.stepDown();
    EXPECT_NEAR (transpose->convertFrom0to1 (transpose->getValue()), range.start, 1.0e-3f);
    EXPECT_EQ (counter.gestures, 3);
    transpose->removeListener (&counter);
}
