/*
 * Runs the downloader against a test HTTP server and checks the delivered bytes, the files left on
 * disk, errors, progress and the concurrency limit; the last test checks the task wrapper's chunk
 * buffer alone. A download test lets watch connect the downloader's callbacks to a Record, creates
 * tasks, then runs scheduler updates until the record shows enough finished ones. Results are
 * reported inside such an update on the main thread, so without these updates a test would see
 * nothing. The callbacks hold a reference to the record, so no update may deliver to them after it
 * is gone.
 */
#include "engine/platform/network/Downloader.h"
#include "tests/support/Frames.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/DownloaderImpl.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using namespace engine::network;
using bqtest::RecordedRequest;
using bqtest::TempDir;
using bqtest::TestHttpServer;
using Clock = std::chrono::steady_clock;

namespace {

using bqtest::updateSchedulerUntil;

// The condition never holds, so updates run for the full time. Tests use it to give an unwanted
// late callback the chance to show up.
void runFor(double seconds)
{
    updateSchedulerUntil([] { return false; }, seconds);
}

// Any kind of entry counts, a folder included, and a failed stat of whatever cause reads as
// absent.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Bytes that reveal lost, repeated or shifted blocks. i * 31 alone would repeat every 256 bytes;
// adding i / 251 breaks that: byte 0 is 0, but byte 256 is (7936 + 1) & 0xff = 1.
std::string patterned(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
    return bytes;
}

// Everything the downloader reported, with where it ran.
struct Record {
    int successes = 0;
    int errors = 0;
    // Both flags start true and are only ever and-ed, so one callback in the wrong place turns
    // them false for good. They also stay true when no callback ran, so they mean something only
    // beside a count.
    bool onMainThread = true;
    bool insideUpdate = true;
    std::string identifier;
    std::string data;
    int errorCode = 0;
    int internalCode = 0;
    std::string errorText;
    std::vector<int64_t> progressTotals;
    std::vector<int64_t> progressExpected;
    // Waiting on this rather than on successes lets a failed task end the wait at once, instead of
    // running into the time limit.
    int finished() const { return successes + errors; }
};

// Must be called on the thread that runs the updates, since that thread is remembered as the main
// one. It sets all four callbacks, and each keeps its own copy of the where check.
void watch(Downloader& downloader, Record& record)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    auto where = [&record, mainThread] {
        record.onMainThread = record.onMainThread && std::this_thread::get_id() == mainThread;
        record.insideUpdate = record.insideUpdate && bqtest::isInsideSchedulerUpdate();
    };
    downloader.onDataTaskSuccess = [&record, where](const DownloadTask& task, std::vector<unsigned char>& data) {
        where();
        ++record.successes;
        record.identifier = task.identifier;
        // The bytes go into a string so that a test can compare them directly with the body it
        // served.
        record.data.assign(data.begin(), data.end());
    };
    // A file task's success carries no bytes; tests read the stored file instead.
    downloader.onFileTaskSuccess = [&record, where](const DownloadTask& task) {
        where();
        ++record.successes;
        record.identifier = task.identifier;
    };
    downloader.onTaskError = [&record, where](const DownloadTask& task, int code, int internal,
                                              const std::string& text) {
        where();
        ++record.errors;
        record.identifier = task.identifier;
        record.errorCode = code;
        record.internalCode = internal;
        record.errorText = text;
    };
    // The first number is ignored; the running total and the expected size are enough to check
    // that progress rises and where it ends.
    downloader.onTaskProgress = [&record, where](const DownloadTask&, int64_t, int64_t total, int64_t expected) {
        where();
        record.progressTotals.push_back(total);
        record.progressExpected.push_back(expected);
    };
}

// The body is captured by value, so the handler stays valid when a caller passes a temporary.
TestHttpServer::Handler serving(const std::string& body)
{
    return [body](const RecordedRequest&) { return TestHttpServer::response(200, "OK", body); };
}

} // namespace

