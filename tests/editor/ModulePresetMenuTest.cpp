/*
 * Tests the per-module context menu, which applies built-in and user presets, copies and pastes
 * settings as clipboard text and resets a module, and checks that each of these lands as one undo
 * revision and that panel captions follow. The fixture racks osc1, osc2 and env1 inside a
 * temporary home, so preset files written through the naming dialog land in a folder the test
 * owns. Helpers read and set parameters in plain units, nudge them by a quarter of their range,
 * and look up menu items by text. One helper answers the modal naming dialog by clicking its
 * button and then pumping messages until the editor drops it.
 */
#include "editor/GuiTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "library/ModulePreset.h"
#include "library/ModuleSettingsText.h"
#include "library/UserPresets.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::menuItems;

namespace
{
// Two oscillators and an envelope racked, in a HOME of the test's own.
class ModulePresetMenu : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first so the temporary home is in place before the rig, and so
        // any preset folder, is built.
        TemporaryHome::SetUp();
        rig = std::make_unique<EditorRig> ([] (TulvexProcessor& p) {
            tulvex::test::storeRack (p, 12, "osc1@0,osc2@1,env1@2");
            p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        });
    }

    void TearDown() override
    {
        // The rig goes first, and with it the editor and any open naming dialog, while the
        // temporary home still exists.
        rig.reset();
        TemporaryHome::TearDown();
    }

    TulvexProcessor& processor() { return *rig->processor; }
    TulvexEditor& editor() { return *rig->editor; }
    juce::PopupMenu menuOf (const juce::String& key, const juce::String& clipboard = {})
    {
        // The type is the key with its trailing digits trimmed, so "osc1" gives "osc" and "env1"
        // gives "env". The clipboard text is handed in rather than read, so each test decides what
        // Paste sees.
        return editor().buildModuleMenu (key, key.trimCharactersAtEnd ("0123456789"), clipboard);
    }

    float plain (const juce::String& id)
    {
        auto* parameter = processor().parameters.getParameter (id);
        // The normalised value is converted back to the parameter's own range, so results compare
        // in the same units as preset values.
        return parameter->convertFrom0to1 (parameter->getValue());
    }
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor().parameters.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value is mapped into 0..1
        // first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    // Moves a parameter of the module by a quarter of its range, away from where it is.
    void nudge (const juce::String& key, const juce::String& suffix)
    {
        auto* parameter = processor().parameters.getParameter (key + suffix);
        const auto normalised = parameter->getValue();
        // Stepping toward the middle keeps the result inside 0..1. For example, 0.8 becomes 0.55
        // and 0.3 becomes 0.55, while exactly 0.5 goes up to 0.75.
        parameter->setValueNotifyingHost (normalised > 0.5f ? normalised - 0.25f : normalised + 0.25f);
    }

    juce::String captionOf (const juce::String& key) { return editor().findRecord (key)->panel->presetCaption; }

    // Presses Save or Cancel in the open naming dialog after typing `name`, and lets the dialog close.
    void answerNamingDialog (const juce::String& name, const juce::String& button)
    {
        auto* dialog = editor().presetNameDialog.get();
        // In a void helper an ASSERT only returns from the helper; the calling test carries on.
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        dialog->nameEditor.setText (name);
        juce::Button* pressed = nullptr;
        for (auto* child : dialog->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == button)
                pressed = b;
        ASSERT_NE (pressed, nullptr);
        pressed->triggerClick();
        // The editor's pointer to the dialog is polled while queued messages run, so the check
        // waits for the dialog to be taken down after the click.
        EXPECT_TRUE (tulvex::test::pumpUntil ([this] { return editor().presetNameDialog == nullptr; }))
            << "the naming dialog never closed";
    }

    static juce::PopupMenu::Item item (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (const auto& i : menuItems (menu))
            if (i.text == text)
                return i;
        // A missing item is recorded as a non-fatal failure, and a default-constructed item is
        // returned so the test keeps running.
        ADD_FAILURE() << "no item " << text;
        return {};
    }

    std::unique_ptr<EditorRig> rig;
};

void expectSameValues (const std::vector<tulvex::ModuleSetting>& actual,
                       const std::vector<tulvex::ModuleSetting>& expected)
{
    // Sizes are checked first so that the loop can index both vectors.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i].value, expected[i].value, 1e-5f) << expected[i].suffix;
}

juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& i : menuItems (menu))
        texts.add (i.isSeparator ? "-" : (i.isSectionHeader ? "#" : "") + i.text + (i.isTicked ? " *" : ""));
    return texts;
}
} // namespace

