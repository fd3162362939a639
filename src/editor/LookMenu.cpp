// The THEME menu, the look half of RANDOM and the look of the state applied again after a
// whole-state change.

#include "editor/TulvexEditor.h"

#include "panels/LookColours.h"

juce::PopupMenu TulvexEditor::buildLookMenu()
{
    juce::PopupMenu menu;
    // The pop-up is drawn with the editor's own look and feel.
    menu.setLookAndFeel (&lookAndFeel);
    // The menu shows asynchronously, so each item checks that the editor still exists before
    // applying a choice.
    juce::Component::SafePointer<TulvexEditor> safeThis (this);

    menu.addSectionHeader ("PANEL FINISH");
    for (int i = 0; i < tulvex::numPanelFinishes; ++i)
        menu.addItem (tulvex::panelFinishes[(size_t) i].name, true, i == tulvex::currentFinish, [safeThis, i] {
            if (safeThis != nullptr)
                safeThis->chooseFinish (i);
        });
    menu.addSeparator();

    juce::PopupMenu styles;
    for (int i = 0; i < tulvex::numCableStyles; ++i)
        styles.addItem (tulvex::cableStyles[(size_t) i].name, true, i == tulvex::currentCableStyle, [safeThis, i] {
            if (safeThis != nullptr)
                safeThis->chooseCableStyle (i);
        });
    menu.addSubMenu ("Cable colours", styles);
    return menu;
}

void TulvexEditor::showLookMenu()
{
    buildLookMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&themeButton));
}

void TulvexEditor::chooseFinish (int finish)
{
    // The finish, the recoloured content and the stored "theme" change together inside one
    // performUndoable call.
    processorRef.performUndoable ([&] {
        tulvex::applyPanelFinish (finish);
        lookAndFeel.applyColours (&content);
        processorRef.parameters.state.setProperty ("theme", tulvex::currentFinish, nullptr);
    });
    refreshCables();
    repaint();
}

void TulvexEditor::chooseCableStyle (int style)
{
    processorRef.performUndoable ([&] {
        tulvex::applyCableStyle (style);
        processorRef.parameters.state.setProperty ("cableway", tulvex::currentCableStyle, nullptr);
    });
    refreshCables();
    repaint();
}

void TulvexEditor::randomizeLook()
{
    auto& random = juce::Random::getSystemRandom();
    auto& state = processorRef.parameters.state;

    // A missing "randTheme" counts as on, as does "randCableWay" below.
    if (state.getProperty ("randTheme", true))
    {
        // The step from the current finish is 1 to 16, wrapped. For example, with 8 finishes,
        // current 3 and nextInt 4, the result is (4 + 3 + 1) % 8 = 0.
        const auto finish = (random.nextInt (16) + tulvex::currentFinish + 1) % tulvex::numPanelFinishes;
        tulvex::applyPanelFinish (finish);
        lookAndFeel.applyColours (&content);
        state.setProperty ("theme", finish, nullptr);
    }
    if (state.getProperty ("randCableWay", true))
    {
        // The same rule, with a step of 1 to 6 from the current cable style.
        const auto style = (random.nextInt (6) + tulvex::currentCableStyle + 1) % tulvex::numCableStyles;
        tulvex::applyCableStyle (style);
        state.setProperty ("cableway", style, nullptr);
    }
    // The generator's repatch follows here once it exists.
}

void TulvexEditor::applyLookFromState()
{
    const auto& state = processorRef.parameters.state;
    // Missing properties fall back to the default finish and cable style; unlike chooseFinish,
    // nothing here goes through performUndoable.
    tulvex::applyPanelFinish (state.getProperty ("theme", tulvex::defaultFinish));
    tulvex::applyCableStyle (state.getProperty ("cableway", tulvex::defaultCableStyle));
    lookAndFeel.applyColours (&content);
    refreshCables();
    repaint();
}