TEST(DownloaderTest, DataTaskDeliversTheBytesOnTheMainThreadInsideAnUpdate)
{
    const std::string body = patterned(70000);
    TestHttpServer server(serving(body));
    Downloader downloader;
    Record record;
    watch(downloader, record);
    auto task = downloader.createDownloadDataTask(server.url("/blob"), "blob-1");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->storagePath.empty());
    // The wait returns false if the time runs out first, and the assertion then stops the test
    // before it reads a half-filled record.
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.successes, 1);
    EXPECT_EQ(record.errors, 0);
    EXPECT_EQ(record.identifier, "blob-1");
    EXPECT_EQ(record.data, body);
    EXPECT_TRUE(record.onMainThread);
    EXPECT_TRUE(record.insideUpdate);
}

TEST(DownloaderTest, CompressedAnswersAreDeliveredAndStoredDecoded)
{
    // The run of equal letters compresses well, so the bytes sent are far fewer than the 40000
    // decoded ones, and storing the raw answer could not pass.
    const std::string body = patterned(20000) + std::string(20000, 'z');
    TestHttpServer server([&body](const RecordedRequest&) {
        return TestHttpServer::response(200, "OK", TestHttpServer::gzipped(body), "Content-Encoding: gzip\r\n");
    });
    TempDir dir;
    Downloader downloader;
    Record record;
    watch(downloader, record);
    ASSERT_NE(downloader.createDownloadDataTask(server.url("/blob"), "data"), nullptr);
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() == 1; }));
    EXPECT_EQ(record.successes, 1);
    EXPECT_EQ(record.data, body);
    const std::string path = dir.path() + "blob.bin";
    ASSERT_NE(downloader.createDownloadFileTask(server.url("/blob"), path, "file"), nullptr);
    // The record keeps counting across both tasks, so the second wait is for a total of two.
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() == 2; }));
    EXPECT_EQ(record.successes, 2);
    EXPECT_EQ(TempDir::read(path), body);
}

TEST(DownloaderTest, FileTaskReplacesTheFileAndLeavesNoTempFile)
{
    TempDir dir;
    const std::string body = patterned(50000);
    TestHttpServer server(serving(body));
    // The target exists beforehand with 12 bytes, so the test covers replacing a file and not just
    // creating one.
    const std::string target = dir.write("out/level.bin", "old contents");
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(server.url("/level"), target, "level");
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.successes, 1) << record.errorText;
    EXPECT_EQ(record.identifier, "level");
    EXPECT_TRUE(record.onMainThread);
    EXPECT_EQ(TempDir::read(target), body);
    // .tmp is the suffix in use when no hints are given; the next test sets another one.
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST(DownloaderTest, RelativeStoragePathLandsInTheWritableFolder)
{
    TempDir dir;
    // FileUtils is a singleton shared by the process, so a test that depends on the writable
    // folder sets its own first.
    FileUtils::getInstance()->setWritablePath(dir.path());
    TestHttpServer server(serving("relative"));
    DownloaderHints hints;
    hints.tempFileNameSuffix = ".part";
    Downloader downloader(hints);
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(server.url("/r"), "r.txt");
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.successes, 1) << record.errorText;
    EXPECT_EQ(TempDir::read(dir.path() + "r.txt"), "relative");
    EXPECT_FALSE(exists(dir.path() + "r.txt.part"));
}

TEST(DownloaderTest, StoragePathsThatLeaveTheWritableFolderOrNameNoFileFailWithoutTraffic)
{
    TempDir dir;
    // The writable folder sits one level below the temp folder, so a path that climbs out by one
    // step would land in dir, where the test can look for it.
    FileUtils::getInstance()->setWritablePath(dir.path() + "inner/");
    // Puts a file into inner so that the folder exists; a failure then cannot come from a missing
    // folder.
    dir.write("inner/keep", "");
    TestHttpServer server(serving("escaped"));
    Downloader downloader;
    Record record;
    watch(downloader, record);
    // The second path goes down one level and up two, ending at the same place as the first. The
    // third is a URL, not a path.
    for (const std::string path : {"../escaped.txt", "a/../../escaped.txt", "file:///tmp/escaped.txt"}) {
        // Errors add up over the loop, so each round waits for the count to rise above its own
        // starting value.
        const int before = record.errors;
        downloader.createDownloadFileTask(server.url("/x"), path);
        ASSERT_TRUE(updateSchedulerUntil([&] { return record.errors > before; })) << path;
        EXPECT_EQ(record.errorCode, DownloadTask::ERROR_FILE_OP_FAILED) << path;
    }
    EXPECT_EQ(record.successes, 0);
    // The path must be refused before any request is sent.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(exists(dir.path() + "escaped.txt"));
    EXPECT_FALSE(exists(dir.path() + "escaped.txt.tmp"));
}

