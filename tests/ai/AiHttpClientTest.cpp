/*
 * Tests requestApiPatch against a LoopbackHttpServer running on this machine. The tests cover the
 * headers and JSON body sent for each kind, the error text for each status or failure, time-out
 * and progress under a trickling reply, cancelling, where the key comes from, model-list requests,
 * and refusals made before any network use. Each request gets an InMemoryCredentialStore whose
 * read count shows whether a stored key was looked up, and never is the cancel callback that never
 * cancels.
 */
#include "ai/AiHttpClient.h"
#include "ai/CredentialStore.h"
#include "ai/PromptTexts.h"

#include "ai/AiTestSupport.h"
#include "ai/LoopbackHttpServer.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

using namespace tulvex;
using namespace tulvex::ai;
using tulvex::test::envelopeFor;
using tulvex::test::LoopbackHttpServer;

namespace
{
using Response = LoopbackHttpServer::Response;

// Short limits so the time-out cases take about a second.
RequestOptions quickOptions (CredentialStore& store, double generateSeconds = 20.0)
{
    // Generation and model listing share one limit, so a test can shorten both with one argument;
    // connecting may take up to 5000 ms.
    RequestOptions options;
    options.limits.generateSeconds = generateSeconds;
    options.limits.listModelsSeconds = generateSeconds;
    options.limits.connectTimeoutMs = 5000;
    options.credentials = &store;
    return options;
}

Response okResponse (int kind)
{
    // The minimal patch is wrapped in a json code fence inside the reply envelope for the given
    // kind, as a model's text reply would be.
    return { 200, "Content-Type: application/json\r\n",
             envelopeFor (kind, "```json\n" + tulvex::test::minimalPatchText() + "\n```") };
}

const auto never = [] { return false; };

// Position of the first header line of that name, or -1.
int headerPosition (const LoopbackHttpServer::Request& request, const juce::String& name)
{
    // The match ignores case and needs the colon, so only a whole header name matches; tests
    // compare the returned positions to check header order.
    for (int i = 0; i < request.headerLines.size(); ++i)
        if (request.headerLines[i].startsWithIgnoreCase (name + ":"))
            return i;
    return -1;
}
} // namespace

