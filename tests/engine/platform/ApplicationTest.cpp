/*
 * Exercises the Linux application object through a subclass whose launch, background and
 * foreground handlers are filled in by each test. The language and URL tests replace the outside
 * world first, by environment variables or an injected spawner, and then look at the answers and
 * the recorded arguments. The run tests build the view and scene inside the launch handler, whose
 * result decides whether run() enters the frame loop, and a tick limit set there brings the loop
 * to an end. Much of the state touched is shared by the whole process, such as the environment,
 * the spawner, the director and its caller, so tests set what they depend on before they act.
 */
#include "engine/platform/Application.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Ref.h"
#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/platform/linux/AudioSession.h"
#include "engine/platform/linux/ENDirectorCaller.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/linux/HeadlessSurface.h"
#include "engine/platform/linux/SanitizerSupport.h"
#include "engine/scene/Scene.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// An application whose launch handler is the test's.
class TestApplication : public Application {
public:
    // Succeeds by default, so a test replaces it just when it needs a scene or a refused launch.
    // It has to be assigned before run(), which is what triggers it.
    std::function<bool()> onLaunch = [] { return true; };
    int launches = 0;

    bool applicationDidFinishLaunching() override
    {
        // Counted before the handler runs, so a launch that answers false is counted too.
        ++launches;
        return onLaunch();
    }
    void applicationDidEnterBackground() override
    {
        // Calling an empty std::function throws std::bad_function_call, so both window handlers
        // are checked first and a test may leave them unset.
        if (onBackground) onBackground();
    }
    void applicationWillEnterForeground() override
    {
        if (onForeground) onForeground();
    }
    std::function<void()> onBackground;
    std::function<void()> onForeground;
};

// Puts an environment variable into exactly the state a case asks for, whatever the shell or an
// earlier case left behind. Null removes the variable, while "" leaves it present but empty; the
// table has cases for both. The final 1 passed to setenv() makes it overwrite an existing value.
void setOrUnset(const char* name, const char* value)
{
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

// ---- language

struct LanguageCase {
    const char* language; // LANGUAGE; null when unset
    const char* lcAll;
    const char* lang;
    // Checked separately from the code below because the two can disagree: "no" is expected to
    // give ENGLISH as the type but "no" as the code.
    LanguageType expected;
    const char* code;
};

class ApplicationLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ApplicationLanguageTest, FirstPreferredLanguageFromTheEnvironment)
{
    // The environment is complete before the application is constructed, so the outcome does not
    // depend on whether it is read in the constructor or at the query.
    const LanguageCase& c = GetParam();
    setOrUnset("LANGUAGE", c.language);
    setOrUnset("LC_ALL", c.lcAll);
    setOrUnset("LANG", c.lang);
    TestApplication app;
    EXPECT_EQ(app.getCurrentLanguage(), c.expected);
    // Compares the characters, not the pointers. An environment that names no language must yield
    // an empty string here, not null.
    EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
}

constexpr LanguageType kTraditional = LanguageType::CHINESE_TRADITIONAL;
constexpr LanguageType kSimplified = LanguageType::CHINESE_SIMPLIFIED;

