// The assistant's request job under ThreadSanitizer: a reply applied to the scratch processor and
// auditioned on the job thread while the message thread keeps running its timers, the parameter
// state's own flush timer among them. Built into the tsan executable (build-tsan).

#include "ai/AiAssistant.h"
#include "ai/CredentialStore.h"
#include "engine/TulvexProcessor.h"

#include "ai/AiTestSupport.h"
#include "ai/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace tulvex;
using namespace tulvex::ai;
using tulvex::test::LoopbackHttpServer;

namespace
{
// A new rack that sets several controls, so many parameter values wait to be flushed into the
// scratch state tree while the job goes on with it; quiet enough that the level lift renders
// again and moves the master once more.
juce::String quietNoisePatch()
{
    return R"({"name":"Night Surf","summary":"Noise waves.","basePreset":-2,"caseSize":0,)"
           R"("modules":[["souA",-2],["envA",-2],["out",-2]],)"
           R"("parameters":[["out.master",1],["envA1.attack",0.2],["envA1.decay",0.4],["envA2.mode",2]],)"
           R"("removeCables":[],"addCables":[["souA",0,"out",0,0],["souA",0,"out",1,0]],)"
           R"("theme":-1,"cableTheme":-1,"midiRequired":false})";
}

// Turns the message loop (timers, async updates) until the job is done.
bool runMessageLoopUntilDone (AiRequestJob& job, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! job.done.load() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return job.done.load();
}
} // namespace

TEST (AiJobTsan, RequestsAppliedAndAuditionedWhileTheMessageThreadRunsTimers)
{
    juce::TemporaryFile archiveFolder;
    ASSERT_TRUE (archiveFolder.getFile().createDirectory().wasOk());
    TulvexProcessor live;
    InMemoryCredentialStore store;
    AiAssistant assistant (live, archiveFolder.getFile());
    assistant.requestOptions.credentials = &store;
    assistant.requestOptions.limits.generateSeconds = 60.0;
    assistant.requestOptions.limits.connectTimeoutMs = 10000;

    LoopbackHttpServer server (
        [] (const auto&) {
            return LoopbackHttpServer::Response { 200, {}, tulvex::test::envelopeFor (aiApiKind, quietNoisePatch()) };
        },
        1, 600000);

    for (const bool pasted : { true, false })
    {
        SCOPED_TRACE (pasted ? "pasted reply" : "HTTP reply");
        AiAssistant::Request request;
        request.text = "night surf";
        request.fresh = true;
        request.connection = pasted ? AiConnection {}
                                    : tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions"), "k");
        if (pasted)
            request.connection.kind = otherAppKind;

        ASSERT_TRUE (assistant.generate (request));
        if (pasted)
        {
            ASSERT_TRUE (assistant.pasteResponse (quietNoisePatch()));
        }

        ASSERT_TRUE (runMessageLoopUntilDone (*assistant.job, 600.0));
        EXPECT_EQ (assistant.job->message, "");
        EXPECT_TRUE (assistant.job->summary.endsWith ("VNX raised the master level for a clearer audition."))
            << assistant.job->summary;

        // The message thread goes on with its timers a little while the finished job stands.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        ASSERT_TRUE (assistant.applyCandidate());
        EXPECT_EQ (live.parameters.state["patchName"].toString(), "Night Surf");
    }
    EXPECT_EQ (server.requests().size(), 1u);
}
