/*
 * Runs HTTP transfers on network threads and hands their answers back through the scheduler to the
 * main thread. A request travels as the payload of a response object: send puts it in the request
 * queue for the single worker, sendImmediate gives it a thread of its own, and both paths meet in
 * performRequest and finishResponse, which queues the answer and schedules
 * dispatchResponseCallbacks. Reference counts are changed only outside the network threads. Shared
 * queues, settings, cookies and counters each have their own mutex. Shutdown must stop and join
 * the threads before the object is deleted.
 */
#include "engine/platform/network/HttpClient.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/HttpAsynConnection.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <system_error>

namespace engine {
namespace network {

namespace {
// Null before the first getInstance and again once destroyInstance has begun; awaitNewRequests
// takes null to mean that nothing is outstanding.
HttpClient* s_httpClient = nullptr;

// How long one turn of a transfer's loop may wait, which bounds how late a stop is noticed.
constexpr int kLoopTurnMs = 50;

// An unlisted type gives an empty string, which URLRequest defines as the default, GET.
const char* methodText(HttpRequest::Type type)
{
    switch (type) {
    case HttpRequest::Type::GET: return "GET";
    case HttpRequest::Type::POST: return "POST";
    case HttpRequest::Type::PUT: return "PUT";
    case HttpRequest::Type::DELETE: return "DELETE";
    default: return "";
    }
}

// Copies text into a 256-byte buffer, truncating what does not fit.
void copyMessage(char* buffer, const std::string& text)
{
    // At most 255 characters are kept, as snprintf uses the last byte for the terminator. The text
    // goes in as an argument, so a percent sign inside it is not read as a format.
    std::snprintf(buffer, 256, "%s", text.c_str());
}

// "Name: value" splits at the first colon, the value unchanged; a string without a colon is both name and value.
std::pair<std::string, std::string> splitHeader(const std::string& header)
{
    const size_t colon = header.find(':');
    if (colon == std::string::npos) return {header, header};
    return {header.substr(0, colon), header.substr(colon + 1)};
}

// Neighbouring tabs yield an empty field, so later fields keep their index: "a", tab, tab, "b"
// gives three fields with the middle one empty.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    return fields;
}

// Judges the name as text, without touching the disk. Only a whole component equal to ".." is
// refused: "save/../x" fails while "save/a..b" passes. Empty names and names starting with a slash
// fail as well.
bool insideFolder(const std::string& name)
{
    if (name.empty() || name.front() == '/') return false;
    std::stringstream stream(name);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (part == "..") return false;
    }
    return true;
}

// Rebuilds the header block as text with plain newlines. Code 200, status "OK" and one field A
// with value b give "HTTP/1.1 200 OK", a newline and "A: b"; the final newline is removed, which
// cannot hit an empty string because the status line is there even without fields.
std::string headerText(const HttpAsynConnection& connection)
{
    std::string text = "HTTP/1.1 " + std::to_string(connection.getResponseCode()) + " " +
                       connection.getStatusString() + "\n";
    for (const auto& field : connection.getResponseHeader()) text += field.first + ": " + field.second + "\n";
    text.pop_back();
    return text;
}
} // namespace

HttpClient* HttpClient::getInstance()
{
    if (s_httpClient == nullptr) s_httpClient = new (std::nothrow) HttpClient();
    return s_httpClient;
}

void HttpClient::destroyInstance()
{
    HttpClient* client = s_httpClient;
    if (client == nullptr) return;
    // Cleared before the threads are stopped, so awaitNewRequests no longer finds a client that is
    // shutting down. The deletion comes last because the threads use the object's members until
    // they are joined.
    s_httpClient = nullptr;
    client->stopThreads();
    delete client;
}

// The sentinel is an ordinary request recognised by its address alone; meeting it in the queue
// tells the worker to leave its loop.
HttpClient::HttpClient() : _scheduler(Director::getInstance()->getScheduler()), _requestSentinel(new HttpRequest())
{
    if (_scheduler != nullptr) _scheduler->retain();
}

HttpClient::~HttpClient()
{
    // Reference counts change on the main thread only, so the queues are emptied here, after the join.
    clearResponseAndRequestQueue();
    _requestSentinel->release();
    // The cookie members are read without their mutexes here: the network threads have already
    // been joined by stopThreads.
    if (_cookie != nullptr && !_cookieFilename.empty() && !_cookie->writeFile()) {
        log("HttpClient: cannot write the cookie file %s", _cookieFilename.c_str());
    }
    if (_scheduler != nullptr) _scheduler->release();
}

