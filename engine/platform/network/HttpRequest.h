// engine::network::HttpRequest: what the caller asks of the HTTP client (method, URL, headers, body, callback).
#pragma once

#include "engine/foundation/Ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace network {

class HttpClient;
class HttpResponse;

// Legacy member callback of a target, taking (client, response).
using SEL_HttpResponse = void (Ref::*)(HttpClient*, HttpResponse*);
using ccHttpRequestCallback = std::function<void(HttpClient*, HttpResponse*)>;

class HttpRequest : public Ref {
public:
    enum class Type { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };
    // What a request may receive unless told otherwise: the answers the client fetches are small.
    static constexpr size_t kDefaultMaxResponseSize = 1024 * 1024;

    HttpRequest() = default;
    // Releases the legacy target.
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // The body for POST and PUT; copied.
    void setRequestData(const char* buffer, size_t length) { _requestData.assign(buffer, buffer + length); }
    const std::vector<char>& getRequestData() const { return _requestData; }

    // Free text for the caller.
    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // Legacy callback: the target is retained while set.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    // Each entry is "Name: value"; see the client for how entries without a colon are sent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // The most bytes the answer's body, and its header lines, may each take (after decoding); a larger answer
    // ends the transfer as a failed one.
    void setMaxResponseSize(size_t bytes) { _maxResponseSize = bytes; }
    size_t getMaxResponseSize() const { return _maxResponseSize; }

    // Not used by the client.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ccHttpRequestCallback _callback;
    std::vector<std::string> _headers;
    void* _userData = nullptr;
    size_t _maxResponseSize = kDefaultMaxResponseSize;
};

} // namespace network
} // namespace engine