// Null stands for an unset variable in the first three columns. The precedence rows give every
// variable they set a different language, so the result shows which one won: ":it" must skip its
// empty first entry and give Italian, although LC_ALL says Japanese and LANG says Russian. An
// empty LANGUAGE or LC_ALL must fall through to the next variable just as an unset one does.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationLanguageTest,
    ::testing::Values(
        // Chinese: an explicit script decides, else the region.
        LanguageCase{nullptr, nullptr, "zh_TW.UTF-8", kTraditional, "zh"},
        LanguageCase{nullptr, nullptr, "zh_HK.UTF-8", kTraditional, "zh"},
        LanguageCase{nullptr, nullptr, "zh_Hant", kTraditional, "zh"},
        LanguageCase{nullptr, nullptr, "zh-Hant-TW", kTraditional, "zh"},
        LanguageCase{nullptr, nullptr, "zh_Hans_HK", kSimplified, "zh"},
        LanguageCase{nullptr, nullptr, "zh_CN.UTF-8", kSimplified, "zh"},
        LanguageCase{nullptr, nullptr, "zh", kSimplified, "zh"},
        // Other languages by their first two letters.
        LanguageCase{nullptr, nullptr, "pt_BR.UTF-8", LanguageType::PORTUGUESE, "pt"},
        LanguageCase{nullptr, nullptr, "nb_NO.UTF-8", LanguageType::NORWEGIAN, "nb"},
        LanguageCase{nullptr, nullptr, "es-419", LanguageType::SPANISH, "es"},
        LanguageCase{nullptr, nullptr, "de_DE@euro", LanguageType::GERMAN, "de"},
        LanguageCase{nullptr, nullptr, "no", LanguageType::ENGLISH, "no"},
        LanguageCase{nullptr, nullptr, "en_GB.UTF-8", LanguageType::ENGLISH, "en"},
        // No language at all.
        LanguageCase{nullptr, nullptr, "", LanguageType::ENGLISH, ""},
        LanguageCase{nullptr, nullptr, "C", LanguageType::ENGLISH, ""},
        LanguageCase{nullptr, nullptr, "C.UTF-8", LanguageType::ENGLISH, ""},
        LanguageCase{nullptr, nullptr, "POSIX", LanguageType::ENGLISH, ""},
        LanguageCase{nullptr, nullptr, nullptr, LanguageType::ENGLISH, ""},
        // Precedence: LANGUAGE (its first non-empty entry), then LC_ALL, then LANG.
        LanguageCase{"fr_FR:de_DE", "ja_JP.UTF-8", "ru_RU.UTF-8", LanguageType::FRENCH, "fr"},
        LanguageCase{":it", "ja_JP.UTF-8", "ru_RU.UTF-8", LanguageType::ITALIAN, "it"},
        LanguageCase{"", "ja_JP.UTF-8", "ru_RU.UTF-8", LanguageType::JAPANESE, "ja"},
        LanguageCase{nullptr, "", "ru_RU.UTF-8", LanguageType::RUSSIAN, "ru"},
        LanguageCase{nullptr, "ko_KR.UTF-8", "ru_RU.UTF-8", LanguageType::KOREAN, "ko"}));

// ---- opening URLs

class ApplicationOpenURLTest : public ::testing::Test {
protected:
    // Replaces the process launcher with a lambda that records the argument list, so no real
    // opener starts. It reads spawnResult through the fixture at each call, which lets a test
    // change the answer after SetUp.
    void SetUp() override
    {
        ApplicationLinux::setSpawner([this](const std::vector<std::string>& args) {
            spawned.push_back(args);
            return spawnResult;
        });
    }
    // The spawner is static and its lambda holds this fixture's address, so it must be removed
    // before the fixture is destroyed.
    void TearDown() override { ApplicationLinux::setSpawner(nullptr); }

    std::vector<std::vector<std::string>> spawned;
    bool spawnResult = true;
};

// The mixed-case link covers schemes in capitals, and the comparison with the original string also
// proves that the link is passed on unaltered.
TEST_F(ApplicationOpenURLTest, WebAndMailLinksGoToTheOpenerAsOneArgument)
{
    const std::vector<std::string> urls = {
        "http://example.com",
        "https://example.com/page?q=a&b=c#top",
        "HTTPS://Example.com/",
        "mailto:support@example.com?subject=Hi%20there",
        // Shell syntax stays inside the one argument.
        "https://example.com/$(reboot);rm`x`|&>",
    };
    TestApplication app;
    for (const std::string& url : urls) {
        spawned.clear();
        EXPECT_TRUE(app.openURL(url)) << url;
        // Must stop the test on failure, since the next line indexes the first entry.
        ASSERT_EQ(spawned.size(), 1u) << url;
        EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(ApplicationOpenURLTest, AnswersWhatTheOpenerAnswers)
{
    // Makes the recorder report a failed start. The link is still valid, so one launch is expected
    // and its failure must come back as the result of openURL().
    spawnResult = false;
    TestApplication app;
    EXPECT_FALSE(app.openURL("https://example.com"));
    EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(ApplicationOpenURLTest, OtherSchemesAndMalformedLinksAreRefusedWithALogLine)
{
    const std::vector<std::string> refused = {
        "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "xdg-open", "", ":http://x",
        "-http://example.com", "http:/example.com", "http://", "https:///path", "https://exa mple.com",
        "http://example.com/\nsecond",
    };
    TestApplication app;
    for (const std::string& url : refused) {
        // A fresh capture for each link makes every refusal print its own line; one shared capture
        // would let the first message satisfy all the later checks.
        bqtest::CaptureStdout capture;
        EXPECT_FALSE(app.openURL(url)) << url;
        EXPECT_NE(capture.finish().find("Application: refused to open"), std::string::npos) << url;
    }
    // Checked once after the loop because the recorder keeps accumulating: a launch for any of the
    // links would still be in the list.
    EXPECT_TRUE(spawned.empty());
}

// ---- device, instance, tear-down

TEST(ApplicationPlatformTest, PadByDefaultPhoneWhenTheLayerSaysSo)
{
    TestApplication app;
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::PAD);
    // The numbers are pinned as well as the enumerator, so reordering the enumeration fails here
    // even though the comparison by name would still pass.
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 5);
    ApplicationLinux::setDeviceIdiom(ApplicationLinux::DeviceIdiom::PHONE);
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 4);
}

