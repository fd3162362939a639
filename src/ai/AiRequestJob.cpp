/*
 * Runs one assistant request on a worker thread, either a model-list check or a full generation.
 * The panel fills the public fields, starts the thread and polls the atomics. run writes message
 * and the results, then sets done as its final store. Generation moves stage from 1 to 3 as it
 * builds the prompt, obtains and applies the reply, and auditions the scratch processor, checking
 * for cancellation between steps.
 */
#include "ai/AiRequestJob.h"

#include "ai/PatchCandidate.h"
#include "ai/PatchPrompt.h"
#include "ai/ReplyExtraction.h"
#include "engine/TulvexProcessor.h"

namespace tulvex::ai
{

AiRequestJob::AiRequestJob() : juce::Thread ("VNX Codex patch") {}

AiRequestJob::~AiRequestJob()
{
    signalThreadShouldExit();
    // A timeout of -1 waits without limit, so the job is never destroyed while its thread still
    // runs.
    stopThread (-1);
}

void AiRequestJob::reportProgress (CodexPatchClient::Progress progress)
{
    // The HTTP client calls this while waiting, and the panel's timer reads these values to build
    // the progress line.
    elapsedSeconds.store (progress.elapsedSeconds);
    secondsSinceData.store (progress.secondsSinceData);
    receiving.store (progress.receiving);
}

void AiRequestJob::run()
{
    try
    {
        if (checkOnly)
            runCheck();
        else
            runGeneration();
    }
    catch (...)
    {
        // Any exception becomes a user message, and done is still set afterwards so the panel
        // stops waiting.
        message = "The request could not finish. Your prompt is saved and your patch is unchanged.";
    }
    done.store (true);
}

void AiRequestJob::runCheck()
{
    // Only the error of the listing matters here: an empty error means the connection works.
    message = requestApiPatch (
                  connection, {}, [this] { return isCancelled(); }, {}, RequestMode::listModels, requestOptions)
                  .error;
}

void AiRequestJob::runGeneration()
{
    const auto cancelled = [this] { return isCancelled(); };

    stage.store (1);
    const auto promptText = buildPatchPrompt (*scratch, prompt, fresh, keepRack);
    if (isCancelled())
    {
        message = "Cancelled.";
        return;
    }

    stage.store (2);
    // The pasted-text kind parses the reply locally, so it makes no HTTP request and reports no
    // progress.
    const auto received =
        connection.kind == otherAppKind
            ? extractPatchFromReply (pastedReply, false, connection.kind)
            : requestApiPatch (
                connection, promptText, cancelled, [this] (CodexPatchClient::Progress p) { reportProgress (p); },
                RequestMode::generate, requestOptions);
    message = received.error;
    reply = received.patch;

    if (message.isEmpty() && ! isCancelled())
    {
        stage.store (3);
        if (roll.has_value())
            applyRollOverrides (*roll, reply);
        if (const auto error = applyPatchCandidate (*scratch, *before, reply, fresh, keepRack); error.isNotEmpty())
        {
            // The scratch processor may already hold a partly applied candidate, but before and
            // the live patch are not replaced.
            message = "Candidate needs another try: " + error;
        }
        else
        {
            // With a roll, applyRollOverrides has already forced this field to false.
            const auto midiRequired = (bool) reply["midiRequired"];
            audition = auditionCandidate (*scratch, midiRequired, cancelled);
            // Only a fresh patch may get its master level raised after the audition.
            const auto lifted = fresh && applyLevelLift (*scratch, audition, midiRequired, cancelled);
            message = audition.error;
            after = scratch->createStateXml();
            summary = reply["summary"].toString();
            // The roll's tempo, direction and idea are written onto the scratch state, which is a
            // shared ValueTree handle, so the snapshot is taken again to include them.
            if (roll.has_value() && message.isEmpty())
            {
                auto state = scratch->parameters.state;
                state.setProperty ("generationTempo", roll->tempo, nullptr);
                state.setProperty ("lastSoundDirection", roll->direction, nullptr);
                state.setProperty ("patchIdea", roll->repatch ? "AI Repatch" : "AI Random", nullptr);
                after = scratch->createStateXml();
            }
            if (lifted)
                summary << " VNX raised the master level for a clearer audition.";
        }
    }

    // A late cancel replaces any earlier message, including an empty one that meant success.
    if (isCancelled())
        message = "Cancelled. Your patch is unchanged.";
}

} // namespace tulvex::ai
