#pragma once

#include "panels/TablePanel.h"

#include <functional>

namespace tulvex
{
class MemoryCore;

// The loop recorder's panel: loop length, grid and tempo, the transport toggles, CLEAR, the
// jacks and a strip showing the playhead over the loop with the count of recorded notes.
class MemoryCorePanel : public TablePanel
{
public:
    explicit MemoryCorePanel (const PanelContext& context);

    static const PanelTable& layout();

    // The strip with the status line under it.
    static inline const juce::Rectangle<int> stripArea { 20, 146, 546, 52 };

    // The status line: "5 notes recorded", or how to start when the loop is empty.
    static juce::String statusText (int notes);

    // CLEAR: the hook (set by the editor, one undo step) when there is one, else the module's
    // own clear.
    void clearLoop();
    std::function<void()> onClear;

    // Copies the module's playhead, note count and recording flag; repaints the strip when the
    // playhead moved by more than 0.004 or the count or the flag changed. Returns whether it did.
    bool updateTake (float newPlayhead, int newNoteCount, bool newRecording);

    void refreshDisplays() override;
    void paintPanel (juce::Graphics& g) override;
    // REC's lit colour follows the finish (the editor announces finish changes as look-and-feel
    // changes).
    void lookAndFeelChanged() override;

    MemoryCore* const loop;
    float playhead = 0.0f;
    int noteCount = 0;
    bool recording = false;
};

} // namespace tulvex