TEST (AiHttpClient, GenerationSendsTheProviderHeadersAndBodyAndReadsTheFencedPatch)
{
    struct Case
    {
        int kind;
        bool structured;
        const char* authHeader;
        const char* authValue;
    };
    // Chat-style connections send the key as a Bearer Authorization header whether structured or
    // not, while the Claude kind sends it bare in x-api-key.
    const Case cases[] {
        { aiApiKind, true, "Authorization", "Bearer sk-typed" },
        { aiApiKind, false, "Authorization", "Bearer sk-typed" },
        { claudeApiKind, false, "x-api-key", "sk-typed" },
    };

    for (const auto& c : cases)
    {
        // The trace value is kind * 10 plus 1 when structured, so each case prints a distinct
        // number.
        SCOPED_TRACE (c.kind * 10 + (int) c.structured);
        LoopbackHttpServer server ([&] (const auto&) { return okResponse (c.kind); });
        auto connection = tulvex::test::apiConnection (
            c.kind, server.url (c.kind == claudeApiKind ? "/v1/messages" : "/v1/chat/completions"), "sk-typed");
        connection.structured = c.structured;
        InMemoryCredentialStore store;

        const auto reply =
            requestApiPatch (connection, "PROMPT TEXT", never, {}, RequestMode::generate, quickOptions (store));

        ASSERT_EQ (reply.error, "");
        EXPECT_EQ (reply.patch["name"].toString(), "Quiet Glass");
        // A key typed into the connection is sent without reading the store.
        EXPECT_EQ (store.readCount(), 0) << "a typed key is used as it is";

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u);
        const auto& request = requests[0];
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, c.kind == claudeApiKind ? "/v1/messages" : "/v1/chat/completions");
        EXPECT_EQ (request.header ("Content-Type"), "application/json");
        EXPECT_EQ (request.header (c.authHeader), c.authValue);
        // Content-Type must come before the auth header, and for the Claude kind x-api-key comes
        // before the version header.
        EXPECT_LT (headerPosition (request, "Content-Type"), headerPosition (request, c.authHeader));
        if (c.kind == claudeApiKind)
        {
            EXPECT_EQ (request.header ("anthropic-version"), "2023-06-01");
            EXPECT_LT (headerPosition (request, "x-api-key"), headerPosition (request, "anthropic-version"));
            EXPECT_FALSE (request.hasHeader ("Authorization"));
        }
        else
        {
            EXPECT_FALSE (request.hasHeader ("anthropic-version"));
            EXPECT_FALSE (request.hasHeader ("x-api-key"));
        }

        const auto body = juce::JSON::parse (request.body);
        ASSERT_TRUE (body.isObject());
        EXPECT_EQ (body["model"].toString(), "test-model");
        EXPECT_EQ (body["stream"], juce::var (false));
        const auto* messages = body["messages"].getArray();
        ASSERT_NE (messages, nullptr);
        ASSERT_EQ (messages->size(), 1);
        EXPECT_EQ ((*messages)[0]["role"].toString(), "user");
        // The single user message is the prompt followed by the response schema's heading, text
        // and closing.
        EXPECT_EQ ((*messages)[0]["content"].toString(),
                   juce::String ("PROMPT TEXT") + schemaHeading + responseSchemaText + schemaClosing);

        const auto* fields = body.getDynamicObject();
        // max_tokens is sent only for the Claude kind, with the value 8192.
        EXPECT_EQ (fields->hasProperty ("max_tokens"), c.kind == claudeApiKind);
        if (c.kind == claudeApiKind)
        {
            EXPECT_EQ ((int) body["max_tokens"], 8192);
        }
        // response_format appears only for structured connections, as a strict json_schema named
        // vnx_patch whose schema requires 11 fields.
        EXPECT_EQ (fields->hasProperty ("response_format"), c.structured);
        if (c.structured)
        {
            EXPECT_EQ (body["response_format"]["type"].toString(), "json_schema");
            EXPECT_EQ (body["response_format"]["json_schema"]["name"].toString(), "vnx_patch");
            EXPECT_EQ (body["response_format"]["json_schema"]["strict"], juce::var (true));
            EXPECT_EQ (body["response_format"]["json_schema"]["schema"]["required"].size(), 11);
        }
    }
}

