/*
 * Drives AiAssistant from request to applied patch, using a LoopbackHttpServer that answers as the
 * provider or, for the other-app connection kind, replies pasted through pasteResponse. Each test
 * builds a request with the fixture, calls generate, and polls the job's atomic done flag. It then
 * reads the job's message, stage, summary and candidate XML, and may call applyCandidate. The live
 * TulvexProcessor's patchDigest is taken before and after, so a test can show that nothing but a
 * successful Apply touches the live patch. Saved versions are read back from archive() with
 * listAiVersions.
 */
#include "ai/AiAssistant.h"
#include "ai/AiVersions.h"
#include "ai/CredentialStore.h"
#include "ai/PromptTexts.h"
#include "engine/TulvexProcessor.h"
#include "library/PatchDigest.h"

#include "ai/AiTestSupport.h"
#include "ai/LoopbackHttpServer.h"
#include "support/Deadline.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace tulvex;
using namespace tulvex::ai;
using tulvex::test::LoopbackHttpServer;

namespace
{
// A new rack of one noise source into both output channels at the given master level.
juce::String noisePatchText (const juce::String& master, const juce::String& modules)
{
    // The master level and module list are pasted in as raw text, not formatted numbers. This lets
    // tests supply values no float could print, such as integers past 64 bits.
    return R"({"name":"Sea Spray","summary":"Noise surf.","basePreset":-2,"caseSize":0,"modules":)" + modules
           + R"(,"parameters":[["out.master",)" + master
           + R"(]],"removeCables":[],"addCables":[["souA",0,"out",0,0],["souA",0,"out",1,0]],"theme":-1,"cableTheme":-1,"midiRequired":false})";
}

// The default modules are souA and out. Passing a list without out yields a candidate that lacks
// the output module, which the failure test relies on.
juce::String noisePatch (float master, const juce::String& modules = R"([["souA",-2],["out",-2]])")
{
    return noisePatchText (juce::String (master), modules);
}

// Waits until the job has reached `stage` (the request is out once it waits for the reply).
bool waitForStage (AiRequestJob& job, int stage)
{
    // The wait also ends when the thread stops. A job that fails before reaching the stage then
    // returns quickly, and the second read of stage reports that case as false.
    tulvex::test::waitUntil ([&] { return job.stage.load() >= stage || ! job.isThreadRunning(); });
    return job.stage.load() >= stage;
}

bool waitUntilDone (AiRequestJob& job)
{
    // Hands back waitUntil's own verdict so callers can ASSERT on it rather than read a job that
    // never finished.
    return tulvex::test::waitUntil ([&] { return job.done.load(); });
}

class AiRequests : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // The assistant is made after TemporaryHome::SetUp so that archive() already points into
        // the temporary home.
        assistant = std::make_unique<AiAssistant> (live, archive());
        // Keys come from the fixture's in-memory store, which outlives the assistant.
        assistant->requestOptions.credentials = &store;
        // A generation may take 20 seconds, ample for a loopback server. The failure test shortens
        // this limit so its trickling replies hit it.
        assistant->requestOptions.limits.generateSeconds = 20.0;
        assistant->requestOptions.limits.connectTimeoutMs = 5000;
    }

    void TearDown() override
    {
        // The assistant, and with it any running job, is destroyed before the temporary home is
        // torn down.
        assistant.reset();
        TemporaryHome::TearDown();
    }

    AiAssistant::Request request (const LoopbackHttpServer& server, bool fresh = true)
    {
        AiAssistant::Request r;
        // The padded text checks trimming: the first test expects record.prompt to read "surf
        // noise".
        r.text = "  surf noise  ";
        r.fresh = fresh;
        r.connection = tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions"), "k");
        return r;
    }

    // A 200 reply with no extra headers, wrapping the patch in the envelope for aiApiKind.
    static LoopbackHttpServer::Response answer (const juce::String& patch)
    {
        return { 200, {}, tulvex::test::envelopeFor (aiApiKind, patch) };
    }

    // The digest of the whole live state XML, used as a cheap equality check on the live patch.
    juce::String liveDigest() { return patchDigest (*live.createStateXml(), false); }

    TulvexProcessor live;
    InMemoryCredentialStore store;
    std::unique_ptr<AiAssistant> assistant;
};
} // namespace

