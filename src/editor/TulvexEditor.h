#pragma once

#include "engine/TulvexProcessor.h"

// The plug-in window. It keeps a plain reference to its processor and installs the processor's
// two notification callbacks, which it clears before its own parts are destroyed.
class TulvexEditor : public juce::AudioProcessorEditor
{
public:
    explicit TulvexEditor (TulvexProcessor& processor);
    ~TulvexEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void refreshCables();
    void rebuildRack();

    TulvexProcessor& processor;
    int cableCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TulvexEditor)
};
