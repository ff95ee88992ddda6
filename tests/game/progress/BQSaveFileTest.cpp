// The save file on disk: which copy a start loads, what is kept aside, and that crashes and failed writes
// never cost the last good save.
#include "game/progress/BQSaveFile.h"

#include "engine/foundation/PropertyList.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/engine/foundation/ValueTestAccess.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

constexpr int kMainGems = 222;
constexpr int kBackupGems = 111;

class BQSaveFileTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ValueVector flags;
        for (int level = 0; level <= 2; ++level) flags.push_back(bqtest::flag(level));
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}})},
                         {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})}});
    }

    std::string path(const std::string& name) const { return writablePath() + name; }

    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(writablePath());
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // The bytes of a save the store wrote: level 0 won with 3 stars, and the gems.
    std::string realSave(int gems)
    {
        restartGame();
        std::filesystem::remove_all(writablePath());
        BQGameSave::getInstance()->load();
        BQGameCampaign::getInstance()->setLevelStatus(0, BQGameCampaign::kCompleted);
        BQGameCampaign::getInstance()->setLevelStars(0, 3);
        BQGameProgress::getInstance()->addGems(gems);
        saveNow();
        const std::string bytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
        std::filesystem::remove_all(writablePath());
        return bytes;
    }

    // A checkpoint whose write is on disk (or failed and reported) when it returns.
    static void saveNow()
    {
        BQGameSave::getInstance()->save();
        BQGameSave::getInstance()->finishWrites();
    }

    // A new run of the game reads the folder (and has written the new game it may set up).
    void startRun()
    {
        restartGame();
        BQGameSave::getInstance()->load();
        BQGameSave::getInstance()->finishWrites();
    }

    // The gems of the copy that was loaded; -1 when a new game was set up instead.
    static int loadedGems()
    {
        if (BQGameCampaign::getInstance()->getLevelStatus(0) != BQGameCampaign::kCompleted) return -1;
        return BQGameProgress::getInstance()->getGems();
    }

    // The kept-aside copies, in the order they were kept.
    std::vector<std::string> keptAside() const
    {
        std::vector<std::string> kept;
        for (int n = 1; std::filesystem::exists(path("save_data.corrupt-" + std::to_string(n) + ".plist")); ++n) {
            kept.push_back(bqtest::TempDir::read(path("save_data.corrupt-" + std::to_string(n) + ".plist")));
        }
        return kept;
    }

    int recordedCount(int code)
    {
        return static_cast<int>(std::count_if(platform().getErrors().begin(), platform().getErrors().end(),
                                              [code](const BQUtilsLinux::ErrorRecord& e) { return e.code == code; }));
    }
};

TEST_F(BQSaveFileTest, AGoodCopyAlwaysWinsAndBadFilesAreKeptAside)
{
    const std::string main = realSave(kMainGems);
    const std::string backup = realSave(kBackupGems);
    const std::string notADictionary =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>";
    const std::string campaignAString =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>campaign</key><string>x</string>"
        "<key>dizezu</key><dict><key>gems</key><integer>5</integer></dict></dict></plist>";
    struct Case {
        const char* name;
        std::optional<std::string> main;
        std::optional<std::string> backup;
        int gems; // -1: a new game
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases{
        {"no file", std::nullopt, std::nullopt, -1, {}},
        {"empty", std::string(), std::nullopt, -1, {""}},
        {"not a dictionary", notADictionary, std::nullopt, -1, {notADictionary}},
        {"campaign a string", campaignAString, std::nullopt, -1, {campaignAString}},
        {"binary junk", std::string("bplist00\x01\x02\x03", 11), std::nullopt, -1, {std::string("bplist00\x01\x02\x03", 11)}},
        {"main bad, backup good", main.substr(0, main.size() / 2), backup, kBackupGems, {main.substr(0, main.size() / 2)}},
        {"main good, backup bad", main, "junk", kMainGems, {"junk"}},
        {"both bad", "one", "two", -1, {"one", "two"}},
        {"only a good backup", std::nullopt, backup, kBackupGems, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(writablePath());
        std::filesystem::create_directories(writablePath());
        if (c.main) writeFile(BQSaveFile::kMainName, *c.main);
        if (c.backup) writeFile(BQSaveFile::kBackupName, *c.backup);
        const int recorded = recordedCount(BQSaveFile::kUnreadableErrorCode);

        startRun();
        EXPECT_EQ(loadedGems(), c.gems) << c.name;
        EXPECT_EQ(keptAside(), c.kept) << c.name;
        EXPECT_EQ(recordedCount(BQSaveFile::kUnreadableErrorCode), recorded + static_cast<int>(c.kept.size())) << c.name;
        if (c.gems < 0) {
            // Only without any readable copy is a new game written.
            const std::string fresh = bqtest::TempDir::read(path(BQSaveFile::kMainName));
            EXPECT_TRUE(BQSaveFile::isLoadable(engine::PropertyList::readValueMap(fresh.data(), fresh.size()))) << c.name;
        } else if (c.backup && c.gems == kBackupGems) {
            EXPECT_FALSE(std::filesystem::exists(path(BQSaveFile::kMainName))) << c.name << ": nothing written";
            EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), backup) << c.name;
        }
    }
}

