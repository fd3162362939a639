/*
 * Tests the storage of user presets, the captions that name a module's current settings, and the
 * module clipboard text format. writeUserPreset stores suffix=value lines in a per-type folder
 * under the fixture's documents folder, and readUserPreset parses them back while tolerating
 * damage. presetNameForModule compares an instance's live parameters against built-in presets
 * first and then user presets, and answers "Custom" when none match. The clipboard functions put a
 * type header line before the same lines, and the receiving instance of that type applies the
 * parsed result.
 */
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/LibraryTestSupport.h"
#include "library/ModulePreset.h"
#include "library/ModuleSettingsText.h"
#include "library/PresetMatching.h"
#include "library/UserPresets.h"

namespace tulvex::test
{
namespace
{
using UserPresets = TemporaryHome;

// Takes a value in the parameter's own units and maps it through that parameter's range to 0..1,
// so the change reaches it as a host change would.
void setPlain (TulvexProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // ASSERT in a void helper ends only the helper, not the calling test; the streamed id names
    // the missing parameter.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Loads raw bytes so the comparison is byte-exact, CRLF line endings included.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

TEST_F (UserPresets, AFileHoldsExactlyTheWrittenBytes)
{
    const std::vector<ModuleSetting> settings { { ".timbre", 0.5f }, { "1.attack", 0.001f }, { ".transpose", -12.0f } };
    ASSERT_TRUE (writeUserPreset ("osc", "Glassy", settings));

    const auto file = documents().getChildFile ("VORN 480-Q/Module Presets/osc/Glassy.txt");
    EXPECT_EQ (modulePresetFolder ("osc"), file.getParentDirectory());
    // Each setting is written as suffix=value with six decimals, and lines are joined by CRLF with
    // no trailing line break, so -12 becomes "-12.000000".
    const std::string expected = ".timbre=0.500000\r\n1.attack=0.001000\r\n.transpose=-12.000000";
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock (expected.data(), expected.size()));

    const auto read = readUserPreset ("osc", "Glassy");
    ASSERT_EQ (read.size(), 3u);
    EXPECT_EQ (read[1].suffix, "1.attack");
    EXPECT_FLOAT_EQ (read[1].value, 0.001f);
    EXPECT_FLOAT_EQ (read[2].value, -12.0f);

    // The same name replaces the preset; a missing one reads as nothing.
    ASSERT_TRUE (writeUserPreset ("osc", "Glassy", { { ".sym", 5.0f } }));
    // Writing an existing name replaces the whole file instead of appending to it.
    EXPECT_EQ (file.loadFileAsString(), ".sym=5.000000");
    EXPECT_TRUE (readUserPreset ("osc", "Nothing").empty());
    // Presets belong to one module type, so the same name under "env" finds nothing.
    EXPECT_TRUE (readUserPreset ("env", "Glassy").empty());
}

TEST_F (UserPresets, NamesAreCleanedListedNaturallyAndEmptyOnesRefused)
{
    for (const auto* name : { "Lead 10", "lead 2", "a/b:c", "Zap" })
        ASSERT_TRUE (writeUserPreset ("dly", name, { { ".fb", 0.5f } })) << name;
    // Neither a non-.txt file nor a file in a subfolder may appear in the listing.
    writeText (modulePresetFolder ("dly").getChildFile ("notes.md"), "x");
    writeText (modulePresetFolder ("dly").getChildFile ("Sub/inner.txt"), ".fb=1");

    // "a/b:c" is stored as "abc" with the path characters dropped, and sorting ignores case and
    // compares digit runs as numbers, which puts "lead 2" before "Lead 10".
    EXPECT_EQ (listUserPresets ("dly").joinIntoString ("|"), "abc|lead 2|Lead 10|Zap");
    EXPECT_EQ (readUserPreset ("dly", "abc").size(), 1u);
    EXPECT_TRUE (listUserPresets ("rev").isEmpty());

    // Every one of these names cleans to nothing, so the write is refused and no file with an
    // empty stem such as ".txt" is left behind.
    for (const auto* name : { "", "/", ":?*" })
        EXPECT_FALSE (writeUserPreset ("dly", name, { { ".fb", 0.5f } })) << name;
    EXPECT_FALSE (modulePresetFolder ("dly").getChildFile (".txt").exists());
}

TEST_F (UserPresets, DamagedFilesReadWhatTheyCan)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<const char*, float>> settings;
    };
    // Cases: spaces and blank lines are ignored and LF or CRLF ends a line; a line with no "=" is
    // dropped, while an empty or non-numeric value reads 0 and an empty suffix is kept; only the
    // text before the first "=" is the suffix and "1=2" reads as 1; an empty file gives nothing.
    const Case cases[] {
        { "  .a = 1.5  \n\n.b=2\r\n", { { ".a", 1.5f }, { ".b", 2.0f } } },
        { "no equals sign\n.c=\n=4\n.d=abc", { { ".c", 0.0f }, { "", 4.0f }, { ".d", 0.0f } } },
        { ".e=1=2\r\n\t.f\t=\t-0.25", { { ".e", 1.0f }, { ".f", -0.25f } } },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        writeText (modulePresetFolder ("mix").getChildFile ("Damaged.txt"), c.text);
        const auto read = readUserPreset ("mix", "Damaged");
        ASSERT_EQ (read.size(), c.settings.size()) << c.text;
        for (size_t i = 0; i < read.size(); ++i)
        {
            EXPECT_EQ (read[i].suffix, c.settings[i].first) << c.text;
            EXPECT_FLOAT_EQ (read[i].value, c.settings[i].second) << c.text;
        }
    }
}

