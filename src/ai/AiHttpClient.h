#pragma once

#include "ai/AiConnection.h"
#include "ai/AiPatchReply.h"

#include <atomic>
#include <functional>
#include <thread>

namespace juce
{
class WebInputStream;
}

namespace tulvex::ai
{
class CredentialStore;

struct CodexPatchClient
{
    // What the watchdog reports once per whole second of an exchange.
    struct Progress
    {
        int elapsedSeconds = 0;
        int secondsSinceData = 0;
        bool receiving = false; // any response bytes so far
    };
};

enum class RequestMode
{
    generate,
    listModels,
};

// The limits of one exchange. Tests shorten them; the assistant uses the defaults.
struct RequestLimits
{
    double generateSeconds = 180.0;
    double listModelsSeconds = 15.0;
    int connectTimeoutMs = 180000;
    int watchdogTickMs = 40;
    size_t largestBody = 2097152;
};

struct RequestOptions
{
    RequestLimits limits;
    CredentialStore* credentials = nullptr; // null: the system store
};

using CancelCheck = std::function<bool()>;
using ProgressReport = std::function<void (CodexPatchClient::Progress)>;

// One HTTP exchange with an API connection, on the calling (job) thread: the generation POST or
// the model-list GET. Every outcome is a text in the result; a stored key is read here only.
AiPatchReply requestApiPatch (AiConnection connection, const juce::String& prompt, const CancelCheck& isCancelled,
                              const ProgressReport& progress, RequestMode mode, const RequestOptions& options = {});

juce::var buildApiRequestBody (const AiConnection& connection, const juce::String& prompt);
juce::String buildApiRequestHeaders (const AiConnection& connection);

// The model-list URL of an endpoint, or empty when its path does not end as the kind's does.
juce::String modelListUrl (const AiConnection& connection);

// What the requesting thread and the watchdog share for one exchange.
struct ExchangeState
{
    std::atomic<bool> stop { false };
    std::atomic<bool> timedOut { false };
    std::atomic<int64_t> receivedBytes { 0 };
    double startMs = 0.0;
    double limitSeconds = 0.0;
    int tickMs = 40;
    CancelCheck isCancelled;
    ProgressReport progress;
    juce::WebInputStream* stream = nullptr;
};

// The watchdog thread's body: reports progress, and cancels the stream on a user cancel or when
// the time limit passes.
void runRequestWatchdog (ExchangeState& state);

// Runs the watchdog beside one exchange; stopping sets the flag and joins.
class RequestWatchdog
{
public:
    explicit RequestWatchdog (ExchangeState& state);
    ~RequestWatchdog();

private:
    ExchangeState& state;
    std::thread thread;
};

} // namespace tulvex::ai
