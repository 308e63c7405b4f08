// Stopping the update queries while the site's name is still being looked up,
// with a DNS server that never answers (run by with_silent_resolver.sh).
#include "update/UpdateWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{
int questionsAsked (const char* log)
{
    std::ifstream in (log);
    int n = 0;
    for (std::string line; std::getline (in, line);)
        n += line.rfind ("question", 0) == 0 ? 1 : 0;
    return n;
}
}

TEST (UpdateWorkers, ClosingWhileTheNameIsBeingResolvedIsQuick)
{
    const char* log = std::getenv ("HUMBEL_SILENT_RESOLVER");
    if (log == nullptr)
        GTEST_SKIP() << "needs the silent resolver of tests/update/with_silent_resolver.sh";

    std::atomic<int> answers { 0 };
    auto workers = std::make_unique<UpdateWorkers>();

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (workers->start ("http://update.humbel.test/humbel_update.php?v=2.5.4", 3000, 5,
                                     [&answers] (int) { ++answers; }));

    // The look-ups are under way and will not come back.
    for (int i = 0; i < 100 && questionsAsked (log) == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    ASSERT_GT (questionsAsked (log), 0);
    EXPECT_EQ (3, workers->running());

    const auto t0 = std::chrono::steady_clock::now();
    workers.reset();
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
    std::printf ("3 queries waiting for the resolver stopped and joined in %.1f ms\n", ms);

    EXPECT_LT (ms, 2000.0) << "not waiting for the resolver";
    EXPECT_EQ (0, answers.load());
}
