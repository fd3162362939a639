/*
 * Exercises the AI patch panel end to end against a local loopback HTTP server, an in-memory
 * credential store and a fresh temporary home. A fixture builds a panel around a live processor,
 * swaps in a test clock and counters for the apply and hide callbacks, and points the panel at a
 * server through the same controls a user sets. Tests drive the panel with clicks delivered as
 * posted messages and with direct calls to its timer callback. They then check the shown text,
 * which buttons are visible, the live patch digest, the undo history and the files written under
 * the archive. makePanel must run before useApi, and a job's result must be taken before its
 * result buttons are checked.
 */
#include "ai/AiPatchWindow.h"
#include "ai/AiVersions.h"
#include "ai/CredentialStore.h"
#include "ai/LoopbackHttpServer.h"
#include "support/Deadline.h"
#include "support/MessageLoop.h"
#include "ai/AiTestSupport.h"
#include "engine/TulvexProcessor.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchDigest.h"

#include <gtest/gtest.h>
#include <atomic>

using namespace tulvex;
using namespace tulvex::ai;
using tulvex::test::LoopbackHttpServer;

namespace
{
// Clicks are delivered as messages, as a person's would be: a disabled button ignores them.
void click (juce::Button& button)
{
    button.triggerClick();
    EXPECT_TRUE (tulvex::test::runPostedMessages()) << "the click was never delivered";
}

// Flushes posted messages so that text-change notifications reach the panel before the test reads
// its state.
void pump()
{
    EXPECT_TRUE (tulvex::test::runPostedMessages()) << "posted messages never ran";
}

// A complete patch reply named Sea Spray, which is the name tests look for in the live patchName
// after applying. The same text is sent wrapped in a provider envelope, or pasted inside a json
// code fence.
juce::String noisePatch()
{
    return R"({"name":"Sea Spray","summary":"Noise surf.","basePreset":-2,"caseSize":0,"modules":[["souA",-2],["out",-2]],)"
           R"("parameters":[["out.master",3]],"removeCables":[],"addCables":[["souA",0,"out",0,0],["souA",0,"out",1,0]],)"
           R"("theme":-1,"cableTheme":-1,"midiRequired":false})";
}

// Built on a temporary home, so the archive and documents folders start empty for each test.
class AiPanel : public tulvex::test::TemporaryHome
{
protected:
    void TearDown() override
    {
        // The panel is destroyed first, while the archive folder it was given still exists.
        panel.reset();
        TemporaryHome::TearDown();
    }

    // Connection.xml, Draft.xml and Toolbar.xml live here, and the tests below read them or break
    // them.
    juce::File promptFolder() const { return archive().getChildFile ("AI Prompts"); }

    void makePanel()
    {
        // The after-apply callback only counts calls. Tests expect it after an apply and after a
        // toolbar toggle.
        panel = std::make_unique<AiPatchPanel> (live, archive(), [this] { ++afterApplyCalls; });
        // Points the panel at the in-memory store, so the test can read a saved key back with
        // store.read.
        panel->credentials = &store;
        // Caps a stuck request at 20 seconds of generation and 5000 ms to connect.
        panel->assistant.requestOptions.limits.generateSeconds = 20.0;
        panel->assistant.requestOptions.limits.connectTimeoutMs = 5000;
        // Counts hides instead of closing anything. AiPatchWindow later installs its own callback
        // in place of this one.
        panel->hideCallback = [this] { ++hideCalls; };
        // The draft timer sees only nowMs, so time advances only when a test adds to it, as in the
        // 300 + 400 ms steps below.
        panel->clockMs = [this] { return nowMs; };
    }

