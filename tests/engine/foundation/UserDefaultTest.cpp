/*
 * Exercises the key-value store against real files: what is on disk after a set, what a reopened
 * store reads back, how entries of an old XML file move into the property list, and what becomes
 * of damaged files. UserDefault and FileUtils are process-wide singletons, so the cases run under
 * a temporary home and TearDown destroys both instances. Cases about the old file share one home
 * for their suite, while the others get a home each. Reopening the store is how a case tells a
 * value on disk from one held in memory.
 */
#include "engine/foundation/UserDefault.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/PropertyList.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

// Copies by explicit length, so zero bytes inside the string survive.
Data dataOf(const std::string& bytes)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
    return data;
}

// Null data and empty data both come back as an empty string, so a comparison with "" does not
// tell them apart.
std::string bytesOf(const Data& data)
{
    return data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                                       static_cast<size_t>(data.getSize()));
}

// Cases and helpers on a home of their own, which the derived fixture keeps for a case or for its whole suite.
class UserDefaultFixture : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so both singletons go while the home
    // directory still exists, and the next case starts with instances that know nothing of this
    // home.
    void TearDown() override
    {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }

    virtual const bqtest::TempDir& homeDir() const = 0;

    std::string legacyPath() const { return homeDir().path() + "cache/bq7/UserDefault.xml"; }
    // Asks FileUtils for the directory, which creates that singleton if the case has not used it
    // yet.
    std::string storePath() const { return FileUtils::getInstance()->getWritablePath() + "UserDefault.plist"; }
    bool legacyExists() const { return access(legacyPath().c_str(), F_OK) == 0; }

    // Wraps the given elements in the root element the old format uses; entries may be any run of
    // sibling elements, with or without line breaks.
    void writeLegacy(const std::string& entries) const
    {
        homeDir().write("cache/bq7/UserDefault.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n" + entries +
                            "</userDefaultRoot>\n");
    }

    // The names of the entries left in the old XML file, in order.
    std::vector<std::string> legacyKeys() const
    {
        tinyxml2::XMLDocument document;
        std::vector<std::string> keys;
        // A file that is missing, malformed or without a root gives an empty list, just like a
        // file whose root has no entries. Cases that need to tell these apart check legacyExists
        // as well.
        if (document.LoadFile(legacyPath().c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement()) return keys;
        for (auto* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            keys.push_back(e->Name());
        }
        return keys;
    }

    // The store as a later run would find it.
    static UserDefault* reopen()
    {
        // Destroying the instance makes the next access read the file again. Pointers obtained
        // earlier are dangling after this, so callers must go on with the returned one.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    // Set once a case opened the store under a home of its own: the old store's path was then read there.
    static bool s_openedUnderACaseHome;
};

bool UserDefaultFixture::s_openedUnderACaseHome = false;

class UserDefaultTest : public UserDefaultFixture {
protected:
    // Marks the process as spoiled for the legacy suite, whose SetUp refuses to run once this is
    // set.
    void SetUp() override { s_openedUnderACaseHome = true; }
    const bqtest::TempDir& homeDir() const override { return home.dir(); }

    bqtest::ScopedHome home;
};

// The old store's path is read at the process's first access, so the cases about the old file share one home for
// the whole suite (emptied before each case) and run in a process without the other suite's cases.
class UserDefaultLegacyTest : public UserDefaultFixture {
protected:
    // Created before the suite's first case and kept until its last, so the path cached at the
    // first access stays valid for all of them.
    static void SetUpTestSuite() { s_home = new bqtest::ScopedHome(); }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so a case never runs
        // against a path that belongs to a deleted home.
        ASSERT_FALSE(s_openedUnderACaseHome)
            << "the old store's path was read under another case's home: run with --gtest_filter=UserDefaultLegacyTest.*";
        // Passing an error code keeps a failed removal from throwing out of SetUp.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(s_home->dir().path()))
            std::filesystem::remove_all(entry.path(), error);
    }
    const bqtest::TempDir& homeDir() const override { return s_home->dir(); }

    static bqtest::ScopedHome* s_home;
};

bqtest::ScopedHome* UserDefaultLegacyTest::s_home = nullptr;

