// A finish change reaches the panels already built: captions, labels, selectors, buttons and
// lamps look as they do on panels built fresh in that finish, and captions read on their face.

#include "editor/GuiTestSupport.h"
#include "panels/LookColours.h"
#include "panels/widgets/LabeledKnob.h"
#include "panels/widgets/Led.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// A rack in the given finish; then a panel of every module type is built (most of them off the
// rack, hidden).
std::function<void (TulvexProcessor&)> rackInFinish (int finish)
{
    // The lambda captures the finish by value so it can run later, when the rig builds its
    // processor: it stores the rack, sets zoom to 0.5 and writes the finish into the state's theme
    // property, so the editor opens already in that finish.
    return [finish] (TulvexProcessor& p) {
        storeRack (p, 12, "midi@0,osc1@1,out@6");
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        p.parameters.state.setProperty ("theme", finish, nullptr);
    };
}

void buildEveryPanel (TulvexEditor& editor)
{
    // Only the first record of each type gets a panel. Later records of a type already seen are
    // skipped, so a rack with two of one module builds one panel for it.
    juce::StringArray types;
    for (auto& record : editor.modules)
        if (! types.contains (record.type))
        {
            types.add (record.type);
            editor.createPanel (record);
        }
}

// Every finish-dependent colour a panel's widgets hold, in child order.
struct HeldColour
{
    juce::String what;
    juce::Colour colour;
};

// Walks the tree depth first, a component's own colours before its children's, with the path
// growing by child index. Both lists are compared entry by entry, so this order is what lines up a
// switched editor with a fresh one. Each cast is tested on its own, so a component matching
// several kinds adds all of their entries.
void collectColours (juce::Component& c, const juce::String& path, std::vector<HeldColour>& into)
{
    const auto add = [&] (const char* what, juce::Colour colour) { into.push_back ({ path + " " + what, colour }); };
    if (dynamic_cast<juce::Label*> (&c) != nullptr)
        add ("label text", c.findColour (juce::Label::textColourId));
    if (dynamic_cast<juce::ComboBox*> (&c) != nullptr)
    {
        add ("selector face", c.findColour (juce::ComboBox::backgroundColourId));
        add ("selector arrow", c.findColour (juce::ComboBox::arrowColourId));
        add ("selector outline", c.findColour (juce::ComboBox::outlineColourId));
    }
    if (dynamic_cast<juce::TextButton*> (&c) != nullptr)
    {
        add ("button face", c.findColour (juce::TextButton::buttonColourId));
        add ("button on", c.findColour (juce::TextButton::buttonOnColourId));
        add ("button text", c.findColour (juce::TextButton::textColourOffId));
        add ("button text on", c.findColour (juce::TextButton::textColourOnId));
    }
    if (auto* lamp = dynamic_cast<tulvex::Led*> (&c))
        add ("lamp", lamp->colour);
    for (int i = 0; i < c.getNumChildComponents(); ++i)
        collectColours (*c.getChildComponent (i), path + "/" + juce::String (i), into);
}

// Panels come in the order of editor.modules, with records that have no panel skipped, and the
// computer drawer comes last when it exists. The record key is the root of every path.
std::vector<HeldColour> panelColours (TulvexEditor& editor)
{
    std::vector<HeldColour> colours;
    for (auto& record : editor.modules)
        if (record.panel != nullptr)
            collectColours (*record.panel, record.key, colours);
    if (editor.computerPanel != nullptr)
        collectColours (*editor.computerPanel, "computer drawer", colours);
    return colours;
}

// WCAG contrast ratio of two opaque colours.
double contrast (juce::Colour a, juce::Colour b)
{
    // Each channel is linearised with the sRGB curve before weighting. Adding 0.05 inside the
    // luminance turns the plain ratio below into (L1 + 0.05) / (L2 + 0.05); white against black
    // gives 1.05 / 0.05 = 21. Alpha is ignored.
    const auto luminance = [] (juce::Colour c) {
        const auto channel = [] (juce::uint8 v) {
            const auto x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue()) + 0.05;
    };
    const auto la = luminance (a), lb = luminance (b);
    return juce::jmax (la, lb) / juce::jmin (la, lb);
}

// The finish that the THEME menu item at `finish` chooses.
void chooseFromThemeMenu (TulvexEditor& editor, int finish)
{
    // Only an item whose text matches the finish's name and that has an action counts, and the
    // first such item is run. If none matches, a failure is recorded and the caller carries on.
    for (const auto& item : menuItems (editor.buildLookMenu()))
        if (item.text == tulvex::panelFinishes[(size_t) finish].name && item.action != nullptr)
            return item.action();
    ADD_FAILURE() << "no THEME item for finish " << finish;
}

