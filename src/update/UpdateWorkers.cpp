/*
 * Keeps one thread per update query in a vector guarded by a mutex. Each thread runs its
 * UpdateQuery, calls the answer callback only when run() returned a status, then sets its finished
 * flag. start() and running() join and drop finished workers under the lock. cancelAll() swaps the
 * whole vector out under the lock and cancels and joins outside it, so the lock is not held while
 * it waits. close() also sets closed, after which start() returns false.
 */
#include "UpdateWorkers.h"

#include "UpdateQuery.h"

#include <algorithm>
#include <atomic>
#include <thread>

// The thread reaches query and finished through a raw pointer to this Worker, so the Worker must
// stay owned, in the vector or in cancelAll's local copy, until its thread has been joined.
struct UpdateWorkers::Worker
{
    std::unique_ptr<UpdateQuery> query;
    std::thread thread;
    std::atomic<bool> finished { false };
};

UpdateWorkers::UpdateWorkers() = default;

UpdateWorkers::~UpdateWorkers() { close(); }

bool UpdateWorkers::start (const std::string& address, int connectionTimeoutMs, int maxRedirects,
                           std::function<void (int)> onAnswer)
{
    // Whatever fails here (memory, no thread left) only skips the check: this
    // runs inside a host's window construction.
    try
    {
        auto worker = std::make_unique<Worker>();
        worker->query = std::make_unique<UpdateQuery> (address, connectionTimeoutMs, maxRedirects);

        const std::lock_guard<std::mutex> lock (mutex);

        if (closed)
            return false;

        joinFinished();
        // Destroying a joinable std::thread calls std::terminate, so push_back must not throw
        // after the thread exists; reserving first moves any allocation failure before the thread
        // starts.
        workers.reserve (workers.size() + 1);   // nothing may throw once the thread runs

        worker->thread = std::thread ([w = worker.get(), answer = std::move (onAnswer)]
        {
            if (const auto status = w->query->run())
                answer (*status);

            w->finished.store (true, std::memory_order_release);
        });

        workers.push_back (std::move (worker));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void UpdateWorkers::joinFinished()
{
    // Unfinished workers go to the front; the finished ones at the back have already set their
    // flag, so joining them only waits for the thread to exit.
    const auto end = std::partition (workers.begin(), workers.end(),
                                     [] (const auto& w) { return ! w->finished.load (std::memory_order_acquire); });

    for (auto it = end; it != workers.end(); ++it)
        (*it)->thread.join();

    workers.erase (end, workers.end());
}

void UpdateWorkers::cancelAll()
{
    std::vector<std::unique_ptr<Worker>> all;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        all.swap (workers);
    }

    // Cancel all first, then wait: the waits overlap.
    for (auto& w : all)
        w->query->cancel();

    for (auto& w : all)
        w->thread.join();
}

void UpdateWorkers::close()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;
    }

    cancelAll();
}

int UpdateWorkers::running()
{
    const std::lock_guard<std::mutex> lock (mutex);
    joinFinished();
    return (int) workers.size();
}