TEST_F (AiRequests, AQuietNewPatchIsLiftedAppliedAsOneUndoStepAndSavedAsAVersion)
{
    LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (1.0f)); });
    const auto digestBefore = liveDigest();
    const auto undoBefore = live.getUndoEntryCount();

    ASSERT_TRUE (assistant->generate (request (server)));
    auto& job = *assistant->job;
    ASSERT_TRUE (waitUntilDone (job));
    EXPECT_EQ (job.message, "");
    // Stage 3 is where a successful generation ends. The audition raises the quiet master of 1.0
    // above 1.1 on the scratch processor and appends the note to the summary.
    EXPECT_EQ (job.stage.load(), 3);
    EXPECT_EQ (job.summary, "Noise surf. VNX raised the master level for a clearer audition.");
    EXPECT_GT (job.scratch->parameters.getRawParameterValue ("out.master")->load(), 1.1f);
    EXPECT_EQ (job.audition.error, "");
    // Until Apply, the job's record stays "Generating".
    EXPECT_EQ (liveDigest(), digestBefore) << "nothing reaches the live patch before Apply";
    EXPECT_EQ (assistant->record.status, "Generating");
    EXPECT_EQ (assistant->record.prompt, "surf noise");

    // Apply clears the job, adds undo history, and saves one AI version.
    ASSERT_TRUE (assistant->applyCandidate());
    EXPECT_EQ (assistant->job, nullptr);
    EXPECT_EQ (assistant->record.status, "Applied");
    EXPECT_EQ (assistant->statusText, "Applied. Sea Spray is saved in AI Versions. Undo restores your previous patch.");
    EXPECT_GT (live.getUndoEntryCount(), undoBefore);

    const auto versions = listAiVersions (archive());
    ASSERT_EQ (versions.size(), 1u);
    const juce::File folder (versions[0].folder);
    // Each version folder holds the patch before and after, plus a revision file.
    for (const auto* name : { "Before.q480q", "After.q480q", "Revision.xml" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;

    // The live state is tagged with the revision folder and points its library file at After.q480q
    // in the AI Versions collection.
    const auto& root = live.parameters.state;
    EXPECT_EQ (root["aiRevision"].toString(), folder.getFileName());
    EXPECT_EQ (root["libraryFile"].toString(), folder.getChildFile ("After.q480q").getFullPathName());
    EXPECT_EQ (root["libraryCollection"].toString(), "AI Versions");
    EXPECT_EQ (root["patchName"].toString(), "Sea Spray");
    EXPECT_EQ (live.getRackModuleKeys(), juce::StringArray ({ "souA", "out" }));
    EXPECT_NE (liveDigest(), digestBefore);

    // One step back is the old patch, and there is no step before it.
    ASSERT_TRUE (live.stepUndoHistory (-1));
    EXPECT_EQ (liveDigest(), digestBefore);
    EXPECT_FALSE (live.parameters.state.hasProperty ("aiRevision"));
    EXPECT_FALSE (live.stepUndoHistory (-1));
}

TEST_F (AiRequests, FailedAndCancelledRequestsLeaveTheLivePatchAlone)
{
    // Single blanks, never a whole read's worth, for twice the patience, under a time limit
    // further still: a cancelled request that waited for the server would outlast the waits below.
    const auto trickleMs = 2 * (int) tulvex::test::patience.count();
    const auto trickle = [=] (const auto&) { return LoopbackHttpServer::Response { 200, {}, {}, 100, trickleMs }; };
    // The time limit in seconds is trickleMs / 500, twice the trickle's own length. For example, a
    // patience of 5000 ms gives trickleMs 10000 and a 20-second limit.
    assistant->requestOptions.limits.generateSeconds = trickleMs / 500.0;
    const auto digestBefore = liveDigest();
    {
        // Without an out module, validation rejects the candidate: no after XML is built and Apply
        // refuses.
        LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (3.0f, R"([["souA",-2]])")); });
        ASSERT_TRUE (assistant->generate (request (server)));
        ASSERT_TRUE (waitUntilDone (*assistant->job));
        EXPECT_EQ (assistant->job->message, "Candidate needs another try: The patch needs The Bridge output module.");
        EXPECT_EQ (assistant->job->after, nullptr);
        EXPECT_FALSE (assistant->applyCandidate());
    }
    {
        // A master of 7 fails the audition as too loud, not validation.
        LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (7.0f)); });
        ASSERT_TRUE (assistant->generate (request (server)));
        ASSERT_TRUE (waitUntilDone (*assistant->job));
        EXPECT_EQ (assistant->job->message,
                   "The candidate is too loud. Try asking for lower source and output levels.");
    }
    {
        LoopbackHttpServer server (trickle);
        ASSERT_TRUE (assistant->generate (request (server)));
        // Stage 2 means the request is out and the job waits for the reply. The short sleep lets
        // it settle into reading the trickle.
        ASSERT_TRUE (waitForStage (*assistant->job, 2));
        juce::Thread::sleep (100);
        // Cancelling keeps stage at 2 and reports the patch as unchanged.
        assistant->job->signalThreadShouldExit();
        ASSERT_TRUE (waitUntilDone (*assistant->job)) << "the cancelled job still waits for the server";
        EXPECT_EQ (assistant->job->message, "Cancelled. Your patch is unchanged.");
        EXPECT_EQ (assistant->job->stage.load(), 2);
    }
    {
        // Destroying a job mid-request waits for its thread, which the watchdog frees at once.
        LoopbackHttpServer server (trickle);
        ASSERT_TRUE (assistant->generate (request (server)));
        ASSERT_TRUE (waitForStage (*assistant->job, 2));
        juce::Thread::sleep (100);
        assistant->job.reset();
        // answeredInFull of 0 shows the reset did not wait out the whole trickle.
        EXPECT_EQ (server.answeredInFull(), 0) << "destroying the job waited for the server";
    }
    // Across all four failures the live patch is untouched and no undo step was pushed.
    EXPECT_EQ (liveDigest(), digestBefore);
    EXPECT_EQ (live.getUndoEntryCount(), 0);
}

