// The one reader of XML files from outside, and the settings and assistant files read through
// it: each hostile file is refused, the reader's user starts from its defaults, and nothing the
// user had is deleted.

#include "ai/AiConnection.h"
#include "ai/AiPatchPanel.h"
#include "ai/PromptRecord.h"
#include "editor/UserSettings.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/HostileXmlFiles.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tulvex::test::hostileKinds;

class XmlFileReader : public tulvex::test::TemporaryHome
{
protected:
    void write (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }
};

TEST_F (XmlFileReader, RefusesEveryHostileFileAndReadsOurOwn)
{
    const auto file = home.getChildFile ("file.xml");
    for (const auto& kind : hostileKinds())
    {
        write (file, kind.text());
        const auto xml = tulvex::readXmlFile (file);
        // A wrong root is still XML; the callers compare the root themselves.
        EXPECT_EQ (xml != nullptr, kind.readableXml) << kind.name;
    }

    // Our own files: written by JUCE, with or without a byte order mark, nested to the limit.
    const auto patch = tulvex::test::goodPatchText ("Own");
    for (const auto& text :
         { patch, "\xef\xbb\xbf" + patch,
           "<PARAMS>" + tulvex::test::repeated ("<a>", 31) + tulvex::test::repeated ("</a>", 31) + "</PARAMS>" })
    {
        write (file, text);
        const auto xml = tulvex::readXmlFile (file);
        ASSERT_NE (xml, nullptr) << text.substr (0, 40);
        EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    }

    // The largest patch we write: twelve loops of 4096 events with the widest numbers.
    {
        TulvexProcessor source;
        auto xml = source.createStateXml();
        auto* loops = xml->createNewChildElement ("LOOPS");
        for (int i = 0; i < 12; ++i)
        {
            auto* loop = loops->createNewChildElement ("LOOP");
            loop->setAttribute ("key", "loop" + juce::String (i + 1));
            loop->setAttribute ("ev", juce::String (tulvex::test::repeated ("99999999:-10.0000:1,", 4096)));
        }
        ASSERT_TRUE (xml->writeTo (file));
        EXPECT_TRUE (tulvex::readXmlFile (file) != nullptr) << file.getSize();
    }

    // One level more is past the host state's limit; a file just over the size limit is refused
    // unread.
    write (file, "<PARAMS>" + tulvex::test::repeated ("<a>", 32) + tulvex::test::repeated ("</a>", 32) + "</PARAMS>");
    EXPECT_EQ (tulvex::readXmlFile (file), nullptr);
    write (file, "<PARAMS pad=\"" + std::string ((size_t) tulvex::largestInputFileSize, 'x') + "\"/>");
    EXPECT_EQ (tulvex::readXmlFile (file), nullptr);
    EXPECT_EQ (tulvex::readXmlFile (home.getChildFile ("missing.xml")), nullptr);
    EXPECT_EQ (tulvex::readXmlFile (home), nullptr);
}

TEST_F (XmlFileReader, HostileSettingsFileIsSetAsideAndTheSettingsStartAfresh)
{
    const auto settingsFile = home.getChildFile (".config/TULVEX/TULVEX.settings");
    const auto setAside = settingsFile.getSiblingFile ("TULVEX.settings.unreadable");
    for (const auto& kind : hostileKinds())
    {
        SCOPED_TRACE (kind.name);
        const auto text = kind.text();
        write (settingsFile, text);
        {
            auto settings = tulvex::createUserSettings();
            EXPECT_TRUE (settings->getBoolValue ("loadWithSavedLook", true));
            EXPECT_EQ (settings->getAllProperties().size(), 0);
            settings->setValue ("loadWithSavedLook", false);
            EXPECT_TRUE (settings->saveIfNeeded());
        }
        // A wrong root is readable XML: JUCE's own check refuses it and the file stays in place
        // until the save replaces it, as for any foreign file. Every other kind is kept aside.
        if (! kind.readableXml)
        {
            ASSERT_TRUE (setAside.existsAsFile());
            EXPECT_EQ (setAside.getSize(), (juce::int64) text.size());
            ASSERT_TRUE (setAside.deleteFile());
        }
        auto settings = tulvex::createUserSettings();
        EXPECT_FALSE (settings->getBoolValue ("loadWithSavedLook", true));
    }
}

TEST_F (XmlFileReader, HostileAssistantFilesGiveTheDefaults)
{
    const auto prompts = archive().getChildFile ("AI Prompts");
    tulvex::AiPromptRecord kept;
    kept.prompt = "A slow glassy pad";
    ASSERT_TRUE (tulvex::ai::savePromptRecord (prompts, kept));
    const auto keptId = kept.id;
    ASSERT_TRUE (prompts.getChildFile ("Draft.xml").deleteFile());

    for (const auto& kind : hostileKinds())
    {
        SCOPED_TRACE (kind.name);
        const auto text = kind.text();
        for (const auto* name : { "Draft.xml", "Toolbar.xml", "Hostile.xml" })
            write (prompts.getChildFile (name), text);
        write (tulvex::ai::connectionFile (prompts), text);

        // The draft falls back to the newest record in the history, which lists the good one.
        const auto history = tulvex::ai::loadPromptHistory (prompts);
        ASSERT_EQ (history.size(), 1u);
        EXPECT_EQ (history[0].id, keptId);
        EXPECT_EQ (tulvex::ai::loadPromptDraft (prompts).prompt, "A slow glassy pad");

        const auto connection = tulvex::ai::loadConnection (prompts);
        EXPECT_EQ (connection.kind, tulvex::AiConnection().kind);
        EXPECT_EQ (connection.endpoint, tulvex::AiConnection().endpoint);
        const auto toolbar = tulvex::ai::readAiToolbarPrefs (prompts);
        EXPECT_EQ (toolbar.random, tulvex::ai::AiToolbarPrefs().random);
        EXPECT_EQ (toolbar.repatch, tulvex::ai::AiToolbarPrefs().repatch);
    }
}

} // namespace
