#pragma once

#include "ai/AiRequestJob.h"
#include <optional>
#include "ai/PromptRecord.h"

class TulvexProcessor;

namespace tulvex::ai
{

// What the assistant panel does beneath its controls: starting generations and connection checks,
// taking a pasted reply, and applying a finished candidate. Message thread; the panel shows
// `statusText` and polls `job`.
class AiAssistant
{
public:
    AiAssistant (TulvexProcessor& liveProcessor, const juce::File& archive);

    // The request as the panel's controls give it.
    struct Request
    {
        juce::String text;
        bool fresh = false;
        bool keepRack = false;
        bool applyWhenReady = true;
        juce::String model = "gpt-6.1-sol";
        AiConnection connection;
        std::optional<AiRollRequest> roll;
    };

    // Starts a generation; false (and the reason in statusText) when no job was made.
    bool generate (const Request& request);
    void checkConnection (const AiConnection& controlsConnection);

    // The other AI app's reply for the waiting job; starts its thread.
    bool pasteResponse (const juce::String& replyText);

    // Saves the finished candidate as an AI version and applies it as one undo step.
    bool applyCandidate();

    void setPromptStatus (const juce::String& word, const juce::String& text);

    TulvexProcessor& live;
    juce::File archiveFolder;
    juce::File promptFolder; // archive folder / "AI Prompts"
    AiPromptRecord record;
    std::unique_ptr<AiRequestJob> job;
    juce::String statusText;
    juce::String copiedRequest; // the request the panel puts on the clipboard for another AI app
    bool waitingForPaste = false;
    bool jobHandled = false;
    bool busy = false;
    std::function<void()> afterApply;
    RequestOptions requestOptions; // handed to every job
};

} // namespace tulvex::ai