TEST_F (AiRequests, ARollsCandidateCarriesItsTempoDirectionAndIdea)
{
    for (const bool repatch : { false, true })
    {
        LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (3.0f)); });
        auto r = request (server);
        // The roll request carries a tempo and direction that must come back as attributes of the
        // candidate's after XML. Its patchIdea reads "AI Repatch" or "AI Random" depending on the
        // flag.
        r.roll = tulvex::ai::buildRollRequest (live, repatch, 4242);
        ASSERT_TRUE (assistant->generate (r));
        ASSERT_TRUE (waitUntilDone (*assistant->job));
        ASSERT_EQ (assistant->job->message, "") << (int) repatch;
        ASSERT_NE (assistant->job->after, nullptr);
        const auto& after = *assistant->job->after;
        EXPECT_NEAR (after.getDoubleAttribute ("generationTempo"), r.roll->tempo, 1.0e-6);
        EXPECT_EQ (after.getIntAttribute ("lastSoundDirection", -1), r.roll->direction);
        EXPECT_EQ (after.getStringAttribute ("patchIdea"), repatch ? "AI Repatch" : "AI Random");
        // The job is dropped before this iteration's server goes out of scope.
        assistant->job.reset();
    }
}

TEST_F (AiRequests, ApplyRefusesWhenTheLivePatchChangedMeanwhile)
{
    LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (3.0f)); }, 2);
    struct Edit
    {
        const char* label;
        std::function<void (TulvexProcessor&)> change;
    };
    // Both a host-visible parameter and a plain state property count as a change to the live
    // patch.
    const Edit edits[] {
        { "knob",
          [] (TulvexProcessor& p) { p.parameters.getParameter ("osc1.coarse")->setValueNotifyingHost (0.9f); } },
        { "patch name", [] (TulvexProcessor& p) { p.parameters.state.setProperty ("patchName", "Mine", nullptr); } },
    };
    for (const auto& edit : edits)
    {
        ASSERT_TRUE (assistant->generate (request (server)));
        ASSERT_TRUE (waitUntilDone (*assistant->job));
        ASSERT_EQ (assistant->job->message, "");
        // The edit lands after the candidate is ready, so Apply must compare against the patch the
        // request started from.
        edit.change (live);

        EXPECT_FALSE (assistant->applyCandidate()) << edit.label;
        EXPECT_EQ (assistant->statusText,
                   "Needs attention. Your patch changed while AI was working. Generate again from "
                   "the current patch; your edits have been kept.");
        // Refusing keeps the candidate and saves no version.
        EXPECT_NE (assistant->job, nullptr) << "the candidate stays";
        EXPECT_TRUE (listAiVersions (archive()).empty());
    }
}

TEST_F (AiRequests, GenerateRefusesBeforeMakingAJob)
{
    LoopbackHttpServer server ([] (const auto&) { return answer (noisePatch (3.0f)); }, 0);
    auto blank = request (server);
    // Whitespace-only text is refused as blank, the same trimming that the first test sees on its
    // prompt.
    blank.text = " \n ";
    EXPECT_FALSE (assistant->generate (blank));
    EXPECT_EQ (assistant->statusText, "Describe the patch or change you want.");

    auto badConnection = request (server);
    // Plain HTTP is refused when the host is not localhost.
    badConnection.connection.endpoint = "http://example.com/v1/chat/completions";
    EXPECT_FALSE (assistant->generate (badConnection));
    EXPECT_EQ (assistant->statusText, "Use an HTTPS endpoint, or HTTP on localhost for a local model.");

    // While animOn is set on the live state, generate refuses.
    live.parameters.state.setProperty ("animOn", true, nullptr);
    EXPECT_FALSE (assistant->generate (request (server)));
    EXPECT_EQ (assistant->statusText, "Pause Animate before generating so this patch stays stable.");

    // All three refusals happen before a job exists, and none is written to the prompt history.
    EXPECT_EQ (assistant->job, nullptr);
    EXPECT_TRUE (loadPromptHistory (assistant->promptFolder).empty());
}

