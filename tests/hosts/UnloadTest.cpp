// Unloading the built bundle while its window's update query pends, in a
// separate process that hosts it through the framework (UnloadProbe.cpp),
// against the loopback site answering in different ways.
#include "../update/UpdateServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace
{
struct ProbeResult
{
    int status = -1;   // as waitpid() gives it: a crash shows as a signal
    double closeMs = -1, unloadMs = -1;
    int mapped = -1, threads = -1, threadsLater = -1;
    juce::String output;
};

ProbeResult runProbe (int waitMs, int lingerMs)
{
    ProbeResult r;
    const auto command = juce::String ("'") + HUMBEL_UNLOAD_PROBE + "' '" + HUMBEL_BUILD_TREE_VST3 + "' "
                         + juce::String (waitMs) + " " + juce::String (lingerMs) + " 2>&1";
    FILE* probe = ::popen (command.toRawUTF8(), "r");
    if (probe == nullptr)
        return r;

    char buffer[512];
    while (std::fgets (buffer, sizeof buffer, probe) != nullptr)
        r.output += buffer;
    r.status = ::pclose (probe);

    const auto line = r.output.fromFirstOccurrenceOf ("close_ms=", true, false).upToFirstOccurrenceOf ("\n", false, false);
    for (const auto& field : juce::StringArray::fromTokens (line, " ", ""))
    {
        const auto key = field.upToFirstOccurrenceOf ("=", false, false);
        const auto value = field.fromFirstOccurrenceOf ("=", false, false);
        if (key == "close_ms") r.closeMs = value.getDoubleValue();
        if (key == "unload_ms") r.unloadMs = value.getDoubleValue();
        if (key == "mapped") r.mapped = value.getIntValue();
        if (key == "threads") r.threads = value.getIntValue();
        if (key == "threads_later") r.threadsLater = value.getIntValue();
    }
    return r;
}
} // namespace

TEST (ModuleUnload, IsQuickWhileTheQueryPendsAndLeavesNothingRunning)
{
    // hang: the site takes the request and says nothing; trickle: it answers
    // one byte a second. Either keeps the query waiting for about its 3 s
    // time-out, far longer than the 600 ms before the window is closed.
    for (const char* mode : { "hang", "trickle" })
    {
        UpdateServer::setMode (mode);
        UpdateServer::control ("__reset");

        const auto r = runProbe (600, 4000);
        std::printf ("%-8s window and instance closed in %7.1f ms, module unloaded in %7.1f ms, "
                     "threads left %d (after 4 s: %d)\n", mode, r.closeMs, r.unloadMs, r.threads, r.threadsLater);

        ASSERT_TRUE (WIFEXITED (r.status) && WEXITSTATUS (r.status) == 0)
            << mode << ": the probe ended with status " << r.status << " (signal "
            << (WIFSIGNALED (r.status) ? WTERMSIG (r.status) : 0) << "): " << r.output;
        EXPECT_EQ (1, juce::JSON::parse (UpdateServer::control ("__log")).size()) << mode << ": the query was sent";

        // Timing goals are measured and printed; the bound here only catches
        // a wait for the query's own time-out.
        EXPECT_LT (r.closeMs + r.unloadMs, 2000.0) << mode;
        EXPECT_EQ (0, r.mapped) << mode << ": the module is unmapped";
        EXPECT_EQ (1, r.threads) << mode << ": no thread is left";
        EXPECT_EQ (1, r.threadsLater) << mode;
    }
}
