/*
 * Runs one HTTP exchange for an API connection on the calling thread and turns its outcome into an
 * AiPatchReply. requestApiPatch validates the connection, fills a blank key from the credential
 * store, then either POSTs the body from buildApiRequestBody or GETs the URL from modelListUrl,
 * with headers from buildApiRequestHeaders. While the response is read, a RequestWatchdog thread
 * watches the clock; the two threads share one ExchangeState: the reader adds received bytes, and
 * the watchdog reports progress and cancels the stream on a user cancel or when the limit passes.
 * The outcomes are ranked into one text, and a successful generation goes to
 * extractPatchFromReply.
 */
#include "ai/AiHttpClient.h"

#include "ai/CredentialStore.h"
#include "ai/PatchPrompt.h"
#include "ai/PromptTexts.h"
#include "ai/ReplyExtraction.h"

namespace tulvex::ai
{
namespace
{
juce::var schemaObject()
{
    return juce::JSON::parse (responseSchemaText);
}

juce::String failedRequestText (int status)
{
    // jmax keeps the shown number at 0 or above; a request that never got a status leaves 0 here,
    // giving "HTTP 0".
    return "The API request failed (HTTP " + juce::String (juce::jmax (0, status))
           + "). Check the endpoint, model and structured-output support.";
}

juce::String statusText (int status)
{
    // Any status from 200 to 299 returns empty, meaning no error. Since redirects are not
    // followed, a 3xx arrives here as the final status.
    if (status == 401 || status == 403)
        return "The API rejected authentication. Check the key and account permissions in Connection settings.";
    if (status == 429)
        return "The API reported a rate or usage limit. Check your provider account.";
    if (status >= 300 && status <= 399)
        return "This endpoint redirects. Enter the final API endpoint; credentials are never forwarded.";
    if (status == 404)
        return "The API endpoint or model was not found. Check both in Connection settings.";
    if (status < 200 || status > 299)
        return failedRequestText (status);
    return {};
}
} // namespace

juce::var buildApiRequestBody (const AiConnection& connection, const juce::String& prompt)
{
    auto message = juce::var (new juce::DynamicObject());
    message.getDynamicObject()->setProperty ("role", "user");
    // The prompt always carries the schema text, also for kinds that get no response_format.
    message.getDynamicObject()->setProperty ("content", appendResponseSchema (prompt));

    auto body = juce::var (new juce::DynamicObject());
    auto* fields = body.getDynamicObject();
    fields->setProperty ("model", connection.model);
    fields->setProperty ("messages", juce::Array<juce::var> { message });
    fields->setProperty ("stream", false);

    // The claudeApiKind branch adds max_tokens and never a response_format, so structured only
    // changes the body of other kinds; with structured false they send just model, messages and
    // stream.
    if (connection.kind == claudeApiKind)
    {
        fields->setProperty ("max_tokens", 8192);
    }
    else if (connection.structured)
    {
        auto jsonSchema = juce::var (new juce::DynamicObject());
        jsonSchema.getDynamicObject()->setProperty ("name", "vnx_patch");
        jsonSchema.getDynamicObject()->setProperty ("strict", true);
        jsonSchema.getDynamicObject()->setProperty ("schema", schemaObject());

        auto format = juce::var (new juce::DynamicObject());
        format.getDynamicObject()->setProperty ("type", "json_schema");
        format.getDynamicObject()->setProperty ("json_schema", jsonSchema);
        fields->setProperty ("response_format", format);
    }
    return body;
}

juce::String buildApiRequestHeaders (const AiConnection& connection)
{
    juce::String headers ("Content-Type: application/json\r\n");
    // A blank key sends no credential header at all; claudeApiKind puts the key in x-api-key,
    // every other kind in a bearer Authorization header.
    if (connection.apiKey.isNotEmpty())
        headers << (connection.kind == claudeApiKind ? "x-api-key: " : "Authorization: Bearer ") << connection.apiKey
                << "\r\n";
    if (connection.kind == claudeApiKind)
        headers << "anthropic-version: 2023-06-01\r\n";
    return headers;
}

juce::String modelListUrl (const AiConnection& connection)
{
    const juce::String ending (connection.kind == claudeApiKind ? "messages" : "chat/completions");
    // Only an endpoint whose text ends exactly with the kind's path can be mapped. Example: an
    // endpoint ending in /v1/chat/completions loses those 16 characters and ends in /v1/models
    // instead; a trailing slash or query makes this return empty.
    if (! connection.endpoint.endsWith (ending))
        return {};

    return connection.endpoint.dropLastCharacters (ending.length()) + "models";
}

void runRequestWatchdog (ExchangeState& state)
{
    int lastReported = -1;
    int lastDataSecond = 0;
    int64_t lastBytes = 0;

    while (! state.stop.load())
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - state.startMs) / 1000.0;
        const auto whole = (int) elapsed;

        // lastDataSecond is the whole second in which the byte count last changed; with data last
        // seen in second 12 and now second 20, secondsSinceData is 8.
        const auto bytes = state.receivedBytes.load();
        if (bytes != lastBytes)
        {
            lastBytes = bytes;
            lastDataSecond = whole;
        }

