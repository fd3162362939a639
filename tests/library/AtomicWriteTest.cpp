#include "ai/AiVersions.h"
#include "editor/UserSettings.h"
#include "library/AtomicWrite.h"
#include "library/Favorites.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchFiles.h"
#include "library/UserPresets.h"

#include <csignal>
#include <map>
#include <stdexcept>
#include <sys/resource.h>

namespace tulvex::test
{
namespace
{
using AtomicWrite = TemporaryHome;

// Makes every write past `bytes` into a regular file fail, as a full disk does (EFBIG instead of
// ENOSPC), without the signal that would end the process. Permissions cannot do this: the tests
// may run as root.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};

constexpr rlim_t sizeLimit = 2048;

// Every file under `folder`, hidden ones too, with its content.
std::map<juce::String, juce::String> filesUnder (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        files[file.getRelativePathFrom (folder)] = file.loadFileAsString();
    return files;
}

// A patch whose file is several times the size limit.
juce::XmlElement bigPatch (const juce::String& name)
{
    juce::XmlElement xml ("PARAMS");
    xml.setAttribute ("patchName", name);
    for (int i = 0; i < 200; ++i)
    {
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", "osc" + juce::String (i % 24 + 1) + ".k" + juce::String (i));
        param->setAttribute ("value", 0.125 * i);
    }
    return xml;
}

TEST_F (AtomicWrite, TheOldFileReadsAsBeforeWhileTheNewOneIsWrittenAndAfterAnInterruption)
{
    const auto target = documents().getChildFile ("target.txt");
    writeText (target, "old content");

    // Part of the new content is already on disk when the target is read.
    juce::String seenMidWrite;
    ASSERT_TRUE (writeThroughTemporary (target, [&] (juce::OutputStream& out) {
        out << juce::String::repeatedString ("new ", 5000);
        out.flush();
        seenMidWrite = target.loadFileAsString();
        out << "end";
    }));
    EXPECT_EQ (seenMidWrite, "old content");
    EXPECT_EQ (target.loadFileAsString(), juce::String::repeatedString ("new ", 5000) + "end");

    // A writer that stops half-way by throwing leaves the last complete file and nothing else.
    const auto before = filesUnder (documents());
    EXPECT_THROW (writeThroughTemporary (target,
                                         [] (juce::OutputStream& out) {
                                             out << "half of it";
                                             out.flush();
                                             throw std::runtime_error ("interrupted");
                                         }),
                  std::runtime_error);
    EXPECT_EQ (filesUnder (documents()), before);
}

// Writers that take the stream over and seek back to finish their header, as a WAV writer does: the
// file is checked once they are done, and a writer's own failure keeps the old file too.
TEST_F (AtomicWrite, AWriterThatOwnsItsStreamIsCheckedWhenItIsDone)
{
    const auto target = documents().getChildFile ("take.bin");
    writeText (target, "old take");
    const auto body = juce::String::repeatedString ("sample ", 1000); // past sizeLimit

    // Writes a placeholder header and the body, then seeks back to fill the header in.
    const auto headerLast = [&body] (std::unique_ptr<juce::OutputStream> out) {
        out->writeString ("HEAD");
        out->writeString (body);
        out->setPosition (0);
        out->writeString ("DONE");
        out.reset();
        return juce::Result::ok();
    };

    {
        FileSizeLimit limit (sizeLimit);
        ASSERT_TRUE (limit.active);
        const auto result = writeStreamThroughTemporary (target, headerLast);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("disk")) << result.getErrorMessage();
    }
    EXPECT_EQ (filesUnder (documents()), (std::map<juce::String, juce::String> { { "take.bin", "old take" } }));

    const auto refused = writeStreamThroughTemporary (target, [] (std::unique_ptr<juce::OutputStream> out) {
        out->writeString ("half");
        out.reset();
        return juce::Result::fail ("no writer for this format");
    });
    EXPECT_EQ (refused.getErrorMessage(), "no writer for this format");
    EXPECT_EQ (filesUnder (documents()), (std::map<juce::String, juce::String> { { "take.bin", "old take" } }));

    // With room on the disk the header lands over the placeholder and the body stays whole
    // (writeString ends each string with a zero byte).
    ASSERT_TRUE (writeStreamThroughTemporary (target, headerLast, juce::TemporaryFile::useHiddenFile).wasOk());
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written.getSize(), (size_t) 4 + 1 + (size_t) body.length() + 1);
    EXPECT_EQ (written.toString().substring (0, 4), "DONE");
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (written.getData()) + 5, body.length()), body);
    EXPECT_EQ (filesUnder (documents()).size(), 1u);
}

