/*
 * The REPATCH pop-up, bound to the processor's state tree with no value stored in the component.
 * sliderSettings and toggleSettings pair each control with its setting key, and the constructor
 * and resetToDefaults both go through these tables. Every change is written to the tree at once.
 * Toggle clicks then call updateEnabledStates, which reads back from the tree to grey out controls
 * that a rolled or disabled setting makes moot. The sound-direction button opens a
 * GenerationControls panel on the same tree. paint shows the current values and, once a repatch
 * has stored them, its last density and cable count.
 */
#include "generation/RepatchOptions.h"

#include "generation/GenerationControls.h"
#include "generation/OptionPanelLook.h"

namespace tulvex
{

namespace look = optionlook;
using namespace settings;

RepatchOptions::RepatchOptions (juce::AudioProcessorValueTreeState& valueTreeState) : state (valueTreeState)
{
    const auto root = state.state;
    // C++17 lambdas cannot capture structured bindings, so the handler copies both pointers in
    // with init-captures.
    for (const auto& [slider, key] : sliderSettings())
    {
        // All four sliders run 0 to 1 in steps of 0.01, whatever bounds their keys hold.
        look::setUpSlider (*slider, 0.0, 1.0, 0.01, readSetting (root, *key));
        slider->onValueChange = [this, slider = slider, key = key] {
            writeSetting (state.state, *key, slider->getValue());
            repaint();
        };
    }
    densitySlider.setName ("Cable density");
    densitySlider.setTooltip ("Sparse to dense cabling. Use every module sets coverage; this controls extra routes and "
                              "modulation.");
    stackSlider.setTooltip ("Share modulation across destinations and combine distinct signals at one input. Zero adds "
                            "no control-input layers.");

    // The labels must be set before the toggleSettings loop, because setUpToggle is handed each
    // toggle's current button text.
    const std::pair<juce::ToggleButton*, const char*> texts[] = {
        { &densityRollToggle, "Roll the density each time" },
        { &melodicRollToggle, "Roll the melodic amount" },
        { &allModulesToggle, "Use every module" },
        { &allOscToggle, "Use every oscillator" },
        { &reverbToggle, "Include reverb" },
        { &delayToggle, "Include delay" },
        { &midiToggle, "Include MIDI input" },
        { &reorderToggle, "Reorder module positions" },
        { &flowOrderToggle, "...in signal-flow order" },
        { &animLocksToggle, "Use animator knob selection" },
    };
    for (const auto& [toggle, text] : texts)
        toggle->setButtonText (text);
    for (const auto& setting : toggleSettings())
    {
        look::setUpToggle (*setting.toggle, setting.toggle->getButtonText(), readSetting (root, *setting.key));
        // The setting is captured by value: two pointers to a member control and to a settings key
        // that outlive the lambda.
        setting.toggle->onClick = [this, setting] {
            writeSetting (state.state, *setting.key, setting.toggle->getToggleState());
            // Runs after the write because updateEnabledStates reads the tree, not the toggles.
            updateEnabledStates();
            repaint();
        };
    }
    animLocksToggle.setTooltip ("Follow All knobs, No knobs or Custom from ANIMATE, even while animation is stopped. "
                                "Locked knobs also skip routing adjustments. Off ignores animator locks.");
    // Makes the enabled states match the stored settings as soon as the panel opens.
    updateEnabledStates();

    soundDirectionButton.onClick = [this] { openSoundDirection(); };
    resetButton.onClick = [this] { resetToDefaults(); };

    for (auto* child : std::initializer_list<juce::Component*> {
             &densitySlider, &densityRollToggle, &melodicSlider, &melodicRollToggle, &knobTravelSlider, &stackSlider,
             &allModulesToggle, &allOscToggle, &reverbToggle, &delayToggle, &midiToggle, &reorderToggle,
             &flowOrderToggle, &animLocksToggle, &soundDirectionButton, &resetButton })
        addAndMakeVisible (child);
    setSize (392, 588);
}

RepatchOptions::~RepatchOptions() = default;

// Built fresh on each call. Each slider is tied to a settings key of the same kind, which
// constructor and reset both rely on.
std::array<std::pair<juce::Slider*, const RealKey*>, 4> RepatchOptions::sliderSettings()
{
    return { { { &densitySlider, &rpDensity },
               { &melodicSlider, &rpMelodic },
               { &knobTravelSlider, &rpKnobVar },
               { &stackSlider, &rpStack } } };
}

// The ten pairs cover every toggle member, so reset restores each one.
std::array<RepatchOptions::ToggleSetting, 10> RepatchOptions::toggleSettings()
{
    return { { { &densityRollToggle, &rpDensityRandom },
               { &melodicRollToggle, &rpMelodicRandom },
               { &allModulesToggle, &rpAllModules },
               { &allOscToggle, &rpAllOsc },
               { &reverbToggle, &rpReverb },
               { &delayToggle, &rpDelay },
               { &midiToggle, &rpMidi },
               { &reorderToggle, &rpReorder },
               { &flowOrderToggle, &rpFlowOrder },
               { &animLocksToggle, &rpUseAnimLocks } } };
}

// A rolled density is ignored by the pipeline, which then uses the range 0.05 to 1, so the fixed
// slider is disabled. The same goes for the melodic amount when it is rolled. Flow order matters
// only when reordering is on.
void RepatchOptions::updateEnabledStates()
{
    const auto root = state.state;
    densitySlider.setEnabled (! readSetting (root, rpDensityRandom));
    melodicSlider.setEnabled (! readSetting (root, rpMelodicRandom));
    flowOrderToggle.setEnabled (readSetting (root, rpReorder));
}

// When the button is on screen the call-out box takes ownership and the returned pointer lives
// only as long as that box. Otherwise the panel is kept in unshownSoundDirection, replacing any
// earlier one.
GenerationControls* RepatchOptions::openSoundDirection()
{
    auto panel = std::make_unique<GenerationControls> (state.state, true);
    auto* opened = panel.get();
    if (soundDirectionButton.isShowing())
        juce::CallOutBox::launchAsynchronously (std::move (panel), soundDirectionButton.getScreenBounds(), nullptr);
    else
        unshownSoundDirection = std::move (panel); // a panel not on screen (as in a test) keeps it
    return opened;
}

// Same order as the REKNOB reset: remove the stored keys, set the controls quietly, then refresh
// the enabled states.
void RepatchOptions::resetToDefaults()
{
    removeSettings (state.state, repatchResetKeys());
    for (const auto& [slider, key] : sliderSettings())
        slider->setValue (key->defaultValue, juce::dontSendNotification);
    for (const auto& setting : toggleSettings())
        setting.toggle->setToggleState (setting.key->defaultValue, juce::dontSendNotification);
    updateEnabledStates();
    repaint();
}

void RepatchOptions::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto root = state.state;
    g.fillAll (look::background);
    look::paintTitle (g, "REPATCH");
    look::paintCaption (g, "Cable density", { 16, 36, 240, 16 });
    look::paintCaption (g, "How melodic the result is", { 16, 108, 240, 16 });
    look::paintCaption (g, "How far the knobs move", { 16, 180, 240, 16 });
    look::paintCaption (g, "Shared and layered modulation", { 16, 232, 260, 16 });
    // These read the toggles, not the tree. A rolled value shows "rolled" because the run draws it
    // itself.
    look::paintValue (g, densityRollToggle.getToggleState() ? "rolled" : look::percentText (densitySlider.getValue()),
                      w, 36);
    look::paintValue (g, melodicRollToggle.getToggleState() ? "rolled" : look::percentText (melodicSlider.getValue()),
                      w, 108);
    look::paintValue (g, look::percentText (knobTravelSlider.getValue()), w, 180);
    look::paintValue (g, look::percentText (stackSlider.getValue()), w, 232);
    look::paintText (g, "Left-click REPATCH to rewire the rack you have.", { 16, 488, 360, 16 }, look::hint, 10.0f);
    look::paintText (g, "Use every module keeps coverage at any density.", { 16, 506, 360, 16 }, look::hint, 10.0f);
    // Appears only after a REPATCH-mode run has stored rpLastDensity. RANDOM runs do not write it.
    if (root.hasProperty (rpLastDensity.name))
        look::paintText (g,
                         "Last repatch: " + look::percentText (readSetting (root, rpLastDensity)) + " / "
                             + juce::String (readSetting (root, rpLastCableCount)) + " cables",
                         { 16, 526, 360, 16 }, look::caption, 10.0f);
}

void RepatchOptions::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    densitySlider.setBounds (16, 56, w - 32, 20);
    densityRollToggle.setBounds (16, 78, w - 32, 20);
    melodicSlider.setBounds (16, 128, w - 32, 20);
    melodicRollToggle.setBounds (16, 150, w - 32, 20);
    knobTravelSlider.setBounds (16, 200, w - 32, 20);
    stackSlider.setBounds (16, 252, w - 32, 20);
    // The six toggles stack in 24 px steps at y 292, 316 and so on up to 412.
    auto y = 292;
    for (auto* toggle : { &allModulesToggle, &allOscToggle, &reverbToggle, &delayToggle, &midiToggle, &reorderToggle })
    {
        toggle->setBounds (16, y, w - 32, 21);
        y += 24;
    }
    // Indented 18 px under "Reorder", at 436 as the next step. A width of w - 50 keeps its right
    // edge at w - 16, in line with the others.
    flowOrderToggle.setBounds (34, 436, w - 50, 21);
    animLocksToggle.setBounds (16, 464, w - 32, 21);
    soundDirectionButton.setBounds (16, h - 34, 180, 24);
    resetButton.setBounds (w - 150, h - 34, 134, 24);
}

} // namespace tulvex