        if (state.progress && whole != lastReported)
        {
            lastReported = whole;
            state.progress ({ whole, whole - lastDataSecond, bytes > 0 });
        }

        const auto cancelled = state.isCancelled && state.isCancelled();
        if (cancelled || elapsed >= state.limitSeconds)
        {
            // timedOut is set only for the time limit, so the caller can tell a timeout from a
            // cancel. Cancelling the stream also ends a read that is blocked on the network; the
            // loop then returns without waiting for stop.
            state.timedOut.exchange (! cancelled);
            state.stream->cancel();
            return;
        }

        juce::Thread::sleep (state.tickMs);
    }
}

// The thread starts at once and holds the state by reference, so the ExchangeState must outlive
// this object.
RequestWatchdog::RequestWatchdog (ExchangeState& s) : state (s), thread ([&s] { runRequestWatchdog (s); }) {}

RequestWatchdog::~RequestWatchdog()
{
    // Setting stop ends the loop within one tick, and join waits for it, so neither the state nor
    // the stream is touched after destruction.
    state.stop.exchange (true);
    thread.join();
}

AiPatchReply requestApiPatch (AiConnection connection, const juce::String& prompt, const CancelCheck& isCancelled,
                              const ProgressReport& progress, RequestMode mode, const RequestOptions& options)
{
    if (auto error = connection.validate(); error.isNotEmpty())
        return { {}, error };

    if (connection.kind != aiApiKind && connection.kind != claudeApiKind)
        return { {}, "Choose an API connection." };

    if (isCancelled && isCancelled())
        return { {}, "Cancelled." };

    if (connection.apiKey.isEmpty())
    {
        // connection is a copy, so a key filled in from the store never reaches the caller. A null
        // options.credentials means the system store.
        auto& store = options.credentials != nullptr ? *options.credentials : systemCredentialStore();
        const auto stored = store.read (connection.credentialTarget());
        if (stored.found)
            connection.apiKey = stored.secret;

        if (auto error = connection.validate(); error.isNotEmpty())
            return { {}, error };
    }

    const auto generate = mode == RequestMode::generate;
    auto address = connection.endpoint;
    if (! generate)
    {
        address = modelListUrl (connection);
        if (address.isEmpty())
            return { {}, "This custom endpoint cannot list models. Use Generate to test it." };
    }

    juce::URL url (address);
    if (generate)
        url = url.withPOSTData (juce::JSON::toString (buildApiRequestBody (connection, prompt), true, 15));

    juce::WebInputStream stream (url, generate);
    // Redirects are refused, so the key headers are never sent on to another address; a 3xx is
    // reported by statusText instead.
    stream.withCustomRequestCommand (generate ? "POST" : "GET")
        .withConnectionTimeout (options.limits.connectTimeoutMs)
        .withNumRedirectsToFollow (0)
        .withExtraHeaders (buildApiRequestHeaders (connection));

    ExchangeState state;
    state.startMs = juce::Time::getMillisecondCounterHiRes();
    state.limitSeconds = generate ? options.limits.generateSeconds : options.limits.listModelsSeconds;
    state.tickMs = options.limits.watchdogTickMs;
    state.isCancelled = isCancelled;
    state.progress = progress;
    state.stream = &stream;

    juce::MemoryOutputStream body (256);
    auto status = 0;
    auto tooLarge = false;
    auto streamFailed = false;
    {
        RequestWatchdog watchdog (state);

        if (stream.connect (nullptr))
        {
            status = stream.getStatusCode();
            char chunk[8192];
            while (! stream.isExhausted())
            {
                // Checked before each read as well as by the watchdog, so a cancel stops reading
                // at the next chunk.
                if ((isCancelled && isCancelled()) || state.timedOut.load())
                    break;

                const auto count = stream.read (chunk, (int) sizeof (chunk));
                if (count < 1)
                    break;

                body.write (chunk, (size_t) count);
                state.receivedBytes.fetch_add (count);
                // With the default limit of 2097152 bytes, the read that takes the body past it
                // sets tooLarge and cancels; the partial body is not parsed.
                if (body.getDataSize() > options.limits.largestBody)
                {
                    tooLarge = true;
                    stream.cancel();
                    break;
                }
            }
        }
        streamFailed = stream.isError();
    } // the watchdog is stopped and joined here, also when something above throws

    // The checks are ranked: a cancel wins over a timeout, which wins over an HTTP status, a
    // too-large body and a stream error. A failed connect leaves status 0, which statusText
    // already reports.
    if (isCancelled && isCancelled())
        return { {}, "Cancelled. Your current patch is unchanged." };
    if (state.timedOut.load())
        return { {}, "The AI server timed out. Try again or choose a faster model." };
    if (auto text = statusText (status); text.isNotEmpty())
        return { {}, text };
    if (tooLarge)
        return { {}, "The AI response is too large." };
    if (streamFailed)
        return { {}, failedRequestText (status) };
    // A model list that got this far succeeded; the empty reply carries no error.
    if (! generate)
        return {};

    return extractPatchFromReply (
        juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getDataSize()), true,
        connection.kind);
}

} // namespace tulvex::ai
