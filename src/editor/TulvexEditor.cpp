#include "editor/TulvexEditor.h"

TulvexEditor::TulvexEditor (TulvexProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    processor.onStateChanged = [this] { refreshCables(); };
    processor.onRackChanged = [this] { rebuildRack(); };
    refreshCables();
    setSize (960, 600);
}

TulvexEditor::~TulvexEditor()
{
    processor.stopPreview();
    processor.onStateChanged = nullptr;
    processor.onRackChanged = nullptr;
}

void TulvexEditor::refreshCables()
{
    cableCount = (int) processor.graph.getCables().size();
    repaint();
}

void TulvexEditor::rebuildRack()
{
    repaint();
}

void TulvexEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1e22));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Vantorix", getLocalBounds().removeFromTop (getHeight() / 2), juce::Justification::centredBottom);
    g.setFont (juce::Font (15.0f));
    g.drawText (juce::String (cableCount) + " cables patched",
                getLocalBounds().removeFromBottom (getHeight() / 2).removeFromTop (40),
                juce::Justification::centred);
}
