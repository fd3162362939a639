/*
 * Lays out the loop recorder's panel from a static table and draws a take strip in the TAKE
 * section: a dark bar split into quarters, a playhead line and a status line with the note count.
 * refreshDisplays polls the module's position, note count and recording flag and passes them to
 * updateTake. updateTake stores them and repaints only the strip, and only when something has
 * changed enough. The CLEAR button goes through clearLoop, which prefers the onClear handler over
 * clearing the module directly.
 */
#include "panels/MemoryCorePanel.h"

#include "modules/MemoryCore.h"
#include "panels/LookColours.h"

namespace tulvex
{

// Built once, on the first call, and shared by every instance.
const PanelTable& MemoryCorePanel::layout()
{
    using M = MemoryCore;
    // clang-format off
    static const PanelTable table { "MEMORY CORE", "LOOP RECORDER", false, portsOf<M>(), {
        section ("LOOP",                                                             { 8, 46, 570, 76 }),
        section ("TAKE",                                                             { 8, 132, 570, 74 }),
        section ("TRANSPORT",                                                        { 8, 208, 570, 38 }),
        section ("IN / OUT",                                                         { 8, 282, 570, 60 }),
        // The caption and the tempo knob sit 2 px and 1 px lower than written, clear of the frames.
        caption ("LOOP OUT / TRIGGERS",                                              { 180, 282, 200, 8 }),
        knob (".tempo", "TEMPO",                                                     { 244, 47, 62, 66 }),
        modeBox (".bars", { "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" },      { 14, 58, 120, 22 }),
        modeBox (".quant", { "FREE", "1/4", "1/8", "1/16", "1/32" },                 { 142, 58, 96, 22 }),
        toggle (".rec", "REC",                                                       { 14, 214, 68, 26 }),
        toggle (".play", "PLAY",                                                     { 88, 214, 68, 26 }),
        toggle (".overdub", "OVERDUB",                                               { 162, 214, 84, 26 }),
        button ("CLEAR",                                                             { 252, 214, 54, 26 }),
        jackIn (M::pitchIn, "PITCH",                                                 20, 290),
        jackIn (M::gateIn, "GATE",                                                   64, 290),
        jackIn (M::clkIn, "RESET",                                                   108, 290),
        jackOut (M::pitch, "PITCH",                                                  180, 290),
        jackOut (M::gate, "GATE",                                                    224, 290),
        jackOut (M::bar, "BAR",                                                      268, 290),
    } };
    // clang-format on
    return table;
}

// The module is held non-const because clearLoop changes it; loop stays null for any other module
// type, and refreshDisplays and clearLoop then skip it.
MemoryCorePanel::MemoryCorePanel (const PanelContext& context) :
    TablePanel (context, layout()), loop (dynamic_cast<MemoryCore*> (context.module))
{
    // Called here so REC has its warm on colour from the start, not only after a later look
    // change.
    lookAndFeelChanged();
    // CLEAR is the table's only button row, so it is the one wired to clearLoop.
    for (const auto& p : placedChildren())
        if (p.row->kind == PanelChild::button)
            static_cast<juce::Button&> (*p.component).onClick = [this] { clearLoop(); };
}

void MemoryCorePanel::lookAndFeelChanged()
{
    // Only REC's on colour follows warmCap; with no ".rec" child, nothing is set.
    if (auto* rec = childFor (".rec"))
        rec->setColour (juce::TextButton::buttonOnColourId, lookColours.warmCap);
}

juce::String MemoryCorePanel::statusText (int notes)
{
    // A count of zero or less shows the empty prompt; 3 gives "3 notes recorded".
    return notes > 0 ? juce::String (notes) + " notes recorded" : juce::String ("empty  -  arm REC and play");
}

void MemoryCorePanel::clearLoop()
{
    // onClear takes over when it is set. Only without it is the module's own clearLoop called;
    // with neither, nothing is cleared, but the panel still repaints.
    if (onClear != nullptr)
        onClear();
    else if (loop != nullptr)
        loop->clearLoop();
    repaint();
}

bool MemoryCorePanel::updateTake (float newPlayhead, int newNoteCount, bool newRecording)
{
    // With the same count and flag, playhead moves of 0.004 or less are ignored: 0.500 to 0.503
    // keeps the old strip, while 0.500 to 0.505 repaints. 0.004 is about 2.2 px of the 546 px
    // strip.
    if (std::abs (newPlayhead - playhead) <= 0.004f && newNoteCount == noteCount && newRecording == recording)
        return false;
    playhead = newPlayhead;
    noteCount = newNoteCount;
    recording = newRecording;
    // Invalidates only stripArea, not the whole panel, and returns true so a caller can tell a
    // repaint was asked for.
    repaint (stripArea);
    return true;
}

void MemoryCorePanel::refreshDisplays()
{
    TablePanel::refreshDisplays();
    // The position is clamped to 0..1 before comparing, so the playhead line never lands outside
    // the strip.
    if (loop != nullptr)
        updateTake (juce::jlimit (0.0f, 1.0f, loop->positionDisplay.load (std::memory_order_relaxed)),
                    loop->recordedCount.load (std::memory_order_relaxed),
                    loop->recordingDisplay.load (std::memory_order_relaxed));
}

void MemoryCorePanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    // Fixed panel coordinates; the quarter lines and the playhead below reuse the same 20 px left
    // edge and 546 px width.
    const juce::Rectangle<float> strip { 20.0f, 146.0f, 546.0f, 40.0f };
    g.setColour (juce::Colour (0xff17171a));
    g.fillRoundedRectangle (strip, 3.0f);
    g.setColour (lookColours.line.withAlpha (0.55f));
    g.drawRoundedRectangle (strip, 3.0f, 1.0f);
    // Three lines at 1/4, 2/4 and 3/4 of the width: k 2 gives x 20 + 273 = 293.
    for (int k = 1; k <= 3; ++k)
    {
        const auto x = 20.0f + 546.0f * (float) k / 4.0f;
        g.drawLine (x, 148.0f, x, 184.0f, 0.6f);
    }

    // The playhead takes the warm colour while recording and the accent colour otherwise.
    g.setColour (recording ? lookColours.warmCap : lookColours.accent);
    // A 2 px bar centred on the playhead: playhead 0 spans 19..21, and playhead 1 spans 565..567.
    g.fillRect (20.0f + 546.0f * playhead - 1.0f, 147.0f, 2.0f, 38.0f);

    g.setColour (lookColours.dimInk);
    g.setFont (juce::Font (7.5f));
    // The status line sits just below the strip and shows the count last stored by updateTake.
    g.drawText (statusText (noteCount), juce::Rectangle<int> (20, 188, 240, 10), juce::Justification::centredLeft);
}

} // namespace tulvex
