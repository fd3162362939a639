#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The MIDI and OSC interface's panel: ten jacks bringing device values in as voltages, ten
// sending voltages out, and a light while a MIDI note is held. No parameters.
class TranslatorPanel : public TablePanel
{
public:
    explicit TranslatorPanel (const PanelContext& context);

    static const PanelTable& layout();

    void paintPanel (juce::Graphics& g) override;
};

} // namespace tulvex
