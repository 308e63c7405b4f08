#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// One HTTP GET of the update address, driven by a transfer loop of our own so
// that another thread can stop it at once: the framework's web stream sleeps
// up to a second between steps and waits for the name resolver when it is
// cleaned up.
//
// It behaves as the framework's stream opened with the update options: GET,
// connection time-out, at most a given number of redirects, an answer that
// starts no body within the time-out counts as no answer, and only the status
// code of the final answer is kept (the body is never read).
class UpdateQuery
{
public:
    UpdateQuery (const std::string& address, int connectionTimeoutMs, int maxRedirects);
    ~UpdateQuery();

    // Runs the transfer on the calling thread: the status code of the answer,
    // or nothing when there was none (no connection, time-out, failed secure
    // connection, too many redirects, cancelled, or no network library).
    // Call once. Before it returns, the transfer's connection and handles are
    // freed (a site that keeps the connection alive would otherwise hold it,
    // and the handle's wake-up sockets, until this object is deleted).
    std::optional<int> run();

    // Makes run() return (with nothing) within a few milliseconds. Any thread,
    // any time while this object exists, also before run() starts.
    void cancel();

    UpdateQuery (const UpdateQuery&) = delete;
    UpdateQuery& operator= (const UpdateQuery&) = delete;

private:
    static size_t receiveBody (char*, size_t size, size_t count, void* self);
    void release();

    // Held while the handles are freed, and by cancel() while it wakes the
    // transfer, which may come from another thread at the same moment.
    std::mutex handles;

    // Opaque here so that the header needs no network library.
    void* multi = nullptr;
    void* easy = nullptr;
    std::atomic<bool> cancelled { false };
    bool bodyStarted = false;
};
