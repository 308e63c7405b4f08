#include "UpdateCheck.h"

#include "UpdateSite.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#if (JUCE_LINUX || JUCE_BSD) && JUCE_USE_CURL
 #include <curl/curl.h>
#endif

namespace UpdateCheck
{
namespace
{
// Counts the detached workers. When the plug-in's module is unloaded, the
// static destructor waits for the ones still running, so no thread is left
// executing code that is no longer mapped.
struct Workers
{
    ~Workers()
    {
        std::unique_lock<std::mutex> lock (mutex);
        finished.wait_for (lock, std::chrono::seconds (15), [this] { return running == 0; });
    }

    void enter()
    {
        std::lock_guard<std::mutex> lock (mutex);
        ++running;
    }

    void leave()
    {
        std::lock_guard<std::mutex> lock (mutex);
        --running;
        finished.notify_all();
    }

    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
};

Workers& workers()
{
    static Workers w;
    return w;
}

std::atomic<bool> suppressed { false };

// The network library sets itself up globally on first use, which is not
// thread-safe and registers its own clean-up at exit. Done once here, on the
// message thread, before the worker registry exists: no worker races the
// set-up, and at exit the registry waits for running workers before the
// library is torn down (exit handlers run in reverse order).
void prepareNetworkOnce()
{
   #if (JUCE_LINUX || JUCE_BSD) && JUCE_USE_CURL
    static const auto result = curl_global_init (CURL_GLOBAL_ALL);
    juce::ignoreUnused (result);
   #endif
}
}

void suppressForThisProcess() { suppressed = true; }

juce::String siteRoot() { return HUMBEL_UPDATE_SITE; }

juce::String queryAddress() { return siteRoot() + "humbel_update.php?v=" + JucePlugin_VersionString; }

std::optional<bool> query (const juce::String& address)
{
    juce::StringPairArray responseHeaders;
    int statusCode = 0;

    auto stream = juce::URL (address)
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withConnectionTimeoutMs (updateQueryTimeoutMs)
                                              .withResponseHeaders (&responseHeaders)
                                              .withStatusCode (&statusCode)
                                              .withNumRedirectsToFollow (maxRedirects));

    if (stream == nullptr)
        return std::nullopt;

    // Only the status matters; the body is never read.
    return statusCode == 202;
}

void start (Flag flag)
{
    if (suppressed)
        return;

    prepareNetworkOnce();
    auto& w = workers();
    w.enter();

    std::thread ([flag = std::move (flag), &w]
    {
        if (const auto answer = query())
            flag->store (*answer, std::memory_order_release);
        w.leave();
    }).detach();
}

int runningWorkers()
{
    auto& w = workers();
    std::lock_guard<std::mutex> lock (w.mutex);
    return w.running;
}
}
