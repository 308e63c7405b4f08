#include "UpdateCheck.h"

#include "UpdateSite.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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