// A write that fails part-way (the disk is full) leaves every kind of file the library writes as
// it was, and leaves no partial file beside it.
TEST_F (AtomicWrite, AFailedWriteLeavesEveryKindOfFileAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void()> writeOld; // runs without the limit
        std::function<bool()> writeNew; // runs under it; true when it reports success
        std::function<void()> checkOld; // the old file still reads as it did
    };

    juce::String favoritePath;
    std::unique_ptr<juce::PropertiesFile> settings;
    const Case cases[] {
        { "user patch",
          [&] { ASSERT_TRUE (writeUserPatchFile (patches(), "Night", *juce::parseXML ("<PARAMS/>")).isNotEmpty()); },
          [&] {
              auto xml = bigPatch ("Night");
              return writeUserPatchFile (patches(), "Night", xml).isNotEmpty();
          },
          [&] {
              auto old = juce::parseXML (patches().getChildFile ("My Patches/Night.q480q"));
              ASSERT_NE (old, nullptr);
              EXPECT_EQ (old->getNumChildElements(), 0);
          } },
        { "favorite snapshot",
          [&] {
              favoritePath = writeFavorite (archive(), bigPatch ("Star"), "Star", "factory:1");
              ASSERT_TRUE (favoritePath.isNotEmpty());
              ASSERT_TRUE (setFavoriteState (archive(), favoritePath, true, "kept note", false));
          },
          [&] { return setFavoriteState (archive(), favoritePath, false, "lost note", true); },
          [&] {
              const auto listed = listFavorites (archive());
              ASSERT_EQ (listed.size(), 1u);
              EXPECT_EQ (listed[0].note, "kept note");
          } },
        { "module preset",
          [&] {
              ASSERT_TRUE (writeUserPreset ("dly", "Warm", { { ".fb", 0.25f } }));
          },
          [&] {
              std::vector<ModuleSetting> many;
              for (int i = 0; i < 400; ++i)
                  many.push_back ({ ".k" + juce::String (i), 0.5f });
              return writeUserPreset ("dly", "Warm", many);
          },
          [&] {
              const auto read = readUserPreset ("dly", "Warm");
              ASSERT_EQ (read.size(), 1u);
              EXPECT_FLOAT_EQ (read[0].value, 0.25f);
          } },
        { "AI version",
          [&] {
              ASSERT_TRUE (ai::writeAiVersion (archive(), juce::XmlElement ("PARAMS"), juce::XmlElement ("PARAMS"),
                                               "first", "First.", "AI API", "m1")
                               .isNotEmpty());
          },
          [&] {
              return ai::writeAiVersion (archive(), bigPatch ("Before"), bigPatch ("After"), "second", "Second.",
                                         "AI API", "m1")
                  .isNotEmpty();
          },
          [&] {
              const auto versions = ai::listAiVersions (archive());
              ASSERT_EQ (versions.size(), 1u);
          } },
        { "settings",
          [&] {
              settings = createUserSettings();
              settings->setValue ("lastFolder", "old");
              ASSERT_TRUE (saveUserSettings (*settings));
          },
          [&] {
              settings->setValue ("lastFolder", juce::String::repeatedString ("new", 2000));
              return saveUserSettings (*settings);
          },
          [&] { EXPECT_EQ (createUserSettings()->getValue ("lastFolder"), "old"); } },
    };

    for (const auto& c : cases)
    {
        c.writeOld();
        const auto before = filesUnder (home);
        ASSERT_FALSE (before.empty()) << c.what;
        bool reported = true;
        {
            FileSizeLimit limit (sizeLimit);
            ASSERT_TRUE (limit.active) << c.what;
            reported = c.writeNew();
        }
        EXPECT_FALSE (reported) << c.what << ": a failed write reported success";
        EXPECT_EQ (filesUnder (home), before) << c.what;
        c.checkOld();

        // With room on the disk the same write goes through.
        EXPECT_TRUE (c.writeNew()) << c.what;
        EXPECT_NE (filesUnder (home), before) << c.what;
    }

    // The settings file's own save, when it is deleted with a change pending, keeps the promise too.
    settings->setValue ("lastFolder", "kept");
    ASSERT_TRUE (saveUserSettings (*settings));
    settings->setValue ("lastFolder", juce::String::repeatedString ("lost", 2000));
    {
        FileSizeLimit limit (sizeLimit);
        settings.reset();
    }
    EXPECT_EQ (createUserSettings()->getValue ("lastFolder"), "kept");
}

} // namespace
} // namespace tulvex::test