TEST_F (ModulePresetMenu, BuiltInPresetItemsTickTheMatchAndApplyAsOneStep)
{
    const auto& presets = tulvex::modulePresetsFor ("osc");
    // At least two presets are needed so that presets[1] exists.
    ASSERT_GE (presets.size(), 2u);
    const auto& chosen = presets[1];

    // The revision is read before the action so that exactly one increment can be checked.
    const auto entries = processor().getUndoRevision();
    item (menuOf ("osc1"), chosen.name).action();
    EXPECT_EQ (processor().getUndoRevision(), entries + 1);
    for (const auto& [suffix, value] : chosen.values)
        EXPECT_NEAR (plain (juce::String ("osc1") + suffix), value, 1e-3f) << suffix;
    EXPECT_EQ (captionOf ("osc1"), chosen.name);

    // The header is the key in capitals followed by two spaces and PRESETS.
    juce::StringArray expected { "#OSC1  PRESETS" };
    for (const auto& p : presets)
        expected.add (juce::String (p.name) + (juce::String (p.name) == chosen.name ? " *" : ""));
    // After the presets come, in this order, the save item, the copy and paste pair and the reset
    // item, each group behind a separator.
    expected.addArray (
        { "-", "Save these settings...", "-", "Copy settings", "Paste settings", "-", "Reset this module" });
    EXPECT_EQ (textsOf (menuOf ("osc1")), expected);

    // Turning one knob past the tolerance leaves no preset ticked.
    nudge ("osc1", chosen.values[0].first);
    // Captions are recomputed on request here; the parameter change alone is not relied on to
    // update them.
    editor().refreshPresetCaptions();
    EXPECT_EQ (captionOf ("osc1"), "Custom");
    EXPECT_FALSE (textsOf (menuOf ("osc1")).joinIntoString ("|").contains (" *"));
}

TEST_F (ModulePresetMenu, ABuiltInPresetIsUndoneInOneStep)
{
    const auto before = processor().getModuleParameters ("osc1");
    const auto& chosen = tulvex::modulePresetsFor ("osc").back();
    item (menuOf ("osc1"), chosen.name).action();
    editor().stepHistory (-1);
    expectSameValues (processor().getModuleParameters ("osc1"), before);
}

TEST_F (ModulePresetMenu, SaveOverwriteApplyAndDeleteAUserPreset)
{
    // osc1 is moved off its starting values before anything is saved.
    nudge ("osc1", tulvex::modulePresetsFor ("osc")[0].values[0].first);
    const auto folder = tulvex::modulePresetFolder ("osc");

    // Cancel writes nothing; the dialog names the module and its type.
    editor().askPresetName ("osc1", "osc");
    ASSERT_NE (editor().presetNameDialog, nullptr);
    EXPECT_EQ (editor().presetNameDialog->getName(), "Save OSC1 settings");
    EXPECT_EQ (editor().presetNameDialog->message, "Name this preset. It will be offered on every OSC you rack.");
    answerNamingDialog ("Never", "Cancel");
    // Cancel leaves no file under the typed name.
    EXPECT_FALSE (folder.getChildFile ("Never.txt").exists());

    // "/" and ":" leave the name; the preset is listed, ticked, and offered for deletion.
    editor().askPresetName ("osc1", "osc");
    // The surrounding spaces are trimmed and the slash and colon dropped, so "  Deep/Bass:1  " is
    // saved as the file "DeepBass1.txt".
    answerNamingDialog ("  Deep/Bass:1  ", "Save");
    const auto file = folder.getChildFile ("DeepBass1.txt");
    ASSERT_TRUE (file.existsAsFile());
    // The file holds exactly the text userPresetText makes from osc1's current settings.
    EXPECT_EQ (file.loadFileAsString(), tulvex::userPresetText (processor().getModuleParameters ("osc1")));
    EXPECT_EQ (captionOf ("osc1"), "DeepBass1");
    const auto texts = textsOf (menuOf ("osc1"));
    EXPECT_TRUE (texts.contains ("#YOURS"));
    EXPECT_TRUE (texts.contains ("DeepBass1 *"));
    EXPECT_TRUE (texts.contains ("Delete \"DeepBass1\""));
    // The user section sits after a separator.
    EXPECT_LT (texts.indexOf ("-"), texts.indexOf ("#YOURS"));

    // Saving again under the name replaces the file with the new values.
    const auto suffix = tulvex::modulePresetsFor ("osc")[0].values[0].first;
    nudge ("osc1", suffix);
    const auto newValue = plain (juce::String ("osc1") + suffix);
    editor().askPresetName ("osc1", "osc");
    answerNamingDialog ("DeepBass1", "Save");
    // A single listed name shows the second save overwrote the file rather than adding a new one.
    EXPECT_EQ (tulvex::listUserPresets ("osc"), juce::StringArray ({ "DeepBass1" }));
    EXPECT_TRUE (
        file.loadFileAsString().contains (suffix + juce::String ("=") + tulvex::formatSettingValue (newValue)));

    // The user preset applied to the other oscillator is one undo step.
    const auto entries = processor().getUndoRevision();
    // The preset saved from osc1 is applied through the menu built for osc2.
    item (menuOf ("osc2"), "DeepBass1").action();
    EXPECT_EQ (processor().getUndoRevision(), entries + 1);
    EXPECT_NEAR (plain (juce::String ("osc2") + suffix), newValue, 1e-4f);
    EXPECT_EQ (captionOf ("osc2"), "DeepBass1");

    // Delete removes the file at once and the captions fall back.
    item (menuOf ("osc1"), "Delete \"DeepBass1\"").action();
    // Deleting takes effect without any confirmation dialog.
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (captionOf ("osc1"), "Custom");
    EXPECT_EQ (captionOf ("osc2"), "Custom");
    EXPECT_FALSE (textsOf (menuOf ("osc1")).contains ("#YOURS"));
}

