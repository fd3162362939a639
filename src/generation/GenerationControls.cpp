/*
 * Builds the panel that shapes the next random generation: lock toggles, option toggles, range
 * sliders and combo boxes. Each control is read from the settings ValueTree at construction and
 * written back from its own callback. updateSummary refreshes the range labels and enables or
 * disables controls from the chosen direction and the locks, and most callbacks call it after
 * writing. In compact mode the rack, density, effect, lock and note controls are hidden, and
 * resized lays out only the musical rows and the tempo slider.
 */
#include "generation/GenerationControls.h"

#include "generation/GenerationSettings.h"
#include "generation/SoundDirection.h"
#include "modules/SharedTables.h"

namespace tulvex
{

using namespace settings;

namespace
{
// Range labels join their two numbers with an en dash, U+2013.
const juce::String enDash = juce::String::charToString ((juce::juce_wchar) 0x2013);

// The order gives the stored style values 0..11, shown as combo ids 2..13 after the leading
// shuffle item.
const char* const styleNames[] = { "Swelling pads", "Cinematic",  "Melodic", "Synth pop", "House", "Techno",
                                   "Trance",        "Industrial", "IDM",     "Breakbeat", "Dub",   "Berlin school" };

void setUpRangeSlider (juce::Slider& slider, const juce::String& name, double low, double high, double interval,
                       double minValue, double maxValue)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The interval snaps both thumbs; the rack slider's 4..24 range with step 2 keeps sizes even.
    slider.setRange (low, high, interval);
    // Bounds stored in the wrong order are swapped here rather than rejected.
    slider.setMinAndMaxValues (juce::jmin (minValue, maxValue), juce::jmax (minValue, maxValue),
                               juce::dontSendNotification);
}

// A combo whose item ids run from 1, showing the state's value + offset clamped to the ids.
void setUpCombo (juce::ComboBox& box, const juce::String& name, const juce::StringArray& items, int id)
{
    box.setName (name);
    box.addItemList (items, 1);
    // Items are numbered from id 1 because a ComboBox treats id 0 as no selection.
    box.setSelectedId (juce::jlimit (1, items.size(), id), juce::dontSendNotification);
}
} // namespace

