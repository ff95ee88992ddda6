/*
 * Accepts loopback connections on one thread and gives each its own thread, which reads one
 * request, records it, asks the handler for an answer and sends that unchanged. The mutex guards
 * the recorded requests and the list of connection threads; the stop flag and the counters are
 * atomics. Waits for input are polls with a time limit, so the threads notice the stop flag, which
 * the destructor sets before it joins them.
 */
#include "tests/engine/platform/network/TestHttpServer.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace bqtest {

namespace {
int listenOnLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one. When bind
    // or listen fails, the caller's port keeps its value.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    // A hang-up or socket error counts as readable too, so the recv that follows reports it
    // instead of the caller waiting on.
    return poll(&entry, 1, timeoutMs) > 0;
}

std::string trim(const std::string& text)
{
    // The set includes \r because header lines are split at \n only: " 12\r" has its first kept
    // character at 1 and its last at 2, which gives "12".
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
} // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    for (const auto& field : headers) {
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0) return field.second;
    }
    return std::nullopt;
}

TestHttpServer::TestHttpServer(Handler handler) : _handler(std::move(handler))
{
    _listenFd = listenOnLoopback(_port);
    // Started in the body, when the members the thread uses are already constructed. If listening
    // failed, no thread runs and port() stays 0.
    if (_listenFd >= 0) _acceptThread = std::thread(&TestHttpServer::acceptLoop, this);
}

TestHttpServer::~TestHttpServer()
{
    _stop = true;
    // The accept thread goes first; after that no connection can be added to the list taken below.
    if (_acceptThread.joinable()) _acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Moved out under the lock but joined without it: serve() takes the same mutex to record
        // its request, so joining while holding it could deadlock.
        connections.swap(_connections);
    }
    for (std::thread& thread : connections) thread.join();
    if (_listenFd >= 0) close(_listenFd);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<RecordedRequest> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::string TestHttpServer::response(int code, const std::string& reason, const std::string& body,
                                     const std::string& extraHeaders)
{
    // Extra headers are inserted as they are, so each has to bring its own \r\n; the blank line
    // before the body is added here.
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string TestHttpServer::gzipped(const std::string& bytes)
{
    z_stream stream{};
    // 16 + 15 window bits: the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size for this stream, so one deflate call with Z_FINISH
    // can complete; the surplus is cut off afterwards.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

int TestHttpServer::closedPort()
{
    int port = 0;
    const int fd = listenOnLoopback(port);
    close(fd);
    return port;
}

void TestHttpServer::acceptLoop()
{
    while (!_stop) {
        // Polls for 10 ms at a time, since a plain accept would block and keep the destructor
        // waiting in join.
        if (!readable(_listenFd, 10)) continue;
        const int fd = accept(_listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(_mutex);
        _connections.emplace_back(&TestHttpServer::serve, this, fd);
    }
}

void TestHttpServer::serve(int fd)
{
    const int now = ++_active;
    int seen = _maxConcurrent;
    // Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen 2, if
    // another thread has stored 4 meanwhile, seen becomes 4 and the loop ends.
    while (now > seen && !_maxConcurrent.compare_exchange_weak(seen, now)) {
    }
    // Tells whether this connection is still part of _active, so that it is subtracted once, also
    // when reading the request fails.
    bool counted = true;
    RecordedRequest request;
    if (readRequest(fd, request)) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back(request);
        }
        // Called without the lock and on the connection's thread, so the handler can run for
        // several requests at once and has to guard its own state.
        const std::optional<std::string> answer = _handler(request);
        // Done before the answer leaves: the client may start its next request as soon as it has read this
        // one, before this thread runs again.
        --_active;
        counted = false;
        if (answer) {
            // MSG_NOSIGNAL turns a client that has already hung up into a failed send; otherwise
            // SIGPIPE could end the test process.
            send(fd, answer->data(), answer->size(), MSG_NOSIGNAL);
        } else {
            // Silent: hold the connection until the server stops or the client gives up.
            char byte = 0;
            // Bytes that still arrive are read and dropped; a recv of 0 or less means the client
            // has closed or the connection broke.
            while (!_stop && !(readable(fd, 10) && recv(fd, &byte, 1, 0) <= 0)) {
            }
        }
    }
    if (counted) --_active;
    close(fd);
}

bool TestHttpServer::readRequest(int fd, RecordedRequest& request)
{
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // Two seconds without data, or a stopping server, abandon the request, which is then not
        // recorded.
        if (_stop || !readable(fd, 2000)) return false;
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) return false;
        data.append(buffer, static_cast<size_t>(got));
    }
    std::istringstream lines(data.substr(0, headerEnd));
    std::string line;
    std::getline(lines, line);
    std::istringstream requestLine(line);
    requestLine >> request.method >> request.path;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    const size_t length = request.header("Content-Length") ? std::stoul(*request.header("Content-Length")) : 0;
    // The reads above may already have taken part of the body along with the headers; 4 skips the
    // blank line's "\r\n\r\n", and the loop fetches what is missing.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        if (_stop || !readable(fd, 2000)) return false;
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) return false;
        request.body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

} // namespace bqtest