TEST(DownloaderTest, FileTaskAnswered404ReportsOnceAndLeavesNoFile)
{
    TempDir dir;
    TestHttpServer server([](const RecordedRequest&) { return TestHttpServer::response(404, "Not Found", "nope"); });
    const std::string target = dir.file("missing.bin");
    Downloader downloader;
    Record record;
    watch(downloader, record);
    const std::string url = server.url("/missing");
    downloader.createDownloadFileTask(url, target, "m");
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    // A second report for the same task would arrive in a later update, so updates go on for a
    // while before the counts are checked.
    runFor(0.2);
    EXPECT_EQ(record.errors, 1);
    EXPECT_EQ(record.successes, 0);
    EXPECT_EQ(record.errorCode, DownloadTask::ERROR_IMPL_INTERNAL);
    // The transfer itself worked, so there is no transport error to pass on; the status code
    // appears only in the text.
    EXPECT_EQ(record.internalCode, 0);
    EXPECT_EQ(record.errorText, "Downloader: Failed to download " + url + " with status code (404)");
    // The four bytes of the error page must not be reported as download progress.
    EXPECT_TRUE(record.progressTotals.empty());
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST(DownloaderTest, DataTaskAnswered404IsAnErrorNotTheErrorPage)
{
    TestHttpServer server([](const RecordedRequest&) { return TestHttpServer::response(404, "Not Found", "nope"); });
    Downloader downloader;
    Record record;
    watch(downloader, record);
    const std::string url = server.url("/gone");
    downloader.createDownloadDataTask(url);
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.errors, 1);
    // The page's body must not reach the success callback as if it were the requested data.
    EXPECT_EQ(record.successes, 0);
    EXPECT_EQ(record.errorCode, DownloadTask::ERROR_IMPL_INTERNAL);
    EXPECT_EQ(record.errorText, "Downloader: Failed to download " + url + " with status code (404)");
}

TEST(DownloaderTest, ConnectionRefusedIsAnInternalErrorWithTheTransportCode)
{
    TempDir dir;
    // Nothing listens on this port, so the connection is refused before any HTTP is spoken.
    const std::string url = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/x";
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(url, dir.file("refused.bin"));
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.errors, 1);
    EXPECT_EQ(record.errorCode, DownloadTask::ERROR_IMPL_INTERNAL);
    // Here the transport failed, so its code is passed on, unlike the 0 that comes with a 404. The
    // exact value is left open.
    EXPECT_NE(record.internalCode, 0);
    EXPECT_FALSE(record.errorText.empty());
    EXPECT_FALSE(exists(dir.file("refused.bin")));
    EXPECT_FALSE(exists(dir.file("refused.bin.tmp")));
}

TEST(DownloaderTest, TruncatedBodyLeavesNoFileUnderTheFinalName)
{
    TempDir dir;
    TestHttpServer server([](const RecordedRequest&) {
        // Promises more than it sends, then closes.
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n") +
               patterned(30000);
    });
    const std::string target = dir.file("cut.bin");
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(server.url("/cut"), target);
    // 30000 of the promised 100000 bytes arrive before the connection closes, so the short body
    // must count as an error although the status was 200.
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.errors, 1);
    EXPECT_EQ(record.errorCode, DownloadTask::ERROR_IMPL_INTERNAL);
    EXPECT_FALSE(exists(target));
    // The partial file goes too, so another attempt would start from the beginning.
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST(DownloaderTest, FileProgressRisesAndEndsAtTheTotal)
{
    TempDir dir;
    const std::string body = patterned(600000);
    TestHttpServer server(serving(body));
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(server.url("/big"), dir.file("big.bin"));
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    ASSERT_EQ(record.successes, 1) << record.errorText;
    // With fewer than two reports the loop below would compare nothing and pass unnoticed.
    ASSERT_GE(record.progressTotals.size(), 2u);
    for (size_t i = 1; i < record.progressTotals.size(); ++i) {
        // Strictly greater: a report that repeats the previous total also fails.
        EXPECT_GT(record.progressTotals[i], record.progressTotals[i - 1]);
    }
    EXPECT_EQ(record.progressTotals.back(), static_cast<int64_t>(body.size()));
    for (int64_t expected : record.progressExpected) EXPECT_EQ(expected, static_cast<int64_t>(body.size()));
}