// Ends all network threads; must run before the destructor, since destroying a joinable
// std::thread terminates the program. The flag is raised first so that running transfers cancel
// themselves, then the queue is replaced by the sentinel alone, so the worker meets it right after
// its current request.
void HttpClient::stopThreads()
{
    _stopping = true;
    HttpResponse* sentinel = new HttpResponse(_requestSentinel);
    std::deque<HttpResponse*> dropped;
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        dropped.swap(_requestQueue);
        _requestQueue.push_back(sentinel);
    }
    _sleepCondition.notify_one();
    if (_worker.joinable()) _worker.join();
    for (std::thread& thread : _immediateThreads) thread.join();
    _immediateThreads.clear();
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.clear(); // the sentinel, when the worker never ran
    }
    // The worker leaves its loop without releasing the sentinel response, so this is its one
    // release, made after the join and after the queue has let go of it.
    sentinel->release();
    countSettled(dropped.size());
    for (HttpResponse* response : dropped) {
        // The request pointer is fetched first, because releasing the response may free the object
        // that holds it.
        HttpRequest* request = response->getHttpRequest();
        response->release();
        request->release();
    }
}

// Called before the request can reach a network thread, so that _settled cannot run ahead of
// _sent.
void HttpClient::countSent()
{
    std::lock_guard<std::mutex> lock(_countMutex);
    ++_sent;
}

void HttpClient::countSettled(std::size_t count)
{
    if (count == 0) return;
    {
        std::lock_guard<std::mutex> lock(_countMutex);
        _settled += count;
    }
    _settledCondition.notify_all();
}

// Compares totals, not individual requests. With 5 sent, 3 already awaited and 3 settled, it waits
// until _settled reaches 5.
bool HttpClient::awaitNewRequests(std::chrono::milliseconds limit)
{
    HttpClient* client = s_httpClient;
    if (client == nullptr) return true;
    std::unique_lock<std::mutex> lock(client->_countMutex);
    const std::uint64_t sent = client->_sent;
    // Nothing new was sent, so there is no waiting, even if an earlier call timed out; the result
    // still tells whether the late answers have come in by now.
    if (sent == client->_awaited) return client->_settled >= sent;
    // Requests are sent from the main thread, which waits here: none is added while it waits.
    const bool answered =
        client->_settledCondition.wait_for(lock, limit, [client, sent] { return client->_settled >= sent; });
    // Set after a time-out too, so a stuck request costs the caller the limit once and not on
    // every call.
    client->_awaited = sent;
    return answered;
}

// Runs on each send but creates the worker once. If thread creation fails, _isInited stays false
// and the next send tries again; requests queued meanwhile wait for that worker.
void HttpClient::startWorkerThread()
{
    if (_isInited) return;
    try {
        _worker = std::thread(&HttpClient::networkThread, this);
        _isInited = true;
    } catch (const std::system_error&) {
        log("thread constructor failed");
    }
}

// Two references belong to a queued entry, the new response and the retained request; dispatching
// or dropping the entry must give up both. If the response cannot be allocated, nothing is
// retained or counted and no callback runs.
void HttpClient::send(HttpRequest* request)
{
    startWorkerThread();
    if (request == nullptr) return;
    auto* response = new (std::nothrow) HttpResponse(request);
    if (response == nullptr) return;
    request->retain(); // released after the callback
    countSent();
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.push_back(response);
    }
    _sleepCondition.notify_one();
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (request == nullptr) return;
    auto* response = new (std::nothrow) HttpResponse(request);
    if (response == nullptr) return;
    request->retain();
    countSent();
    try {
        _immediateThreads.emplace_back([this, response] {
            // A buffer per thread, because _responseMessage is used by the worker, which may be
            // running a transfer at the same time.
            char messageBuffer[256] = {};
            performRequest(response, messageBuffer);
            finishResponse(response);
        });
    } catch (const std::system_error&) {
        // Without a thread the request is dropped with no callback. It was already counted as
        // sent, so it must be settled here or awaitNewRequests would wait for it in vain.
        log("thread constructor failed");
        response->release();
        request->release();
        countSettled(1);
    }
}