// Needs a process state in which no other application object is alive, as the first expectation
// shows. Heap allocation lets the test choose the moment of destruction and look at the instance
// afterwards.
TEST(ApplicationInstanceTest, TheInstanceLivesWithTheObject)
{
    EXPECT_EQ(Application::getInstance(), nullptr);
    auto* app = new TestApplication();
    EXPECT_EQ(Application::getInstance(), app);
    delete app;
    EXPECT_EQ(Application::getInstance(), nullptr);
}

// Reports its own destruction through a flag owned by the test. The flag is written from the
// destructor, so it must outlive the object.
class Tracked : public Ref {
public:
    explicit Tracked(bool* destroyed) : _destroyed(destroyed) {}
    ~Tracked() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

TEST(ApplicationInstanceTest, DestructorDestroysTheAutoreleasePools)
{
    auto* app = new TestApplication();
    bool destroyed = false;
    (new Tracked(&destroyed))->autorelease();
    // Shows that the object is still waiting in a pool at this point, so the later true can be put
    // down to deleting the application.
    EXPECT_FALSE(destroyed);
    delete app;
    EXPECT_TRUE(destroyed);
}

// In a fresh process, a 24 MiB block is mapped on its own and its freeing trims the heap; with the
// thresholds set at start neither happens.
TEST(ApplicationMallocTest, ConstructionRaisesTheMmapAndTrimThresholds)
{
    if (engine::builtWithAddressSanitizer() || engine::builtWithThreadSanitizer()) {
        GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's: no thresholds to set, no arena statistics";
    }
    TestApplication app;
    const size_t size = 24u * 1024u * 1024u;
    // Taken after construction, so blocks mapped while the application was being built do not
    // count as a difference.
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    // The volatile write uses the block in a way the compiler must keep, so it cannot drop the
    // malloc() and free() pair as having no effect.
    static_cast<volatile char*>(block)[0] = 1;
    // hblks counts blocks mapped on their own. No change means that the 24 MiB came out of the
    // heap.
    EXPECT_EQ(mallinfo2().hblks, before.hblks);
    std::free(block);
    // arena is the size of the heap obtained from the system, free parts included. Still holding
    // at least 24 MiB after free() means the heap was not trimmed.
    EXPECT_GE(mallinfo2().arena, size);
}

// ---- frame pacing

TEST(ApplicationIntervalTest, BothOverloadsSetTheDriversInterval)
{
    struct Case {
        float seconds;
        int interval;
    };
    // Intervals are whole sixtieths of a second: 0.25 s is 15 of them. 0.0333 s comes to 1.998 and
    // is expected to give 1, so the fraction is cut off, not rounded.
    const Case cases[] = {{1.0f / 60.0f, 1}, {1.0f / 30.0f, 2}, {0.25f, 15}, {0.0333f, 1}};
    TestApplication app;
    ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
    for (const Case& c : cases) {
        // Here -1 is a marker of the test that selects the overload without a reason; the other
        // values are passed on, and none of them may change the interval.
        for (int reason : {-1, 0, 1, 4}) {
            // A value that no case expects, so an interval left over from the previous round
            // cannot pass for a fresh one.
            caller->setInterval(99);
            if (reason < 0) {
                app.setAnimationInterval(c.seconds);
            } else {
                app.setAnimationInterval(c.seconds, reason);
            }
            EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds << " reason " << reason;
            EXPECT_TRUE(caller->isRunning());
        }
    }
}

class ApplicationRunTest : public bqtest::GLTest {};

TEST_F(ApplicationRunTest, FailedLaunchRunsNoFrameAndReturnsZero)
{
    TestApplication app;
    auto* view = new bqtest::RecordingGLView(Size(64, 64));
    view->autorelease();
    // Everything a loop would need to draw is there; only the answer says no.
    app.onLaunch = [view] {
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->runWithScene(Scene::create());
        ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
        caller->setFixedTimeStep(true);
        // If the loop ran in spite of the refusal, it would end after three ticks and the swap
        // count would show it, instead of the test hanging.
        caller->setTickLimit(3);
        return false;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
    EXPECT_EQ(view->swapCount, 0);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 0u);
}

TEST_F(ApplicationRunTest, SuccessfulLaunchRunsTheLoopToItsEnd)
{
    TestApplication app;
    // The results are kept in locals that the view's callbacks write, so nothing has to be read
    // from the view once run() has returned.
    int swaps = 0;
    bool ended = false;
    app.onLaunch = [&] {
        auto* view = new bqtest::RecordingGLView(Size(64, 64));
        view->autorelease();
        view->onSwap = [&swaps] { ++swaps; };
        view->onEnd = [&ended] { ended = true; };
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->runWithScene(Scene::create());
        ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
        caller->setFixedTimeStep(true);
        // One buffer swap is expected per tick, hence the four swaps checked below.
        caller->setTickLimit(4);
        return true;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(swaps, 4);
    EXPECT_TRUE(ended);
}

// Records the audio session's application notifications into a shared log.
class SessionRecorder : public experimental::AudioSessionObserver {
public:
    explicit SessionRecorder(std::vector<std::string>& log) : _log(log)
    {
        experimental::AudioSession::addObserver(this);
    }
    ~SessionRecorder() override { experimental::AudioSession::removeObserver(this); }
    void handleInterruption(experimental::AudioSessionNotification name, int /*type*/) override
    {
        if (name == experimental::AudioSessionNotification::WILL_RESIGN_ACTIVE) _log.push_back("will resign active");
        if (name == experimental::AudioSessionNotification::DID_BECOME_ACTIVE) _log.push_back("did become active");
        if (name == experimental::AudioSessionNotification::WILL_TERMINATE) _log.push_back("will terminate");
    }

private:
    std::vector<std::string>& _log;
};

// Hiding the window sends the application to the background and the audio session hears it resign; showing it
// brings both back. Here the background handler itself shows the headless view again.
TEST(ApplicationLifecycleTest, HidingTheHeadlessViewCallsTheBackgroundHandlerOnce)
{
    TestApplication app;
    std::vector<std::string> log;
    SessionRecorder recorder(log);
    HeadlessSurface* surface = nullptr;
    int frames = 0;
    app.onLaunch = [&] {
        GLViewImpl* view = GLViewImpl::createHeadless(32, 32);
        if (view == nullptr) return false;
        // Goes back to GLSurface first and from there down to HeadlessSurface, so that the
        // compiler can adjust the address if the base part does not sit at the start of the
        // object.
        surface = static_cast<HeadlessSurface*>(static_cast<GLSurface*>(view->getEAGLView()));
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->runWithScene(Scene::create());
        director->getScheduler()->schedulePerFrame(
            [&](float) {
                log.push_back("frame");
                if (++frames == 2) surface->setVisible(false);
            },
            &frames, 0, false);
        ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
        caller->setFixedTimeStep(true);
        // Five ticks give four "frame" entries, because the tick that finds the view hidden draws
        // none.
        caller->setTickLimit(5);
        return true;
    };
    app.onBackground = [&] {
        log.push_back("background");
        // Showing the view from inside the handler is what lets the loop resume. The single
        // "background" in the expected log proves that the handler is not entered again for the
        // same hiding.
        surface->setVisible(true);
    };
    app.onForeground = [&] { log.push_back("foreground"); };
    ASSERT_EQ(app.run(), 0);
    // Needed besides the check of run(), which returns 0 for a refused launch as well: had the
    // headless view not been created, this is what would report it.
    ASSERT_NE(surface, nullptr);
    // Ticks 0 and 1 draw and the second hides the view; tick 2 sees it hidden; tick 3 sees it shown again.
    const std::vector<std::string> expected = {"frame",      "frame",      "will resign active", "background",
                                               "foreground", "did become active", "frame",   "frame",
                                               "will terminate"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(experimental::AudioSession::isApplicationActive());
    ENDirectorCaller::destroy();
}

} // namespace
} // namespace engine
