#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UpdateQuery;

// Owns the threads that run update queries. Each query runs on a thread of its
// own; finished threads are joined when the next query starts, and
// cancelAll() (also run by the destructor) stops every running query and
// joins its thread before it returns, so no query code runs afterwards.
//
// All members are safe to call from any thread.
class UpdateWorkers
{
public:
    UpdateWorkers();
    ~UpdateWorkers();

    // Starts a query of address; onAnswer gets the status code if the site
    // answered and is not called otherwise. Returns false, having started
    // nothing, when no thread or no transfer could be set up, or after close().
    bool start (const std::string& address, int connectionTimeoutMs, int maxRedirects,
                std::function<void (int status)> onAnswer);

    // Cancels the running queries and joins their threads. Later start() calls
    // still work.
    void cancelAll();

    // cancelAll(), and later start() calls do nothing.
    void close();

    // Queries whose thread has not finished yet.
    int running();

    UpdateWorkers (const UpdateWorkers&) = delete;
    UpdateWorkers& operator= (const UpdateWorkers&) = delete;

private:
    struct Worker;
    void joinFinished();   // with the lock held

    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    bool closed = false;
};