TEST_F(UserDefaultTest, AbsentKeysAnswerTheDefaults)
{
    UserDefault* defaults = UserDefault::getInstance();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getIntegerForKey("absent"), 0);
    EXPECT_EQ(defaults->getStringForKey("absent"), "");
    EXPECT_TRUE(defaults->getBoolForKey("absent", true));
    EXPECT_EQ(defaults->getIntegerForKey("absent", -3), -3);
    EXPECT_EQ(defaults->getFloatForKey("absent", 1.5f), 1.5f);
    EXPECT_EQ(defaults->getDoubleForKey("absent", 2.25), 2.25);
    EXPECT_EQ(defaults->getStringForKey("absent", "fallback"), "fallback");
    EXPECT_EQ(bytesOf(defaults->getDataForKey("absent", dataOf("dflt"))), "dflt");
    // Reading absent keys must not create the old file as a side effect.
    EXPECT_FALSE(legacyExists());
}

TEST_F(UserDefaultTest, ValuesReachTheStoreFileAtOnceAndSurviveReopening)
{
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setBoolForKey("flag", true);
    defaults->setIntegerForKey("count", -42);
    defaults->setFloatForKey("volume", 0.1f);
    defaults->setDoubleForKey("ratio", 0.1);
    // The text holds a two-byte UTF-8 character and the markup characters <, & and >, which an XML
    // store has to escape and restore.
    defaults->setStringForKey("name", "Z\xC3\xBC" "rich <&>");
    // The length of 3 keeps the zero byte and the b behind it; a plain C string would end after
    // the a.
    defaults->setDataForKey("blob", dataOf(std::string("a\0b", 3)));
    defaults->setStringForKey("replaced", "text");
    // Overwrites a string with an integer under the same key, so the eight sets leave seven
    // entries.
    defaults->setIntegerForKey("replaced", 9);

    // No flush: every set is already on disk.
    const std::string file = bqtest::TempDir::read(storePath());
    const ValueMap onDisk = PropertyList::readValueMap(file.data(), file.size());
    EXPECT_EQ(onDisk.size(), 7u);
    // The count check keeps at() from throwing when the key is missing, so the test reports a
    // failed comparison and goes on.
    EXPECT_EQ(onDisk.count("count") ? onDisk.at("count").asInt() : 0, -42);

    defaults = reopen();
    EXPECT_TRUE(defaults->getBoolForKey("flag", false));
    EXPECT_EQ(defaults->getIntegerForKey("count"), -42);
    EXPECT_EQ(defaults->getFloatForKey("volume", 0.0f), 0.1f);
    // Exact equality on purpose: the stored form has to keep enough digits for 0.1 to come back as
    // the same double.
    EXPECT_EQ(defaults->getDoubleForKey("ratio", 0.0), 0.1);
    EXPECT_EQ(defaults->getStringForKey("name"), "Z\xC3\xBC" "rich <&>");
    EXPECT_EQ(bytesOf(defaults->getDataForKey("blob", Data())), std::string("a\0b", 3));
    EXPECT_EQ(defaults->getIntegerForKey("replaced"), 9);
}

TEST_F(UserDefaultTest, DeletedKeyAnswersTheDefaultAfterReopening)
{
    UserDefault::getInstance()->setIntegerForKey("count", 5);
    UserDefault::getInstance()->deleteValueForKey("count");
    EXPECT_EQ(reopen()->getIntegerForKey("count", -1), -1);
}

TEST_F(UserDefaultTest, AValueSetBeforeTheProgramEndsNormallyIsReadByTheNextProcess)
{
    // Output still buffered at the fork would be inherited by the child and written a second time
    // when it exits.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A whole program run: set, then end normally without flush or destroyInstance.
        UserDefault::getInstance()->setIntegerForKey("launches", 7);
        UserDefault::getInstance()->setStringForKey("news", "seen");
        // std::exit runs the exit handlers and static destructors, as returning from main would,
        // so this covers an ordinary shutdown rather than an abrupt one.
        std::exit(0);
    }
    int status = 0;
    // The parent has not opened the store before this point, and waits for the child to finish, so
    // what it reads next can come from the file alone.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("launches"), 7);
    EXPECT_EQ(defaults->getStringForKey("news"), "seen");
}