// Preset files damaged or planted outside: each is refused as unreadable (applying it changes
// nothing, it names no module), and the user's other preset is still listed and applies.
TEST_F (ModulePresetMenu, HostilePresetFilesAreRefusedAndTheOthersStillWork)
{
    // Every parameter is nudged so that "Good" differs from the defaults on each setting.
    for (const auto& setting : processor().getModuleParameters ("osc1"))
        nudge ("osc1", setting.suffix);
    const auto good = processor().getModuleParameters ("osc1");
    ASSERT_TRUE (tulvex::writeUserPreset ("osc", "Good", good));
    // The reset makes applying "Good" later a visible change.
    processor().resetModuleParameters ("osc1");

    // Each would set the timbre to 7 if it were read.
    const std::string timbre = ".timbre=7.000000\r\n";
    // The two bytes the case names as the byte order mark are written first, then each character
    // of the timbre line followed by a zero byte.
    std::string utf16 = "\xff\xfe";
    for (const auto c : timbre)
        utf16 += std::string { c, '\0' };
    // Every case's bytes carry the timbre line, so a reader that accepted any of them would set
    // timbre to 7.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] {
        { "larger than the size limit", timbre + std::string (8 * 1024 * 1024, 'x') },
        { "stray bytes that are no UTF-8", timbre + "\x80\x80\r\n.sym=2.000000" },
        { "cut short inside a character", timbre + ".fine=0.100000 caf\xc3" },
        { "UTF-16 with its byte order mark", utf16 },
    };

    // The same file is rewritten for each case, beside the valid "Good" file.
    const auto hostile = tulvex::modulePresetFolder ("osc").getChildFile ("Hostile.txt");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (hostile.replaceWithData (c.bytes.data(), c.bytes.size()));
        // Listing goes by file name only, so the damaged file is still offered.
        EXPECT_EQ (tulvex::listUserPresets ("osc"), juce::StringArray ({ "Good", "Hostile" }));
        // Reading it yields no settings at all.
        EXPECT_TRUE (tulvex::readUserPreset ("osc", "Hostile").empty());

        // The module the file would describe is not named after it.
        setPlain ("osc2.timbre", 7.0f);
        editor().refreshPresetCaptions();
        EXPECT_NE (captionOf ("osc2"), "Hostile");

        const auto before = processor().getModuleParameters ("osc1");
        item (menuOf ("osc1"), "Hostile").action();
        expectSameValues (processor().getModuleParameters ("osc1"), before);
        EXPECT_NE (captionOf ("osc1"), "Hostile");

        item (menuOf ("osc1"), "Good").action();
        expectSameValues (processor().getModuleParameters ("osc1"), good);
        EXPECT_EQ (captionOf ("osc1"), "Good");
        // The reset lets the next case start from the defaults.
        processor().resetModuleParameters ("osc1");
    }
}

