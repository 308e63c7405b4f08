#include "UpdateQuery.h"

#include <curl/curl.h>

namespace
{
constexpr int longestWaitMs = 1000;   // cancel() wakes the wait anyway

long responseCode (CURL* easy)
{
    long code = 0;
    curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}
}

UpdateQuery::UpdateQuery (const std::string& address, int connectionTimeoutMs, int maxRedirects)
{
    multi = curl_multi_init();
    easy = curl_easy_init();

    if (multi == nullptr || easy == nullptr)
        return;

    auto* e = static_cast<CURL*> (easy);
    const auto* info = curl_version_info (CURLVERSION_NOW);
    const std::string userAgent = std::string ("curl/") + (info != nullptr ? info->version : "");
    const long timeoutSeconds = (connectionTimeoutMs + 999) / 1000;

    const bool ok = curl_easy_setopt (e, CURLOPT_URL, address.c_str()) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_HTTPGET, 1L) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, maxRedirects > 0 ? 1L : 0L) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_MAXREDIRS, (long) maxRedirects) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMs) == CURLE_OK
                 // A site that accepts the connection but then sends (next to)
                 // nothing gives up after the same time.
                 && curl_easy_setopt (e, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, &UpdateQuery::receiveBody) == CURLE_OK
                 && curl_easy_setopt (e, CURLOPT_WRITEDATA, this) == CURLE_OK;

    if (! ok)
    {
        curl_easy_cleanup (e);
        easy = nullptr;
        return;
    }

    // Leaving a transfer while a name is being looked up must not wait for the
    // lookup; older libraries without this option simply refuse it.
   #if CURL_AT_LEAST_VERSION(7, 87, 0)
    curl_easy_setopt (e, CURLOPT_QUICK_EXIT, 1L);
   #endif
}

UpdateQuery::~UpdateQuery() { release(); }

void UpdateQuery::release()
{
    const std::lock_guard<std::mutex> lock (handles);

    if (easy != nullptr)
        curl_easy_cleanup (static_cast<CURL*> (easy));

    if (multi != nullptr)
        curl_multi_cleanup (static_cast<CURLM*> (multi));

    easy = nullptr;
    multi = nullptr;
}

size_t UpdateQuery::receiveBody (char*, size_t size, size_t count, void* self)
{
    // The answer is known once its body starts; the body itself is dropped.
    static_cast<UpdateQuery*> (self)->bodyStarted = true;
    return size * count;
}

void UpdateQuery::cancel()
{
    cancelled.store (true);

    // Safe from any thread; a wake-up that comes before the wait is kept and
    // ends that wait at once. Once the handles are freed there is nothing to
    // wake.
    const std::lock_guard<std::mutex> lock (handles);
    if (multi != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (multi));
}

std::optional<int> UpdateQuery::run()
{
    auto* m = static_cast<CURLM*> (multi);
    auto* e = static_cast<CURL*> (easy);

    if (m == nullptr || e == nullptr || curl_multi_add_handle (m, e) != CURLM_OK)
    {
        release();
        return std::nullopt;
    }

    std::optional<int> status;

    while (! cancelled.load())
    {
        int running = 0;

        if (curl_multi_perform (m, &running) != CURLM_OK)
            break;

        // As the framework's stream: open once the body starts or the transfer
        // has ended; an ended transfer counts only if it ended without error.
        if (bodyStarted)
        {
            status = (int) responseCode (e);
            break;
        }

        if (running == 0)
        {
            int left = 0;
            while (const auto* message = curl_multi_info_read (m, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == e && message->data.result == CURLE_OK)
                    status = (int) responseCode (e);
            break;
        }

        if (curl_multi_poll (m, nullptr, 0, longestWaitMs, nullptr) != CURLM_OK)
            break;
    }

    curl_multi_remove_handle (m, e);
    release();

    if (cancelled.load())
        return std::nullopt;

    return status;
}