TEST_F(BQSaveFileTest, EachWriteKeepsThePreviousGoodFileAsTheBackup)
{
    const std::string first = realSave(kBackupGems);
    writeFile(BQSaveFile::kMainName, first);
    startRun();
    BQGameProgress::getInstance()->addGems(1);
    saveNow();
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), first);
    EXPECT_FALSE(std::filesystem::exists(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName))));
    startRun();
    EXPECT_EQ(loadedGems(), kBackupGems + 1);

    // Loaded from the backup (the main file was torn): the next write leaves that backup alone.
    writeFile(BQSaveFile::kMainName, "<?xml");
    writeFile(BQSaveFile::kBackupName, first);
    startRun();
    EXPECT_EQ(loadedGems(), kBackupGems);
    BQGameProgress::getInstance()->addGems(5);
    saveNow();
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), first);
    startRun();
    EXPECT_EQ(loadedGems(), kBackupGems + 5);
}

TEST_F(BQSaveFileTest, AWriteNeverTurnsAnUnreadableFileIntoTheBackup)
{
    const std::string good = realSave(kBackupGems);
    writeFile(BQSaveFile::kBackupName, good);
    writeFile(BQSaveFile::kMainName, "torn");
    writeFile("save_data.corrupt-1.plist", "older damage");
    // Saving before any load: the file on disk is not one the store read or wrote.
    restartGame();
    BQGameSave::getInstance()->setSaveRequested(true);
    saveNow();
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), good);
    EXPECT_EQ(keptAside(), (std::vector<std::string>{"older damage", "torn"})) << "never overwritten";

    // A readable file found there the same way is a good copy, and becomes the backup.
    const std::string written = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    restartGame();
    BQGameSave::getInstance()->setSaveRequested(true);
    saveNow();
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), written);
}

TEST_F(BQSaveFileTest, ASaveTruncatedAtAnyByteLoadsTheBackup)
{
    const std::string main = realSave(kMainGems);
    const std::string backup = realSave(kBackupGems);
    startRun();
    writeFile(BQSaveFile::kBackupName, backup);
    // Only a cut after the whole dictionary, in the closing lines, may still read as the save.
    const std::size_t dictionaryEnd = main.rfind("</dict>");
    ASSERT_NE(dictionaryEnd, std::string::npos);
    const std::size_t closingTag = dictionaryEnd + std::string("</dict>").size();
    std::string firstFault;
    {
        // Thousands of kept-aside lines: read, not printed.
        bqtest::CaptureStdout quiet;
        for (std::size_t length = 0; length < main.size() && firstFault.empty(); ++length) {
            const std::string torn = main.substr(0, length);
            writeFile(BQSaveFile::kMainName, torn);
            BQGameProgress::getInstance()->loadSaveData({{"gems", Value(-1)}});
            BQGameSave::getInstance()->load();
            const int gems = BQGameProgress::getInstance()->getGems();
            const std::vector<std::string> kept = keptAside();
            const std::string where = "cut at " + std::to_string(length) + " of " + std::to_string(main.size());
            if (gems == kMainGems && length >= closingTag && kept.empty()) {
                std::filesystem::remove(path(BQSaveFile::kMainName));
            } else if (gems != kBackupGems) {
                firstFault = where + ": loaded gems " + std::to_string(gems);
            } else if (kept != std::vector<std::string>{torn}) {
                firstFault = where + ": the torn file was not kept aside as it was";
            }
            std::filesystem::remove(path("save_data.corrupt-1.plist"));
        }
        (void)quiet.finish();
    }
    EXPECT_EQ(firstFault, "");
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kBackupName)), backup) << "loading never writes the backup";
}