TEST_F (ModulePresetMenu, CopyThenPasteIntoAnotherModuleOfTheType)
{
    // Distinct values on every parameter of osc1.
    for (const auto& setting : processor().getModuleParameters ("osc1"))
        nudge ("osc1", setting.suffix);
    item (menuOf ("osc1"), "Copy settings").action();
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    // The clipboard text begins with a header line naming the module type.
    EXPECT_TRUE (text.startsWith ("vorn-module:osc\n"));
    EXPECT_EQ (text, tulvex::moduleClipboardText ("osc", processor().getModuleParameters ("osc1")));

    // Offered for modules of the type only, with the text read when the menu opened.
    EXPECT_TRUE (item (menuOf ("osc2", text), "Paste settings").isEnabled);
    EXPECT_FALSE (item (menuOf ("env1", text), "Paste settings").isEnabled);

    const auto before = processor().getModuleParameters ("osc2");
    const auto entries = processor().getUndoRevision();
    // The paste is one undo revision, and stepping back restores all of osc2's previous values.
    item (menuOf ("osc2", text), "Paste settings").action();
    EXPECT_EQ (processor().getUndoRevision(), entries + 1);
    for (const auto& setting : processor().getModuleParameters ("osc1"))
        EXPECT_NEAR (plain ("osc2" + setting.suffix), setting.value, 1e-5f) << setting.suffix;

    editor().stepHistory (-1);
    expectSameValues (processor().getModuleParameters ("osc2"), before);
}

TEST_F (ModulePresetMenu, ForeignClipboardTextIsNeverOffered)
{
    const auto osc1 = tulvex::moduleClipboardText ("osc", processor().getModuleParameters ("osc1"));
    // The cases are empty text, plain words, a header for another type, a type with extra letters,
    // a header with no settings line, and a valid copy with a space after the prefix.
    const juce::String cases[] = {
        {},
        "hello world",
        "vorn-module:env\nattack=0.5",
        "vorn-module:oscx\nfine=0.5",
        "vorn-module:osc", // no line after the header
        osc1.replace ("vorn-module:", "vorn-module: "),
    };
    for (const auto& text : cases)
    {
        const auto before = processor().getModuleParameters ("osc2");
        const auto entries = processor().getUndoRevision();
        const auto paste = item (menuOf ("osc2", text), "Paste settings");
        EXPECT_FALSE (paste.isEnabled) << text;
        const auto after = processor().getModuleParameters ("osc2");
        // Building the menu for any of these texts leaves the undo revision and all of osc2's
        // values unchanged.
        EXPECT_EQ (processor().getUndoRevision(), entries) << text;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ (after[i].value, before[i].value) << text;
    }
}

TEST_F (ModulePresetMenu, ResetSetsDefaultsAsOneUndoStep)
{
    for (const auto& setting : processor().getModuleParameters ("osc1"))
        nudge ("osc1", setting.suffix);
    const auto changed = processor().getModuleParameters ("osc1");
    const auto entries = processor().getUndoRevision();
    item (menuOf ("osc1"), "Reset this module").action();
    EXPECT_EQ (processor().getUndoRevision(), entries + 1);
    for (const auto& setting : changed)
    {
        auto* parameter = processor().parameters.getParameter ("osc1" + setting.suffix);
        // The comparison is made in normalised units against each parameter's default.
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << setting.suffix;
    }

    editor().stepHistory (-1);
    expectSameValues (processor().getModuleParameters ("osc1"), changed);
}

TEST_F (ModulePresetMenu, ReturnSavesAndAnEditorClosingTakesItsDialogAlong)
{
    editor().askPresetName ("env1", "env");
    auto* dialog = editor().presetNameDialog.get();
    ASSERT_NE (dialog, nullptr);
    dialog->nameEditor.setText ("Snap");
    // Pressing Return in the name field saves just as the Save button does.
    dialog->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (tulvex::test::pumpUntil ([this] { return editor().presetNameDialog == nullptr; }))
        << "the naming dialog never closed";
    EXPECT_TRUE (tulvex::modulePresetFolder ("env").getChildFile ("Snap.txt").existsAsFile());

    // A dialog still open when the editor closes goes with it and saves nothing.
    editor().askPresetName ("env1", "env");
    editor().presetNameDialog->nameEditor.setText ("Never");
    // The editor is destroyed while its dialog is still open.
    rig->editor.reset();
    // Posted messages run before the check, so any deferred save from the dialog would already
    // have written its file.
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_FALSE (tulvex::modulePresetFolder ("env").getChildFile ("Never.txt").exists());
}
