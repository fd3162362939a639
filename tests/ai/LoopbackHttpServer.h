/*
 * Serves scripted HTTP/1.1 answers on the loopback interface from one background thread. The
 * constructor binds a kernel-chosen port and starts serve(), which accepts one connection at a
 * time and passes it to handle(). handle() reads the head and body, records the Request, asks the
 * Script for a Response, and writes it either whole with a Content-Length or as a timed trickle
 * without one. The test thread reads recorded and completed while the server thread writes them,
 * hence the mutex and the atomic. The stopping flag, checked in every loop, lets the destructor
 * end the work before joining.
 */
#pragma once

#include "support/Deadline.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tulvex::test
{

// A small HTTP/1.1 server on 127.0.0.1 for the assistant's client tests. It binds an ephemeral
// port, answers at most `maxRequests` requests from a script, records each one, and stops by
// itself after its last request or after `lifetimeMs`, whichever comes first; destroying it stops
// it at once, a trickling answer included.
class LoopbackHttpServer
{
public:
    struct Request
    {
        juce::String method, path, body;
        juce::StringArray headerLines; // in the order received
        // The name is matched case-insensitively against the trimmed text before the first colon.
        // The first match wins, and an absent header gives an empty string.
        juce::String header (const juce::String& name) const
        {
            for (const auto& line : headerLines)
                if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                    return line.fromFirstOccurrenceOf (":", false, false).trim();
            return {};
        }
        bool hasHeader (const juce::String& name) const
        {
            for (const auto& line : headerLines)
                if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                    return true;
            return false;
        }
    };

    struct Response
    {
        int status = 200;
        juce::String extraHeaders; // each line ended by CR LF
        std::string body;
        int trickleIntervalMs = 0; // > 0: the body is sent in pieces of trickleBytes, one per interval,
        int trickleForMs = 0;      // for trickleForMs
        int trickleBytes = 1;
    };

    using Script = std::function<Response (const Request&)>;

    // Port 0 lets the kernel pick a free port, which getsockname reads back into boundPort. The
    // thread starts last, once listener and boundPort are set.
    LoopbackHttpServer (Script answer, int maxRequests = 1, int lifetimeMs = (int) patience.count()) :
        script (std::move (answer)), requestLimit (maxRequests), lifetime (lifetimeMs)
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (listener, 8);
        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        boundPort = ntohs (address.sin_port);
        thread = std::thread ([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        // Raising stopping first makes serve(), a pending read and a trickle return, so join does
        // not wait out the whole lifetime. The listener closes only after the thread has stopped
        // polling it.
        stopping = true;
        thread.join();
        ::close (listener);
    }

    int port() const { return boundPort; }
    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (boundPort) + path; }

    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return recorded;
    }

    // Answers sent to the end, a trickle for its whole length; one the client left is not.
    int answeredInFull() const { return completed.load(); }

private:
    // The deadline is fixed once, so lifetimeMs bounds the whole run rather than each request. A
    // 50 ms poll instead of a blocking accept keeps the stop and deadline checks running while no
    // client connects.
    void serve()
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + lifetime;
        int served = 0;
        while (! stopping && served < requestLimit && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll (&waiting, 1, 50) <= 0)
                continue;

            const auto client = ::accept (listener, nullptr, nullptr);
            if (client < 0)
                continue;
            handle (client, deadline);
            ::close (client);
            ++served;
        }
    }

    // send may take only part of the data, so this loops. MSG_NOSIGNAL turns a vanished peer into
    // an error return rather than a SIGPIPE that would end the test process.
    bool sendAll (int client, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto sent = ::send (client, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= (size_t) sent;
        }
        return true;
    }

    // Reads until `text` holds `wanted` bytes or the peer stops; false on a closed connection.
    bool readMore (int client, std::string& text, double deadline)
    {
        // Returns true after the first recv that yields any bytes, so callers loop on their own
        // condition. A closed peer, a receive error, the deadline or stopping all give false.
        char chunk[4096];
        pollfd waiting { client, POLLIN, 0 };
        while (! stopping && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            if (::poll (&waiting, 1, 50) <= 0)
                continue;
            const auto count = ::recv (client, chunk, sizeof (chunk), 0);
            if (count <= 0)
                return false;
            text.append (chunk, (size_t) count);
            return true;
        }
        return false;
    }

    void handle (int client, double deadline)
    {
        std::string raw;
        size_t headerEnd;
        while ((headerEnd = raw.find ("\r\n\r\n")) == std::string::npos)
            if (! readMore (client, raw, deadline))
                return;

        Request request;
        auto lines = juce::StringArray::fromLines (juce::String (raw.substr (0, headerEnd)));
        // A request line such as 'POST /v1 HTTP/1.1' gives method POST and path /v1; the version
        // token is ignored.
        const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
        request.method = requestLine[0];
        request.path = requestLine[1];
        lines.remove (0);
        lines.removeEmptyStrings();
        request.headerLines = lines;

        // A missing or non-numeric Content-Length gives 0, so nothing beyond what came with the
        // head is awaited.
        const auto contentLength = (size_t) request.header ("Content-Length").getLargeIntValue();
        // A client that sent Expect: 100-continue waits for this reply before sending its body; 25
        // is the byte length of the literal.
        if (request.header ("Expect").equalsIgnoreCase ("100-continue"))
            sendAll (client, "HTTP/1.1 100 Continue\r\n\r\n", 25);

        // If the connection closes or the deadline passes first, the short body is still recorded
        // as it arrived.
        auto body = raw.substr (headerEnd + 4);
        while (body.size() < contentLength)
            if (! readMore (client, body, deadline))
                break;
        request.body = juce::String::fromUTF8 (body.data(), (int) body.size());

        {
            std::lock_guard<std::mutex> guard (lock);
            recorded.push_back (request);
        }

        const auto response = script (request);
        juce::String head;
        // Closing each connection is what ends a trickled body, which has no Content-Length.
        head << "HTTP/1.1 " << response.status << " Scripted\r\n" << response.extraHeaders << "Connection: close\r\n";
        if (response.trickleIntervalMs <= 0)
            head << "Content-Length: " << (int) response.body.size() << "\r\n";
        head << "\r\n";
        if (! sendAll (client, head.toRawUTF8(), head.getNumBytesAsUTF8()))
            return;

        if (response.trickleIntervalMs <= 0)
        {
            if (sendAll (client, response.body.data(), response.body.size()))
                ++completed;
            return;
        }

        // With interval 100, a duration of 1000 and 4 bytes per piece, about ten 4-byte pieces of
        // spaces go out. A failed send means the client has gone, and the answer returns without
        // being counted.
        const auto trickleEnd = juce::Time::getMillisecondCounterHiRes() + response.trickleForMs;
        const std::string piece ((size_t) response.trickleBytes, ' ');
        while (! stopping && juce::Time::getMillisecondCounterHiRes() < trickleEnd)
        {
            if (! sendAll (client, piece.data(), piece.size()))
                return;
            juce::Thread::sleep (response.trickleIntervalMs);
        }
        // A trickle cut short by the destructor is not counted in answeredInFull().
        if (! stopping)
            ++completed;
    }

    Script script;
    int requestLimit;
    double lifetime;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> completed { 0 };
    mutable std::mutex lock;
    std::vector<Request> recorded;
    std::thread thread;
};

} // namespace tulvex::test