TEST_F(BQSaveFileTest, ATornSaveWithoutABackupStartsANewGameAndKeepsTheTornFile)
{
    const std::string main = realSave(kMainGems);
    for (std::size_t length : {std::size_t(1), main.size() / 3, main.size() - 12}) {
        std::filesystem::remove_all(writablePath());
        writeFile(BQSaveFile::kMainName, main.substr(0, length));
        startRun();
        EXPECT_EQ(loadedGems(), -1) << length;
        EXPECT_EQ(keptAside(), std::vector<std::string>{main.substr(0, length)}) << length;
    }
}

// A child process that saves in a loop is killed at random moments; every next start must find a
// good copy, never set up a new game and never meet a damaged file.
TEST_F(BQSaveFileTest, KillingAProcessThatSavesInALoopNeverCostsTheSave)
{
    const std::string first = realSave(1);
    writeFile(BQSaveFile::kMainName, first);
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> killAfterMicroseconds(0, 12000);
    int gems = 1;
    for (int round = 0; round < 50; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            startRun();
            // The kill comes at a random point after one whole save, so that even a slow build (sanitizers,
            // a crowded machine) saves before it is killed.
            BQGameProgress::getInstance()->addGems(1);
            saveNow();
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(3);
            for (;;) {
                BQGameProgress::getInstance()->addGems(1);
                saveNow();
            }
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the child did not start";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        startRun();
        const int loaded = loadedGems();
        ASSERT_GE(loaded, gems) << "round " << round << ": the last good save was lost";
        gems = loaded;
        ASSERT_TRUE(keptAside().empty()) << "round " << round;
    }
    EXPECT_EQ(recordedCount(BQSaveFile::kUnreadableErrorCode), 0);
    EXPECT_GT(gems, 1) << "the children saved before they were killed";
}

// A save far larger than a campaign writes is not read: kept aside, recorded, and the game starts anew.
TEST_F(BQSaveFileTest, ASaveAboveTheSizeLimitIsKeptAsideAndAFreshGameStarts)
{
    const std::string good = realSave(kMainGems);
    // Still a well-formed save: only its size refuses it.
    const std::string padded = good + std::string(static_cast<std::size_t>(BQSaveFile::kMaxBytes) + 1 - good.size(), '\n');
    writeFile(BQSaveFile::kMainName, padded);
    const int recorded = recordedCount(BQSaveFile::kUnreadableErrorCode);
    bqtest::CaptureStdout out;
    startRun();
    const std::string log = out.finish();
    EXPECT_EQ(loadedGems(), -1);
    EXPECT_NE(log.find("ERROR: BQGameSave: " + path(BQSaveFile::kMainName) + " holds 16777217 bytes, more than the "
                       "16777216 a save may hold"),
              std::string::npos)
        << log;
    EXPECT_EQ(recordedCount(BQSaveFile::kUnreadableErrorCode), recorded + 1);
    EXPECT_EQ(std::filesystem::file_size(path("save_data.corrupt-1.plist")), padded.size());
    const std::string fresh = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    EXPECT_TRUE(BQSaveFile::isLoadable(engine::PropertyList::readValueMap(fresh.data(), fresh.size())));
    EXPECT_LT(fresh.size(), padded.size()) << "a new game is written in its place";
}

