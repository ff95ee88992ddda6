// engine::network::HttpClient: performs HTTP requests off the main thread and runs their callbacks on it.
#pragma once

#include "engine/platform/network/HttpCookie.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Scheduler;

namespace network {

class HttpRequest;
class HttpResponse;
struct URLRequest;

class HttpClient {
public:
    // The singleton, made on first use with the director's scheduler; null only when allocation fails.
    static HttpClient* getInstance();
    // Drops every pending request and response without callbacks, stops and joins the worker threads.
    static void destroyInstance();

    // Queues the request for the worker, which performs requests one at a time in sending order.
    // The request is retained until its callback has run; a null request only starts the worker.
    void send(HttpRequest* request);
    // Performs the request at once on a thread of its own, beside the queue.
    void sendImmediate(HttpRequest* request);

    // Cookies: a file name inside the writable folder; cookies are sent back and written there at the end.
    // False, with a log line, for a name that would leave the writable folder.
    bool enableCookies(const std::string& fileName);
    std::string getCookieFilename();
    HttpCookie* getCookie() const { return _cookie.get(); }

    // PEM file of the only anchor certificate HTTPS servers may chain to; empty = the system's trust store.
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification();

    // Seconds allowed to connect, and to wait for data (the connect time-out serves both).
    void setTimeoutForConnect(int value);
    int getTimeoutForConnect();
    // Kept for callers; requests do not use it.
    void setTimeoutForRead(int value);
    int getTimeoutForRead();

    // Forgets queued requests and undelivered responses; their callbacks never run.
    void clearResponseAndRequestQueue();
    // For a caller that steps time itself (a headless run): blocks until every request sent since the last
    // call has been answered, its callback queued for the main thread, or dropped, or until the limit passes.
    // Each request is waited for once. True when nothing sent is left unanswered; true at once with no client.
    static bool awaitNewRequests(std::chrono::milliseconds limit);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    virtual ~HttpClient();

    void startWorkerThread();
    void networkThread();
    void performRequest(HttpResponse* response, char* messageBuffer);
    URLRequest buildURLRequest(HttpRequest* request);
    void storeCookies(const std::vector<std::string>& lines);
    void finishResponse(HttpResponse* response);
    void dispatchResponseCallbacks();
    void stopThreads();
    void countSent();
    void countSettled(std::size_t count);

    bool _isInited = false;
    int _timeoutForConnect = 30;
    std::mutex _timeoutForConnectMutex;
    int _timeoutForRead = 60;
    std::mutex _timeoutForReadMutex;
    Scheduler* _scheduler;
    std::mutex _schedulerMutex;
    // Each queued response carries its request; both queues hold one reference per entry.
    std::deque<HttpResponse*> _requestQueue;
    std::mutex _requestQueueMutex;
    std::deque<HttpResponse*> _responseQueue;
    std::mutex _responseQueueMutex;
    std::string _cookieFilename;
    std::mutex _cookieFileMutex;
    std::string _sslCaFilename;
    std::mutex _sslCaFileMutex;
    std::unique_ptr<HttpCookie> _cookie;
    std::mutex _cookieMutex;
    std::condition_variable _sleepCondition;
    // Requests sent, and those answered or dropped; awaitNewRequests has waited for the first _awaited.
    std::uint64_t _sent = 0;
    std::uint64_t _settled = 0;
    std::uint64_t _awaited = 0;
    std::mutex _countMutex;
    std::condition_variable _settledCondition;
    char _responseMessage[256] = {};
    HttpRequest* _requestSentinel;

    std::thread _worker;
    std::vector<std::thread> _immediateThreads;
    // Tells running transfers to give up, so the threads can be joined promptly.
    std::atomic<bool> _stopping{false};
    // Functions queued on the scheduler hold a weak reference: after destruction they do nothing.
    std::shared_ptr<int> _lifeToken = std::make_shared<int>(0);
};

} // namespace network
} // namespace engine