TEST (AiHttpClient, StatusesAndFailuresGiveTheirTexts)
{
    // The redirect target must never be asked: the key would go to another host.
    LoopbackHttpServer elsewhere ([] (const auto&) { return Response { 200, {}, "should not be reached" }; });
    // A 1 MiB body on a 403 must still give the authentication text.
    const std::string big (1 << 20, 'x');

    struct Case
    {
        const char* label;
        Response response;
        juce::String expected;
    };
    const Case cases[] {
        { "401",
          { 401, {}, "{}" },
          "The API rejected authentication. Check the key and account permissions in Connection settings." },
        { "403 with a large body",
          { 403, {}, big },
          "The API rejected authentication. Check the key and account permissions in Connection settings." },
        { "404", { 404, {}, "{}" }, "The API endpoint or model was not found. Check both in Connection settings." },
        { "429", { 429, {}, "{}" }, "The API reported a rate or usage limit. Check your provider account." },
        { "500",
          { 500, {}, "{}" },
          "The API request failed (HTTP 500). Check the endpoint, model and structured-output support." },
        { "302",
          { 302, "Location: " + elsewhere.url ("/v1/chat/completions") + "\r\n", "" },
          "This endpoint redirects. Enter the final API endpoint; credentials are never forwarded." },
        { "3 MiB", { 200, {}, std::string (3 << 20, ' ') }, "The AI response is too large." },
        { "no patch text",
          { 200, {}, R"({"choices":[{"message":{"content":""}}]})" },
          "The provider returned no patch text. Check model support or try another model." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LoopbackHttpServer server ([&] (const auto&) { return c.response; });
        InMemoryCredentialStore store;
        const auto reply =
            requestApiPatch (tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions"), "k"), "p",
                             never, {}, RequestMode::generate, quickOptions (store));
        EXPECT_EQ (reply.error, c.expected);
        // Every failure returns a void patch together with its error text.
        EXPECT_TRUE (reply.patch.isVoid());
    }
    // The 302 is reported as a redirect and never followed, so the second server gets no request.
    EXPECT_TRUE (elsewhere.requests().empty());
}

TEST (AiHttpClient, AClosedPortIsHttpZero)
{
    int port = 0;
    {
        // Port 0 lets the system choose a free port. Once the server is destroyed, the refused
        // connection is reported as HTTP 0.
        LoopbackHttpServer server ([] (const auto&) { return Response {}; }, 0);
        port = server.port();
    } // closed again: nothing listens there now
    InMemoryCredentialStore store;
    const auto reply = requestApiPatch (
        tulvex::test::apiConnection (aiApiKind, "http://127.0.0.1:" + juce::String (port) + "/v1/chat/completions"),
        "p", never, {}, RequestMode::generate, quickOptions (store));
    EXPECT_EQ (reply.error,
               "The API request failed (HTTP 0). Check the endpoint, model and structured-output support.");
}

TEST (AiHttpClient, AReplyThatTricklesPastTheLimitTimesOutAndProgressIsReported)
{
    // JUCE's stream hands bytes over in whole reads of 8 KiB, so the server sends pieces of that
    // size, for far longer than the request may last.
    const auto trickleMs = (int) tulvex::test::patience.count();
    // A 1.5 second limit below the trickle's length must end the request with the time-out text.
    LoopbackHttpServer server ([=] (const auto&) { return Response { 200, {}, {}, 100, trickleMs, 8192 }; });
    InMemoryCredentialStore store;
    std::vector<CodexPatchClient::Progress> reports;
    std::mutex reportLock;
    const auto progress = [&] (CodexPatchClient::Progress p) {
        std::lock_guard<std::mutex> guard (reportLock);
        reports.push_back (p);
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto reply = requestApiPatch (tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions")),
                                        "p", never, progress, RequestMode::generate, quickOptions (store, 1.5));
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_EQ (reply.error, "The AI server timed out. Try again or choose a faster model.");
    // The call lasts at least the limit, and the server never finishes its reply.
    EXPECT_GE (seconds, 1.5); // the limit is measured from within the call
    EXPECT_EQ (server.answeredInFull(), 0) << "the request went on with the trickle past its limit";

    // Each whole second the watchdog saw was reported once, in order, up to the one in which the
    // limit passed (a starved watchdog may skip one, never repeat it); data kept arriving, so
    // the reported silence never grows past the second in which it was measured.
    std::lock_guard<std::mutex> guard (reportLock);
    ASSERT_FALSE (reports.empty());
    // Reports are strictly increasing in elapsed seconds and end with the second in which the
    // limit passed.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT (reports[i].elapsedSeconds, reports[i - 1].elapsedSeconds) << "report " << i;
    EXPECT_GE (reports.back().elapsedSeconds, 1) << "the second in which the limit passed was not reported";
    EXPECT_LE (reports.back().elapsedSeconds, (int) seconds);
    EXPECT_TRUE (reports.back().receiving);
    for (const auto& report : reports)
        EXPECT_LE (report.secondsSinceData, juce::jmin (1, report.elapsedSeconds));
}

TEST (AiHttpClient, CancellingWhileWaitingEndsTheRequest)
{
    // Single blanks, never a whole read's worth: the read blocks for as long as the server
    // trickles, and the time limit lies beyond that. Only the cancel can end the request early.
    const auto trickleMs = (int) tulvex::test::patience.count();
    // The time limit is trickleMs / 500 seconds, twice the trickle's length, so only the cancel
    // after 500 ms can end the request.
    LoopbackHttpServer server ([=] (const auto&) { return Response { 200, {}, {}, 200, trickleMs }; });
    InMemoryCredentialStore store;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto cancelAfterHalfASecond = [start] { return juce::Time::getMillisecondCounterHiRes() - start > 500.0; };

    const auto reply =
        requestApiPatch (tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions")), "p",
                         cancelAfterHalfASecond, {}, RequestMode::generate, quickOptions (store, trickleMs / 500.0));

    EXPECT_EQ (reply.error, "Cancelled. Your current patch is unchanged.");
    // The cancel must end the call while the server is still trickling.
    EXPECT_EQ (server.answeredInFull(), 0) << "the cancel waited for the server";
}

TEST (AiHttpClient, KeysComeFromTheFieldOrTheStoreOnlyDuringTheRequest)
{
    InMemoryCredentialStore store;
    {
        // Neither a typed nor a stored key: no auth header at all.
        LoopbackHttpServer server ([] (const auto&) { return okResponse (claudeApiKind); });
        // With no typed and no stored key, neither auth header is sent.
        const auto reply = requestApiPatch (tulvex::test::apiConnection (claudeApiKind, server.url ("/v1/messages")),
                                            "p", never, {}, RequestMode::generate, quickOptions (store));
        ASSERT_EQ (reply.error, "");
        EXPECT_FALSE (server.requests()[0].hasHeader ("x-api-key"));
        EXPECT_FALSE (server.requests()[0].hasHeader ("Authorization"));
    }

    LoopbackHttpServer server ([] (const auto&) { return okResponse (aiApiKind); });
    auto connection = tulvex::test::apiConnection (aiApiKind, server.url ("/v1/chat/completions"));
    auto keyed = connection;
    keyed.apiKey = "sk-stored";
    // Saving the key under this endpoint's target lets the keyless connection below find it.
    ASSERT_TRUE (keyed.saveOrForgetKey (false, store));

    const auto readsBefore = store.readCount();
    const auto reply = requestApiPatch (connection, "p", never, {}, RequestMode::generate, quickOptions (store));
    ASSERT_EQ (reply.error, "");
    // The request reads the store exactly once and sends the stored key, while the caller's
    // connection stays keyless.
    EXPECT_EQ (store.readCount(), readsBefore + 1);
    EXPECT_EQ (server.requests()[0].header ("Authorization"), "Bearer sk-stored");
    EXPECT_TRUE (connection.apiKey.isEmpty()) << "the caller's connection never receives the stored key";
}

TEST (AiHttpClient, ModelListsUseTheEndpointWithModelsInPlaceOfTheOperation)
{
    InMemoryCredentialStore store;
    LoopbackHttpServer server ([] (const auto&) { return Response { 200, {}, "not even JSON" }; });

    // For listing, the final path segment is replaced: /v1/messages becomes a GET of /v1/models,
    // and a reply that is not JSON still gives no error.
    const auto reply = requestApiPatch (tulvex::test::apiConnection (claudeApiKind, server.url ("/v1/messages"), "k"),
                                        {}, never, {}, RequestMode::listModels, quickOptions (store));
    EXPECT_EQ (reply.error, "");
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].method, "GET");
    EXPECT_EQ (server.requests()[0].path, "/v1/models");

    // An endpoint whose path has no known operation to replace is refused with an error text.
    const auto custom = requestApiPatch (tulvex::test::apiConnection (aiApiKind, "http://localhost:9/v1/generate"), {},
                                         never, {}, RequestMode::listModels, quickOptions (store));
    EXPECT_EQ (custom.error, "This custom endpoint cannot list models. Use Generate to test it.");
}

TEST (AiHttpClient, RefusesBeforeAnyNetworkUse)
{
    InMemoryCredentialStore store;
    auto other = tulvex::test::apiConnection (otherAppKind, "");
    // The other-app kind, and plain http to a remote host, are refused before sending anything.
    EXPECT_EQ (requestApiPatch (other, "p", never, {}, RequestMode::generate, quickOptions (store)).error,
               "Choose an API connection.");

    auto plainRemote = tulvex::test::apiConnection (aiApiKind, "http://example.com/v1/chat/completions");
    EXPECT_EQ (requestApiPatch (plainRemote, "p", never, {}, RequestMode::generate, quickOptions (store)).error,
               "Use an HTTPS endpoint, or HTTP on localhost for a local model.");

    auto local = tulvex::test::apiConnection (aiApiKind, "http://localhost:9/v1/chat/completions");
    // A cancel that is already true ends a local request with the plain "Cancelled." text, and the
    // store is never read.
    EXPECT_EQ (requestApiPatch (
                   local, "p", [] { return true; }, {}, RequestMode::generate, quickOptions (store))
                   .error,
               "Cancelled.");
    EXPECT_EQ (store.readCount(), 0);
}