GenerationControls::GenerationControls (juce::ValueTree root, bool isCompact) : state (root), compact (isCompact)
{
    setName ("Random settings");

    titleLabel.setText ("RANDOM / shape the next discovery", juce::dontSendNotification);
    directionLabel.setText ("Sound direction", juce::dontSendNotification);
    styleLabel.setText ("Musical style", juce::dontSendNotification);
    keyLabel.setText ("Key", juce::dontSendNotification);
    scaleLabel.setText ("Scale", juce::dontSendNotification);
    noteLabel.setText ("Unlocked: rack, panels and cables change with Random. Undo restores the whole roll.",
                       juce::dontSendNotification);
    noteLabel.setFont (juce::Font (12.0f));

    // The three locks show the opposite of what Random may change.
    const std::pair<juce::ToggleButton*, const BoolKey*> locks[] = { { &lockRackToggle, &randCaseSize },
                                                                     { &lockPanelsToggle, &randTheme },
                                                                     { &lockCablesToggle, &randCableWay } };
    const char* lockTexts[] = { "Lock rack", "Lock panels", "Lock cables" };
    for (int i = 0; i < 3; ++i)
    {
        auto* toggle = locks[i].first;
        const auto* key = locks[i].second;
        toggle->setButtonText (lockTexts[i]);
        toggle->setToggleState (! readSetting (state, *key), juce::dontSendNotification);
        toggle->onClick = [this, toggle, key] {
            writeSetting (state, *key, ! toggle->getToggleState());
            updateSummary();
        };
    }

    const std::tuple<juce::ToggleButton*, const BoolKey*, const char*> plain[] = {
        { &varyKeyScaleToggle, &soundVaryKeyScale, "Vary key & scale" },
        { &varyFullnessToggle, &randCaseVary, "Vary how full the rack gets" },
        { &midiToggle, &randomMidi, "Include MIDI input" },
        { &delayToggle, &randDelay, "Delay" },
        { &reverbToggle, &randReverb, "Reverb" },
    };
    for (const auto& [toggle, key, text] : plain)
    {
        toggle->setButtonText (text);
        toggle->setToggleState (readSetting (state, *key), juce::dontSendNotification);
        // The loop variables are copied into init-captures so each lambda owns its own toggle and
        // key.
        toggle->onClick = [this, toggle = toggle, key = key] {
            writeSetting (state, *key, toggle->getToggleState());
            updateSummary();
        };
    }

    setUpRangeSlider (rackSizeSlider, "Random rack size range", 4, 24, 2, readRackSizeBound (state, randSizeMin),
                      readRackSizeBound (state, randSizeMax));
    setUpRangeSlider (tempoSlider, "Random tempo range", 40, 220, 1, readSetting (state, soundTempoMin),
                      readSetting (state, soundTempoMax));
    // The rack size and tempo ranges are stored as whole numbers.
    const std::tuple<juce::Slider*, const IntKey*, const IntKey*> wholeRanges[] = {
        { &rackSizeSlider, &randSizeMin, &randSizeMax }, { &tempoSlider, &soundTempoMin, &soundTempoMax }
    };
    for (const auto& [slider, minKey, maxKey] : wholeRanges)
        slider->onValueChange = [this, slider = slider, minKey = minKey, maxKey = maxKey] {
            // Both bounds are rewritten on every drag of either thumb, max before min.
            writeSetting (state, *maxKey, juce::roundToInt (slider->getMaxValue()));
            writeSetting (state, *minKey, juce::roundToInt (slider->getMinValue()));
            updateSummary();
        };
    // Density is stored unrounded, as a fraction from 0.05 to 1.0.
    setUpRangeSlider (densitySlider, "Random cable density range", 0.05, 1.0, 0.01, readSetting (state, randPatchMin),
                      readSetting (state, randPatchMax));
    densitySlider.onValueChange = [this] {
        writeSetting (state, randPatchMin, densitySlider.getMinValue());
        writeSetting (state, randPatchMax, densitySlider.getMaxValue());
        updateSummary();
    };

    // A stored direction 0..n-1 is shown as id 1..n.
    setUpCombo (directionBox, "Sound direction", soundDirections(), readSetting (state, settings::soundDirection) + 1);
    directionBox.onChange = [this] {
        writeSetting (state, settings::soundDirection, directionBox.getSelectedId() - 1);
        updateSummary();
    };
    juce::StringArray styles ("Shuffle styles");
    for (const auto* name : styleNames)
        styles.add (name);
    // The stored style is unclamped (outside the styles means shuffle): clamp before the offset
    // so a damaged value near the integer limit cannot overflow.
    setUpCombo (styleBox, "Musical style", styles,
                juce::jlimit (-1, styles.size() - 2, readSetting (state, soundPalette)) + 2);
    // Stored -1 shows id 1 (Shuffle styles), 0 shows the first style, and 11 or 500 shows the
    // last. Choosing Shuffle writes -1. No summary update is made, since nothing updateSummary
    // shows depends on the style.
    styleBox.onChange = [this] { writeSetting (state, soundPalette, styleBox.getSelectedId() - 2); };
    setUpCombo (keyBox, "Musical key", rootNames(), readSetting (state, soundRoot) + 1);
    keyBox.onChange = [this] {
        writeSetting (state, soundRoot, keyBox.getSelectedId() - 1);
        updateSummary();
    };
    setUpCombo (scaleBox, "Musical scale", scaleNames(), readSetting (state, soundScale) + 1);
    scaleBox.onChange = [this] {
        writeSetting (state, soundScale, scaleBox.getSelectedId() - 1);
        updateSummary();
    };

    // Every child is added first; compact mode then hides some, and those keep their state but are
    // given no bounds.
    for (auto* child : std::initializer_list<juce::Component*> {
             &titleLabel,         &lockRackToggle, &lockPanelsToggle, &lockCablesToggle, &rackRangeLabel,
             &rackSizeSlider,     &directionLabel, &directionBox,     &styleLabel,       &styleBox,
             &varyKeyScaleToggle, &keyLabel,       &scaleLabel,       &keyBox,           &scaleBox,
             &tempoLabel,         &tempoSlider,    &densityLabel,     &densitySlider,    &varyFullnessToggle,
             &midiToggle,         &delayToggle,    &reverbToggle,     &noteLabel })
        addAndMakeVisible (child);
    if (compact)
        for (auto* hidden : std::initializer_list<juce::Component*> {
                 &titleLabel, &lockRackToggle, &lockPanelsToggle, &lockCablesToggle, &rackRangeLabel, &rackSizeSlider,
                 &densityLabel, &densitySlider, &varyFullnessToggle, &midiToggle, &delayToggle, &reverbToggle,
                 &noteLabel })
            hidden->setVisible (false);

    updateSummary();
    // The compact panel is 320 high and the full panel 686.
    setSize (388, compact ? 320 : 686);
}