// A save from a newer game loads, and its file is kept as it was before the game writes its own form.
TEST_F(BQSaveFileTest, ANewerSaveVersionIsKeptAsideBeforeItIsRewritten)
{
    const std::string current = realSave(kMainGems);
    ValueMap newer = engine::PropertyList::readValueMap(current.data(), current.size());
    newer["save_version"] = Value(BQGameSave::kSaveVersion + 1);
    std::string newerBytes;
    ASSERT_TRUE(engine::PropertyList::toXml(newer, &newerBytes));
    writeFile(BQSaveFile::kMainName, newerBytes);
    const std::string kept = path("save_data.newer-1.plist");

    bqtest::CaptureStdout out;
    startRun();
    EXPECT_EQ(loadedGems(), kMainGems);
    EXPECT_EQ(bqtest::TempDir::read(kept), newerBytes);
    BQGameProgress::getInstance()->addGems(1);
    saveNow();
    const std::string rewrittenBytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    const ValueMap rewritten = engine::PropertyList::readValueMap(rewrittenBytes.data(), rewrittenBytes.size());
    EXPECT_EQ(rewritten.at("save_version").asInt(), BQGameSave::kSaveVersion);
    EXPECT_EQ(bqtest::TempDir::read(kept), newerBytes) << "the rewrite leaves the kept file alone";
    const std::string log = out.finish();
    EXPECT_NE(log.find("BQGameSave: save_data.plist has save_version 5, newer than this game's 4; kept as "
                       "save_data.newer-1.plist before it is rewritten"),
              std::string::npos)
        << log;

    // A start that did not get to rewrite it keeps it once only; a current save is not kept at all.
    writeFile(BQSaveFile::kMainName, newerBytes);
    std::filesystem::remove(path(BQSaveFile::kBackupName));
    std::filesystem::remove(kept);
    ASSERT_EQ(::link(path(BQSaveFile::kMainName).c_str(), kept.c_str()), 0);
    startRun();
    startRun();
    EXPECT_FALSE(std::filesystem::exists(path("save_data.newer-2.plist")));
    writeFile(BQSaveFile::kMainName, current);
    std::filesystem::remove(kept);
    startRun();
    EXPECT_FALSE(std::filesystem::exists(kept));
}

// A folder the game may no longer write: the old file stays and the save stays pending. Root ignores
// permissions, so the check runs in a child that drops to an ordinary user.
TEST_F(BQSaveFileTest, AReadOnlyFolderKeepsTheOldFileAndThePendingRequest)
{
    const std::string good = realSave(kMainGems);
    writeFile(BQSaveFile::kMainName, good);
    const std::string root = writablePath().substr(0, writablePath().size() - std::string("writable/").size());
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(writablePath().c_str(), 0555), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        startRun();
        if (loadedGems() != kMainGems) ::_exit(11);
        BQGameProgress::getInstance()->addGems(1);
        saveNow();
        if (!BQGameSave::getInstance()->isSaveRequested()) ::_exit(12);
        if (recordedCount(BQSaveFile::kWriteErrorCode) != 1) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(writablePath().c_str(), 0755);
    ::chmod(root.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 user, 11 load, 12 request cleared, 13 not recorded";
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kMainName)), good);
    // The child's temporary file had a name of its own: none of any process is left.
    for (const auto& entry : std::filesystem::directory_iterator(writablePath())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// The writer thread is held at a write for as long as the test likes: the temporary file's name is a pipe, which
// the writer blocks on until the test reads from it, and whose sync then fails as a disk's may.
class HeldWrite {
public:
    explicit HeldWrite(const std::string& temporary) : _path(temporary)
    {
        _made = ::mkfifo(_path.c_str(), 0600) == 0;
    }
    bool made() const { return _made; }
    // Waits until the writer has opened the pipe, that is, until it is inside a write.
    void waitForTheWriter() { _fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC); }
    // Reads what the writer sends until it lets go of the pipe.
    void release()
    {
        if (_fd < 0) _fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        while (::read(_fd, buffer, sizeof(buffer)) > 0) {
        }
        ::close(_fd);
        _fd = -1;
    }

private:
    std::string _path;
    bool _made = false;
    int _fd = -1;
};

// A save the file layer can write, numbered; padding makes the text larger than a pipe holds.
ValueMap numberedSave(int number, std::size_t padding = 0)
{
    return ValueMap{{"campaign", Value(ValueMap{})}, {"number", Value(number)},
                    {"padding", Value(std::string(padding, 'x'))}};
}

int numberOf(const ValueMap& save)
{
    return BQUtils::getValue(save, "number").asInt();
}

