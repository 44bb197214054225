/*
 * Asks a list of addresses in turn for a small JSON answer and leaves the first acceptable version
 * in latestVersion. Control goes from start through launch to CheckThread::run, and from there
 * through fetchVersion, askOne and versionFromAnswer. Three locks split the state: threadLock
 * guards the thread object, the lock in ActiveRequest the stream and its cancel flag, updateLock
 * the result. The check's thread must not take threadLock, because stopLocked's caller holds it
 * while waiting for that thread to end.
 */
#include "ui/look/UpdateCheck.h"

#include "processor/ProcessLife.h"

#include <cstdlib>
#include <memory>
#include <mutex>

// The product site's base address(es), a setting of the build: one or more absolute https
// addresses separated by ";". Only this text and fixed suffixes are ever handed to the browser.
#ifndef QL_SITE_ADDRESSES
#define QL_SITE_ADDRESSES "https://quellory.example"
#endif

namespace updatecheck
{
juce::CriticalSection updateLock;
juce::String latestVersion;
std::atomic<bool> updateNoticeShown { false };

namespace
{
std::atomic<bool> started { false };

// The request in flight, so that shutdown can cancel it from another thread.
struct ActiveRequest
{
    std::mutex lock;
    juce::WebInputStream* stream = nullptr;
    // Stays set until the old thread has ended, so a request about to start after the cancel gives
    // up too.
    bool cancelled = false;
};

ActiveRequest& activeRequest()
{
    static ActiveRequest request;
    return request;
}

juce::String cleanAddress (const juce::String& token)
{
    auto address = token.trim();
    // Drops every trailing slash, as askOne adds its own: "site//" becomes "site", and a lone "/"
    // becomes empty, which fetchVersion skips.
    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);
    return address;
}

bool isWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://");
}

// Reads the answer of one address; empty when it fails, is cancelled or is longer than allowed.
juce::String askOne (const juce::String& address, const std::function<bool()>& shouldStop)
{
    juce::WebInputStream stream (juce::URL (address + "/version.json"), false);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);

    auto& active = activeRequest();
    {
        const std::lock_guard<std::mutex> hold (active.lock);
        // A cancel may arrive before there is a stream to cancel; testing the flag and registering
        // under one lock leaves no gap between the two.
        if (active.cancelled)
            return {};
        active.stream = &stream;
    }
    // Declared after the stream and so destroyed before it: on each return the pointer is cleared
    // while the stream still exists.
    struct Unregister
    {
        ActiveRequest& active;
        ~Unregister()
        {
            const std::lock_guard<std::mutex> hold (active.lock);
            active.stream = nullptr;
        }
    } unregister { active };

    if (!stream.connect (nullptr) || stream.isError())
        return {};
    const int status = stream.getStatusCode();
    if (status < 200 || status > 299)
        return {};

    juce::MemoryBlock answer;
    char buffer[4096];
    while (!stream.isExhausted())
    {
        if (shouldStop && shouldStop())
            return {};
        const int got = stream.read (buffer, (int) sizeof (buffer));
        if (got <= 0)
            break;
        answer.append (buffer, (size_t) got);
        // Tested after the append, so the block can briefly exceed the limit by up to 4096 bytes;
        // exactly 65536 bytes still pass.
        if (answer.getSize() > (size_t) maxAnswerBytes)
            return {};
    }
    return juce::String::fromUTF8 (static_cast<const char*> (answer.getData()), (int) answer.getSize());
}

class CheckThread : public juce::Thread
{
public:
    explicit CheckThread (juce::String settingToAsk) : juce::Thread ("Quellory update check"), setting (std::move (settingToAsk)) {}

    void run() override
    {
        const auto version = fetchVersion (setting, [this]
                                           { return threadShouldExit(); });
        if (version.isNotEmpty() && !threadShouldExit())
        {
            const juce::ScopedLock hold (updateLock);
            latestVersion = version;
        }
    }

private:
    juce::String setting;
};