void GenerationControls::updateSummary()
{
    // When Lock rack is on, the rack size slider is disabled.
    rackSizeSlider.setEnabled (! lockRackToggle.getToggleState());
    rackRangeLabel.setText ("Rack range: " + juce::String (juce::roundToInt (rackSizeSlider.getMinValue())) + enDash
                                + juce::String (juce::roundToInt (rackSizeSlider.getMaxValue())) + " spaces",
                            juce::dontSendNotification);
    densityLabel.setText ("Cable density: " + juce::String (juce::roundToInt (densitySlider.getMinValue() * 100.0))
                              + enDash + juce::String (juce::roundToInt (densitySlider.getMaxValue() * 100.0)) + "%",
                          juce::dontSendNotification);

    const auto direction = directionBox.getSelectedId() - 1; // 0 Explore .. 4 Any
    // Explore (0) disables the style box and the tempo slider; directions 1, 3 and 4 count as
    // melodic and enable key and scale.
    const auto notExplore = direction >= 1;
    const auto melodic = direction == 1 || direction == 3 || direction == 4;
    styleBox.setEnabled (notExplore);
    tempoLabel.setText ("Tempo: " + juce::String (juce::roundToInt (tempoSlider.getMinValue())) + enDash
                            + juce::String (juce::roundToInt (tempoSlider.getMaxValue())) + " BPM / follows MIDI clock",
                        juce::dontSendNotification);
    varyKeyScaleToggle.setEnabled (melodic);
    // Key and scale are picked by hand only when Vary key & scale is off; turning it on disables
    // both boxes.
    keyBox.setEnabled (melodic && ! varyKeyScaleToggle.getToggleState());
    scaleBox.setEnabled (melodic && ! varyKeyScaleToggle.getToggleState());
    tempoSlider.setEnabled (notExplore);
}

void GenerationControls::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171e27));
}

void GenerationControls::resized()
{
    auto area = getLocalBounds().reduced (12);
    // Below 25 pixels in either direction, every child gets an empty rectangle.
    if (getWidth() < 25 || getHeight() < 25)
        area = area.withSize (0, 0);
    const auto x0 = area.getX();
    const auto W = area.getWidth();
    // The key column is 90 pixels wide, or the whole width if the area is narrower; the scale
    // column takes the rest.
    const auto K = juce::jmin (W, 90);

    const auto keyAndScaleRows = [&] {
        auto labels = area.removeFromTop (24);
        keyLabel.setBounds (labels.withWidth (K));
        scaleLabel.setBounds (labels.withX (x0 + K).withWidth (W - K));
        const auto top = area.getY();
        area.removeFromTop (40);
        // Boxes are inset 2 pixels in their 40-pixel row; jmax keeps widths from going negative in
        // narrow panels.
        keyBox.setBounds (x0 + 2, top + 2, juce::jmax (0, K - 4), 36);
        scaleBox.setBounds (x0 + K + 2, top + 2, juce::jmax (0, W - K - 4), 36);
    };
    const auto musicalRows = [&] {
        directionLabel.setBounds (area.removeFromTop (22));
        directionBox.setBounds (area.removeFromTop (42));
        // The gap between direction and style exists only in the full layout.
        if (! compact)
            area.removeFromTop (8);
        styleLabel.setBounds (area.removeFromTop (22));
        styleBox.setBounds (area.removeFromTop (42));
        varyKeyScaleToggle.setBounds (area.removeFromTop (32));
        keyAndScaleRows();
        tempoLabel.setBounds (area.removeFromTop (22));
    };

    if (compact)
    {
        musicalRows();
        // The compact tempo slider takes at most 44 pixels and never more than the height that
        // remains.
        tempoSlider.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 44)));
        return;
    }

    titleLabel.setBounds (area.removeFromTop (30));
    auto lockRow = area.removeFromTop (40);
    // The first lock gets a third of the width and the other two split the remainder.
    lockRackToggle.setBounds (lockRow.removeFromLeft (W / 3));
    lockPanelsToggle.setBounds (lockRow.removeFromLeft (lockRow.getWidth() / 2));
    lockCablesToggle.setBounds (lockRow);
    rackRangeLabel.setBounds (area.removeFromTop (24));
    rackSizeSlider.setBounds (area.removeFromTop (42));
    musicalRows();
    tempoSlider.setBounds (area.removeFromTop (40));
    densityLabel.setBounds (area.removeFromTop (22));
    densitySlider.setBounds (area.removeFromTop (40));
    varyFullnessToggle.setBounds (area.removeFromTop (32));
    auto effects = area.removeFromTop (34);
    // MIDI takes up to 170 pixels, delay up to 80 of what is left, and reverb the rest, so narrow
    // panels leave the later toggles zero-width.
    midiToggle.setBounds (effects.removeFromLeft (juce::jmin (W, 170)));
    delayToggle.setBounds (effects.removeFromLeft (juce::jmax (0, juce::jmin (W - 170, 80))));
    reverbToggle.setBounds (effects);
    // The note label fills all the height that remains.
    noteLabel.setBounds (area);
}

} // namespace tulvex
