#pragma once

#include "ai/AiPatchPanel.h"

namespace tulvex
{

// The viewport of the assistant window: sizes the panel to its width and the connection kind.
class AiPatchViewport : public juce::Viewport
{
public:
    void resized() override;
};

// The assistant's own top-level window; closing it only hides it.
class AiPatchWindow : public juce::DocumentWindow
{
public:
    explicit AiPatchWindow (std::unique_ptr<AiPatchPanel> panel);
    ~AiPatchWindow() override;
    void closeButtonPressed() override;

    AiPatchPanel* panel = nullptr;

private:
    AiPatchViewport viewport;
    std::unique_ptr<AiPatchPanel> ownedPanel;
};

} // namespace tulvex
