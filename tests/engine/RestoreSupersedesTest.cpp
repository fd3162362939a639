// A host's state restore is the latest word on every parameter: patch loads asked for before it
// (a program change posted from a host thread, a program slot the Morpher has not loaded yet, a
// morph under way) must not land on top of the restored values afterwards.

#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"
#include "modules/FlightComputer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace
{

using tulvex::test::runPostedMessages;

// What each parameter reads back once its saved plain value is restored: a switch set between
// its steps comes back on or off.
std::vector<float> savedValues (TulvexProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        values.push_back (ranged.convertTo0to1 (ranged.convertFrom0to1 (ranged.getValue())));
    }
    return values;
}

// Every parameter reads its saved value: a restored plain value may come back a float step away
// on a skewed range, a patch load moves knobs by far more.
void expectRestored (TulvexProcessor& processor, const std::vector<float>& saved, const juce::String& what)
{
    const auto& parameters = processor.getParameters();
    int moved = 0;
    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (parameters[i]->getValue() - saved[(size_t) i]) > 1.0e-4f && moved++ < 5)
            ADD_FAILURE() << what << ": " << parameters[i]->getName (64) << " reads " << parameters[i]->getValue()
                          << ", saved " << saved[(size_t) i];
    EXPECT_EQ (moved, 0) << what << ": parameters moved after the restore, of " << parameters.size();
}

struct StaleLoad
{
    const char* what;
    // Asks for a load before the restore; returns the restore to run.
    std::function<void (TulvexProcessor&, const juce::MemoryBlock&)> askThenRestore;
    // What runs on the message thread afterwards until the asked-for load would have landed.
    std::function<void (TulvexProcessor&)> afterwards;
};

void restoreOn (TulvexProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// The first Flight Computer's morph time and the program it loads in slot 3.
void pointSlotThreeAtAProgram (TulvexProcessor& processor, float morphSeconds)
{
    auto* morph = processor.parameters.getParameter ("prgA.morph");
    morph->setValueNotifyingHost (morph->convertTo0to1 (morphSeconds));
    processor.setSlotSource (3, "f:5");
}

void tickMorpher (TulvexProcessor& processor, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        processor.morpher->timerCallback();
}

} // namespace

TEST (RestoreSupersedes, LoadsAskedForBeforeTheRestore)
{
    const StaleLoad cases[] {
        { "a program change a host thread posted just before restoring",
          [] (TulvexProcessor& p, const juce::MemoryBlock& state) {
              std::thread host ([&] {
                  p.setCurrentProgram (7);
                  restoreOn (p, state);
              });
              host.join();
          },
          [] (TulvexProcessor&) { ASSERT_TRUE (runPostedMessages()) << "the message loop did not come round"; } },
        { "a program slot change the Morpher has not seen yet",
          [] (TulvexProcessor& p, const juce::MemoryBlock& state) {
              pointSlotThreeAtAProgram (p, 0.0f);
              p.modulePointers.prg[0]->selectSlot (3);
              restoreOn (p, state);
          },
          [] (TulvexProcessor& p) { tickMorpher (p, 2); } },
        { "a two-second morph under way",
          [] (TulvexProcessor& p, const juce::MemoryBlock& state) {
              pointSlotThreeAtAProgram (p, 2.0f);
              p.modulePointers.prg[0]->selectSlot (3);
              tickMorpher (p, 10);
              ASSERT_TRUE (p.morpher->active);
              restoreOn (p, state);
          },
          [] (TulvexProcessor& p) { tickMorpher (p, 61); } },
    };

    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        processor.morpher->stopTimer(); // its ticks are driven by hand
        juce::Random random (20240917);
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto saved = savedValues (processor);

        c.askThenRestore (processor, state);
        c.afterwards (processor);
        expectRestored (processor, saved, c.what);
    }
}
