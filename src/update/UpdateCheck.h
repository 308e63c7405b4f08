#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>

// Asks the maker's web site whether a newer version has been published.
namespace UpdateCheck
{
// The flag the worker sets and the window reads. It is shared, not owned by
// the window, so a worker whose window has closed writes into a flag that is
// still alive.
using Flag = std::shared_ptr<std::atomic<bool>>;

// The site's root page (scheme, host, closing slash), also the home page.
juce::String siteRoot();

// siteRoot() + "humbel_update.php?v=" + the version text.
juce::String queryAddress();

// Runs the query on a thread of its own; sets *flag to (status == 202) if the
// site answered, leaves it untouched otherwise. When no thread can be started
// the check is skipped. The threads are joined by this module: the running
// ones are cancelled when the framework shuts down (in a plug-in, when the
// host releases its last instance) and, failing that, when the program ends
// or the module is unloaded.
void start (Flag flag);

// The query itself, blocking: true for a 202 answer, false for any other
// answer, nothing when no connection could be made.
std::optional<bool> query (const juce::String& address = queryAddress());

// For tools that open windows without wanting network traffic (benchmarks):
// later start() calls do nothing.
void suppressForThisProcess();

// Number of queries still running (they end within the connection time-out
// plus the transfer).
int runningWorkers();

constexpr int updateQueryTimeoutMs = 3000;
constexpr int maxRedirects = 5;
}