void HttpClient::networkThread()
{
    for (;;) {
        HttpResponse* response = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestQueueMutex);
            // The condition is tested before sleeping and after each wake-up, so a request queued
            // before the worker got here is not missed and a spurious wake-up does no harm.
            _sleepCondition.wait(lock, [this] { return !_requestQueue.empty(); });
            response = _requestQueue.front();
            _requestQueue.pop_front();
        }
        if (response->getHttpRequest() == _requestSentinel) break;
        // Performed with the queue unlocked, so send does not block for the length of a transfer.
        performRequest(response, _responseMessage);
        finishResponse(response);
    }
}

// Runs on a network thread. The response is queued before its dispatch is scheduled, so the
// dispatch finds it; each scheduled dispatch delivers one response, in the order transfers
// finished.
void HttpClient::finishResponse(HttpResponse* response)
{
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        _responseQueue.push_back(response);
    }
    {
        std::lock_guard<std::mutex> lock(_schedulerMutex);
        if (_scheduler != nullptr) {
            // The queued function may outlive the client. The weak pointer expires with
            // _lifeToken, and it is checked before any member is touched.
            std::weak_ptr<int> alive = _lifeToken;
            _scheduler->performFunctionInMainThread([this, alive] {
                if (!alive.expired()) dispatchResponseCallbacks();
            });
        }
    }
    // Counted once its delivery is queued: a caller that waited for it has it on its next update.
    countSettled(1);
}

// Runs on network threads, so settings are read when the transfer begins, not when send was
// called; a change made in between still applies.
URLRequest HttpClient::buildURLRequest(HttpRequest* request)
{
    URLRequest urlRequest;
    urlRequest.url = request->getUrl();
    urlRequest.method = methodText(request->getRequestType());
    urlRequest.timeoutInterval = getTimeoutForConnect();
    urlRequest.maxResponseSize = request->getMaxResponseSize();
    for (const std::string& header : request->getHeaders()) {
        // A line break would smuggle further fields (or a second request) onto the wire.
        if (header.find_first_of("\r\n") != std::string::npos) {
            log("HttpClient: a header with a line break was not sent");
            continue;
        }
        urlRequest.headerFields.push_back(splitHeader(header));
    }
    const HttpRequest::Type type = request->getRequestType();
    // Data set on a GET or DELETE request is ignored, and a POST or PUT with empty data leaves
    // hasBody false.
    const bool mayHaveBody = type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT;
    if (mayHaveBody && !request->getRequestData().empty()) {
        urlRequest.body = request->getRequestData();
        urlRequest.hasBody = true;
    }
    // The name is copied under its own mutex, which is released before _cookieMutex is taken, so
    // the two are not held together.
    const std::string cookieFile = getCookieFilename();
    std::lock_guard<std::mutex> lock(_cookieMutex);
    if (!cookieFile.empty() && _cookie != nullptr) {
        urlRequest.cookiesEnabled = true;
        urlRequest.cookieFile = cookieFile;
        urlRequest.cookie = _cookie->cookieHeaderForUrl(urlRequest.url);
    }
    return urlRequest;
}

// Drives one transfer to its end on the calling thread. messageBuffer must hold 256 bytes and
// belong to that thread alone.
void HttpClient::performRequest(HttpResponse* response, char* messageBuffer)
{
    HttpRequest* request = response->getHttpRequest();
    const URLRequest urlRequest = buildURLRequest(request);
    HttpAsynConnection connection;
    connection.setSrcURL(request->getUrl());
    connection.setSslFile(getSSLVerification());
    connection.startRequest(urlRequest);
    // If set-up failed, the connection is finished already and the loop is skipped. On shutdown
    // cancel ends the transfer with a connection error, so it leaves through the failure branch
    // below.
    while (!connection.isFinish()) {
        if (_stopping) connection.cancel();
        connection.runOnce(kLoopTurnMs);
    }
    if (connection.getConnError()) {
        copyMessage(messageBuffer, connection.getConnError()->localizedDescription);
        // A connection error is reported as code -1 with the message; header, body and cookies are
        // not passed on.
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(messageBuffer);
        return;
    }
    if (connection.getResponseError()) copyMessage(messageBuffer, connection.getResponseError()->localizedDescription);
    response->setResponseCode(connection.getResponseCode());
    if (urlRequest.cookiesEnabled) storeCookies(connection.getCookieLines());
    const std::string header = headerText(connection);
    response->setResponseHeader(std::vector<char>(header.begin(), header.end()));
    response->setResponseData(connection.getResponseData());
    // Success means that no connection error occurred. The status code is not judged, so a
    // callback has to check it for answers such as 404.
    response->setSucceed(true);
}

