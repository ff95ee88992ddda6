/*
 * Checks against live TLS servers that HttpClient accepts a certificate only when it is the given
 * anchor and also names the host that was asked for. The test writes self-signed certificates to a
 * temporary directory, starts openssl servers on two of them, and runs a table of url and anchor
 * pairs through fetch. That helper sends one GET and steps the scheduler until the callback has
 * filled an Outcome. The certificates have to exist before the servers start, and the servers have
 * to listen before the first request.
 */
#include "engine/platform/network/HttpClient.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/support/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace engine;
using namespace engine::network;

namespace {

// A self-signed certificate for the given subject alternative name; returns false when openssl fails.
bool makeCertificate(const bqtest::TempDir& dir, const std::string& name, const std::string& altName)
{
    // The directory and the name are joined with nothing between them, so dir.path() has to end in
    // a slash. With -nodes the key is stored unencrypted, which lets the server load it without
    // asking for a passphrase.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                "-subj /CN=test -addext subjectAltName=" + altName + " -keyout " + dir.path() + name +
                                ".key -out " + dir.path() + name + ".pem >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool canConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// An openssl TLS server on 127.0.0.1 answering every GET with a status page; stopped with the object.
class TlsServer {
public:
    TlsServer(const std::string& certificate, const std::string& key) : _port(bqtest::TestHttpServer::closedPort())
    {
        const std::string accept = "127.0.0.1:" + std::to_string(_port);
        // The array borrows the characters of accept, certificate and key, which outlive the spawn
        // call, and ends in nullptr as exec-style arguments must.
        const char* argv[] = {"openssl", "s_server", "-accept", accept.c_str(), "-cert", certificate.c_str(),
                              "-key", key.c_str(), "-www", "-quiet", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A pid of -1 means there is no child: the wait below is skipped and ready() gives false.
        if (posix_spawnp(&_pid, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Waits for the server to listen; the bound (30 s) only turns a hang into a failure.
        for (int i = 0; i < 3000 && _pid > 0 && !canConnect(_port); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~TlsServer()
    {
        // The check matters for -1 above all, because kill(-1, ...) would signal each process this
        // user may signal.
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        // Reaps the child, so no zombie is left and its port is given up by the time the
        // destructor returns.
        waitpid(_pid, nullptr, 0);
    }
    // Connects once more, because the constructor's wait also ends when its time runs out.
    bool ready() const { return _pid > 0 && canConnect(_port); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/"; }

private:
    int _port;
    pid_t _pid = -1;
};

// The defaults describe a request that was not answered: done stays false when fetch gives up.
struct Outcome {
    bool done = false;
    bool succeed = false;
    long code = 0;
    std::string error;
};

Outcome fetch(const std::string& url, const std::string& anchor)
{
    HttpClient* client = HttpClient::getInstance();
    // The anchor is a setting of the shared client, not of the request, so it is set before each
    // send, even when it is empty.
    client->setSSLVerification(anchor);
    Outcome outcome;
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(url);
    request->setResponseCallback([&outcome](HttpClient*, HttpResponse* response) {
        outcome = {true, response->isSucceed(), response->getResponseCode(), response->getErrorBuffer()};
    });
    client->send(request);
    request->release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The callback arrives through the scheduler, which nothing else steps here; sleeping alone
    // would wait out the full 30 s.
    while (!outcome.done && std::chrono::steady_clock::now() < deadline) {
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return outcome;
}

TEST(HttpsAnchorTest, OnlyTheAnchorCertificateWithAMatchingNameIsTrusted)
{
    bqtest::TempDir dir;
    ASSERT_TRUE(makeCertificate(dir, "server", "IP:127.0.0.1"));
    ASSERT_TRUE(makeCertificate(dir, "stranger", "IP:127.0.0.1"));
    ASSERT_TRUE(makeCertificate(dir, "misnamed", "DNS:other.invalid"));
    TlsServer server(dir.path() + "server.pem", dir.path() + "server.key");
    TlsServer misnamedServer(dir.path() + "misnamed.pem", dir.path() + "misnamed.key");
    ASSERT_TRUE(server.ready() && misnamedServer.ready());

    struct Case {
        const char* what;
        std::string url;
        std::string anchor;
        bool succeed;
    };
    const Case cases[] = {
        {"own anchor", server.url(), dir.path() + "server.pem", true},
        {"another certificate as anchor", server.url(), dir.path() + "stranger.pem", false},
        {"system trust store only", server.url(), "", false},
        {"anchor whose name does not match the host", misnamedServer.url(), dir.path() + "misnamed.pem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = fetch(c.url, c.anchor);
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.succeed, c.succeed);
        // A refused handshake yields no HTTP status: the code is then -1 and the error text is
        // filled, while success means 200 and an empty text.
        EXPECT_EQ(outcome.code, c.succeed ? 200 : -1);
        EXPECT_EQ(outcome.error.empty(), c.succeed) << outcome.error;
    }
    HttpClient::destroyInstance();
}

} // namespace
