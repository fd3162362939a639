/*
 * Fills a combo box from the texts, with IDs counting from 1, and binds it to the parameter only
 * when the tree has that ID.
 */
#include "panels/widgets/ModeBox.h"

namespace tulvex
{

ModeBox::ModeBox (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                  const juce::StringArray& itemTexts)
{
    box.addItemList (itemTexts, 1);
    addAndMakeVisible (box);
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterId, box);
}

void ModeBox::resized()
{
    box.setBounds (getLocalBounds());
}

} // namespace tulvex