// Writes reach the disk in the order they were handed over, and of those waiting behind a running write only the
// newest is written; every finished write is told, its failure included.
TEST_F(BQSaveFileTest, WritesLandInOrderAndTheNewestOfThoseWaitingWins)
{
    std::filesystem::create_directories(writablePath());
    BQSaveFile file;
    HeldWrite held(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName)));
    ASSERT_TRUE(held.made());
    ASSERT_TRUE(file.write(writablePath(), numberedSave(1, 256 * 1024), true));
    held.waitForTheWriter();
    for (int number = 2; number <= 4; ++number) ASSERT_TRUE(file.write(writablePath(), numberedSave(number), true));
    held.release();
    const std::vector<BQSaveFile::Outcome> outcomes = file.drain();
    ASSERT_EQ(outcomes.size(), 2u) << "the held write, then only the newest of those behind it";
    EXPECT_FALSE(outcomes[0].written);
    EXPECT_EQ(numberOf(outcomes[0].save), 1);
    ASSERT_EQ(outcomes[0].reports.size(), 1u);
    EXPECT_EQ(outcomes[0].reports[0].text.rfind("ERROR: BQGameSave: the save file was not written (fsync: ", 0), 0u)
        << outcomes[0].reports[0].text;
    EXPECT_EQ(outcomes[0].reports[0].code, BQSaveFile::kWriteErrorCode);
    EXPECT_TRUE(outcomes[1].written);
    EXPECT_EQ(numberOf(outcomes[1].save), 4);
    EXPECT_TRUE(outcomes[1].reports.empty());
    EXPECT_FALSE(std::filesystem::exists(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName))));

    // Many in a row: whatever was skipped, the outcomes come oldest first and the file holds the last.
    for (int number = 5; number <= 60; ++number) ASSERT_TRUE(file.write(writablePath(), numberedSave(number), true));
    int last = 4;
    for (const BQSaveFile::Outcome& outcome : file.drain()) {
        EXPECT_TRUE(outcome.written);
        EXPECT_GT(numberOf(outcome.save), last);
        last = numberOf(outcome.save);
    }
    EXPECT_EQ(last, 60);
    const std::string bytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    EXPECT_EQ(numberOf(engine::PropertyList::readValueMap(bytes.data(), bytes.size())), 60);
    EXPECT_TRUE(file.isIdle());
}

// A section handed over as a snapshot is added on the writer: the file and the map handed back hold it, and one
// that a property list cannot hold fails that write alone, leaving the good file in place.
TEST_F(BQSaveFileTest, FinishersCompleteTheSaveOnTheWriter)
{
    std::filesystem::create_directories(writablePath());
    BQSaveFile file;
    const auto section = [](Value value) {
        return [value](ValueMap& save) { save["section"] = value; };
    };
    ASSERT_TRUE(file.write(writablePath(), numberedSave(1), true, {section(Value(ValueMap{{"a", Value(7)}}))}));
    std::vector<BQSaveFile::Outcome> outcomes = file.drain();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].written);
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(outcomes[0].save, "section").asValueMap(), "a").asInt(), 7);
    std::string bytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    ValueMap onDisk = engine::PropertyList::readValueMap(bytes.data(), bytes.size());
    EXPECT_EQ(numberOf(onDisk), 1);
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(onDisk, "section").asValueMap(), "a").asInt(), 7);

    const int failedBefore = BQSaveFile::failedWrites();
    ASSERT_TRUE(file.write(writablePath(), numberedSave(2), false,
                           {section(engine::ValueTestAccess::intKeyMap({{1, Value(1)}}))}));
    outcomes = file.drain();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].written);
    ASSERT_EQ(outcomes[0].reports.size(), 1u);
    EXPECT_NE(outcomes[0].reports[0].text.find("a value a property list cannot hold"), std::string::npos)
        << outcomes[0].reports[0].text;
    EXPECT_EQ(BQSaveFile::failedWrites(), failedBefore + 1);
    bytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    onDisk = engine::PropertyList::readValueMap(bytes.data(), bytes.size());
    EXPECT_EQ(numberOf(onDisk), 1) << "the good file stays";
    EXPECT_FALSE(std::filesystem::exists(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName))));
}

