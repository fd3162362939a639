#pragma once

#include "ai/AiConnection.h"
#include "ai/AiHttpClient.h"
#include "ai/AiRoll.h"
#include "ai/Audition.h"

#include <juce_core/juce_core.h>
#include <optional>

class TulvexProcessor;

namespace tulvex::ai
{

// One AI request on its own thread: a connection check, or a generation that builds the prompt,
// obtains a reply (HTTP or pasted text), applies it to the private scratch processor and
// auditions it. The assistant panel owns at most one and uses it as its Job.
//
// While the thread runs only it touches scratch, reply, after, audition, summary and message; the
// message thread reads them after it has seen `done`, which is stored last.
class AiRequestJob : public juce::Thread
{
public:
    AiRequestJob();
    // Asks the thread to exit and waits until it has: every blocking step polls the exit flag.
    ~AiRequestJob() override;

    void run() override;

    bool isCancelled() const { return threadShouldExit(); }
    void reportProgress (CodexPatchClient::Progress progress);

    bool checkOnly = false;
    bool fresh = false;
    bool keepRack = false;
    bool applyWhenReady = true;
    std::atomic<bool> done { false };
    std::atomic<bool> receiving { false };
    std::atomic<int> stage { 0 }; // 0 none, 1 prompt, 2 waiting for the reply, 3 checking and rendering
    std::atomic<int> elapsedSeconds { 0 };
    std::atomic<int> secondsSinceData { 0 };
    AiConnection connection;
    std::optional<AiRollRequest> roll; // a toolbar roll: its overrides go onto the reply
    juce::String pastedReply;
    juce::String prompt;
    juce::String message; // empty = success
    juce::String summary;
    juce::String model = "gpt-6.1-sol";
    juce::var reply;
    std::unique_ptr<juce::XmlElement> before;
    std::unique_ptr<juce::XmlElement> after;
    std::unique_ptr<TulvexProcessor> scratch;
    AuditionResult audition;

    RequestOptions requestOptions; // limits and credential store of the HTTP exchange

private:
    void runCheck();
    void runGeneration();

    JUCE_DECLARE_NON_COPYABLE (AiRequestJob)
};

} // namespace tulvex::ai
