#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"
#include "modules/FlightComputer.h"

#include <gtest/gtest.h>

namespace
{
// The knobs a factory program sets, read from a processor that loaded it directly.
std::vector<std::pair<juce::String, float>> knobsOfProgram (int program)
{
    TulvexProcessor reference;
    const auto defaults = reference.getParameters();
    std::vector<float> before;
    for (auto* p : defaults)
        before.push_back (p->getValue());

    reference.loadFactoryPatch (program);
    std::vector<std::pair<juce::String, float>> changed;
    for (int i = 0; i < defaults.size(); ++i)
        if (defaults[i]->getValue() != before[(size_t) i])
            changed.emplace_back (dynamic_cast<juce::RangedAudioParameter*> (defaults[i])->getParameterID(),
                                  defaults[i]->getValue());
    return changed;
}

struct MorpherRig
{
    MorpherRig (int slot, const juce::String& slotText, float morphSeconds)
    {
        processor.morpher->stopTimer(); // ticks are driven by hand
        processor.parameters.state.setProperty ("prgSlot" + juce::String (slot), slotText, nullptr);
        auto* morph = processor.parameters.getParameter ("prgA.morph");
        morph->setValueNotifyingHost (morph->convertTo0to1 (morphSeconds));
        processor.modulePointers.prg[0]->selectSlot (slot);
    }

    float value (const juce::String& id) { return processor.parameters.getParameter (id)->getValue(); }

    TulvexProcessor processor;
};

TEST (Morpher, ASlotChangeLoadsTheSlotsProgramAtOnceWithNoMorphTime)
{
    const auto expected = knobsOfProgram (5);
    ASSERT_FALSE (expected.empty());

    MorpherRig rig (3, "f:5", 0.0f);
    rig.processor.morpher->timerCallback(); // sees the change, loads, starts a zero-length glide
    rig.processor.morpher->timerCallback(); // finishes it

    EXPECT_EQ (rig.processor.modulePointers.prg[0]->loadedSlot.load(), 3);
    EXPECT_FALSE (rig.processor.morpher->running);
    for (const auto& [id, normalised] : expected)
        EXPECT_NEAR (rig.value (id), normalised, 0.001f) << id;
}

TEST (Morpher, GlidesOverTheMorphTimeAndCancelStopsIt)
{
    const auto expected = knobsOfProgram (5);
    MorpherRig rig (2, "f:5", 1.0f);

    rig.processor.morpher->timerCallback();
    ASSERT_TRUE (rig.processor.morpher->running);

    // Halfway through a 1 s glide (15 of 30 ticks) every moving knob sits between its ends.
    for (int tick = 0; tick < 15; ++tick)
        rig.processor.morpher->timerCallback();
    int between = 0;
    for (const auto& [id, normalised] : expected)
        if (id != "prgA.morph" && std::abs (rig.value (id) - normalised) > 0.002f)
            ++between;
    EXPECT_GT (between, 0);

    rig.processor.cancelMorph();
    EXPECT_FALSE (rig.processor.morpher->running);
    EXPECT_TRUE (rig.processor.morpher->targetValues.empty());

    // A slot change made before the cancel starts nothing afterwards.
    rig.processor.modulePointers.prg[0]->selectSlot (4);
    rig.processor.cancelMorph();
    rig.processor.morpher->timerCallback();
    EXPECT_FALSE (rig.processor.morpher->running);
}

TEST (Morpher, EmptyOrUnreadableSlotsChangeNothing)
{
    for (const auto* text : { "", "f:999", "f:-1", "l:/nonexistent/patch.q480q", "x:5" })
    {
        MorpherRig rig (1, text, 0.0f);
        const auto before = rig.processor.createStateXml()->toString();
        rig.processor.morpher->timerCallback();
        EXPECT_FALSE (rig.processor.morpher->running) << text;
        EXPECT_EQ (rig.processor.modulePointers.prg[0]->loadedSlot.load(), 1) << text;
        EXPECT_EQ (rig.processor.createStateXml()->toString(), before) << text;
    }
}

} // namespace
