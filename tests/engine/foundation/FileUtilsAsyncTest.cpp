/*
 * Tests the file operations that take a callback. Work is queued for a background worker, and its
 * answer reaches the callback only when the main thread runs a scheduler update. The fixture sets
 * up a temporary resource root and records each answer as text, together with whether it arrived
 * on the main thread. Most tests queue their work, run updates until enough answers are in, and
 * compare them with the queue order; the last one makes the main thread and the worker use the
 * path cache at the same time.
 */
#include "engine/foundation/FileUtils.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/PropertyList.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;
using Strings = std::vector<std::string>;

// Only there so that a broken pool fails instead of hanging.
constexpr auto kPatience = std::chrono::seconds(30);

// Sorting makes listings comparable whatever order the files come back in: {"b", "a"} becomes
// "a;b;". The argument is taken by value, so the caller's list keeps its order.
std::string joined(Strings names)
{
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + ";";
    return text;
}

class FileUtilsAsyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _mainThread = std::this_thread::get_id();
        // Set before the instance is requested, so that the root is already in place when the file
        // utilities start.
        FileUtilsLinux::setResourceRoot(root());
        _files = FileUtils::getInstance();
        ASSERT_NE(_files, nullptr);
        _scheduler = Director::getInstance()->getScheduler();
        ASSERT_NE(_scheduler, nullptr);
    }

    void TearDown() override
    {
        // The worker stops before the file utilities it uses go away.
        AsyncTaskPool::destroyInstance();
        FileUtils::destroyInstance();
        // The root is global state, so it is reset to keep later tests from looking in this test's
        // temporary folder.
        FileUtilsLinux::setResourceRoot("");
    }

    // The trailing slash is needed because names are appended directly, as in root() + "file.txt".
    std::string root() const { return _dir.path() + "root/"; }
    std::string scratch(const std::string& relative) const { return _dir.file("scratch/" + relative); }

    // A callback that records its answer as text, with whether it ran on the main thread.
    template <typename Result>
    std::function<void(Result)> record(std::function<std::string(const Result&)> describe)
    {
        // No lock guards the two vectors, because callbacks are expected on the same thread that
        // reads them. The lambda holds this, so it must not run after the fixture is gone.
        return [this, describe](Result result) {
            _answers.push_back(describe(result));
            _onMainThread.push_back(std::this_thread::get_id() == _mainThread);
        };
    }
    std::function<void(bool)> recordBool()
    {
        return record<bool>([](const bool& ok) { return ok ? std::string("true") : std::string("false"); });
    }

    // Runs scheduler updates until count answers have arrived.
    bool updateUntilAnswers(size_t count)
    {
        const auto deadline = Clock::now() + kPatience;
        while (_answers.size() < count && Clock::now() < deadline) {
            _scheduler->update(1.0f / 60.0f);
            // Gives the worker time to run instead of spinning on updates.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return _answers.size() >= count;
    }

    bqtest::ScopedHome _home;
    bqtest::TempDir _dir;
    std::thread::id _mainThread;
    FileUtils* _files = nullptr;
    Scheduler* _scheduler = nullptr;
    Strings _answers;
    // Runs parallel to _answers: entry i tells where answer i was delivered.
    std::vector<bool> _onMainThread;
};

TEST_F(FileUtilsAsyncTest, WritesToOneFileCompleteInQueueOrderWithCallbacksOnTheMainThread)
{
    const std::string path = scratch("counter.txt");
    constexpr int kWrites = 30;
    for (int i = 0; i < kWrites; ++i) {
        // The index is captured by value because the callback runs after the loop has moved on. A
        // failed write reads "3 failed", so it cannot match the plain number expected below.
        _files->writeStringToFile(std::to_string(i), path, record<bool>([i](const bool& ok) {
            return std::to_string(i) + (ok ? "" : " failed");
        }));
    }
    // Nothing is delivered before the main thread runs an update, however fast the worker is.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(_answers.empty());

    ASSERT_TRUE(updateUntilAnswers(kWrites));
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(_answers[i], std::to_string(i));
    EXPECT_EQ(std::count(_onMainThread.begin(), _onMainThread.end(), true), kWrites);
    // The writes go to one file and each replaces the content, so only the last one, 29, remains.
    // Writes running out of order could leave another number.
    EXPECT_EQ(bqtest::TempDir::read(path), std::to_string(kWrites - 1));
}

