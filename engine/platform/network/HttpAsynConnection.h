// HttpAsynConnection: one URL connection over libcurl; collects status, header fields and body for the client.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace network {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// An error as the client sees it: a domain, a code and a readable description.
struct HttpError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
};

// What one connection is asked to fetch.
struct URLRequest {
    std::string url;
    // Empty means the default, GET.
    std::string method;
    HeaderFields headerFields;
    std::vector<char> body;
    bool hasBody = false;
    // Seconds allowed to connect, and to wait for data once connected.
    long timeoutInterval = 60;
    // The most bytes the body (decoded), and the header lines, may each take; 0: no bound.
    size_t maxResponseSize = 0;
    // Cookie handling: the file read before the transfer and the "name=value; name=value" pairs sent with it.
    bool cookiesEnabled = false;
    std::string cookieFile;
    std::string cookie;
};

class HttpAsynConnection {
public:
    HttpAsynConnection();
    ~HttpAsynConnection();
    HttpAsynConnection(const HttpAsynConnection&) = delete;
    HttpAsynConnection& operator=(const HttpAsynConnection&) = delete;

    void setSrcURL(const std::string& url) { _srcURL = url; }
    const std::string& getSrcURL() const { return _srcURL; }
    // PEM file of the only anchor certificate the server's chain may lead to; empty = the system's trust store.
    void setSslFile(const std::string& file) { _sslFile = file; }
    const std::string& getSslFile() const { return _sslFile; }

    // Sets the transfer up; a set-up failure ends the connection at once with a connection error.
    void startRequest(const URLRequest& request);
    // One turn of the loop: moves the transfer on, then waits up to maxWaitMs for the network.
    void runOnce(int maxWaitMs);
    // Ends an unfinished transfer with a connection error.
    void cancel();

    // Steps of a transfer, in the order they happen.
    void didReceiveResponse(long code, const std::string& reason, const HeaderFields& fields);
    void didReceiveData(const char* bytes, size_t length);
    void didFailWithError(const HttpError& error);
    void connectionDidFinishLoading();

    bool isFinish() const { return _finish; }
    const HeaderFields& getResponseHeader() const { return _responseHeader; }
    const std::vector<char>& getResponseData() const { return _responseData; }
    long getDataTime() const { return _getDataTime; }
    long getResponseCode() const { return _responseCode; }
    const std::string& getStatusString() const { return _statusString; }
    const std::optional<HttpError>& getResponseError() const { return _responseError; }
    const std::optional<HttpError>& getConnError() const { return _connError; }
    // Every cookie the transfer knows once it has ended, one Netscape cookie-file line each.
    std::vector<std::string> getCookieLines() const;

private:
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBodyChunk(char* data, size_t size, size_t count, void* self);
    // Whether length more bytes fit beside the held ones within the request's bound; when not, the answer is
    // marked too large.
    bool fits(size_t held, size_t length);
    bool configure();
    void configureMethodAndBody();
    void configureHeaders();
    void configureTrust();
    void headerLine(std::string line);
    void transferDone(CURLcode result);
    void releaseTransfer();

    bool _finish = false;
    std::string _srcURL;
    std::string _sslFile;
    HeaderFields _responseHeader;
    std::vector<char> _responseData;
    long _getDataTime = 0;
    long _responseCode = 0;
    std::string _statusString;
    std::optional<HttpError> _responseError;
    std::optional<HttpError> _connError;

    URLRequest _request;
    CURL* _easy = nullptr;
    CURLM* _multi = nullptr;
    curl_slist* _headerList = nullptr;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    // Header bytes of the whole transfer, and whether the answer outgrew the request's bound.
    size_t _headerBytes = 0;
    bool _tooLarge = false;
    // The response whose header lines are arriving: seen a status line, not yet its blank line.
    bool _readingHeader = false;
    long _pendingCode = 0;
    std::string _pendingReason;
    HeaderFields _pendingFields;
};

} // namespace network
} // namespace engine