    void useApi (const LoopbackHttpServer& server)
    {
        // Combo IDs are one above the kind constants, so aiApiKind + 1 selects the API connection.
        panel->connectionTypeBox.setSelectedId (aiApiKind + 1, juce::sendNotificationSync);
        panel->endpointEditor.setText (server.url ("/v1/chat/completions"));
        panel->modelEditor.setText ("test-model");
        pump(); // text changes arrive as messages; a new endpoint clears the key field
        // The key is typed only after pump, because the endpoint change clears the key field once
        // its message runs.
        panel->keyEditor.setText ("k");
        panel->patchModeBox.setSelectedId (2, juce::sendNotificationSync); // a new patch
    }

    // Runs the panel's timer until the job's result is taken; the messages shown on the way.
    juce::StringArray runUntilHandled (const std::function<void (const juce::String&)>& onMessage = nullptr)
    {
        juce::StringArray seen;
        // Bounds the loop so a job that never finishes fails the test instead of hanging it.
        const tulvex::test::Deadline deadline;
        // Stops when there is no job, when its result has been taken, or when the deadline passes.
        while (panel->assistant.job != nullptr && ! panel->assistant.jobHandled && ! deadline.passed())
        {
            // Drives the timer by hand, because the panel takes a finished job's result only when
            // its timer runs.
            panel->timerCallback();
            const auto text = panel->messageLabel.getText();
            // Keeps each distinct message once, in the order it first appeared, for the failure
            // report.
            seen.addIfNotAlreadyThere (text);
            if (onMessage)
                onMessage (text);
            // Gives the background request time to move between polls.
            juce::Thread::sleep (20);
        }
        // Also fails when the loop stopped because the job was null, since jobHandled then stays
        // false.
        EXPECT_TRUE (panel->assistant.jobHandled)
            << "the job's result was never taken; shown: " << seen.joinIntoString (" | ");
        return seen;
    }

    // Tests treat equal digests before and after as an unchanged live patch.
    juce::String liveDigest() { return patchDigest (*live.createStateXml(), false); }

    TulvexProcessor live;
    InMemoryCredentialStore store;
    std::unique_ptr<AiPatchPanel> panel;
    int afterApplyCalls = 0, hideCalls = 0;
    // Starts at 1000 ms and only moves when a test adds to it.
    double nowMs = 1000.0;
};
} // namespace

