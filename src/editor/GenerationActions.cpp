// The generator's toolbar actions beyond the left clicks of RANDOM, REPATCH and REKNOB: their
// option pop-ups on right clicks, ANIMATE's start and stop, the ANIM badges and the Random
// patch a new instance opens with.

#include "editor/TulvexEditor.h"
#include "generation/AnimateOptions.h"
#include "generation/Animator.h"
#include "generation/GenerationControls.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "generation/RepatchOptions.h"
#include "generation/ReknobOptions.h"

namespace
{
// The full Random settings panel as the RANDOM button and the SYSTEM menu show it.
class RandomOptions : public tulvex::GenerationControls
{
public:
    explicit RandomOptions (juce::ValueTree root) : tulvex::GenerationControls (root, false) {}
};
} // namespace

void TulvexEditor::connectGenerationButtons()
{
    randomButton.onRightClick = [this] { openRandomOptions(); };
    repatchButton.onRightClick = [this] { openRepatchOptions(); };
    reknobButton.onRightClick = [this] { openReknobOptions(); };
    animateButton.onRightClick = [this] { openAnimateOptions(); };
    animateButton.setClickingTogglesState (true);
    animateButton.onClick = [this] { toggleAnimation(); };
    syncAnimateButton();
}

juce::Component* TulvexEditor::launchOptions (std::unique_ptr<juce::Component> panel, juce::Component& target)
{
    optionsPanel = panel.get();
    // A box can only point at a button on screen; an editor that is not shown (as in a test)
    // keeps the panel itself.
    if (target.isShowing())
        juce::CallOutBox::launchAsynchronously (std::move (panel), target.getScreenBounds(), nullptr);
    else
        unshownOptions = std::move (panel);
    return optionsPanel.getComponent();
}

juce::Component* TulvexEditor::openRandomOptions()
{
    return launchOptions (std::make_unique<RandomOptions> (processorRef.parameters.state), randomButton);
}

juce::Component* TulvexEditor::openRepatchOptions()
{
    return launchOptions (std::make_unique<tulvex::RepatchOptions> (processorRef.parameters), repatchButton);
}

juce::Component* TulvexEditor::openReknobOptions()
{
    return launchOptions (std::make_unique<tulvex::ReknobOptions> (processorRef.parameters), reknobButton);
}

juce::Component* TulvexEditor::openAnimateOptions()
{
    // The box may outlive the editor only until the host closes it, so the callbacks check it.
    juce::Component::SafePointer<TulvexEditor> self (this);
    const auto updateAnimation = [self] (void (TulvexProcessor::*update)()) {
        return [self, update] {
            if (self == nullptr)
                return;
            (self->processorRef.*update)();
            self->refreshAnimBadges();
            self->repaintRack();
        };
    };
    tulvex::AnimateOptions::Callbacks callbacks;
    callbacks.settingsChanged = updateAnimation (&TulvexProcessor::refreshAnimation);
    callbacks.selectionChanged = updateAnimation (&TulvexProcessor::retargetAnimation);
    callbacks.speedChanged = [self] {
        if (self != nullptr)
            TulvexProcessor::Animator::applySpeed (self->processorRef);
    };
    return launchOptions (std::make_unique<tulvex::AnimateOptions> (processorRef, std::move (callbacks)),
                          animateButton);
}

void TulvexEditor::toggleAnimation()
{
    const auto on = animateButton.getToggleState();
    runUndoable ([this, on] { processorRef.setAnimating (on); });
    showAnimationState (on);
}

void TulvexEditor::showAnimationState (bool on)
{
    animateButton.setToggleState (on, juce::dontSendNotification);
    animateButton.setButtonText (on ? "ANIM ON" : "ANIMATE");
    refreshAnimBadges();
    repaintRack();
}

void TulvexEditor::syncAnimateButton()
{
    // The state decides: its lock set becomes the process-wide one, and a stored "animOn" starts
    // or stops this instance's Animator.
    const auto state = processorRef.parameters.state;
    tulvex::restoreKnobLocks (tulvex::settings::readSetting (state, tulvex::settings::knobHeld));
    const auto on = tulvex::settings::readSetting (state, tulvex::settings::animOn);
    processorRef.setAnimating (on);
    processorRef.refreshAnimation();
    showAnimationState (on);
}

void TulvexEditor::refreshAnimBadges()
{
    std::set<juce::String> animatedKeys;
    if (processorRef.animator != nullptr && processorRef.animator->on)
        for (const auto& target : processorRef.animator->targets)
            if (target.parameter != nullptr)
                animatedKeys.insert (processorRef.moduleKeyForParameter (target.parameter->getParameterID()));

    for (auto& record : modules)
    {
        if (record.panel == nullptr)
            continue;
        const auto badge = animatedKeys.count (record.key) > 0;
        if (record.panel->animBadge != badge)
        {
            record.panel->animBadge = badge;
            record.panel->repaint();
        }
    }
}

void TulvexEditor::generateFirstPatch()
{
    // Once per instance, outside the patch history: the first thing a new instance shows is a
    // fresh Random patch.
    auto state = processorRef.parameters.state;
    if (state.hasProperty ("opened"))
        return;
    state.setProperty ("opened", true, nullptr);
    processorRef.repatch (juce::Random::getSystemRandom().nextInt(), false);
}