// Copies cookies from Netscape cookie-file lines into the shared jar. The fields
// "#HttpOnly_.host", "TRUE", "/", "FALSE", "0", "sid", "abc" become domain ".host", path "/", not
// secure, expiry "0", name "sid" and value "abc". The lock covers the whole batch, so another
// transfer does not read it half stored.
void HttpClient::storeCookies(const std::vector<std::string>& lines)
{
    static const std::string kHttpOnlyPrefix = "#HttpOnly_";
    std::lock_guard<std::mutex> lock(_cookieMutex);
    if (_cookie == nullptr) return;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = splitTabs(line);
        if (fields.size() < 7) continue;
        CookieRecord record;
        record.domain = fields[0].compare(0, kHttpOnlyPrefix.size(), kHttpOnlyPrefix) == 0
                            ? fields[0].substr(kHttpOnlyPrefix.size())
                            : fields[0];
        record.tailmatch = true;
        record.path = fields[2];
        record.secure = fields[3] == "TRUE";
        record.expires = fields[4];
        record.name = fields[5];
        record.value = fields[6];
        _cookie->storeCookie(record);
    }
}

void HttpClient::dispatchResponseCallbacks()
{
    HttpResponse* response = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        // Happens when clearResponseAndRequestQueue removed the response after its dispatch had
        // been scheduled.
        if (_responseQueue.empty()) return;
        response = _responseQueue.front();
        _responseQueue.pop_front();
    }
    HttpRequest* request = response->getHttpRequest();
    // The callback function takes precedence over a target with a selector; with neither, the
    // answer is just released. The queue is unlocked by now, so a callback may send or clear
    // requests.
    if (request->getCallback()) {
        request->getCallback()(this, response);
    } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    // The callback may have destroyed the client: only locals from here on.
    response->release();
    request->release();
}

// Entries are collected under the locks and released after them. A transfer already running is in
// neither queue, so its callback still runs.
void HttpClient::clearResponseAndRequestQueue()
{
    std::deque<HttpResponse*> dropped;
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        // The sentinel stays, so a stopping worker still finds it.
        for (HttpResponse* response : _requestQueue) {
            if (response->getHttpRequest() != _requestSentinel) dropped.push_back(response);
        }
        std::deque<HttpResponse*> kept;
        for (HttpResponse* response : _requestQueue) {
            if (response->getHttpRequest() == _requestSentinel) kept.push_back(response);
        }
        _requestQueue.swap(kept);
    }
    // Only the requests that never ran: answers already counted when they came.
    countSettled(dropped.size());
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        dropped.insert(dropped.end(), _responseQueue.begin(), _responseQueue.end());
        _responseQueue.clear();
    }
    for (HttpResponse* response : dropped) {
        HttpRequest* request = response->getHttpRequest();
        response->release();
        request->release();
    }
}

// Can be called again: the existing jar keeps its cookies and only its file name changes. Between
// the two locked steps a network thread may see a name but no jar; buildURLRequest requires both,
// so that transfer goes out without cookies.
bool HttpClient::enableCookies(const std::string& fileName)
{
    if (!insideFolder(fileName)) {
        log("HttpClient: the cookie file must be a relative name inside the writable folder");
        return false;
    }
    std::string folder = FileUtils::getInstance()->getWritablePath();
    // Makes sure of exactly one separator when the folder lacks it: "/data" and "jar.txt" give
    // "/data/jar.txt".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string path = folder + fileName;
    {
        std::lock_guard<std::mutex> lock(_cookieFileMutex);
        _cookieFilename = path;
    }
    std::lock_guard<std::mutex> lock(_cookieMutex);
    if (_cookie == nullptr) _cookie.reset(new HttpCookie());
    _cookie->setCookieFileName(path);
    return true;
}

std::string HttpClient::getCookieFilename()
{
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    return _cookieFilename;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    _sslCaFilename = caFile;
}

// Returns a copy made under the lock, since network threads call this while setSSLVerification may
// be replacing the string.
std::string HttpClient::getSSLVerification()
{
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    return _sslCaFilename;
}

// Takes effect for transfers built after the call; one already running keeps the value it started
// with.
void HttpClient::setTimeoutForConnect(int value)
{
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    _timeoutForConnect = value;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int value)
{
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    _timeoutForRead = value;
}

int HttpClient::getTimeoutForRead()
{
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    return _timeoutForRead;
}

} // namespace network
} // namespace engine