std::mutex threadLock;
std::unique_ptr<CheckThread> checkThread;

// The caller holds threadLock. The exit signal goes first, so that once the cancelled request
// returns, fetchVersion sees it and does not go on to the next address. The inner block releases
// the request's lock before the wait, since the thread needs that lock to unregister its stream.
void stopLocked()
{
    if (checkThread == nullptr)
        return;
    checkThread->signalThreadShouldExit();
    {
        auto& active = activeRequest();
        const std::lock_guard<std::mutex> hold (active.lock);
        active.cancelled = true;
        if (active.stream != nullptr)
            active.stream->cancel();
    }
    // A cancelled request returns within about a second; the thread is never killed, since that
    // could leave the network library's locks held.
    checkThread->waitForThreadToExit (-1);
    checkThread.reset();
    // Cleared only after the thread is gone; left set, it would make the requests of a later
    // launch give up at once.
    const std::lock_guard<std::mutex> hold (activeRequest().lock);
    activeRequest().cancelled = false;
}
} // namespace

juce::String readLatestVersion()
{
    const juce::ScopedLock hold (updateLock);
    return latestVersion;
}

juce::String siteAddresses()
{
    return QL_SITE_ADDRESSES;
}

juce::String firstAddress (const juce::String& setting)
{
    return cleanAddress (setting.upToFirstOccurrenceOf (";", false, false));
}

juce::String siteUrl()
{
    return firstAddress (siteAddresses());
}

juce::String versionFromAnswer (const juce::String& answer)
{
    juce::var parsed;
    if (juce::JSON::parse (answer, parsed).failed() || !parsed.isObject())
        return {};
    const auto value = parsed.getProperty ("version", {});
    // A bare number is accepted too, but it cannot tell 1.10 from 1.1; a string can.
    if (!(value.isString() || value.isInt() || value.isInt64() || value.isDouble()))
        return {};
    const auto version = value.toString().trim();
    if (version.isEmpty() || version.length() > maxVersionLength || !version.containsOnly ("0123456789."))
        return {};
    return version;
}

juce::String fetchVersion (const juce::String& setting, const std::function<bool()>& shouldStop)
{
    for (const auto& token : juce::StringArray::fromTokens (setting, ";", {}))
    {
        if (shouldStop && shouldStop())
            return {};
        const auto address = cleanAddress (token);
        if (address.isEmpty() || !isWebAddress (address))
            continue;
        // The first acceptable version wins, with no comparison between addresses; a failed or
        // malformed answer moves on to the next one.
        const auto version = versionFromAnswer (askOne (address, shouldStop));
        if (version.isNotEmpty())
            return version;
    }
    return {};
}

void launch (const juce::String& setting)
{
    // launch may run many times, but the hook is registered once, and before threadLock is taken,
    // since shutdown takes that lock too.
    static std::once_flag hookInstalled;
    std::call_once (hookInstalled, []
                    { processlife::whenLastProcessorEnds (shutdown); });

    const std::lock_guard<std::mutex> hold (threadLock);
    stopLocked();
    checkThread = std::make_unique<CheckThread> (setting);
    checkThread->startThread();
}

void start()
{
    if (started.exchange (true))
        return;
    // The text is trimmed but not put through versionFromAnswer, and no thread starts even when it
    // is blank.
    if (const char* fake = std::getenv ("QL_FAKE_UPDATE"); fake != nullptr)
    {
        const juce::ScopedLock hold (updateLock);
        latestVersion = juce::String::fromUTF8 (fake).trim();
        return;
    }
    launch (siteAddresses());
}

// Must not be called from the check's own thread, which would then wait for itself.
void shutdown()
{
    const std::lock_guard<std::mutex> hold (threadLock);
    stopLocked();
}

bool isRunning()
{
    const std::lock_guard<std::mutex> hold (threadLock);
    return checkThread != nullptr && checkThread->isThreadRunning();
}
} // namespace updatecheck
