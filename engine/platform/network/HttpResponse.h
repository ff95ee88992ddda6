// engine::network::HttpResponse: the outcome of one request, handed to the request's callback.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <vector>

namespace engine {
namespace network {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Retains the request for the response's lifetime.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }

    // True whenever the server answered, whatever the status; false when the connection failed.
    bool isSucceed() const { return _succeed; }
    void setSucceed(bool value) { _succeed = value; }

    std::vector<char>* getResponseData() { return &_responseData; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }

    // The status line and header lines as text.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    void setResponseHeader(const std::vector<char>& data) { _responseHeader = data; }

    // The HTTP status, or -1 when the connection failed.
    long getResponseCode() const { return _responseCode; }
    void setResponseCode(long value) { _responseCode = value; }

    // Filled only when the connection failed.
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    void setErrorBuffer(const char* value) { _errorBuffer = value != nullptr ? value : ""; }

    // Not used by the client.
    const std::string& getResponseDataString() const { return _responseDataString; }
    void setResponseDataString(const std::string& value) { _responseDataString = value; }

private:
    HttpRequest* _pHttpRequest;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = 0;
    std::string _errorBuffer;
    std::string _responseDataString;
};

} // namespace network
} // namespace engine
