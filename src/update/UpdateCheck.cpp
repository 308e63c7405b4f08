#include "UpdateCheck.h"

#include "UpdateSite.h"

namespace UpdateCheck
{
juce::String siteRoot() { return HUMBEL_UPDATE_SITE; }

juce::String queryAddress() { return siteRoot() + "humbel_update.php?v=" + JucePlugin_VersionString; }
}

#if ! HUMBEL_UPDATE_CHECK

// Built not to contact the network: nothing is ever asked, and no network
// library is linked.
namespace UpdateCheck
{
void suppressForThisProcess() {}
std::optional<bool> query (const juce::String&) { return std::nullopt; }
void start (Flag) {}
int runningWorkers() { return 0; }
}

#else

#include "UpdateQuery.h"
#include "UpdateWorkers.h"

#include <juce_events/juce_events.h>

#include <curl/curl.h>
#include <dlfcn.h>

namespace UpdateCheck
{
namespace
{
std::atomic<bool> suppressed { false };

// The process's query threads. Its destructor cancels and joins them when the
// program ends, or when a module that can be unloaded is.
struct Registry
{
    ~Registry() { gone.store (true); }   // before the members are destroyed

    UpdateWorkers workers;
    static inline std::atomic<bool> gone { false };
};

Registry& registry()
{
    static Registry r;
    return r;
}

// A host releases its last instance before it unloads the module, and the
// framework then shuts down. Joining there keeps the join out of the module's
// unload, where it would run under the loader's lock: a query thread loading
// a library at that moment (the TLS layer does, for its trust store) would
// wait for that lock for good.
struct ShutdownHook : juce::DeletedAtShutdown
{
    ~ShutdownHook() override
    {
        installed.store (false);

        if (! Registry::gone.load())
            registry().workers.cancelAll();
    }

    static inline std::atomic<bool> installed { false };
};

// The network library's global set-up is done once here, on the window's
// thread, rather than lazily on a query thread.
//
// The library stays loaded for the life of the process: a query cancelled
// while the site's name is being looked up leaves the look-up to finish on a
// thread of the library's own, which must not find its code unmapped if the
// plug-in (its only user) is unloaded meanwhile.
void prepareNetworkOnce()
{
    static const bool prepared = []
    {
        curl_global_init (CURL_GLOBAL_ALL);

        Dl_info library {};
        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &library) != 0 && library.dli_fname != nullptr)
            dlopen (library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);

        return true;
    }();
    juce::ignoreUnused (prepared);
}
}

void suppressForThisProcess() { suppressed = true; }

std::optional<bool> query (const juce::String& address)
{
    prepareNetworkOnce();
    UpdateQuery q (address.toStdString(), updateQueryTimeoutMs, maxRedirects);

    if (const auto status = q.run())
        return *status == 202;

    return std::nullopt;
}

void start (Flag flag)
{
    if (suppressed)
        return;

    // Called while a host builds the window: a failure skips the check and
    // nothing else.
    try
    {
        prepareNetworkOnce();

        if (! ShutdownHook::installed.exchange (true))
            new ShutdownHook();   // owned by the framework, deleted at its shutdown

        registry().workers.start (queryAddress().toStdString(), updateQueryTimeoutMs, maxRedirects,
                                  [flag = std::move (flag)] (int status)
                                  {
                                      flag->store (status == 202, std::memory_order_release);
                                  });
    }
    catch (...)
    {
    }
}

int runningWorkers() { return registry().workers.running(); }
}

#endif