TEST_F(FileUtilsAsyncTest, EveryOperationDeliversItsSynchronousAnswerInOrder)
{
    const std::string folder = scratch("work/");
    _dir.write("root/asset.txt", "from the assets");
    Data bytes;
    // The length 5 leaves out the terminating zero of the literal.
    bytes.copy(reinterpret_cast<const unsigned char*>("bytes"), 5);
    const auto text = [](const std::string& s) { return s; };
    const auto size = [](const std::int64_t& n) { return std::to_string(n); };
    const auto list = [](const Strings& names) { return joined(names); };
    // Reads exactly 5 bytes from anything not null, so it suits only the "bytes" content written
    // in this test.
    const auto dataText = [](const Data& d) {
        return d.isNull() ? std::string("<empty>") : std::string(reinterpret_cast<const char*>(d.getBytes()), 5);
    };

    struct Step {
        std::string expected;
        std::function<void()> queue;
    };
    // The steps build on each other: a.txt is written with 4 characters, read, measured as 4,
    // renamed to a2.txt, listed and then removed. An empty Value is dropped from a map but makes
    // the vector write fail, so c.plist exists later and d.plist does not. The plain listing
    // includes "./" and "../", the recursive one leaves them out. The lambdas refer to locals and
    // one moves from bytes, so each may run only once and within this test.
    const std::vector<Step> steps = {
        {"true", [&] { _files->writeStringToFile("text", folder + "a.txt", recordBool()); }},
        {"true", [&] { _files->writeDataToFile(std::move(bytes), folder + "b.bin", recordBool()); }},
        {"true", [&] { _files->writeValueMapToFile({{"k", Value(1)}, {"gone", Value()}}, folder + "c.plist", recordBool()); }},
        {"false", [&] { _files->writeValueVectorToFile({Value(1), Value()}, folder + "d.plist", recordBool()); }},
        {"text", [&] { _files->getStringFromFile(folder + "a.txt", record<std::string>(text)); }},
        {"from the assets", [&] { _files->getStringFromFile("asset.txt", record<std::string>(text)); }},
        {"bytes", [&] { _files->getDataFromFile(folder + "b.bin", record<Data>(dataText)); }},
        {"<empty>", [&] { _files->getDataFromFile(folder + "missing", record<Data>(dataText)); }},
        {"true", [&] { _files->isFileExist(folder + "c.plist", recordBool()); }},
        {"false", [&] { _files->isFileExist(folder + "d.plist", recordBool()); }},
        {"true", [&] { _files->createDirectory(folder + "sub/deeper", recordBool()); }},
        {"true", [&] { _files->isDirectoryExist(folder + "sub/deeper", recordBool()); }},
        {"4", [&] { _files->getFileSize(folder + "a.txt", record<std::int64_t>(size)); }},
        {"-1", [&] { _files->getFileSize(folder + "missing", record<std::int64_t>(size)); }},
        {"true", [&] { _files->renameFile(folder, "a.txt", "a2.txt", recordBool()); }},
        {"true", [&] { _files->renameFile(folder + "b.bin", folder + "b2.bin", recordBool()); }},
        {joined({folder + "sub/", folder + "./", folder + "../", folder + "a2.txt", folder + "b2.bin",
                 folder + "c.plist"}),
         [&] { _files->listFilesAsync(folder, record<Strings>(list)); }},
        {"true", [&] { _files->removeFile(folder + "a2.txt", recordBool()); }},
        {"true", [&] { _files->removeDirectory(folder + "sub/", recordBool()); }},
        {joined({folder + "b2.bin", folder + "c.plist"}),
         [&] { _files->listFilesRecursivelyAsync(folder, record<Strings>(list)); }},
    };
    // Everything is queued before the first update, so no step waits for the one before it; the
    // right answers depend on the worker keeping the queue order.
    for (const Step& step : steps) step.queue();
    ASSERT_TRUE(updateUntilAnswers(steps.size()));

    // The wait also succeeds with too many answers, so this catches a callback that ran twice.
    ASSERT_EQ(_answers.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(_answers[i], steps[i].expected) << "step " << i;
    EXPECT_EQ(std::count(_onMainThread.begin(), _onMainThread.end(), true), static_cast<long>(steps.size()));
    const std::string written = bqtest::TempDir::read(folder + "c.plist");
    const ValueMap map = PropertyList::readValueMap(written.data(), written.size());
    EXPECT_EQ(map.size(), 1u) << "the NONE entry is compacted away";
}

TEST_F(FileUtilsAsyncTest, RecursiveListingDeliversAFreshListEveryTime)
{
    const std::string folder = scratch("tree/");
    _dir.write("scratch/tree/one", "1");
    _dir.write("scratch/tree/sub/two", "2");
    const auto count = [](const Strings& names) { return std::to_string(names.size()); };
    _files->listFilesRecursivelyAsync(folder, record<Strings>(count));
    _files->listFilesRecursivelyAsync(folder, record<Strings>(count));
    ASSERT_TRUE(updateUntilAnswers(2));
    // The 3 are the file one, the folder sub and the file two inside it. A list reused between
    // calls would give 6 the second time.
    EXPECT_EQ(_answers, (Strings{"3", "3"}));
}

// Folder lookups by relative name fill the path cache on the worker while the main thread resolves and purges.
TEST_F(FileUtilsAsyncTest, PathCacheSharedWithTheWorkerStaysConsistent)
{
    constexpr int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) std::filesystem::create_directories(root() + "dir" + std::to_string(i));
    _dir.write("root/file.txt", "x");
    std::atomic<int> found{0};
    // Makes 200 lookups, asking for each of the 40 folders five times, so names come back both
    // before and after purges.
    for (int i = 0; i < kFolders * 5; ++i) {
        _files->isDirectoryExist("dir" + std::to_string(i % kFolders), [&found](bool ok) { found += ok ? 1 : 0; });
    }
    // The main thread keeps resolving and purging while the worker works through the queue.
    bool resolvedEveryTime = true;
    const auto deadline = Clock::now() + kPatience;
    // Only positive answers are counted, so a single wrong one keeps the loop running to the
    // deadline and then fails the final count.
    while (found.load() < kFolders * 5 && Clock::now() < deadline) {
        resolvedEveryTime = resolvedEveryTime && _files->fullPathForFilename("file.txt") == root() + "file.txt";
        // Purging on each turn forces the next lookup to search again and fill the cache while the
        // worker may be using it.
        _files->purgeCachedEntries();
        // A step of zero still delivers finished answers; without this call the count would never
        // rise.
        _scheduler->update(0.0f);
    }
    EXPECT_TRUE(resolvedEveryTime);
    EXPECT_EQ(found.load(), kFolders * 5);
}

} // namespace
} // namespace engine
