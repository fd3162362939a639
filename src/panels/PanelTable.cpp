/*
 * Row-maker helpers fill a PanelRow with only the fields its kind uses, leaving the rest at the
 * struct defaults (index -1, empty suffix, font height 7.5). PanelPorts::find gives jacks a
 * bounds-checked port lookup. A panel builds its table by listing these calls and appends repeated
 * strips with appendRows, keeping drawing order.
 */
#include "panels/PanelTable.h"

namespace tulvex
{

const PortSpec* PanelPorts::find (bool output, int port) const
{
    const auto* list = output ? outputs : inputs;
    const auto count = output ? numOutputs : numInputs;
    // A negative port or one at or past the count gives null. With no declared ports the count is
    // 0, so every lookup gives null.
    return juce::isPositiveAndBelow (port, count) ? list + port : nullptr;
}

namespace
{
PanelRow row (PanelChild kind, juce::Rectangle<int> bounds)
{
    PanelRow r;
    r.kind = kind;
    r.bounds = bounds;
    return r;
}

// For jack rows, index holds the port id and text holds the label.
PanelRow jack (PanelChild kind, int port, const juce::String& label, juce::Rectangle<int> bounds)
{
    auto r = row (kind, bounds);
    r.index = port;
    r.text = label;
    return r;
}
} // namespace

PanelRow knob (const juce::String& suffix, const juce::String& caption, juce::Rectangle<int> bounds, int capRole)
{
    auto r = row (PanelChild::knob, bounds);
    r.suffix = suffix;
    r.text = caption;
    r.capRole = capRole;
    return r;
}

PanelRow miniKnob (const juce::String& suffix, juce::Rectangle<int> bounds, int capRole)
{
    auto r = row (PanelChild::miniKnob, bounds);
    r.suffix = suffix;
    r.capRole = capRole;
    return r;
}

PanelRow modeBox (const juce::String& suffix, const juce::StringArray& items, juce::Rectangle<int> bounds,
                  const juce::String& name)
{
    // The optional name goes into text; items are copied into the row.
    auto r = row (PanelChild::modeBox, bounds);
    r.suffix = suffix;
    r.items = items;
    r.text = name;
    return r;
}

PanelRow stepper (const juce::String& suffix, juce::Rectangle<int> bounds)
{
    auto r = row (PanelChild::stepper, bounds);
    r.suffix = suffix;
    return r;
}

PanelRow toggle (const juce::String& suffix, const juce::String& text, juce::Rectangle<int> bounds)
{
    auto r = row (PanelChild::toggle, bounds);
    r.suffix = suffix;
    r.text = text;
    return r;
}

PanelRow button (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto r = row (PanelChild::button, bounds);
    r.text = text;
    return r;
}

PanelRow led (int display, juce::Rectangle<int> bounds)
{
    auto r = row (PanelChild::led, bounds);
    // For a led row, index is the display number the panel reads through displayLevel.
    r.index = display;
    return r;
}

PanelRow caption (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight,
                  juce::Justification justification)
{
    auto r = row (PanelChild::caption, bounds);
    r.text = text;
    r.fontHeight = fontHeight;
    r.justification = justification;
    return r;
}

PanelRow section (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto r = row (PanelChild::section, bounds);
    r.text = text;
    return r;
}

void appendRows (std::vector<PanelRow>& rows, std::initializer_list<PanelRow> more)
{
    // Rows go at the end, so a repeated strip draws after everything listed before it.
    rows.insert (rows.end(), more.begin(), more.end());
}

PanelRow jackIn (int port, const juce::String& label, int x, int y, int w, int h)
{
    // x and y are the jack's top-left corner; the size defaults to 34 x 40.
    return jack (PanelChild::jackIn, port, label, { x, y, w, h });
}

PanelRow jackOut (int port, const juce::String& label, int x, int y, int w, int h)
{
    return jack (PanelChild::jackOut, port, label, { x, y, w, h });
}

} // namespace tulvex
