#pragma once

#include "engine/Port.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <initializer_list>
#include <vector>

namespace tulvex
{

// What one row of a panel table makes. Sections and captions make no child: the panel draws
// them in paintPanel.
enum class PanelChild
{
    knob,     // LabeledKnob with a caption
    miniKnob, // MiniKnob, no caption
    modeBox,  // ModeBox over a choice parameter
    stepper,  // SemitoneStepper
    toggle,   // text button whose state is a switch parameter
    button,   // HoldButton, bound to nothing: the panel wires it
    jackIn,   // Jack of an input port
    jackOut,  // Jack of an output port
    led,      // Led fed from the module's display value `index`
    caption,  // small text in dimInk
    section   // section frame with a caption tab
};

// One row of a panel table: a child (or drawn detail) at fixed bounds in panel coordinates.
struct PanelRow
{
    PanelChild kind = PanelChild::caption;
    juce::Rectangle<int> bounds;
    juce::String suffix;     // parameter ID after the instance key: ".coarse", "1.cutoff", ".lev1"
    int index = -1;          // port of a jack (the module's InputId/OutputId), display of a led
    juce::String text;       // knob caption, jack label, button text, mode box name, drawn text
    juce::StringArray items; // mode box items
    int capRole = 0;
    float fontHeight = 7.5f; // captions
    juce::Justification justification { juce::Justification::centredLeft };

    bool bindsParameter() const { return suffix.isNotEmpty(); }
    bool isJack() const { return kind == PanelChild::jackIn || kind == PanelChild::jackOut; }
    bool makesChild() const { return kind != PanelChild::caption && kind != PanelChild::section; }
};

// The port declarations of a module type, so jacks take their signal kind from the module.
struct PanelPorts
{
    const PortSpec* inputs = nullptr;
    int numInputs = 0;
    const PortSpec* outputs = nullptr;
    int numOutputs = 0;

    // The declared port of a jack row, or null when the row names no such port.
    const PortSpec* find (bool output, int port) const;
};

template <typename ModuleType>
PanelPorts portsOf()
{
    return { ModuleType::inputPorts.data(), (int) ModuleType::inputPorts.size(), ModuleType::outputPorts.data(),
             (int) ModuleType::outputPorts.size() };
}

// A whole panel: header texts, the module's ports and the rows in drawing order.
struct PanelTable
{
    juce::String title;
    juce::String subtitle;
    bool showMakerName = false;
    PanelPorts ports;
    std::vector<PanelRow> rows;
};

// Row makers, so tables read one row per line.
PanelRow knob (const juce::String& suffix, const juce::String& caption, juce::Rectangle<int> bounds, int capRole = 0);
PanelRow miniKnob (const juce::String& suffix, juce::Rectangle<int> bounds, int capRole = 0);
PanelRow modeBox (const juce::String& suffix, const juce::StringArray& items, juce::Rectangle<int> bounds,
                  const juce::String& name = {});
PanelRow stepper (const juce::String& suffix, juce::Rectangle<int> bounds);
PanelRow toggle (const juce::String& suffix, const juce::String& text, juce::Rectangle<int> bounds);
PanelRow button (const juce::String& text, juce::Rectangle<int> bounds);
PanelRow led (int display, juce::Rectangle<int> bounds);
PanelRow caption (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight = 7.5f,
                  juce::Justification justification = juce::Justification::centredLeft);
PanelRow section (const juce::String& text, juce::Rectangle<int> bounds);

// Appends the rows of one repeated strip (a channel, a filter block) to a table being built.
void appendRows (std::vector<PanelRow>& rows, std::initializer_list<PanelRow> more);

// Jacks are placed by their top-left corner; most panels use the 34 x 40 jack.
constexpr int jackWidth = 34;
constexpr int jackHeight = 40;
PanelRow jackIn (int port, const juce::String& label, int x, int y, int w = jackWidth, int h = jackHeight);
PanelRow jackOut (int port, const juce::String& label, int x, int y, int w = jackWidth, int h = jackHeight);

} // namespace tulvex
