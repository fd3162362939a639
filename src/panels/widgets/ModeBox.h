#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// A choice parameter as a combo box; item IDs 1, 2, 3, ... follow the given texts. Message thread only.
class ModeBox : public juce::Component
{
public:
    ModeBox (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
             const juce::StringArray& itemTexts);

    void resized() override;

    juce::ComboBox box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment; // null without parameter

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeBox)
};

} // namespace tulvex