TEST (AiProgressText, StagesAndTheElapsedClock)
{
    // stage, elapsed seconds, seconds since the last data, and whether data is arriving, followed
    // by the expected text.
    struct Case
    {
        int stage, elapsed, sinceData;
        bool receiving;
        const char* expected;
    };
    // 125 seconds shows as 2:05 and 7 as 0:07. Stage 2 reads waiting in the first case and
    // generating in the others, so that word depends on the timing arguments, not on the stage
    // alone. Stages 3 and 1 give fixed text with no clock.
    const Case cases[] = {
        { 2, 125, 50, false,
          "m / waiting / 2:05 elapsed\nWaiting for the AI response. Cancel is available. Times out at 3 minutes." },
        { 2, 7, 3, true, "m / generating / 0:07 elapsed\nLast response update 3s ago. You can hide this window." },
        { 2, 60, 44, false, "m / generating / 1:00 elapsed\nWaiting for the AI response. You can hide this window." },
        { 3, 10, 0, false, "Checking routing and rendering a 24-second preview..." },
        { 1, 0, 0, false, "Preparing the module guide..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (progressText (c.stage, "m", c.elapsed, c.sinceData, c.receiving), c.expected);
}

TEST_F (AiPanel, ApiGenerationOffersTheCandidateAndApplySavesOneUndoStep)
{
    // The reply waits until the test has seen the panel busy: the panel's own timer, which turns
    // while a click is delivered, would otherwise take a job that finished meanwhile.
    std::atomic<bool> replyAllowed { false };
    // The handler blocks on the server's thread until the test allows the reply.
    LoopbackHttpServer server ([&] (const auto&) {
        tulvex::test::waitUntil ([&] { return replyAllowed.load(); });
        return LoopbackHttpServer::Response { 200, {}, tulvex::test::envelopeFor (aiApiKind, noisePatch()) };
    });
    // A destructor runs on every exit, including a failed ASSERT. Because the guard is declared
    // after the server, it is destroyed first and releases the waiting handler before the server
    // shuts down.
    const struct AllowReplyOnExit
    {
        std::atomic<bool>& allowed;
        ~AllowReplyOnExit() { allowed = true; }
    } allowReplyOnExit { replyAllowed };
    makePanel();
    useApi (server);
    // With apply turned off, the button reads Generate preview and a finished job only offers a
    // candidate.
    panel->applyToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (panel->generateButton.getButtonText(), "Generate preview");
    ASSERT_TRUE (panel->generateButton.isEnabled());

    panel->promptEditor.setText ("surf noise");
    const auto before = liveDigest();
    const auto undoBefore = live.getUndoEntryCount();
    click (panel->generateButton);
    EXPECT_TRUE (panel->cancelButton.isVisible());
    EXPECT_FALSE (panel->promptEditor.isEnabled());
    EXPECT_EQ (panel->progress, -1.0);

    // Allowed only after the busy state was checked, so the result cannot be taken during the
    // click.
    replyAllowed = true;
    runUntilHandled();
    EXPECT_EQ (panel->messageLabel.getText(),
               "Preview ready. Use After to hear it, then Apply + save to change the rack.");
    EXPECT_TRUE (panel->keepButton.isVisible());
    EXPECT_FALSE (panel->cancelButton.isVisible());
    // The candidate is held apart from the live processor until Keep is clicked.
    EXPECT_EQ (liveDigest(), before) << "nothing changes before Apply + save";

    click (panel->keepButton);
    // Keep adds undo entries, saves one AI version and hides the window.
    EXPECT_GT (live.getUndoEntryCount(), undoBefore);
    EXPECT_NE (liveDigest(), before);
    EXPECT_EQ (live.parameters.state["patchName"].toString(), "Sea Spray");
    EXPECT_EQ (listAiVersions (archive()).size(), 1u);
    EXPECT_EQ (hideCalls, 1) << "a successful apply hides the window";
    EXPECT_GE (afterApplyCalls, 1);
    // One step back is the old patch, and there is no step before it.
    ASSERT_TRUE (live.stepUndoHistory (-1));
    EXPECT_EQ (liveDigest(), before);
    EXPECT_FALSE (live.stepUndoHistory (-1));
}

TEST_F (AiPanel, ProgressCancelAndDiscardLeaveTheLivePatchAlone)
{
    // A reply that only trickles blanks, for longer than the test waits: the request stays in its
    // waiting stage until cancelled.
    const auto trickleMs = 2 * (int) tulvex::test::patience.count();
    LoopbackHttpServer server (
        [=] (const auto&) { return LoopbackHttpServer::Response { 200, {}, {}, 100, trickleMs, 1 }; });
    makePanel();
    useApi (server);
    panel->promptEditor.setText ("slow pad");
    const auto before = liveDigest();
    click (panel->generateButton);

    bool cancelled = false;
    // Cancels at the first generating message and only once, so later ticks just watch the job
    // wind down.
    const auto seen = runUntilHandled ([&] (const juce::String& text) {
        if (! cancelled && text.startsWith ("test-model / generating / "))
        {
            EXPECT_TRUE (text.contains (" elapsed\n")) << text;
            // Calls onClick directly so the cancelling message can be read before any posted
            // message or timer tick replaces it.
            panel->cancelButton.onClick();
            EXPECT_EQ (panel->messageLabel.getText(), "Cancelling request... Your current patch is safe.");
            cancelled = true;
        }
    });
    EXPECT_TRUE (cancelled) << seen.joinIntoString (" | ");
    EXPECT_EQ (panel->assistant.record.status, "Cancelled");
    EXPECT_FALSE (panel->keepButton.isVisible());
    EXPECT_EQ (liveDigest(), before);

    // A finished candidate that is discarded.
    LoopbackHttpServer quick ([] (const auto&) {
        return LoopbackHttpServer::Response { 200, {}, tulvex::test::envelopeFor (aiApiKind, noisePatch()) };
    });
    useApi (quick);
    panel->applyToggle.setToggleState (false, juce::sendNotificationSync);
    click (panel->generateButton);
    runUntilHandled();
    ASSERT_TRUE (panel->discardButton.isVisible());
    click (panel->discardButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Discarded. Your patch is unchanged.");
    // Discard drops the job entirely, and no AI version is saved.
    EXPECT_EQ (panel->assistant.job, nullptr);
    EXPECT_FALSE (panel->discardButton.isVisible());
    EXPECT_EQ (liveDigest(), before);
    EXPECT_TRUE (listAiVersions (archive()).empty());
}

TEST_F (AiPanel, OtherAppCopiesTheRequestAndPastesTheReply)
{
    // A stored kind 0 opens as the copy-and-paste connection.
    tulvex::test::writeText (promptFolder().getChildFile ("Connection.xml"), R"(<AIConnection kind="0"/>)");
    makePanel();
    EXPECT_EQ (panel->connectionTypeBox.getText(), "Other AI app / copy and paste");
    EXPECT_EQ (panel->generateButton.getButtonText(), "Copy AI request");
    EXPECT_FALSE (panel->endpointEditor.isVisible());
    EXPECT_EQ (panel->statusLabel.getText(), "Other AI app / manual exchange");

    // Cancelled before pasting.
    panel->patchModeBox.setSelectedId (2, juce::sendNotificationSync);
    panel->promptEditor.setText ("glass bells");
    click (panel->generateButton);
    EXPECT_TRUE (panel->pasteButton.isVisible());
    click (panel->cancelButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Cancelled. Your patch is unchanged.");
    EXPECT_FALSE (panel->pasteButton.isVisible());
    EXPECT_TRUE (panel->generateButton.isEnabled());

    panel->applyToggle.setToggleState (false, juce::sendNotificationSync);
    click (panel->generateButton);
    // Generate in this mode puts the full request text on the clipboard, ending with the user's
    // prompt.
    const auto request = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (request.contains ("\nUSER SOUND REQUEST:\nglass bells")) << request.substring (0, 200);

    // An empty clipboard is refused at once, with no job to wait for.
    juce::SystemClipboard::copyTextToClipboard ({});
    click (panel->pasteButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Copy the complete JSON response from your AI app first.");

    // The pasted reply goes through the same validation: an incomplete one is refused.
    juce::SystemClipboard::copyTextToClipboard ("{\"name\":");
    click (panel->pasteButton);
    runUntilHandled();
    EXPECT_EQ (panel->assistant.record.status, "Could not finish");

    // After the failed paste, a new request is needed to bring the paste button back.
    click (panel->generateButton);
    // A reply fenced as a json code block is accepted.
    juce::SystemClipboard::copyTextToClipboard ("```json\n" + noisePatch() + "\n```");
    click (panel->pasteButton);
    runUntilHandled();
    ASSERT_TRUE (panel->keepButton.isVisible()) << panel->messageLabel.getText();
    click (panel->keepButton);
    EXPECT_EQ (live.parameters.state["patchName"].toString(), "Sea Spray");
}

TEST_F (AiPanel, KeysGoToTheCredentialStoreAndNeverIntoAFile)
{
    makePanel();
    panel->connectionTypeBox.setSelectedId (aiApiKind + 1, juce::sendNotificationSync);
    panel->endpointEditor.setText ("https://api.example.test/v1/chat/completions");
    panel->modelEditor.setText ("m1");
    pump();

    // Refused because the key field is empty, although the endpoint and model are set.
    click (panel->saveKeyButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Enter a valid API connection and key first.");

    const juce::String key = "sk-unique-7f3a9c1e";
    panel->keyEditor.setText (key);
    click (panel->saveKeyButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Key saved in secure system storage.");
    // Keys are filed under the connection's credential target, which the test reads back directly.
    const auto stored = store.read (panel->currentConnection().credentialTarget());
    EXPECT_TRUE (stored.found);
    EXPECT_EQ (stored.secret, key);

    panel->promptEditor.setText ("a draft");
    panel->saveDraft();
    panel->saveAiToolbarPrefs();
    panel.reset();
    // Scans every file under documents after the draft, the preferences and the panel's teardown,
    // so none of them holds the key.
    for (const auto& file :
         documents().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_FALSE (file.loadFileAsString().contains (key)) << file.getFullPathName();
    EXPECT_TRUE (promptFolder().getChildFile ("Connection.xml").existsAsFile());

    // Claude keeps the fields and hides the structured toggle.
    makePanel();
    EXPECT_EQ (panel->connectionTypeBox.getSelectedId(), aiApiKind + 1);
    // Switching to Claude keeps the model text, shows the endpoint field and hides the structured
    // toggle.
    panel->connectionTypeBox.setSelectedId (claudeApiKind + 1, juce::sendNotificationSync);
    EXPECT_FALSE (panel->structuredToggle.isVisible());
    EXPECT_TRUE (panel->endpointEditor.isVisible());
    EXPECT_EQ (panel->modelEditor.getText(), "m1");

    click (panel->forgetKeyButton);
    EXPECT_EQ (panel->messageLabel.getText(), "Saved key removed.");
}

TEST_F (AiPanel, ToolbarPreferencesAndTheDraftTimer)
{
    makePanel();
    EXPECT_FALSE (readAiToolbarPrefs (promptFolder()).random);
    // A toggle click writes Toolbar.xml at once and calls the after-apply callback.
    click (panel->aiRandomToggle);
    EXPECT_TRUE (readAiToolbarPrefs (promptFolder()).random);
    EXPECT_FALSE (readAiToolbarPrefs (promptFolder()).repatch);
    EXPECT_EQ (afterApplyCalls, 1) << "the editor refreshes its toolbar";

    // A write that cannot happen leaves the toggle as the file says.
    const auto file = promptFolder().getChildFile ("Toolbar.xml");
    // Replaces the file with a non-empty directory, so a write to that path fails.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory().wasOk());
    tulvex::test::writeText (file.getChildFile ("keep"), "a directory in the way");
    click (panel->aiRepatchToggle);
    // The toggle falls back to the stored value when the write fails.
    EXPECT_FALSE (panel->aiRepatchToggle.getToggleState());
    EXPECT_EQ (panel->messageLabel.getText(), "Could not save AI button preferences.");

    // The draft is written 0.6 s after the last keystroke, not on each one.
    panel->promptEditor.setText ("warm drone");
    pump();
    // 300 ms is under the 0.6 s quiet time, so no draft is written yet.
    nowMs += 300.0;
    panel->timerCallback();
    EXPECT_NE (loadPromptDraft (promptFolder()).prompt, "warm drone");
    // 300 + 400 = 700 ms passes 0.6 s, so this tick writes the draft.
    nowMs += 400.0;
    panel->timerCallback();
    EXPECT_EQ (loadPromptDraft (promptFolder()).prompt, "warm drone");
}

TEST_F (AiPanel, FailedConnectionAndDraftWritesAreReportedAndTheDraftFollowsTheControls)
{
    makePanel();
    panel->connectionTypeBox.setSelectedId (aiApiKind + 1, juce::sendNotificationSync);
    panel->endpointEditor.setText ("https://api.example.test/v1/chat/completions");
    panel->modelEditor.setText ("test-model");
    pump();

    // The draft carries the model and provider the controls show.
    panel->promptEditor.setText ("glass bells");
    pump();
    // 700 ms is past the 0.6 s quiet time, so this tick writes the draft with the current
    // controls.
    nowMs += 700.0;
    panel->timerCallback();
    auto draft = loadPromptDraft (promptFolder());
    EXPECT_EQ (draft.prompt, "glass bells");
    EXPECT_EQ (draft.model, "test-model");
    EXPECT_EQ (draft.provider, "AI API");

    // A directory where each file goes makes its write fail for real (even as root).
    for (const auto* name : { "Connection.xml", "Draft.xml" })
    {
        const auto file = promptFolder().getChildFile (name);
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (file.createDirectory().wasOk());
        tulvex::test::writeText (file.getChildFile ("keep"), "a directory in the way");
    }

    // The model change is kept in memory and still counts as configured, even though saving it
    // failed.
    panel->modelEditor.setText ("other-model");
    pump();
    EXPECT_EQ (panel->messageLabel.getText(), "Could not save connection settings.");
    EXPECT_EQ (panel->currentConnection().model, "other-model");
    EXPECT_TRUE (panel->connectionReady) << "the connection in memory stays in force";
    EXPECT_EQ (panel->statusLabel.getText(), "AI API / configured; Check connection to test");

    panel->promptEditor.setText ("glass bells, slower");
    pump();
    nowMs += 700.0;
    panel->timerCallback();
    EXPECT_EQ (panel->messageLabel.getText(), "Could not save prompt history. Check the local archive is writable.");
    // The failed write still clears draftDirty, so after the report the draft is not left pending.
    EXPECT_FALSE (panel->draftDirty);
}

TEST_F (AiPanel, NarrowLayoutAndTheWindow)
{
    makePanel();
    panel->connectionTypeBox.setSelectedId (aiApiKind + 1, juce::sendNotificationSync);
    // heightFor takes the kind and whether the layout is narrow. A width of 620 uses the wide
    // layout, 930 high, with an 18-pixel margin.
    panel->setSize (620, AiPatchPanel::heightFor (aiApiKind, false));
    EXPECT_EQ (panel->getHeight(), 930);
    EXPECT_EQ (panel->titleLabel.getX(), 18);
    EXPECT_EQ (panel->pasteButton.getY(), panel->generateButton.getY());

    // At 470 the narrow layout applies. The margin drops to 12, so (470 - 24) / 2 = 223 per
    // half-width box.
    panel->setSize (470, 930);
    panel->connectionTypeBox.setSelectedId (claudeApiKind + 1, juce::sendNotificationSync);
    // In the narrow layout the Claude connection needs 76 pixels more than the 930 set before.
    EXPECT_EQ (panel->getHeight(), 930 + 76);
    EXPECT_EQ (panel->titleLabel.getX(), 12);
    EXPECT_EQ (panel->patchModeBox.getWidth(), (470 - 24) / 2);
    // In the narrow layout paste sits 6 pixels under generate, and keep sits under before, each
    // spanning the full inner width.
    EXPECT_EQ (panel->pasteButton.getY(), panel->generateButton.getBottom() + 6);
    EXPECT_EQ (panel->pasteButton.getWidth(), 470 - 24);
    EXPECT_EQ (panel->keepButton.getY(), panel->beforeButton.getBottom() + 6);
    EXPECT_EQ (panel->hideButton.getRight(), 470 - 12);

    // The window takes ownership of the panel, leaving the fixture's pointer empty, so TearDown's
    // reset does nothing.
    AiPatchWindow window (std::move (panel));
    auto* shown = window.panel;
    EXPECT_EQ (window.getName(), "AI Patch Assistant");
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
    // 400 is far below the panel's height, so the panel keeps its own heightFor height, narrow
    // whenever it is under 480 wide.
    window.setSize (500, 400);
    EXPECT_GE (shown->getWidth(), 280);
    EXPECT_EQ (shown->getHeight(), AiPatchPanel::heightFor (claudeApiKind, shown->getWidth() < 480));
    // Closing only hides the window and keeps the same panel, through the hide callback the window
    // installed.
    window.closeButtonPressed();
    EXPECT_EQ (hideCalls, 0) << "the window's own hide callback replaces the test's";
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.panel, shown);
}