// Preset files meet the size limit of every file read from outside: a file of exactly that size
// reads, one byte more is refused unread. A byte order mark before the text is skipped.
TEST_F (UserPresets, TheSizeLimitHoldsToTheByteAndAByteOrderMarkIsSkipped)
{
    const std::string line = ".fb=0.250000\r\n";
    // 8 MiB is 8,388,608 bytes, so the 14-byte line is followed by 8,388,594 'x' bytes, which form
    // a second line with no "=", leaving one setting.
    const auto atLimit = line + std::string ((size_t) largestInputFileSize - line.size(), 'x');
    ASSERT_EQ ((juce::int64) atLimit.size(), (juce::int64) 8 * 1024 * 1024);

    struct Case
    {
        const char* what;
        std::string bytes;
        size_t settings;
    };
    const Case cases[] {
        { "at the limit", atLimit, 1 },
        { "one byte over", atLimit + "x", 0 },
        { "with a byte order mark", "\xef\xbb\xbf" + line + ".mix=1.000000", 2 },
    };

    const auto file = modulePresetFolder ("dly").getChildFile ("Edge.txt");
    // No preset has been written yet in this test, so the folder has to be created first.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size())) << c.what;
        const auto read = readUserPreset ("dly", "Edge");
        ASSERT_EQ (read.size(), c.settings) << c.what;
        if (! read.empty())
        {
            EXPECT_EQ (read[0].suffix, ".fb") << c.what;
            EXPECT_FLOAT_EQ (read[0].value, 0.25f) << c.what;
        }
    }
}

TEST_F (UserPresets, CaptionsFollowTheToleranceAtItsEdge)
{
    TulvexProcessor processor;
    const auto& pureSine = modulePresetsFor ("osc")[0];
    ASSERT_STREQ (pureSine.name, "Pure Sine");
    applyBuiltInPreset (processor.parameters, "osc2", pureSine);
    // The same values checked against "loop" presets match nothing there, so the caption is
    // "Custom".
    EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "osc"), "Pure Sine");
    EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "loop"), "Custom");

    // Timbre spans 0..10, so the tolerance is 0.01 either way of 0.3.
    struct Case
    {
        float timbre;
        const char* caption;
    };
    // 0.309 and 0.291 lie 0.001 inside the 0.01 tolerance, while 0.3115 and 0.2885 lie 0.0015
    // outside it.
    const Case cases[] {
        { 0.309f, "Pure Sine" }, { 0.291f, "Pure Sine" }, { 0.3115f, "Custom" }, { 0.2885f, "Custom" }
    };
    for (const auto& c : cases)
    {
        setPlain (processor, "osc2.timbre", c.timbre);
        EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "osc"), c.caption) << c.timbre;
    }

    // A user preset names the module when no built-in one does; a built-in match wins over it.
    setPlain (processor, "osc2.timbre", 8.0f);
    // A timbre of 8 matches no built-in preset, so the user preset supplies the caption.
    ASSERT_TRUE (writeUserPreset ("osc", "Mine", { { ".timbre", 8.0f } }));
    EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "osc"), "Mine");
    // At 0.3 both "Also Sine" and the built-in match, and the caption shows the built-in wins.
    ASSERT_TRUE (writeUserPreset ("osc", "Also Sine", { { ".timbre", 0.3f } }));
    setPlain (processor, "osc2.timbre", 0.3f);
    EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "osc"), "Pure Sine");

    // Matching needs every pair and at least one; unknown suffixes never match.
    EXPECT_FALSE (moduleMatchesValues (processor.parameters, "osc2", {}));
    // One unknown suffix fails the whole match even though timbre matches.
    EXPECT_FALSE (moduleMatchesValues (processor.parameters, "osc2", { { ".timbre", 0.3f }, { ".nope", 0.0f } }));
    EXPECT_TRUE (moduleMatchesValues (processor.parameters, "osc2", { { ".timbre", 0.3f } }));

    // A deleted user preset no longer names anything.
    setPlain (processor, "osc2.timbre", 8.0f);
    ASSERT_TRUE (modulePresetFolder ("osc").getChildFile ("Mine.txt").deleteFile());
    // The caption follows the files now present, so once "Mine" is deleted it falls back to
    // "Custom".
    EXPECT_EQ (presetNameForModule (processor.parameters, "osc2", "osc"), "Custom");
}

