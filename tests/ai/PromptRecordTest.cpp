/*
 * Tests how AI prompt records and AI versions are stored under the fixture's archive. Records are
 * written as one XML file per 32-hex-digit id in the AI Prompts folder, and the draft and the
 * history are read back from that folder. Versions are written as one folder per revision, holding
 * Before, After and Revision files. Each test writes through the ai functions, then reads back the
 * files or the loaded structures to check attribute order, defaults, truncation, and which stray
 * files are skipped.
 */
#include "ai/AiVersions.h"
#include "ai/PromptRecord.h"

#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace tulvex;

class PromptRecords : public tulvex::test::TemporaryHome
{
protected:
    juce::File folder() const { return archive().getChildFile ("AI Prompts"); }
};

TEST_F (PromptRecords, SavedRecordsRoundTripAndTheDraftFollows)
{
    AiPromptRecord record;
    // 9000 characters go in, and 8000 come back after loading.
    record.prompt = juce::String::repeatedString ("a", 9000);
    record.status = "Generating";
    record.fresh = true;
    record.keepRack = true;
    record.applyWhenReady = false;
    record.provider = "Claude API";
    // The id starts unset; saving fills in a valid id and the updated time.
    ASSERT_TRUE (ai::savePromptRecord (folder(), record));

    EXPECT_TRUE (ai::isValidRecordId (record.id));
    EXPECT_FALSE (record.updated.isEmpty());
    const auto file = folder().getChildFile (record.id + ".xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Attributes keep this order, and booleans are written as 1 and 0.
    const char* const order[] { "id",    "prompt",         "status",   "summary", "updated",
                                "fresh", "applyWhenReady", "keepRack", "model",   "provider" };
    ASSERT_EQ (xml->getNumAttributes(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    EXPECT_EQ (xml->getStringAttribute ("fresh"), "1");
    EXPECT_EQ (xml->getStringAttribute ("applyWhenReady"), "0");

    const auto loaded = AiPromptRecord::fromXml (*xml);
    EXPECT_EQ (loaded.prompt, juce::String::repeatedString ("a", 8000));
    EXPECT_TRUE (loaded.fresh);
    EXPECT_TRUE (loaded.keepRack);
    EXPECT_FALSE (loaded.applyWhenReady);
    // model was never set, yet the loaded record carries a model name filled in by default.
    EXPECT_EQ (loaded.model, "gpt-6.1-sol");
    // Saving also makes this record the one the draft loader returns.
    EXPECT_EQ (ai::loadPromptDraft (folder()).id, record.id);

    // A bare element shows the defaults: apply when ready is on, and a default provider is set.
    const auto defaults = AiPromptRecord::fromXml (juce::XmlElement ("AIPrompt"));
    EXPECT_TRUE (defaults.applyWhenReady);
    EXPECT_EQ (defaults.provider, "Codex");
}

TEST_F (PromptRecords, OnlyThirtyTwoHexDigitIdsAreWritten)
{
    // Names, paths, upper-case hex, and 31 or 33 digits are all refused, so only exactly 32
    // lower-case hex digits pass.
    for (const auto* id : { "Draft", "Connection", "../x", "a.b", "0123456789ABCDEF0123456789abcdef",
                            "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0" })
    {
        AiPromptRecord record;
        record.id = id;
        EXPECT_FALSE (ai::savePromptRecord (folder(), record)) << id;
    }
    // The id is checked before the folder is created.
    EXPECT_FALSE (folder().exists()) << "nothing was written";
}

TEST_F (PromptRecords, HistoryIsNewestFirstAndSkipsOtherFiles)
{
    AiPromptRecord first, second;
    first.prompt = "first";
    second.prompt = "second";
    ASSERT_TRUE (ai::savePromptRecord (folder(), first));
    // The pause gives the second record a later updated time, which the newest-first order depends
    // on.
    juce::Thread::sleep (5);
    ASSERT_TRUE (ai::savePromptRecord (folder(), second));
    // Other XML files, a file that is not XML, and a record in a subfolder must all be skipped.
    tulvex::test::writeText (folder().getChildFile ("Connection.xml"), "<AIConnection kind=\"1\"/>");
    tulvex::test::writeText (folder().getChildFile ("Toolbar.xml"), "<AIToolbar random=\"1\"/>");
    tulvex::test::writeText (folder().getChildFile ("broken.xml"), "not xml at all");
    tulvex::test::writeText (folder().getChildFile ("sub/" + ai::newRecordId() + ".xml"),
                             "<AIPrompt prompt=\"deep\"/>");

    const auto history = ai::loadPromptHistory (folder());
    ASSERT_EQ (history.size(), 2u);
    EXPECT_EQ (history[0].prompt, "second");
    EXPECT_EQ (history[1].prompt, "first");

    // An unreadable draft falls back to the newest record, then to the defaults.
    tulvex::test::writeText (folder().getChildFile ("Draft.xml"), "garbage");
    EXPECT_EQ (ai::loadPromptDraft (folder()).prompt, "second");
    // A folder with no records gives a default record with an empty prompt.
    EXPECT_EQ (ai::loadPromptDraft (home.getChildFile ("empty")).prompt, "");
}

TEST_F (PromptRecords, VersionsHoldThreeFilesAndListNewestFirst)
{
    juce::XmlElement before ("PARAMS");
    before.setAttribute ("patchName", "Old");
    // The before state's aiRevision becomes the new revision's parent.
    before.setAttribute ("aiRevision", "0123456789abcdef0123456789abcdef");
    juce::XmlElement after ("PARAMS");
    after.setAttribute ("patchName", "New Glass");

    // Returns the path of the After file, inside a new folder named by a fresh record id.
    const auto path = ai::writeAiVersion (archive(), before, after, "make glass", "Glassy.", "AI API", "m1");
    ASSERT_TRUE (path.isNotEmpty());
    const juce::File afterFile (path);
    const auto folder = afterFile.getParentDirectory();
    EXPECT_TRUE (ai::isValidRecordId (folder.getFileName()));
    EXPECT_EQ (folder.getParentDirectory(), archive().getChildFile ("AI Versions"));

    const auto savedAfter = juce::parseXML (afterFile);
    ASSERT_NE (savedAfter, nullptr);
    // The saved After state names its own revision and its library file.
    EXPECT_EQ (savedAfter->getStringAttribute ("aiRevision"), folder.getFileName());
    EXPECT_EQ (savedAfter->getStringAttribute ("libraryFile"), path);
    EXPECT_EQ (savedAfter->getStringAttribute ("libraryCollection"), "AI Versions");
    EXPECT_TRUE (folder.getChildFile ("Before.q480q").existsAsFile());

    const auto revision = juce::parseXML (folder.getChildFile ("Revision.xml"));
    ASSERT_NE (revision, nullptr);
    EXPECT_EQ (revision->getTagName(), "AIRevision");
    const char* const order[] { "schema", "name", "summary", "prompt", "provider", "model", "created", "parent" };
    ASSERT_EQ (revision->getNumAttributes(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (revision->getAttributeName (i), order[i]);
    EXPECT_EQ (revision->getStringAttribute ("name"), "New Glass");
    EXPECT_EQ (revision->getStringAttribute ("parent"), "0123456789abcdef0123456789abcdef");

    // The pause makes the second version newer, so it is listed first.
    juce::Thread::sleep (5);
    // With no patchName in the after state, the version is listed as AI patch.
    const auto unnamed = ai::writeAiVersion (archive(), after, juce::XmlElement ("PARAMS"), "p", "s", "AI API", "m");
    ASSERT_TRUE (unnamed.isNotEmpty());
    // A folder without its Before file is not a version.
    const auto partial = archive().getChildFile ("AI Versions/" + ai::newRecordId());
    tulvex::test::writeText (partial.getChildFile ("Revision.xml"), "<AIRevision name=\"half\" created=\"9999\"/>");
    tulvex::test::writeText (partial.getChildFile ("After.q480q"), "<PARAMS/>");

    // The partial folder is skipped, so only the two written versions are listed.
    const auto versions = ai::listAiVersions (archive());
    ASSERT_EQ (versions.size(), 2u);
    EXPECT_EQ (versions[0].name, "AI patch");
    EXPECT_EQ (versions[1].name, "New Glass");
    EXPECT_EQ (versions[1].prompt, "make glass");
}