TEST (LookChange, EveryFinishReachesBuiltPanelsAsItDoesFreshOnes)
{
    for (int finish = 0; finish < tulvex::numPanelFinishes; ++finish)
    {
        const auto& row = tulvex::panelFinishes[(size_t) finish];
        SCOPED_TRACE (row.name);
        // The rig starts six finishes on, wrapping around, so the switch has a different finish to
        // move from. With ten finishes, finish 7 starts from 3.
        const auto previous = (finish + 6) % tulvex::numPanelFinishes;

        std::vector<HeldColour> switched, fresh;
        std::vector<std::pair<juce::Colour, juce::String>> captions, selectors;
        {
            // The switched rig lives in its own scope and is destroyed before the fresh one is
            // built, so the two editors never exist at the same time.
            EditorRig rig (rackInFinish (previous));
            buildEveryPanel (*rig.editor);
            chooseFromThemeMenu (*rig.editor, finish);
            ASSERT_EQ (tulvex::currentFinish, finish);
            switched = panelColours (*rig.editor);
            // Captions are read only from LabeledKnobs that are direct children of a panel.
            // Selector text comes from the Labels inside ComboBoxes one level further down.
            for (auto& record : rig.editor->modules)
                if (record.panel != nullptr)
                    for (auto* child : record.panel->getChildren())
                    {
                        if (auto* knob = dynamic_cast<tulvex::LabeledKnob*> (child))
                            captions.push_back ({ knob->caption.findColour (juce::Label::textColourId),
                                                  record.key + " " + knob->caption.getText() });
                        for (auto* inner : child->getChildren())
                            if (auto* box = dynamic_cast<juce::ComboBox*> (inner))
                                for (auto* text : box->getChildren())
                                    if (dynamic_cast<juce::Label*> (text) != nullptr)
                                        selectors.push_back (
                                            { text->findColour (juce::Label::textColourId), record.key + " selector" });
                    }
        }
        {
            EditorRig rig (rackInFinish (finish));
            buildEveryPanel (*rig.editor);
            fresh = panelColours (*rig.editor);
        }

        // Equal sizes mean both walks met the same widgets. The lower bound of 100 keeps an empty
        // or shallow walk from passing with nothing compared.
        ASSERT_EQ (switched.size(), fresh.size());
        ASSERT_GT (switched.size(), 100u);
        // Every mismatch in path or colour is counted, but only the first five are reported in
        // detail, which keeps the log short.
        int differing = 0;
        for (size_t i = 0; i < switched.size(); ++i)
            if (switched[i].what != fresh[i].what || switched[i].colour != fresh[i].colour)
                if (++differing <= 5)
                    ADD_FAILURE() << switched[i].what << ": " << switched[i].colour.toDisplayString (true)
                                  << " after the change, " << fresh[i].colour.toDisplayString (true) << " when fresh";
        EXPECT_EQ (differing, 0);

        // Captions read on the face from top to bottom; selector text on the selector's face.
        ASSERT_FALSE (captions.empty());
        ASSERT_FALSE (selectors.empty());
        // The selector's face is taken as faceTop brightened by 0.1. Each caption must reach the
        // 3:1 ratio against both faceTop and faceBottom.
        const auto selectorFace = juce::Colour (row.faceTop).brighter (0.1f);
        int unreadable = 0;
        const auto expectReadable = [&] (juce::Colour text, juce::Colour face, const juce::String& what) {
            // The counter only goes up once a contrast check has already failed, so at most five
            // messages are printed while the total is still checked.
            if (contrast (text, face) < 3.0 && ++unreadable <= 5)
                ADD_FAILURE() << what << ": " << text.toDisplayString (false) << " on " << face.toDisplayString (false);
        };
        for (const auto& [colour, what] : captions)
        {
            expectReadable (colour, juce::Colour (row.faceTop), what);
            expectReadable (colour, juce::Colour (row.faceBottom), what);
        }
        for (const auto& [colour, what] : selectors)
            expectReadable (colour, selectorFace, what);
        EXPECT_EQ (unreadable, 0);
    }
}

} // namespace
} // namespace tulvex::test

namespace tulvex::test
{
namespace
{
TEST (LookChange, RandomAndHistoryStepsRecolourTheCaptionsToo)
{
    EditorRig rig (rackInFinish (0));
    auto& editor = *rig.editor;
    buildEveryPanel (editor);
    // Counts the knob captions whose text colour is not the finish's ink. The seen bound makes
    // sure more than 50 captions were actually checked.
    const auto captionsInk = [&] (int finish) {
        const auto ink = juce::Colour (tulvex::panelFinishes[(size_t) finish].ink);
        int wrong = 0, seen = 0;
        for (auto& record : editor.modules)
            if (record.panel != nullptr)
                for (auto* child : record.panel->getChildren())
                    if (auto* knob = dynamic_cast<tulvex::LabeledKnob*> (child))
                    {
                        ++seen;
                        wrong += knob->caption.findColour (juce::Label::textColourId) != ink ? 1 : 0;
                    }
        EXPECT_GT (seen, 50);
        return wrong;
    };

    editor.rollRandom(); // the default settings let RANDOM change the finish
    ASSERT_NE (tulvex::currentFinish, 0);
    EXPECT_EQ (captionsInk (tulvex::currentFinish), 0) << "after RANDOM";

    // One step back through the history has to restore finish 0 and repaint the captions that
    // RANDOM recoloured.
    editor.stepHistory (-1);
    ASSERT_EQ (tulvex::currentFinish, 0);
    EXPECT_EQ (captionsInk (0), 0) << "after a step back";

    // A patch file that carries its own look (loaded with it, the default).
    auto xml = rig.processor->createStateXml();
    xml->setAttribute ("theme", 9);
    const juce::TemporaryFile file (".q480q");
    ASSERT_TRUE (xml->writeTo (file.getFile()));
    vorn::PatchEntry entry;
    entry.name = "Carbon patch";
    entry.collection = "Saved / My Patches";
    entry.file = file.getFile().getFullPathName();
    // The load must both succeed and make 9 the current finish before the caption inks are
    // checked.
    ASSERT_TRUE (editor.loadLibraryEntry (entry));
    ASSERT_EQ (tulvex::currentFinish, 9);
    EXPECT_EQ (captionsInk (9), 0) << "after loading a patch with its look";
}
} // namespace
} // namespace tulvex::test