// The writer turns the maps into text: each file holds, byte for byte, the text the compacted map gave when it was
// written on the calling thread, nulls dropped at every depth, and a save handed back keeps its nulls.
TEST_F(BQSaveFileTest, TheFilesHoldTheTextOfTheCompactedMapByteForByte)
{
    const auto textOf = [](ValueMap map) {
        engine::PropertyList::compactValueMap(map);
        std::string xml;
        EXPECT_TRUE(engine::PropertyList::toXml(map, &xml));
        return xml;
    };
    ValueVector levels;
    for (int level = 0; level < 40; ++level) {
        levels.push_back(Value(ValueMap{{"status", Value(level % 4)}, {"stars", Value(level % 3)},
                                        {"time", Value(level * 1.25f)}, {"gone", Value()}}));
    }
    const ValueMap rich{
        {"campaign", Value(ValueMap{{"levels", Value(levels)}, {"last", Value(-1)}})},
        {"name", Value("\xc3\xa9t\xc3\xa9 <&> \"x\"")},
        {"ratio", Value(0.1)},
        {"on", Value(true)},
        {"nested", Value(ValueVector{Value(), Value(ValueVector{Value(1u), Value()}), Value(ValueMap{})})},
        {"none", Value()},
    };
    std::filesystem::create_directories(writablePath());
    BQSaveFile file;
    for (const bool handBack : {false, true}) {
        ASSERT_TRUE(file.write(writablePath(), rich, handBack));
        const std::vector<BQSaveFile::Outcome> outcomes = file.drain();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_TRUE(outcomes[0].written);
        EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kMainName)), textOf(rich)) << "handed back " << handBack;
        EXPECT_EQ(outcomes[0].save, handBack ? rich : ValueMap()) << "handed back " << handBack;
    }
    const std::string configuration = path("globalConfiguration.plist");
    ASSERT_TRUE(file.writeFile(configuration, rich));
    (void)file.drain();
    EXPECT_EQ(bqtest::TempDir::read(configuration), textOf(rich));

    // The store's own save: every owner's section as the map it builds at that moment.
    startRun();
    BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kCompleted);
    BQGameCampaign::getInstance()->setLevelStars(1, 2);
    BQGameProgress::getInstance()->addGems(41);
    BQGameSave::getInstance()->setGlobalConfigurationValue("victory_count", Value(3));
    saveNow();
    EXPECT_EQ(bqtest::TempDir::read(path(BQSaveFile::kMainName)), textOf(BQGameSave::getInstance()->buildSaveMap()));
    EXPECT_EQ(bqtest::TempDir::read(configuration), textOf({{"profile", Value(2)}, {"victory_count", Value(3)}}));
}

// A read sees every write handed over before it, even one the writer is still held at.
TEST_F(BQSaveFileTest, AReadAfterAWriteSeesTheWrite)
{
    std::filesystem::create_directories(writablePath());
    BQSaveFile file;
    HeldWrite held(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName)));
    ASSERT_TRUE(held.made());
    ASSERT_TRUE(file.write(writablePath(), numberedSave(1, 256 * 1024), true));
    held.waitForTheWriter();
    ASSERT_TRUE(file.write(writablePath(), numberedSave(2), true));
    std::thread reader([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.release();
    });
    ValueMap read;
    const bool found = file.read(writablePath(), &read);
    reader.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(numberOf(read), 2);
    // The outcomes wait for their owner.
    EXPECT_EQ(file.drain().size(), 2u);
}

// Quitting and going to the background wait for the store's writes: when that returns, a write held on its way
// has finished, and its failure is reported as at any checkpoint (logged, recorded, the save asked for again).
TEST_F(BQSaveFileTest, FinishingThePendingWritesWaitsForThemAndReportsAFailure)
{
    startRun();
    saveNow();
    HeldWrite held(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName)));
    ASSERT_TRUE(held.made());
    BQGameProgress::getInstance()->addGems(3);
    BQGameSave::getInstance()->save();
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
    std::thread reader([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.release();
    });
    bqtest::CaptureStdout out;
    BQGameSave::finishPendingWrites();
    const std::string log = out.finish();
    reader.join();
    EXPECT_NE(log.find("ERROR: BQGameSave: the save file was not written (fsync: "), std::string::npos) << log;
    EXPECT_EQ(recordedCount(BQSaveFile::kWriteErrorCode), 1);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested()) << "the progress is still only in memory";

    // The next checkpoint writes it; the store's end waits for that write as well.
    BQGameSave::getInstance()->save();
    BQGameSave::destroyInstance();
    const std::string bytes = bqtest::TempDir::read(path(BQSaveFile::kMainName));
    const ValueMap written = engine::PropertyList::readValueMap(bytes.data(), bytes.size());
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(written, "dizezu").asValueMap(), "gems").asInt(), 3);
}

