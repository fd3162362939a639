/*
 * Builds the filter bank's layout: three fixed sections, four knobs and six jacks, then a fader,
 * light and frequency caption for each band, spaced 35 px apart. The constructor turns on
 * drag-time value popups for every fader and binds the lights to the module's band lights.
 */
#include "panels/SpectraPanel.h"

#include "modules/Spectra.h"

namespace tulvex
{

// Below 1 kHz the label is whole hertz, so 440.4 gives "440"; 999.6 rounds to "1000" rather than
// "1.0k". Above that, 12500 Hz gives 12.5 * 10 + 0.5 = 125.5, truncated to 125 tenths.
juce::String SpectraPanel::bandLabel (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));
    // The kilohertz value is taken in single precision and then rounded half up to tenths, so
    // 2350 Hz (2.3499999 kHz) reads 2.3k as the faceplate has always printed it.
    const auto tenths = (int) ((double) (hz / 1000.0f) * 10.0 + 0.5);
    // Integer division and remainder split the tenths: 125 becomes "12" + "." + "5" + "k".
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10) + "k";
}

namespace
{
PanelTable makeLayout()
{
    using M = Spectra;
    // clang-format off
    PanelTable table { "SPECTRA", "SIXTEEN-BAND FILTER BANK", false, portsOf<M>(), {
        section ("16 BAND FILTER BANK",      { 8, 46, 584, 200 }),
        section ("RESPONSE",                 { 8, 256, 284, 100 }),
        section ("SIGNAL",                   { 300, 256, 292, 100 }),
        knob (".q", "Q",                     { 18, 268, 58, 76 }),
        knob (".response", "RESPONSE",       { 84, 268, 66, 76 }),
        knob (".tilt", "TILT",               { 158, 268, 58, 76 }),
        knob (".level", "LEVEL",             { 224, 268, 58, 76 }),
        jackIn (M::in, "IN",                 310, 268),
        jackIn (M::mod, "MOD",               350, 268),
        jackIn (M::tiltCv, "TILT",           390, 268),
        jackOut (M::odd, "ODD",              310, 318),
        jackOut (M::even, "EVEN",            350, 318),
        jackOut (M::all, "ALL",              390, 318),
    } };
    for (int b = 0; b < M::numBands; ++b)
    {
        // Band 15 sits at x = 18 + 525 = 543, and its 28-wide fader ends at 571, inside the
        // 584-wide frame that starts at 8.
        const auto x = 35 * b;
        appendRows (table.rows, {
            fader (".b" + juce::String (b + 1),                       { 18 + x, 84, 28, 150 }),
            led (b,                                                   { 21 + x, 58, 22, 22 }),
            caption (SpectraPanel::bandLabel (M::bandCentres[(size_t) b]), { 14 + x, 236, 36, 8 }, 6.5f,
                     juce::Justification::centred),
        });
    }
    // clang-format on
    return table;
}
} // namespace

const PanelTable& SpectraPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

SpectraPanel::SpectraPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // Each fader shows a value popup while dragged, not on hover, with no parent component given;
    // the popup hides 2000 ms after use.
    for (const auto& p : placedChildren())
        if (p.row->kind == PanelChild::fader)
            static_cast<juce::Slider&> (*p.component).setPopupDisplayEnabled (true, false, nullptr, 2000);

    // Light b reads bandLights[b], in band order; without a Spectra module every light stays at 0.
    if (const auto* m = dynamic_cast<const Spectra*> (context.module))
        readDisplaysFrom (displaysOf (m->bandLights));
}

} // namespace tulvex