TEST_F(UserDefaultLegacyTest, LegacyEntriesMigrateKeyByKeyOnFirstAccess)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<void(UserDefault&)> expectValue;
    };
    // The defaults passed in differ from the expected values where a default is given, so a lookup
    // that falls back is noticed. Booleans match the exact text "true", which makes "TRUE" false
    // even with a default of true. Numbers parse as far as they can: "12abc" gives 12, not the
    // default 5. The text "aGk=" is base64 for "hi".
    const std::vector<Case> cases = {
        {"flag", "true", [](UserDefault& u) { EXPECT_TRUE(u.getBoolForKey("flag", false)); }},
        {"upper", "TRUE", [](UserDefault& u) { EXPECT_FALSE(u.getBoolForKey("upper", true)); }},
        {"count", "42", [](UserDefault& u) { EXPECT_EQ(u.getIntegerForKey("count"), 42); }},
        {"junk", "12abc", [](UserDefault& u) { EXPECT_EQ(u.getIntegerForKey("junk", 5), 12); }},
        {"volume", "0.5", [](UserDefault& u) { EXPECT_EQ(u.getFloatForKey("volume", 0.0f), 0.5f); }},
        {"ratio", "0.1", [](UserDefault& u) { EXPECT_EQ(u.getDoubleForKey("ratio", 0.0), 0.1); }},
        {"name", "Ann &amp; Bob", [](UserDefault& u) { EXPECT_EQ(u.getStringForKey("name"), "Ann & Bob"); }},
        {"blob", "aGk=", [](UserDefault& u) { EXPECT_EQ(bytesOf(u.getDataForKey("blob", Data())), "hi"); }},
        // Text that decodes to nothing migrates as empty data, not as the default.
        {"nothing", "=",
         [](UserDefault& u) { EXPECT_EQ(bytesOf(u.getDataForKey("nothing", dataOf("dflt"))), ""); }},
    };
    // No case asks for this entry, so it shows that migration takes single keys. It also keeps the
    // old file from running empty and being deleted during the loop.
    std::string entries = "  <untouched>1</untouched>\n";
    for (const Case& c : cases) entries += std::string("  <") + c.key + ">" + c.text + "</" + c.key + ">\n";
    writeLegacy(entries);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The instance is fetched anew in each round because the reopen at the end of the previous
        // round destroyed the last one.
        c.expectValue(*UserDefault::getInstance());
        for (const std::string& key : legacyKeys()) EXPECT_NE(key, c.key) << "the entry left the old file";
        // Now answered by the store, after the old file lost the entry.
        c.expectValue(*reopen());
    }
    EXPECT_EQ(legacyKeys(), std::vector<std::string>{"untouched"});
}

TEST_F(UserDefaultLegacyTest, LegacyDataThatIsNotBase64StaysAndTheStoreAnswers)
{
    // Contrast with "=" in the migration table, which decodes to empty data and does migrate. Here
    // decoding fails, so the entry has to stay in the file and the caller gets the default.
    writeLegacy("<blob>a=</blob>");
    EXPECT_EQ(bytesOf(UserDefault::getInstance()->getDataForKey("blob", dataOf("dflt"))), "dflt");
    EXPECT_EQ(legacyKeys(), std::vector<std::string>{"blob"});
}

TEST_F(UserDefaultLegacyTest, LegacyEntryWithoutTextIsDroppedAndTheStoreAnswers)
{
    // The value is set before the old file is written, because setting a key also removes it from
    // the old file and the empty element would be gone before the read.
    UserDefault::getInstance()->setIntegerForKey("a", 5);
    writeLegacy("<a/><b>1</b>");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("a", 0), 5);
    EXPECT_EQ(legacyKeys(), std::vector<std::string>{"b"});
}

TEST_F(UserDefaultLegacyTest, AnyAccessAfterTheLastMigrationDeletesTheLegacyFile)
{
    writeLegacy("<only>3</only>");
    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("only"), 3);
    EXPECT_TRUE(legacyExists()) << "the emptied file stays until the next access";
    // Any lookup will do, even of a key neither store knows: the access itself notices the emptied
    // file and deletes it.
    EXPECT_EQ(defaults->getIntegerForKey("other"), 0);
    EXPECT_FALSE(legacyExists());
    EXPECT_EQ(defaults->getIntegerForKey("only"), 3);
}

TEST_F(UserDefaultLegacyTest, SettingOrDeletingAKeyRemovesItFromTheLegacyFileSoTheOldValueNeverReturns)
{
    writeLegacy("<kept>old</kept><gone>old</gone><other>1</other>");
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setStringForKey("kept", "new");
    defaults->deleteValueForKey("gone");

    EXPECT_EQ(legacyKeys(), std::vector<std::string>{"other"});
    defaults = reopen();
    EXPECT_EQ(defaults->getStringForKey("kept"), "new");
    // Had the delete left "gone" in the old file, this read would migrate it and answer "old".
    EXPECT_EQ(defaults->getStringForKey("gone", "dflt"), "dflt");
}