// The global configuration goes through the save's writer: in the order it was handed over among the saves, the
// newest of those waiting for the same file winning, and its outcome told apart from the save's.
TEST_F(BQSaveFileTest, APlainFileSharesTheSavesOrderAndTheNewestWaitingForItWins)
{
    std::filesystem::create_directories(writablePath());
    const std::string configuration = path("globalConfiguration.plist");
    BQSaveFile file;
    HeldWrite held(BQSaveFile::temporaryFor(path(BQSaveFile::kMainName)));
    ASSERT_TRUE(held.made());
    ASSERT_TRUE(file.write(writablePath(), numberedSave(1, 256 * 1024), true));
    held.waitForTheWriter();
    ASSERT_TRUE(file.writeFile(configuration, {{"number", Value(1)}}));
    ASSERT_TRUE(file.write(writablePath(), numberedSave(2), true));
    ASSERT_TRUE(file.writeFile(configuration, {{"number", Value(2)}}));
    ASSERT_TRUE(file.write(writablePath(), numberedSave(3), true));
    ASSERT_TRUE(file.writeFile(configuration, {{"number", Value(3)}}));
    held.release();
    const std::vector<BQSaveFile::Outcome> outcomes = file.drain();
    // Waiting behind the held save: the first file write gave way to the third, the second save to the third.
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].file.empty());
    EXPECT_FALSE(outcomes[0].written);
    EXPECT_TRUE(outcomes[1].file.empty());
    EXPECT_TRUE(outcomes[1].written);
    EXPECT_EQ(numberOf(outcomes[1].save), 3);
    EXPECT_EQ(outcomes[2].file, configuration);
    EXPECT_TRUE(outcomes[2].written);
    EXPECT_TRUE(outcomes[2].reports.empty());
    const std::string bytes = bqtest::TempDir::read(configuration);
    EXPECT_EQ(numberOf(engine::PropertyList::readValueMap(bytes.data(), bytes.size())), 3);
    EXPECT_FALSE(std::filesystem::exists(BQSaveFile::temporaryFor(configuration)));

    // A run of them lands oldest first, the file holding the last.
    for (int number = 4; number <= 40; ++number) {
        ASSERT_TRUE(file.writeFile(configuration, {{"number", Value(number)}}));
        ASSERT_TRUE(file.write(writablePath(), numberedSave(number), true));
    }
    int last = 3;
    for (const BQSaveFile::Outcome& outcome : file.drain()) {
        EXPECT_TRUE(outcome.written) << outcome.file;
        if (outcome.file.empty()) {
            EXPECT_GE(numberOf(outcome.save), last);
        }
        if (outcome.file.empty()) last = numberOf(outcome.save);
    }
    EXPECT_EQ(last, 40);
    const std::string lastBytes = bqtest::TempDir::read(configuration);
    EXPECT_EQ(numberOf(engine::PropertyList::readValueMap(lastBytes.data(), lastBytes.size())), 40);
}

// A counter written at a level's end: a read of the file waits for the writer and sees the newest value; a write
// that failed is logged as before and neither recorded nor taken for a failed save.
TEST_F(BQSaveFileTest, AReadOfTheConfigurationSeesItsLastWriteAndAFailedOneIsLogged)
{
    startRun();
    HeldWrite held(BQSaveFile::temporaryFor(path("globalConfiguration.plist")));
    ASSERT_TRUE(held.made());
    BQGameSave* store = BQGameSave::getInstance();
    // Larger than a pipe holds, so the writer stays inside the write until the pipe is read.
    store->setGlobalConfigurationValue("padding", Value(std::string(256 * 1024, 'x')));
    held.waitForTheWriter();
    EXPECT_EQ(store->incrementGlobalCounter("victory_count"), 1);
    EXPECT_EQ(store->incrementGlobalCounter("victory_count"), 2);
    std::thread reader([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.release();
    });
    bqtest::CaptureStdout out;
    const ValueMap read = BQUtils::readValueMapFromWritablePath("globalConfiguration");
    const std::string log = out.finish();
    reader.join();
    EXPECT_EQ(BQUtils::getValue(read, "victory_count").asInt(), 2);
    EXPECT_NE(log.find("ERROR: BQUtils: could not write " + path("globalConfiguration.plist")), std::string::npos)
        << log;
    EXPECT_EQ(recordedCount(BQSaveFile::kWriteErrorCode), 0);
    EXPECT_FALSE(store->isSaveRequested()) << "the save itself was never asked for";
}

} // namespace