TEST (ModuleClipboard, TextRoundTripsBetweenModulesOfOneType)
{
    TulvexProcessor processor;
    applyBuiltInPreset (processor.parameters, "osc3", modulePresetsFor ("osc")[3]);
    // Changing sym after loading the preset means the copied settings are not just a built-in
    // preset.
    setPlain (processor, "osc3.sym", 7.25f);
    const auto source = processor.getModuleParameters ("osc3");
    ASSERT_FALSE (source.empty());

    const auto text = moduleClipboardText ("osc", source);
    // The header is "vorn-module:" plus the type key, followed by LF-separated suffix=value lines.
    EXPECT_TRUE (text.startsWith ("vorn-module:osc\n" + source[0].suffix + "="));
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
    const auto lines = juce::StringArray::fromLines (text);
    // One header line plus one line per setting.
    EXPECT_EQ (lines.size(), (int) source.size() + 1);
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto value = lines[i].fromFirstOccurrenceOf ("=", false, false);
        // Six digits after the point: "7.250000" has length 8 with the dot at 1, and 8 - 1 - 1 =
        // 6.
        EXPECT_EQ (value.length() - value.indexOfChar ('.') - 1, 6) << lines[i];
    }

    EXPECT_TRUE (clipboardMatchesType (text, "osc"));
    // Pasting targets a different instance of the same type, so suffixes must carry over without
    // the instance key.
    processor.applyModuleParameters ("osc7", parseModuleClipboardText (text));
    const auto pasted = processor.getModuleParameters ("osc7");
    ASSERT_EQ (pasted.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        EXPECT_EQ (pasted[i].suffix, source[i].suffix);
        // The allowed error grows with magnitude, so for 7.25 it is 1e-4 x 8.25 = 8.25e-4.
        EXPECT_NEAR (pasted[i].value, source[i].value, 1.0e-4f * (1.0f + std::abs (source[i].value)))
            << source[i].suffix;
    }
}

TEST (ModuleClipboard, ForeignTextIsRefused)
{
    const auto osc = moduleClipboardText ("osc", { { ".timbre", 1.0f } });
    // The type must match exactly, so a prefix, a longer key, another type or an empty key are all
    // refused.
    for (const auto* type : { "os", "osc1", "tws", "" })
        EXPECT_FALSE (clipboardMatchesType (osc, type)) << type;

    for (const auto* text :
         { "", "hello", "vorn-module:osc", "vorn-module:osc\r\n.timbre=1", " vorn-module:osc\n.timbre=1",
           "VORN-MODULE:osc\n.timbre=1", "vorn-module:oscillator\n.timbre=1" })
        EXPECT_FALSE (clipboardMatchesType (text, "osc")) << text;

    // Lines without "=" are skipped; the suffix stands as written before the first "=".
    const auto settings = parseModuleClipboardText ("vorn-module:osc\n\n  .timbre=2.5  \njunk\n.sym=x");
    // Of the header's five following lines, the blank one and "junk" are dropped, the padded
    // timbre line is trimmed, and "x" reads as 0.
    ASSERT_EQ (settings.size(), 2u);
    EXPECT_EQ (settings[0].suffix, ".timbre");
    EXPECT_FLOAT_EQ (settings[0].value, 2.5f);
    EXPECT_FLOAT_EQ (settings[1].value, 0.0f);
    // With no settings the text is just the header, with no line break after it.
    EXPECT_EQ (moduleClipboardText ("kbd", {}), "vorn-module:kbd");
}

} // namespace
} // namespace tulvex::test
