#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Timers, the message thread and async updaters need JUCE initialised for the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
