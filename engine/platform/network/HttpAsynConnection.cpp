/*
 * Runs one HTTP request at a time on its own pair of libcurl handles, without a thread of its own.
 * startRequest clears the old state and configures the handles; the caller then repeats runOnce,
 * inside which libcurl calls the header and body callbacks, until _finish is set. Header lines
 * gather in the pending fields and become the response when their block ends, while body chunks
 * add to _responseData. Transport failures go to _connError and statuses outside 200 to 299 to
 * _responseError, so a finished request may have either. Handles stay open until the next start or
 * destruction, which keeps cookies readable.
 */
#include "engine/platform/network/HttpAsynConnection.h"

#include "engine/platform/network/CurlLibrary.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>

namespace engine {
namespace network {

namespace {
// Marks errors taken from the HTTP status; the other domain marks failures of the connection
// itself.
const char* const kBackendDomain = "ENBackendDomain";
const char* const kTransportDomain = "HttpConnectionDomain";

// Strips both ends only: " a b \r\n" gives "a b", and blank text gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "Name: value" keeps the value as given; an empty value needs curl's "Name;" form, as "Name:" removes a field.
std::string headerLineFor(const std::pair<std::string, std::string>& field)
{
    if (field.second.empty()) return field.first + ";";
    return field.first + ":" + field.second;
}
} // namespace

HttpAsynConnection::HttpAsynConnection() = default;

HttpAsynConnection::~HttpAsynConnection()
{
    releaseTransfer();
}

void HttpAsynConnection::startRequest(const URLRequest& request)
{
    // Frees the handles of an earlier request first, since configure overwrites the pointers.
    // Cookies held by the old handle go with it.
    releaseTransfer();
    _finish = false;
    _responseData.clear();
    _getDataTime = 0;
    _responseError.reset();
    _connError.reset();
    _headerBytes = 0;
    _tooLarge = false;
    // Kept as a member because libcurl reads the body from here during the transfer without
    // copying it.
    _request = request;
    // A failed setup finishes the request at once, so a loop waiting for the end does not hang.
    if (!configure()) didFailWithError({kTransportDomain, CURLE_FAILED_INIT, "could not set up the connection"});
}

bool HttpAsynConnection::configure()
{
    _easy = curl::easyInit();
    _multi = curl::multiInit();
    // Both are members already, so releaseTransfer frees whichever one was made.
    if (_easy == nullptr || _multi == nullptr) return false;
    curl::easySetopt(_easy, CURLOPT_URL, _request.url.c_str());
    // Worker threads must not get signals from the resolver's time-outs.
    curl::easySetopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl::easySetopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    curl::easySetopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::easySetopt(_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl::easySetopt(_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easySetopt(_easy, CURLOPT_MAXREDIRS, 16L);
    // Offer every encoding libcurl can decode, so a compressed answer reaches the caller decoded.
    curl::easySetopt(_easy, CURLOPT_ACCEPT_ENCODING, "");
    curl::easySetopt(_easy, CURLOPT_CONNECTTIMEOUT, _request.timeoutInterval);
    // The time-out is an idle limit, as for the platform's requests: no byte for that long ends the transfer.
    curl::easySetopt(_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl::easySetopt(_easy, CURLOPT_LOW_SPEED_TIME, _request.timeoutInterval);
    curl::easySetopt(_easy, CURLOPT_HEADERFUNCTION, &HttpAsynConnection::onHeaderLine);
    curl::easySetopt(_easy, CURLOPT_HEADERDATA, this);
    curl::easySetopt(_easy, CURLOPT_WRITEFUNCTION, &HttpAsynConnection::onBodyChunk);
    curl::easySetopt(_easy, CURLOPT_WRITEDATA, this);
    // An announced length past the bound ends the transfer before its body; the callbacks bound the rest.
    if (_request.maxResponseSize > 0) {
        curl::easySetopt(_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_request.maxResponseSize));
    }
    configureMethodAndBody();
    configureHeaders();
    configureTrust();
    // Naming a cookie file also switches on libcurl's cookie engine, without which getCookieLines
    // has nothing to list.
    if (_request.cookiesEnabled) curl::easySetopt(_easy, CURLOPT_COOKIEFILE, _request.cookieFile.c_str());
    // Sent in addition to the engine's cookies and not stored among them.
    if (!_request.cookie.empty()) curl::easySetopt(_easy, CURLOPT_COOKIE, _request.cookie.c_str());
    // Nothing is sent yet; the transfer begins with the first runOnce.
    return curl::multiAddHandle(_multi, _easy) == CURLM_OK;
}

void HttpAsynConnection::configureMethodAndBody()
{
    const std::string& method = _request.method;
    // An empty method counts as GET, and a body set on such a request is not sent.
    if (method.empty() || method == "GET") {
        curl::easySetopt(_easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    // This replaces only the method word. A PUT with a body is sent as a POST transfer named PUT;
    // a DELETE without one stays a GET-style transfer named DELETE.
    if (method != "POST") curl::easySetopt(_easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (_request.hasBody || method == "POST") {
        static const char kEmpty[] = "";
        // A null pointer would make libcurl ask a read callback for the body. The empty text is
        // static because libcurl keeps the pointer.
        const char* bytes = _request.body.empty() ? kEmpty : _request.body.data();
        // The explicit size lets a body contain zero bytes; otherwise libcurl would measure it as
        // a C string.
        curl::easySetopt(_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.body.size()));
        curl::easySetopt(_easy, CURLOPT_POSTFIELDS, bytes);
    }
}

void HttpAsynConnection::configureHeaders()
{
    bool hasExpect = false;
    for (const auto& field : _request.headerFields) {
        _headerList = curl::slistAppend(_headerList, headerLineFor(field).c_str());
        // Field names ignore case, so "expect" from the caller also prevents the added line.
        if (strcasecmp(field.first.c_str(), "Expect") == 0) hasExpect = true;
    }
    // Bodies go at once rather than after a "100 Continue" the server may never send.
    if (!hasExpect) _headerList = curl::slistAppend(_headerList, "Expect:");
    // libcurl keeps the pointer and does not copy the list, so it is freed only in
    // releaseTransfer, after the handle.
    curl::easySetopt(_easy, CURLOPT_HTTPHEADER, _headerList);
}

void HttpAsynConnection::configureTrust()
{
    // Peer and host name are always verified; an anchor file only narrows which roots count.
    curl::easySetopt(_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easySetopt(_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without an anchor file libcurl's default roots apply.
    if (_sslFile.empty()) return;
    curl::easySetopt(_easy, CURLOPT_CAINFO, _sslFile.c_str());
    // Clears the default certificate directory, whose roots would otherwise count beside the
    // file's.
    curl::easySetopt(_easy, CURLOPT_CAPATH, nullptr);
}

// One step: does the work that is ready, then waits up to maxWaitMs for more. The caller gets
// control back between steps and can call cancel there.
void HttpAsynConnection::runOnce(int maxWaitMs)
{
    if (_finish || _multi == nullptr) return;
    int running = 0;
    curl::multiPerform(_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl::multiInfoRead(_multi, &left)) {
        if (message->msg == CURLMSG_DONE) transferDone(message->data.result);
    }
    if (!_finish) curl::multiPoll(_multi, nullptr, 0, maxWaitMs, nullptr);
}

void HttpAsynConnection::cancel()
{
    // A result already reached is not overwritten by a late cancel.
    if (_finish) return;
    didFailWithError({kTransportDomain, CURLE_ABORTED_BY_CALLBACK, "cancelled"});
}

void HttpAsynConnection::transferDone(CURLcode result)
{
    // A 404 also ends here: the transfer worked, and only _responseError tells of the status.
    if (result == CURLE_OK) {
        connectionDidFinishLoading();
        return;
    }
    // When a callback refuses bytes, libcurl reports a write error; _tooLarge turns that into the
    // same error as an announced length past the bound.
    if (_tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        didFailWithError({kTransportDomain, static_cast<long>(CURLE_FILESIZE_EXCEEDED),
                          "the answer is larger than " + std::to_string(_request.maxResponseSize) + " bytes"});
        return;
    }
    const std::string text = _errorBuffer[0] != '\0' ? _errorBuffer : curl::easyStrerror(result);
    didFailWithError({kTransportDomain, static_cast<long>(result), text});
}

bool HttpAsynConnection::fits(size_t held, size_t length)
{
    const size_t bound = _request.maxResponseSize;
    // Written as a subtraction so that held + length cannot overflow; the first test keeps bound -
    // length from wrapping. With a bound of 1000 and 900 held, 100 bytes fit and 101 do not. A
    // bound of 0 means no limit.
    if (bound == 0 || (length <= bound && held <= bound - length)) return true;
    _tooLarge = true;
    return false;
}

// Taking fewer bytes than given ends the transfer, before anything past the bound is kept.
size_t HttpAsynConnection::onHeaderLine(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<HttpAsynConnection*>(self);
    const size_t length = size * count;
    // Header bytes add up over redirects and interim answers, as the count is reset only in
    // startRequest.
    if (!connection->fits(connection->_headerBytes, length)) return 0;
    connection->_headerBytes += length;
    connection->headerLine(std::string(data, length));
    return length;
}

size_t HttpAsynConnection::onBodyChunk(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<HttpAsynConnection*>(self);
    const size_t length = size * count;
    // Counts the current response's body only, since each new response empties _responseData.
    if (!connection->fits(connection->_responseData.size(), length)) return 0;
    connection->didReceiveData(data, length);
    return length;
}

void HttpAsynConnection::headerLine(std::string line)
{
    // Trimming removes the line ending, so the blank line that closes a header block becomes
    // empty.
    line = trimmed(line);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // "HTTP/1.1 404 Not Found": a new response begins.
        const size_t codeStart = line.find(' ');
        char* reasonStart = nullptr;
        // strtol skips the space, reads the digits and leaves reasonStart behind them. "HTTP/2
        // 200" gives 200 and an empty reason; a line without a space gives code 0.
        _pendingCode = codeStart == std::string::npos ? 0 : std::strtol(line.c_str() + codeStart, &reasonStart, 10);
        _pendingReason = reasonStart != nullptr ? trimmed(reasonStart) : "";
        _pendingFields.clear();
        _readingHeader = true;
    } else if (!_readingHeader) {
        return; // trailers after the body belong to no new response
    } else if (line.empty()) {
        _readingHeader = false;
        // Interim 1xx answers are not responses the caller sees.
        if (_pendingCode >= 200) didReceiveResponse(_pendingCode, _pendingReason, _pendingFields);
    } else {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return;
        _pendingFields.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
}

// Runs for each response from 200 up, redirects included, so the values left at the end are those
// of the last one.
void HttpAsynConnection::didReceiveResponse(long code, const std::string& reason, const HeaderFields& fields)
{
    _responseHeader = fields;
    _responseCode = code;
    _statusString = code == 200 ? "OK" : reason;
    // The error describes the latest response only: a redirect's status does not linger.
    _responseError.reset();
    if (code < 200 || code > 299) _responseError = HttpError{kBackendDomain, code, "Bad HTTP Response Code"};
    // Drops the body of an earlier response, so only the latest one's bytes remain.
    _responseData.clear();
}

void HttpAsynConnection::didReceiveData(const char* bytes, size_t length)
{
    _responseData.insert(_responseData.end(), bytes, bytes + length);
    // Counts the chunks received, not their bytes.
    ++_getDataTime;
}

void HttpAsynConnection::didFailWithError(const HttpError& error)
{
    _connError = error;
    _finish = true;
}

void HttpAsynConnection::connectionDidFinishLoading()
{
    // _connError stays unset, which tells this end from a failed or cancelled one.
    _finish = true;
}

// Has to be called before the next startRequest, as the cookies live in the easy handle; without a
// handle the result is empty.
std::vector<std::string> HttpAsynConnection::getCookieLines() const
{
    std::vector<std::string> lines;
    if (_easy == nullptr) return lines;
    curl_slist* list = nullptr;
    if (curl::easyGetinfo(_easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
    for (curl_slist* item = list; item != nullptr; item = item->next) lines.emplace_back(item->data);
    // libcurl gives this list to the caller, who must free it; the lines were copied above.
    curl::slistFreeAll(list);
    return lines;
}

void HttpAsynConnection::releaseTransfer()
{
    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes after the handle that points to it.
    if (_multi != nullptr && _easy != nullptr) curl::multiRemoveHandle(_multi, _easy);
    if (_easy != nullptr) curl::easyCleanup(_easy);
    if (_multi != nullptr) curl::multiCleanup(_multi);
    curl::slistFreeAll(_headerList);
    // Null pointers make a second call skip the handles already freed.
    _easy = nullptr;
    _multi = nullptr;
    _headerList = nullptr;
    // A header block cut off by cancelling must not run on into the next request.
    _readingHeader = false;
}

} // namespace network
} // namespace engine