TEST(DownloaderTest, DataProgressRisesAndEndsAtTheTotal)
{
    const std::string body = patterned(400000);
    TestHttpServer server(serving(body));
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadDataTask(server.url("/big"));
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    ASSERT_EQ(record.successes, 1);
    // One report is enough here, unlike in the file test, and only the last expected size is
    // checked.
    ASSERT_FALSE(record.progressTotals.empty());
    for (size_t i = 1; i < record.progressTotals.size(); ++i) {
        EXPECT_GT(record.progressTotals[i], record.progressTotals[i - 1]);
    }
    EXPECT_EQ(record.progressTotals.back(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(record.progressExpected.back(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(record.data, body);
}

TEST(DownloaderTest, ManyTasksCompleteWithinTheConcurrencyLimit)
{
    TempDir dir;
    TestHttpServer server([](const RecordedRequest& request) {
        // Holding each request for 80 ms makes them overlap, so the server can see how many run at
        // once. Six tasks at two a time take about three rounds, or 240 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return TestHttpServer::response(200, "OK", "body of " + request.path);
    });
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    Downloader downloader(hints);
    Record record;
    watch(downloader, record);
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/f" + std::to_string(i);
        downloader.createDownloadFileTask(server.url(path), dir.file("f" + std::to_string(i)));
    }
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() == 6; }));
    EXPECT_EQ(record.successes, 6) << record.errorText;
    // Exactly two: three would break the limit, and one would mean the tasks ran in single file.
    EXPECT_EQ(server.maxConcurrent(), 2);
    // Each body names its own path, so an answer stored under another task's file would show.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(TempDir::read(dir.file("f" + std::to_string(i))), "body of /f" + std::to_string(i));
}

// Tasks added after some have completed must still wait for a free slot.
TEST(DownloaderTest, LimitHoldsForTasksAddedAfterACompletion)
{
    TestHttpServer server([](const RecordedRequest& request) {
        // /fast ends at once and frees its slot while /slow1 keeps the other for 400 ms.
        const int ms = request.path == "/fast" ? 0 : 400;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return TestHttpServer::response(200, "OK", request.path);
    });
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    Downloader downloader(hints);
    Record record;
    watch(downloader, record);
    downloader.createDownloadDataTask(server.url("/fast"));
    downloader.createDownloadDataTask(server.url("/slow1"));
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() == 1; }));
    // This one may take the slot that /fast left; /slow3 must wait, as /slow1 and /slow2 fill
    // both.
    downloader.createDownloadDataTask(server.url("/slow2"));
    downloader.createDownloadDataTask(server.url("/slow3"));
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() == 4; }));
    EXPECT_EQ(record.successes, 4);
    // If a completion freed more than one slot, all three slow requests would overlap and this
    // would read 3.
    EXPECT_EQ(server.maxConcurrent(), 2);
}

