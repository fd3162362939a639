#pragma once

#include "panels/TablePanel.h"

#include <memory>

namespace tulvex
{

// The panel of a module type ("osc", "dly", ...), or null for a type that has no panel of its
// own yet (the editor then shows the plain faceplate).
std::unique_ptr<PanelBase> createModulePanel (const juce::String& type, const PanelContext& context);

} // namespace tulvex