TEST_F(UserDefaultLegacyTest, UnreadableLegacyFilesAreLoggedOnEveryAccessAndKept)
{
    struct Case {
        const char* content;
        const char* message;
    };
    // An empty file counts as unreadable, while content that yields no root element gets the other
    // message. That includes the last row, where the mismatched closing tag spoils the parse.
    const Case cases[] = {
        {"", "can not read xml file"},
        {"no markup at all", "read root node error"},
        {"<!-- only a comment -->", "read root node error"},
        {"<root><open></root>", "read root node error"},
    };
    UserDefault::getInstance()->setIntegerForKey("k", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        homeDir().write("cache/bq7/UserDefault.xml", c.content);
        bqtest::CaptureStdout capture;
        const int first = UserDefault::getInstance()->getIntegerForKey("k");
        const int second = UserDefault::getInstance()->getIntegerForKey("k");
        // Capturing ends before the checks, so their failure messages reach the real output and do
        // not mix with the log text.
        const std::string output = capture.finish();
        EXPECT_EQ(first, 4);
        EXPECT_EQ(second, 4);
        // Two lookups must log exactly two lines, and nothing else may be printed between them.
        EXPECT_EQ(output, std::string(c.message) + "\n" + c.message + "\n");
        EXPECT_EQ(bqtest::TempDir::read(legacyPath()), c.content);
    }
}

TEST_F(UserDefaultTest, AStoreFileThatIsNotAPropertyListIsLoggedAndReplaced)
{
    // The write helper takes a path relative to the home, so the home prefix is cut off the
    // absolute store path.
    homeDir().write(storePath().substr(homeDir().path().size()), "garbage");
    bqtest::CaptureStdout capture;
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 8), 8);
    EXPECT_NE(capture.finish().find("not a property list"), std::string::npos);
    UserDefault::getInstance()->setIntegerForKey("k", 1);
    EXPECT_EQ(reopen()->getIntegerForKey("k", 8), 1);
}

// A damaged or edited store must neither abort the process inside libplist nor be lost: it is moved aside.
TEST_F(UserDefaultTest, ADamagedStoreIsMovedAsideAndTheGameStartsEmpty)
{
    // The explicit lengths carry the content past an embedded zero byte, where a plain C string
    // would stop. The third content parses but has an array at its root instead of a dictionary,
    // and the last starts like a binary property list but breaks off early.
    const std::string cases[] = {
        std::string("<plist><dict><key>k</key><string>a\0b</string></dict></plist>", 57),
        std::string("<plist><dict><key>k\0</key><integer>3</integer></dict></plist>", 60),
        "<plist><array><integer>1</integer></array></plist>",
        std::string("bplist00\xD1\x01\x02", 11),
    };
    for (const std::string& content : cases) {
        const std::string relative = storePath().substr(homeDir().path().size());
        // Clears the file moved aside in the previous round. Otherwise the name would be taken and
        // this round's store would go to ".damaged-2".
        std::filesystem::remove(storePath() + ".damaged-1");
        homeDir().write(relative, content);
        bqtest::CaptureStdout capture;
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey("k", "none"), "none");
        const std::string output = capture.finish();
        EXPECT_NE(output.find("moved to " + storePath() + ".damaged-1"), std::string::npos) << output;
        EXPECT_EQ(bqtest::TempDir::read(storePath() + ".damaged-1"), content);
        UserDefault::getInstance()->setIntegerForKey("k", 2);
        EXPECT_EQ(reopen()->getIntegerForKey("k", 8), 2);
        // Reopening left an instance alive; it has to go so that the next round reads the newly
        // written damaged file.
        UserDefault::destroyInstance();
    }
}

// A second damaged store does not replace the first one moved aside.
TEST_F(UserDefaultTest, MovingAsideNeverOverwritesAnEarlierDamagedStore)
{
    const std::string relative = storePath().substr(homeDir().path().size());
    // Occupies the first number in advance, so the store has to move on to ".damaged-2".
    homeDir().write(relative + ".damaged-1", "first");
    homeDir().write(relative, "second");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 8), 8);
    EXPECT_EQ(bqtest::TempDir::read(storePath() + ".damaged-1"), "first");
    EXPECT_EQ(bqtest::TempDir::read(storePath() + ".damaged-2"), "second");
}

TEST_F(UserDefaultTest, StoredIntegersPastThirtyTwoBitsReadAsDoubles)
{
    const std::string relative = storePath().substr(homeDir().path().size());
    // The large number is 2^63, one more than a signed 64-bit integer holds, and as a power of two
    // it is exact in a double. The -5 beside it shows that handling such large values does not
    // cost negative numbers their sign.
    homeDir().write(relative, "<plist><dict><key>big</key><integer>9223372036854775808</integer>"
                               "<key>neg</key><integer>-5</integer></dict></plist>");
    EXPECT_DOUBLE_EQ(UserDefault::getInstance()->getDoubleForKey("big", 0.0), 9223372036854775808.0);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("neg", 0), -5);
}

} // namespace
} // namespace engine
