// A tiny HTTP/1.1 server on 127.0.0.1 for the network tests: one thread per connection, canned answers.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bqtest {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Value of the first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> header(const std::string& name) const;
};

class TestHttpServer {
public:
    // Returns the raw response to write, or nullopt to keep the connection silent until the server stops.
    using Handler = std::function<std::optional<std::string>(const RecordedRequest&)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& path) const;
    std::vector<RecordedRequest> requests() const;
    // Most requests ever being answered at the same time (from accepting to handing the answer over).
    int maxConcurrent() const { return _maxConcurrent; }

    // "HTTP/1.1 <code> <reason>" with Content-Length and Connection: close, then the body.
    static std::string response(int code, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "");
    // The bytes in the gzip format, for answers with "Content-Encoding: gzip".
    static std::string gzipped(const std::string& bytes);
    // A port nothing listens on (bound once, then closed).
    static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, RecordedRequest& request);

    Handler _handler;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _active{0};
    std::atomic<int> _maxConcurrent{0};
    std::thread _acceptThread;
    mutable std::mutex _mutex;
    std::vector<std::thread> _connections;
    std::vector<RecordedRequest> _requests;
};

} // namespace bqtest
