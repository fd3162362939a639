/*
 * Runs the assistant's request cycle on the message thread. generate checks the prompt, the
 * Animate switch and the connection, then saves a prompt record. It builds an AiRequestJob that
 * holds the live state and a scratch processor restored from that state. For direct connections
 * the job thread starts at once; for the other-app kind the request text waits in copiedRequest
 * until pasteResponse supplies the reply. applyCandidate commits a finished job's after-state, and
 * setPromptStatus writes each outcome back to the prompt record.
 */
#include "ai/AiAssistant.h"

#include "ai/AiVersions.h"
#include "ai/PatchPrompt.h"
#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"

namespace tulvex::ai
{
namespace
{
// The parameter state copies parameter values into its tree on a message-thread timer, which
// would race the job thread that owns the scratch tree. The timer is stopped on the message
// thread before it first fires; the job's state copies flush the values themselves, under the
// state's lock. The timer is a private base of the parameter state, reachable only by this cast.
void stopStateFlushTimer (TulvexProcessor& scratch)
{
    // Debug builds assert the message thread, because the timer belongs to it.
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    ((juce::Timer&) scratch.parameters).stopTimer();
}
} // namespace

AiAssistant::AiAssistant (TulvexProcessor& liveProcessor, const juce::File& archive) :
    live (liveProcessor), archiveFolder (archive), promptFolder (archive.getChildFile ("AI Prompts"))
{
}

bool AiAssistant::generate (const Request& request)
{
    // The text is trimmed, so a prompt of only whitespace is refused and the stored prompt carries
    // no padding.
    const auto text = request.text.trim();
    if (text.isEmpty())
    {
        statusText = "Describe the patch or change you want.";
        return false;
    }
    if ((bool) live.parameters.state.getProperty ("animOn", false))
    {
        statusText = "Pause Animate before generating so this patch stays stable.";
        return false;
    }
    // validate returns an empty string for a usable connection, otherwise the message to show.
    if (const auto error = request.connection.validate(); error.isNotEmpty())
    {
        statusText = error;
        return false;
    }

    // The record is cleared first so that the summary and status of the previous prompt do not
    // carry over.
    record = {};
    record.prompt = text;
    record.fresh = request.fresh;
    record.applyWhenReady = request.applyWhenReady;
    record.status = "Generating";
    record.model = request.model;
    record.provider = connectionKindName (request.connection.kind);
    // keepRack is recorded only together with fresh; otherwise it is false whatever the controls
    // say.
    record.keepRack = request.fresh && request.keepRack;
    // The record is saved before the old job is reset, so a failed write leaves any previous job
    // in place.
    if (! savePromptRecord (promptFolder, record))
    {
        statusText = "Could not save this prompt. Check the local archive is writable.";
        return false;
    }

    // Resetting the unique_ptr destroys the previous job before the new one is made.
    live.stopPreview();
    job.reset();
    waitingForPaste = false;

    job = std::make_unique<AiRequestJob>();
    // The scratch processor is restored from this state, and applyCandidate later commits against
    // it.
    job->before = live.createStateXml();
    job->fresh = record.fresh;
    job->prompt = record.prompt;
    job->applyWhenReady = record.applyWhenReady;
    job->keepRack = record.keepRack;
    job->model = record.model;
    job->connection = request.connection;
    job->requestOptions = requestOptions;
    job->roll = request.roll;

    // The scratch processor never morphs, animates or flushes on a timer: nothing but the job
    // thread drives it.
    job->scratch = std::make_unique<TulvexProcessor>();
    stopStateFlushTimer (*job->scratch);
    job->scratch->morpher.reset();
    job->scratch->restoreStateXml (*job->before);
    job->scratch->setAnimating (false);

    // The panel reads these flags while polling, so it treats the new job as pending.
    jobHandled = false;
    busy = true;

    // The full prompt is built here on the message thread from the scratch state, and the thread
    // is not started; pasteResponse starts it.
    if (request.connection.kind == otherAppKind)
    {
        copiedRequest = appendResponseSchema (buildPatchPrompt (*job->scratch, job->prompt, job->fresh, job->keepRack));
        waitingForPaste = true;
        statusText = "Request copied. Paste it into your AI app, then copy its full JSON reply and choose Paste "
                     "response here.";
        return true;
    }

    job->startThread();
    return true;
}

void AiAssistant::checkConnection (const AiConnection& controlsConnection)
{
    live.stopPreview();
    job.reset();
    waitingForPaste = false;

    job = std::make_unique<AiRequestJob>();
    job->checkOnly = true;
    job->connection = controlsConnection;
    job->requestOptions = requestOptions;
    jobHandled = false;
    busy = true;
    statusText = "Checking connection...";
    job->startThread();
}

bool AiAssistant::pasteResponse (const juce::String& replyText)
{
    // Only a job that waits for a pasted reply and whose thread is not running accepts one;
    // otherwise nothing changes.
    if (job == nullptr || ! waitingForPaste || job->isThreadRunning())
        return false;

    job->pastedReply = replyText;
    waitingForPaste = false;
    job->startThread();
    return true;
}

bool AiAssistant::applyCandidate()
{
    if (job == nullptr || ! job->done.load() || job->after == nullptr)
        return false;

    // On error the job is kept, so applying can be tried again.
    const auto error = commitAiVersion (live, *job->before, *job->after, job->prompt, job->summary, archiveFolder,
                                        connectionKindName (job->connection.kind), job->model);
    if (error.isNotEmpty())
    {
        setPromptStatus ("Needs attention", error);
        return false;
    }

    // The name is read before job.reset destroys the reply.
    const auto name = job->reply["name"].toString();
    live.stopPreview();
    job.reset();
    setPromptStatus ("Applied", name + " is saved in AI Versions. Undo restores your previous patch.");
    if (afterApply)
        afterApply();
    return true;
}

void AiAssistant::setPromptStatus (const juce::String& word, const juce::String& text)
{
    record.status = word;
    record.summary = text;
    // When the record cannot be written, the status line falls back to a fixed message whatever
    // word was given.
    statusText = savePromptRecord (promptFolder, record)
                     ? word + ". " + text
                     : juce::String ("Could not save prompt history. Your current patch is safe.");
}

} // namespace tulvex::ai