TEST_F (AiRequests, AnotherAppsPastedReplyTakesThePastePath)
{
    AiAssistant::Request r;
    r.text = "surf noise";
    r.fresh = true;
    // The other-app kind makes no HTTP call. generate copies the full request text, ending in the
    // response schema, and waits for a paste with the job's thread not started.
    r.connection.kind = otherAppKind;
    ASSERT_TRUE (assistant->generate (r));
    EXPECT_TRUE (assistant->waitingForPaste);
    EXPECT_FALSE (assistant->job->isThreadRunning());
    EXPECT_TRUE (assistant->copiedRequest.endsWith (juce::String (responseSchemaText) + schemaClosing));
    EXPECT_TRUE (assistant->copiedRequest.contains ("\nUSER SOUND REQUEST:\nsurf noise"));

    // Prose before the code fence makes the paste fail as incomplete JSON. A reply that is only
    // the fenced JSON, as in the second round, goes through to Apply.
    ASSERT_TRUE (assistant->pasteResponse ("Here you go:\n```json\n" + noisePatch (3.0f) + "\n```"));
    ASSERT_TRUE (waitUntilDone (*assistant->job));
    EXPECT_EQ (assistant->job->message,
               "The response is not a complete JSON patch. Copy the full JSON response or try generating again.")
        << "prose before the fence is not stripped";

    ASSERT_TRUE (assistant->generate (r));
    ASSERT_TRUE (assistant->pasteResponse ("```json\n" + noisePatch (3.0f) + "\n```"));
    ASSERT_TRUE (waitUntilDone (*assistant->job));
    EXPECT_EQ (assistant->job->message, "");
    ASSERT_TRUE (assistant->applyCandidate());
    EXPECT_EQ (listAiVersions (archive()).size(), 1u);
}

TEST_F (AiRequests, PastedRepliesAtTheIntegerAndTextEdgesNeverReachTheLivePatch)
{
    // Each of these passed once: the slot sum overflowed, the wide number wrapped to 3, the words
    // after the object were ignored.
    struct Case
    {
        const char* label;
        juce::String reply;
        juce::String message;
    };
    // Each case reaches the parser through the paste path, with no server: the largest int as a
    // module slot, a master past 64 bits, and trailing words.
    const Case cases[] {
        { "output at the last int slot", noisePatchText ("3", R"([["souA",-2],["out",2147483647]])"),
          "Candidate needs another try: A module does not fit in the case: out" },
        { "master 2^64+3", noisePatchText ("18446744073709551619", R"([["souA",-2],["out",-2]])"),
          "Candidate needs another try: Control value is out of range: out.master" },
        { "words after the reply", noisePatch (3.0f) + "\nLet me know if you want changes.",
          "The response is not a complete JSON patch. Copy the full JSON response or try generating again." },
    };

    const auto digestBefore = liveDigest();
    AiAssistant::Request r;
    r.text = "surf noise";
    r.fresh = true;
    r.connection.kind = otherAppKind;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (assistant->generate (r));
        ASSERT_TRUE (assistant->pasteResponse (c.reply));
        ASSERT_TRUE (waitUntilDone (*assistant->job));
        EXPECT_EQ (assistant->job->message, c.message);
        EXPECT_EQ (assistant->job->after, nullptr);
        EXPECT_FALSE (assistant->applyCandidate());
        // Every rejected case leaves the live patch, the AI versions and the undo history as they
        // were.
        EXPECT_EQ (liveDigest(), digestBefore);
    }
    EXPECT_TRUE (listAiVersions (archive()).empty());
    EXPECT_EQ (live.getUndoEntryCount(), 0);
}

TEST_F (AiRequests, ConnectionChecksListModelsWithoutStages)
{
    // An empty model list counts as a working connection.
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Response { 200, {}, R"({"data":[]})" }; });
    // A connection check runs as a job but never advances stage. Against a Claude-kind endpoint of
    // /v1/messages, it asks /v1/models on the same server.
    assistant->checkConnection (tulvex::test::apiConnection (claudeApiKind, server.url ("/v1/messages"), "k"));
    EXPECT_EQ (assistant->statusText, "Checking connection...");
    ASSERT_TRUE (waitUntilDone (*assistant->job));
    EXPECT_EQ (assistant->job->message, "");
    EXPECT_EQ (assistant->job->stage.load(), 0);
    EXPECT_EQ (server.requests()[0].path, "/v1/models");
}
