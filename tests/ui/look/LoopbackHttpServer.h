/*
 * Answers HTTP requests on the loopback interface from one background thread. The constructor
 * binds the socket and starts the thread; run() takes connections one at a time and hands each to
 * serve(), which reads the request head, records the path and writes the stored answer. The test's
 * thread may call answer() and requests() meanwhile, so the answers and the recorded paths share
 * one mutex.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{
// A tiny HTTP server on 127.0.0.1 and a free port, for tests that must never reach the network.
// Each path gets a canned answer; every request's path is recorded in arrival order.
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Answer
    {
        int status = 200;
        std::string body;
        std::string extraHeaders; // e.g. "Location: /other\r\n"
        bool hang = false; // accept the request and never answer (until the server stops)
    };

    LoopbackHttpServer() : juce::Thread ("loopback http")
    {
        // Port 0 lets the system pick a free port. If binding fails the thread is not started, and
        // isListening() tells the test so.
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        // The thread uses the members, so it has to end here, before they are destroyed; the
        // listener is closed after it for the same reason.
        stopping = true;
        stopThread (10000);
        listener.close();
    }

    bool isListening() const { return listener.isConnected(); }
    int port() const { return listener.getBoundPort(); }
    juce::String base() const { return "http://127.0.0.1:" + juce::String (port()); }

    // Replaces an earlier answer for the same path. The key is the whole request target, so
    // "/a?x=1" and "/a" are different entries.
    void answer (const std::string& path, Answer a)
    {
        const std::lock_guard<std::mutex> hold (lock);
        answers[path] = std::move (a);
    }

    std::vector<std::string> requests() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return paths;
    }

private:
    void run() override
    {
        while (!threadShouldExit() && !stopping)
        {
            // The short wait lets the loop notice a stop within about 50 ms when nobody connects.
            if (listener.waitUntilReady (true, 50) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384)
        {
            if (client.waitUntilReady (true, 2000) != 1)
                return;
            // The false returns whatever has arrived; waiting for a full 1024 bytes would stall on
            // a short request.
            const int got = client.read (buffer, (int) sizeof (buffer), false);
            if (got <= 0)
                return;
            request.append (buffer, (size_t) got);
        }
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4:
        // "/a".
        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        const std::string path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

        Answer a;
        {
            // The lock covers only the record and the copy, so a hanging answer does not block
            // requests().
            const std::lock_guard<std::mutex> hold (lock);
            paths.push_back (path);
            const auto found = answers.find (path);
            if (found != answers.end())
                a = found->second;
            else
                a = Answer { 404, "not here", "", false };
        }
        if (a.hang)
        {
            while (!threadShouldExit() && !stopping)
                juce::Thread::sleep (20);
            return;
        }
        const std::string reason = a.status == 200 ? "OK" : a.status == 302 ? "Found"
                                                                            : "Not Found";
        std::string response = "HTTP/1.1 " + std::to_string (a.status) + " " + reason + "\r\n" + "Content-Type: application/json\r\n" + "Content-Length: " + std::to_string (a.body.size()) + "\r\n" + a.extraHeaders + "Connection: close\r\n\r\n" + a.body;
        client.write (response.data(), (int) response.size());
    }

    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::map<std::string, Answer> answers;
    std::vector<std::string> paths;
};
} // namespace testsupport
