/*
 * Builds the MIDI and OSC translator's panel and paints a two-line note below it. makeLayout fills
 * a PanelTable with two sections, one output jack and one input jack per port, and a light.
 * layout() keeps that table in a local static, so every TranslatorPanel passes the same table to
 * TablePanel. When the context's module is a Translator, the constructor reads the light from its
 * gate value.
 */
#include "panels/TranslatorPanel.h"

#include "modules/Translator.h"
#include "panels/LookColours.h"

namespace tulvex
{

namespace
{
PanelTable makeLayout()
{
    using M = Translator;
    PanelTable table { "TRANSLATOR", "MIDI + OSC / CONTROL VOLTAGE", true, portsOf<M>(), {} };
    auto& rows = table.rows;
    rows.push_back (section ("FROM DEVICE / OUT", { 8, 46, 136, 337 }));
    rows.push_back (section ("TO DEVICE / IN", { 150, 46, 142, 337 }));

    // Two columns each, in port order; the clock and run jacks sit in different places on the
    // two sides because the ports are ordered differently.
    const char* const outputLabels[] = { "PITCH", "GATE",  "VEL",   "CC",    "CLOCK",
                                         "RUN",   "OSC 1", "OSC 2", "OSC 3", "OSC 4" };
    const char* const inputLabels[] = {
        "PITCH", "GATE", "VEL", "CC", "OSC 1", "OSC 2", "OSC 3", "OSC 4", "CLOCK", "RUN"
    };
    // Each label array must match its port count, so adding a port without a label fails to
    // compile instead of reading past the array.
    static_assert (std::size (outputLabels) == M::numOutputIds && std::size (inputLabels) == M::numInputIds);
    // Even ports go in the left column and odd ports in the right, two to a row 60 apart; for
    // example, port 5 lands at x 84, y 75 + 60 * 2 = 195.
    for (int i = 0; i < M::numOutputIds; ++i)
        rows.push_back (jackOut (i, outputLabels[i], i % 2 == 0 ? 20 : 84, 75 + 60 * (i / 2)));
    for (int j = 0; j < M::numInputIds; ++j)
        rows.push_back (jackIn (j, inputLabels[j], j % 2 == 0 ? 160 : 224, 75 + 60 * (j / 2)));
    rows.push_back (led (0, { 252, 20, 16, 16 }));
    return table;
}
} // namespace

const PanelTable& TranslatorPanel::layout()
{
    // A function-local static is built on the first call only, and C++ makes that first build
    // thread-safe.
    static const PanelTable table = makeLayout();
    return table;
}

TranslatorPanel::TranslatorPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // dynamic_cast gives null for a null module or one of another type, so the panel then shows a
    // light that reads nothing.
    if (const auto* m = dynamic_cast<const Translator*> (context.module))
        readDisplaysFrom ({ &m->gateLed });
}

void TranslatorPanel::paintPanel (juce::Graphics& g)
{
    // The base table is painted first so the note's text lies over it.
    TablePanel::paintPanel (g);
    g.setColour (lookColours.dimInk);
    g.setFont (juce::Font (9.0f));
    g.drawFittedText ("MIDI + OSC: SYSTEM / CONNECTIONS\nPITCH: C4 = 0 V / 1.2 V PER OCTAVE", { 12, 388, 276, 32 },
                      juce::Justification::centred, 2);
}

} // namespace tulvex