TEST(DownloaderTest, FileTaskResumesFromItsPartialFile)
{
    TempDir dir;
    const std::string body = patterned(20000);
    TestHttpServer server([body](const RecordedRequest& request) {
        const std::optional<std::string> range = request.header("Range");
        // Without a usable range the server sends the whole body with status 200, so a downloader
        // that did not ask to resume would be caught by the request check below.
        if (!range || range->compare(0, 6, "bytes=") != 0) return TestHttpServer::response(200, "OK", body);
        // stoul stops at the dash: "bytes=12000-" gives 12000.
        const size_t from = std::stoul(range->substr(6));
        const std::string rest = body.substr(from);
        // For a start at 12000 the header reads "bytes 12000-19999/20000": the end is inclusive,
        // and the last number is the full size, not the 8000 bytes sent.
        const std::string contentRange = "Content-Range: bytes " + std::to_string(from) + "-" +
                                         std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
        return TestHttpServer::response(206, "Partial Content", rest, contentRange);
    });
    const std::string target = dir.file("resumed.bin");
    // Stands in for an interrupted run: the first 12000 bytes under the target's temporary name.
    dir.write("resumed.bin.tmp", body.substr(0, 12000));
    Downloader downloader;
    Record record;
    watch(downloader, record);
    downloader.createDownloadFileTask(server.url("/resume"), target);
    ASSERT_TRUE(updateSchedulerUntil([&] { return record.finished() > 0; }));
    EXPECT_EQ(record.successes, 1) << record.errorText;
    // The range goes out with the first and only request; no separate query comes before it.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Range").value_or(""), "bytes=12000-");
    EXPECT_EQ(TempDir::read(target), body);
    EXPECT_FALSE(exists(target + ".tmp"));
    ASSERT_FALSE(record.progressTotals.empty());
    // Progress counts the 12000 bytes already on disk, so it ends at the full size and not at
    // 8000.
    EXPECT_EQ(record.progressTotals.back(), static_cast<int64_t>(body.size()));
}

TEST(DownloaderTest, DestructionCancelsWithoutCallbacks)
{
    TempDir dir;
    // Returning no response leaves both requests waiting, so they are still in progress when the
    // downloader is destroyed.
    TestHttpServer server([](const RecordedRequest&) { return std::nullopt; });
    // Declared outside the block so that it outlives the downloader and can be checked afterwards.
    Record record;
    {
        Downloader downloader;
        watch(downloader, record);
        downloader.createDownloadDataTask(server.url("/silent"));
        downloader.createDownloadFileTask(server.url("/silent"), dir.file("silent.bin"));
        // Waits until the server has seen both requests; otherwise the destructor might only have
        // to drop tasks that never started.
        ASSERT_TRUE(updateSchedulerUntil([&] { return server.requests().size() == 2; }));
    }
    // A callback left queued by the destroyed downloader would run during these updates.
    runFor(0.2);
    EXPECT_EQ(record.finished(), 0);
    EXPECT_FALSE(exists(dir.file("silent.bin")));
    // Nothing was received, so there is nothing to resume from either.
    EXPECT_FALSE(exists(dir.file("silent.bin.tmp")));
}

// Chunks of 3 and 4 bytes are queued and then drained. bytesReceived counts what is still waiting,
// while totalBytesReceived keeps the sum of all that was added.
TEST(DownloaderTaskWrapperTest, TransfersWholeChunksInOrderWhileTheyFit)
{
    DownloadTaskWrapper wrapper(std::make_shared<DownloadTask>());
    const unsigned char first[] = {1, 2, 3};
    const unsigned char second[] = {4, 5, 6, 7};
    wrapper.addData(first, sizeof(first));
    wrapper.addData(second, sizeof(second));
    EXPECT_EQ(wrapper.bytesReceived(), 7);
    EXPECT_EQ(wrapper.totalBytesReceived(), 7);

    unsigned char small[2] = {0, 0};
    // The first chunk needs 3 bytes and only 2 are offered. It is not split, so nothing is copied
    // and all 7 bytes stay queued.
    EXPECT_EQ(wrapper.transferDataToBuffer(small, sizeof(small)), 0);
    EXPECT_EQ(wrapper.bytesReceived(), 7);

    unsigned char buffer[6] = {};
    // The first chunk fits into 6 bytes, but 3 + 4 = 7 does not, so the second one waits whole for
    // the next call.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    // The space behind the copied chunk is left untouched.
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(wrapper.bytesReceived(), 4);
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, sizeof(buffer)), 4);
    // The second chunk is written from the start of the buffer, not behind the bytes of the
    // earlier call.
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[3], 7);
    EXPECT_EQ(wrapper.bytesReceived(), 0);
    EXPECT_EQ(wrapper.totalBytesReceived(), 7);
}
