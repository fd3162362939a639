/*
 * Tests cover saving a TulvexProcessor's patch into collection folders under a temporary home.
 * They check how a free file name is chosen, how names are cleaned or refused, and that XML files
 * are written in one piece. They also check how collection folders and patch files are listed,
 * that files are read only with a PARAMS root, and that a saved file loads back with a single undo
 * step. setPlain and plain convert between a parameter's plain value and its 0..1 host value.
 * stateText turns the whole processor state into text, so a refusal can be checked as no change at
 * all.
 */
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/LibraryFolders.h"
#include "library/LibraryLoad.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchFiles.h"

namespace tulvex::test
{
namespace
{
using PatchFiles = TemporaryHome;

// Keeps only the file names, so listing order is compared without the folder paths.
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    for (const auto& file : files)
        result.add (file.getFileName());
    return result;
}

// The ASSERT only ends this helper, but the test is still marked failed when the id is unknown.
void setPlain (TulvexProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // The host call takes a 0..1 value, so the plain value is first mapped through the parameter's
    // range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reverses setPlain: reads the 0..1 value and maps it back into the parameter's range.
float plain (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

juce::String stateText (TulvexProcessor& processor)
{
    return processor.createStateXml()->toString();
}

TEST_F (PatchFiles, SavingOneNameTwiceFindsFreeNames)
{
    TulvexProcessor processor;
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
    };
    // Three naming rules for the second save: a plain name gets "2", a name ending in a digit gets
    // "_2", and a bracketed count goes up by one. So "Pad (4)" becomes "Pad (5)".
    const Case cases[] {
        { "Bright Drift", "Bright Drift.q480q", "Bright Drift2.q480q" },
        { "Pad 2", "Pad 2.q480q", "Pad 2_2.q480q" },     // a name ending in a digit gets an underscore
        { "Pad (4)", "Pad (4).q480q", "Pad (5).q480q" }, // a bracketed count goes on
    };
    for (const auto& c : cases)
    {
        // Each name is saved twice into "Live". The files remain for the later cases because the
        // home folder lasts for the whole test.
        const auto first = savePatchToCollection (processor, "Live", c.name);
        const auto second = savePatchToCollection (processor, "Live", c.name);
        EXPECT_EQ (first.getFileName(), c.first);
        EXPECT_EQ (second.getFileName(), c.second);
        EXPECT_TRUE (first.existsAsFile());

        const auto written = juce::parseXML (second);
        ASSERT_NE (written, nullptr);
        // The written file and the live state both carry the name actually used ("Bright Drift2"),
        // not the requested one. The collection label is "Saved / Live".
        EXPECT_EQ (written->getStringAttribute ("patchName"), second.getFileNameWithoutExtension());
        EXPECT_EQ (processor.parameters.state["patchName"].toString(), second.getFileNameWithoutExtension());
        EXPECT_EQ (processor.parameters.state["libraryFile"].toString(), second.getFullPathName());
        EXPECT_EQ (processor.parameters.state["libraryCollection"].toString(), "Saved / Live");
    }
}

TEST_F (PatchFiles, IllegalCharactersAreRemovedAndEmptyNamesRefused)
{
    TulvexProcessor processor;
    struct Case
    {
        const char* name;
        const char* fileName; // nullptr: refused
    };
    // Cleaning trims the outer spaces, removes the listed characters and keeps inner spaces. For
    // example, "  Night/Drive: 2  " becomes "NightDrive 2". A name with nothing left after
    // cleaning is refused.
    const Case cases[] {
        { "  Night/Drive: 2  ", "NightDrive 2.q480q" },
        { "a\"#@,;:<>*^|?\\/b", "ab.q480q" },
        { "   ", nullptr },
        { "", nullptr },
        { "/:?*", nullptr }, // nothing left after cleaning: no hidden ".q480q"
    };
    for (const auto& c : cases)
    {
        // Refused names must leave the whole state text unchanged, including patchName and
        // libraryFile.
        const auto before = stateText (processor);
        const auto file = savePatchToCollection (processor, defaultCollectionName, c.name);
        if (c.fileName == nullptr)
        {
            EXPECT_EQ (file, juce::File()) << c.name;
            EXPECT_EQ (stateText (processor), before) << c.name;
            continue;
        }
        EXPECT_EQ (file.getFileName(), c.fileName);
        EXPECT_EQ (processor.parameters.state["patchName"].toString(), file.getFileNameWithoutExtension());
    }
    EXPECT_FALSE (patches().getChildFile ("My Patches/.q480q").exists());

    auto xml = processor.createStateXml();
    // The lower-level writer signals a refused name with an empty path instead of a default File.
    EXPECT_TRUE (writeUserPatchFile (patches(), "?*", *xml).isEmpty());

    // A long name is cut to 128 characters before the extension.
    const auto longName = juce::String::repeatedString ("x", 200);
    // For example, 200 "x" characters give a file name of 128 characters plus the extension.
    EXPECT_EQ (juce::File (writeUserPatchFile (patches(), longName, *xml)).getFileNameWithoutExtension().length(), 128);
}

TEST_F (PatchFiles, WriteUserPatchFileGoesToMyPatchesThroughTheProcessor)
{
    TulvexProcessor processor;
    auto xml = processor.createStateXml();
    // The processor's own writer puts files into "My Patches", and a second save under the same
    // name becomes "Quick2".
    const auto first = processor.writeUserPatchFile (patches(), "Quick", *xml);
    const auto second = processor.writeUserPatchFile (patches(), "Quick", *xml);
    EXPECT_EQ (first, patches().getChildFile ("My Patches/Quick.q480q").getFullPathName());
    EXPECT_EQ (second, patches().getChildFile ("My Patches/Quick2.q480q").getFullPathName());

    // The quick save draws its name, writes under it and names the live patch; the same seed
    // gives the same name, so the second save takes the next free name.
    juce::Random firstDraw (77), secondDraw (77);
    const auto path = processor.saveUserPatch (firstDraw, patches());
    const auto saved = juce::File (path);
    EXPECT_EQ (saved.getParentDirectory(), patches().getChildFile ("My Patches"));
    EXPECT_TRUE (saved.getFileNameWithoutExtension().containsChar (' '));
    EXPECT_EQ (processor.parameters.state["patchName"].toString(), saved.getFileNameWithoutExtension());
    // Unlike savePatchToCollection, the quick save does not record libraryFile.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("libraryFile"));
    const auto again = juce::File (processor.saveUserPatch (secondDraw, patches()));
    EXPECT_EQ (again.getFileNameWithoutExtension(), saved.getFileNameWithoutExtension() + "2");

    // "Patches" blocked by a plain file: nothing can be created below it.
    patches().deleteRecursively();
    writeText (patches(), "not a folder");
    const auto before = stateText (processor);
    juce::Random blocked (5);
    EXPECT_TRUE (processor.saveUserPatch (blocked, patches()).isEmpty());
    EXPECT_EQ (savePatchToCollection (processor, "My Patches", "Blocked"), juce::File());
    EXPECT_EQ (stateText (processor), before);
}

TEST_F (PatchFiles, WriteXmlFileIsAtomicAndUsesTheDefaultTextFormat)
{
    juce::XmlElement xml ("PARAMS");
    xml.setAttribute ("a", "1");
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "osc1.timbre");

    const auto target = archive().getChildFile ("Deep/Er/file.xml");
    ASSERT_TRUE (writeXmlFile (target, xml));
    // The exact default format: CRLF line ends, an empty line after the declaration, and a
    // two-space indent for children.
    EXPECT_EQ (target.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS a=\"1\">\r\n  "
                                          "<PARAM id=\"osc1.timbre\"/>\r\n</PARAMS>\r\n");

    // A parent that cannot be created fails, and a target blocked by a folder keeps its content.
    writeText (archive().getChildFile ("Plain"), "file");
    EXPECT_FALSE (writeXmlFile (archive().getChildFile ("Plain/x.xml"), xml));
    // Writing to "Busy" must fail because it is a folder, and the folder's content must survive.
    ASSERT_TRUE (archive().getChildFile ("Busy/inner").createDirectory().wasOk());
    EXPECT_FALSE (writeXmlFile (archive().getChildFile ("Busy"), xml));
    EXPECT_TRUE (archive().getChildFile ("Busy/inner").isDirectory());
    // No temporary file is left behind: only the written file and the blocking one remain.
    EXPECT_EQ (archive().findChildFiles (juce::File::findFiles, true).size(), 2);
}

TEST_F (PatchFiles, CollectionsAndFilesSortIgnoringCase)
{
    // Creating the library folders must also create "My Patches".
    ensureLibraryFolders();
    EXPECT_TRUE (patches().getChildFile ("My Patches").isDirectory());

    for (const char* folder : { "Beta", "alpha", ".hidden", "Zeta" })
        ASSERT_TRUE (patches().getChildFile (folder).createDirectory().wasOk());
    writeText (archive().getChildFile ("Favorites/x.q480q"), "<PARAMS/>");
    // Names sort without regard to case, and the dotted name sorts first. "Favorites" is in the
    // archive folder, not under patches(), so it is not a collection.
    EXPECT_EQ (collectionFolderNames().joinIntoString ("|"), ".hidden|alpha|Beta|My Patches|Zeta");
    EXPECT_EQ (libraryRoot(), collectionFolderNames());

    for (const char* file : { "Banana.q480q", "apple.q480q", "cherry.q480q", "notes.txt", "Deeper/inner.q480q" })
        writeText (patches().getChildFile ("alpha").getChildFile (file), "<PARAMS/>");
    // Only .q480q files directly inside the folder are listed, sorted without regard to case.
    // notes.txt and the file in "Deeper" are left out.
    EXPECT_EQ (names (listPatchFiles ("alpha")).joinIntoString ("|"), "apple.q480q|Banana.q480q|cherry.q480q");
    EXPECT_TRUE (listPatchFiles ("Missing").isEmpty());
}

TEST_F (PatchFiles, ReadingChecksTheRootElementIgnoringCase)
{
    struct Case
    {
        const char* content;
        bool accepted;
    };
    // The root must be named PARAMS in any case. Other roots, text that is not XML and an empty
    // file are all refused.
    const Case cases[] {
        { "<PARAMS a=\"1\"/>", true }, { "<params a=\"1\"/>", true }, { "<PARAMETERS/>", false },
        { "<CABINET/>", false },       { "not xml at all", false },   { "", false },
    };
    for (const auto& c : cases)
    {
        const auto file = patches().getChildFile ("My Patches/case.q480q");
        writeText (file, c.content);
        EXPECT_EQ (readPatchFile (file) != nullptr, c.accepted) << c.content;
    }
    EXPECT_EQ (readPatchFile (patches().getChildFile ("missing.q480q")), nullptr);
}

TEST_F (PatchFiles, AForeignRootIsRefusedAndNothingChanges)
{
    TulvexProcessor processor;
    setPlain (processor, "osc1.timbre", 7.0f);
    const auto before = stateText (processor);
    // The undo count is recorded so the test can show that a refused load adds no undo entry.
    const auto undoSteps = processor.getUndoEntryCount();

    for (const char* content : { "<RACK><PARAM id=\"osc1.timbre\" value=\"2\"/></RACK>", "<<>> no xml" })
    {
        const auto file = patches().getChildFile ("My Patches/Foreign.q480q");
        writeText (file, content);
        // The row is built by hand, as if the list had offered the file under My Patches.
        vorn::PatchEntry row;
        row.name = "Foreign";
        row.collection = "Saved / My Patches";
        row.file = file.getFullPathName();

        // Both a foreign root and broken XML must fail the load and leave the state and undo
        // history exactly as they were.
        EXPECT_FALSE (loadLibraryEntry (processor, row, true));
        EXPECT_EQ (stateText (processor), before);
        EXPECT_EQ (processor.getUndoEntryCount(), undoSteps);
    }
    EXPECT_STREQ (patchLoadFailedStatus, "Could not load this patch. Your current patch is still open.");
    EXPECT_STREQ (patchLoadFailedMessage, "The saved patch is unreadable. Your current patch is still open.");
}

TEST_F (PatchFiles, APatchFileRoundTripsThePatch)
{
    TulvexProcessor processor;
    // Rack 2 sets CABINET modules and CABLES. Rack 0 is set later so that loading must bring those
    // back.
    processor.setStarterRack (2);
    setPlain (processor, "osc1.timbre", 6.5f);
    setPlain (processor, "envA1.attack", 0.25f);
    processor.parameters.state.setProperty ("theme", 9, nullptr);
    const auto saved = savePatchToCollection (processor, "Round", "Trip");
    ASSERT_TRUE (saved.existsAsFile());
    const auto savedState = processor.createStateXml();

    // Change everything the file holds, then open it again.
    processor.setStarterRack (0);
    setPlain (processor, "osc1.timbre", 1.0f);
    setPlain (processor, "envA1.attack", 2.0f);
    processor.parameters.state.setProperty ("theme", 3, nullptr);

    // The row points at the saved file under its collection label "Saved / Round".
    const auto row = fileRow ("Trip", "Saved / Round", saved.getFullPathName());
    ASSERT_TRUE (loadLibraryEntry (processor, row, true));
    EXPECT_NEAR (plain (processor, "osc1.timbre"), 6.5f, 1.0e-4f);
    EXPECT_NEAR (plain (processor, "envA1.attack"), 0.25f, 1.0e-4f);
    // theme comes back as 9 because the third argument is true, so the saved look is applied.
    EXPECT_EQ ((int) processor.parameters.state["theme"], 9);
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABINET")["modules"].toString(),
               savedState->getChildByName ("CABINET")->getStringAttribute ("modules"));
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABLES").getNumChildren(),
               savedState->getChildByName ("CABLES")->getNumChildElements());
    EXPECT_EQ (processor.parameters.state["libraryFile"].toString(), saved.getFullPathName());
    EXPECT_EQ (processor.parameters.state["libraryCollection"].toString(), "Saved / Round");

    // One undo step takes the load back; without the saved look the current look stays.
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_NEAR (plain (processor, "osc1.timbre"), 1.0f, 1.0e-4f);
    // With false, the parameters still load, but theme keeps its current value of 3.
    ASSERT_TRUE (loadLibraryEntry (processor, row, false));
    EXPECT_EQ ((int) processor.parameters.state["theme"], 3);
    EXPECT_NEAR (plain (processor, "osc1.timbre"), 6.5f, 1.0e-4f);
}

} // namespace
} // namespace tulvex::test
