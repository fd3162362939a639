#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class TulvexProcessor;

namespace tulvex
{

// What a program slot loads on its next visit, as a menu: a fresh roll (id 1), a factory patch
// (100 + table row) or a file of the user library (10000 + position in the listed files).
// `choose` applies an item id as one undo step; any other id, 0 (dismissed) included, does
// nothing. It keeps its own copy of the listed paths, so the library may change meanwhile.
struct ProgramSlotMenu
{
    juce::PopupMenu menu;
    juce::StringArray paths;
    std::function<void (int id)> choose;
};

constexpr int rollFreshItemId = 1;
constexpr int firstFactoryItemId = 100;
constexpr int firstLibraryItemId = 10000;

// Message thread. The processor must outlive `choose`.
ProgramSlotMenu buildProgramSlotMenu (TulvexProcessor& processor, int slot);

} // namespace tulvex
