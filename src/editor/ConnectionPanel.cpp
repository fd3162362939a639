// The SYSTEM menu's connection panel, owned by the call-out box that shows it.

#include "editor/ConnectionControls.h"
#include "editor/TulvexEditor.h"

void TulvexEditor::showConnectionPanel()
{
    auto panel = std::make_unique<tulvex::ConnectionControls> (processorRef);
    panel->setOwner (this);
    juce::CallOutBox::launchAsynchronously (std::move (panel), systemButton.getScreenBounds(), nullptr);
}
