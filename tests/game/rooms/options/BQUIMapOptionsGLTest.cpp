// The map's options popup, its language dialog and the credits: the layout by the privacy answer, the
// reachability probe against a server on 127.0.0.1, the quiet music, what is saved when, the sign-in overlay, the
// progress reset and the language reload, the busy language dialog, and the credits' scroll (as long as their
// texts, never an empty screen for long, starting again from the options) and their ends.
#include "game/rooms/options/BQUIMapOptions.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQGameConfirm.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameServicesPlatform.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"
#include "game/rooms/options/BQUIMapOptionsLanguage.h"
#include "shell/BQGameServicesLinux.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;
using bqtest::RecordedRequest;
using bqtest::TestHttpServer;
using SignIn = BQGameServicesLinux::SignIn;

// The channels differ (48, 128, 192), so the drawn cloud button can be told from its grey version
// by one pixel.
constexpr std::uint32_t kCloudColour = 0x3080C0FF;

// Opens the popup on a real map scene, with a painted sheet, six credits texts and a local address
// for the reachability probe. The fixtures of the language dialog and the credits build on it.
class BQUIMapOptionsGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        MapGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames = {
            {"map_ui_common_scroll_background.png", 64, 64, 0x584030FF},
            {"general_options_closebutton_base.png", 64, 64},
            {"general_bar.png", 780, 6},
            {"general_options_base_header.png", 64, 38},
            {"general_difficulty_buttons.png", 200, 80},
            {"general_options_buttons_language.png", 240, 56},
            {"general_options_buttons_language_select.png", 250, 64},
            {"credits_tile.png", 1406, 500},
            {"credits_logo.png", 300, 120},
            {"loading_arrow.png", 48, 48},
            {"option_menu_ingame_confirmdialog_buttons_0002.png", 170, 70}};
        for (const char* code : {"0002", "0003", "0004", "0005", "0008", "0009", "0010", "0011", "0012", "0013",
                                 "0014", "0015", "0016", "0017", "0018", "0019", "0021"}) {
            // Only frame 0002, the cloud button's, gets its own colour, so a pixel of kCloudColour
            // can come from no other button here.
            frames.push_back({std::string("general_options_buttons_") + code + ".png", 90, 80,
                              std::string(code) == "0002" ? kCloudColour : 0xC87828FF});
        }
        for (int code = 1; code <= 10; ++code) {
            char name[64];
            // The code is padded to four digits, so 1 gives ..._0001.png and 10 gives
            // ..._0010.png.
            std::snprintf(name, sizeof(name), "general_options_buttons_language_text_%04d.png", code);
            frames.push_back({name, 240, 56});
        }
        writeSheet("options.plist", "options.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("options.plist");
        ValueVector texts;
        // The credits test counts on these six: with the maker's line it expects seven labels.
        for (int i = 0; i < 6; ++i) {
            texts.push_back(Value(ValueMap{{"y_position", Value(40)}, {"text", Value("CREDITS_" + std::to_string(i))},
                                           {"font", Value("Comic_Book.ttf")}, {"font_size", Value(24)},
                                           {"color", Value(ValueMap{{"r", Value(250)}, {"g", Value(240)}, {"b", Value(200)}})}}));
        }
        writeAssetPlist("metagame_settings.plist", ValueMap{{"credits", Value(ValueMap{{"texts", Value(texts)}})}});
        // No probe leaves the machine: a port nothing listens on unless a test serves one.
        probe("http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/");
    }

    // The client goes before the map is taken down, so no answer can arrive for a popup that is
    // gone. The services object is taken out of use before it is freed, and the address is removed
    // because the environment belongs to the whole process.
    void TearDown() override
    {
        unsetenv("BQ7_REACHABILITY_URL");
        engine::network::HttpClient::destroyInstance();
        BQGameServicesPlatform::setInstance(nullptr);
        MapGLTest::TearDown();
        _services.reset();
    }

    // Has to be called before the popup is created, because that is when the probe is sent. The
    // last argument lets a later call replace the address set by SetUp().
    static void probe(const std::string& url) { setenv("BQ7_REACHABILITY_URL", url.c_str(), 1); }

    // The platform is handed a plain pointer, so the fixture keeps the object in _services until
    // TearDown(). Without withCloud no folder is passed on, which stands for a player without a
    // cloud account.
    BQGameServicesLinux& installServices(SignIn signIn, bool withCloud)
    {
        const std::string folder = writablePath() + "../cloud/";
        std::filesystem::create_directories(folder);
        _services = std::make_unique<BQGameServicesLinux>(withCloud ? folder : std::string(), signIn);
        BQGameServicesPlatform::setInstance(_services.get());
        return *_services;
    }

    // The options button's protocol: menu flag, popup, current menu, interface layer at z 4.
    BQUIMapOptions* openOptions(BQMapScene* map)
    {
        map->setMenuOpen(true);
        BQUIMapOptions* options = BQUIMapOptions::create();
        // An ASSERT cannot be used here, as it returns without a value and this function has to
        // return the popup.
        EXPECT_NE(options, nullptr);
        map->setCurrentMenu(options);
        map->addChildToUILayer(options, 4);
        // Lets the popup finish opening, and with it the 0.1 s fade of the music.
        bqtest::stepSeconds(0.3f);
        return options;
    }

    // No time passes after the tap, so a caller can check what happens at once and steps the clock
    // itself where something needs time.
    void press(engine::Node* button) { bqtest::tapScreenPoint(middleOf(button)); }

    // Until the probe's answer has been handled (the client answers in sending order, so a second request's
    // answer comes after it) and the event it posted has come.
    static void awaitProbe(const std::string& address)
    {
        bool done = false;
        auto* after = new engine::network::HttpRequest();
        after->setRequestType(engine::network::HttpRequest::Type::GET);
        // The address ends with a slash, so this asks for /after, which a server's record tells
        // apart from /probe.
        after->setUrl(address + "after");
        // Called for a failed request as well, so the wait also ends when nothing listens on the
        // port.
        after->setResponseCallback([&done](engine::network::HttpClient*, engine::network::HttpResponse*) { done = true; });
        engine::network::HttpClient::getInstance()->send(after);
        // Gives up the reference that came with new; the client holds the request until it is
        // answered.
        after->release();
        ASSERT_TRUE(bqtest::updateSchedulerUntil([&done] { return done; }));
        // A task in the queue may queue another one, so the queue is run several times until the
        // probe's event has been delivered.
        for (int turn = 0; turn < 3; ++turn) bqtest::runMainThreadQueue();
    }

    // The cache hands out one shared state for each program name, so comparing the two pointers is
    // enough.
    bool isGrey(engine::ui::Button* button)
    {
        return button->getVirtualRenderer()->getGLProgramState() ==
               engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
    }

    std::string saveFile() const { return writablePath() + "save_data.plist"; }

    // Owns the installed services, because the platform's instance is only a pointer to them.
    std::unique_ptr<BQGameServicesLinux> _services;
};

// --- The popup ---

TEST_F(BQUIMapOptionsGLTest, ThePrivacyAnswerDecidesBetweenTwoRowsAndThree)
{
    // Without the answer the privacy button stands in the second row at 198; with it the rows move
    // up to 268 and the button goes to a third row at 127. Its caption is 37 points lower in both:
    // 198 - 37 = 161 and 127 - 37 = 90.
    const struct {
        bool accepted;
        float rowTwo;
        std::vector<float> separators;
        Vec2 privacy;
        Vec2 privacyCaption;
    } cases[] = {{false, 198.0f, {278.0f}, Vec2(245, 198), Vec2(245, 161)},
                 {true, 268.0f, {318.0f, 177.0f}, Vec2(745, 127), Vec2(745, 90)}};
    BQMapScene* map = runMap();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accepted);
        // Set before the popup is opened, since the layout is chosen while it is built.
        BQGameSave::getInstance()->setAcceptedPrivacyPolicy(c.accepted);
        BQUIMapOptions* options = openOptions(map);
        EXPECT_EQ(options->getName(), "map_menu_options");
        EXPECT_FLOAT_EQ(options->getRowTwoHeight(), c.rowTwo);
        std::vector<float> separators;
        // The separators have no getter and are found by their name. They are compared in the
        // order of the children, so the upper one at 318 has to come before the one at 177.
        for (engine::Node* child : options->getScroll()->getChildren()) {
            if (child->getName() == "separator") separators.push_back(child->getPositionY());
        }
        EXPECT_EQ(separators, c.separators);
        EXPECT_EQ(options->getButton("privacy")->getPosition(), c.privacy);
        EXPECT_EQ(options->getCaption("GENERAL_OPTIONS_PRIVACY")->getPosition(), c.privacyCaption);
        for (const char* name : {"language", "cloud", "achievements", "clear_progress", "credits"}) {
            EXPECT_FLOAT_EQ(options->getButton(name)->getPositionY(), c.rowTwo) << name;
        }
        EXPECT_FLOAT_EQ(options->getCaption("GENERAL_OPTIONS_CREDITS")->getPositionY(), c.rowTwo - 37.0f);
        // These belong to the layout with three rows; in the other one they exist but are hidden,
        // so getButton() finds them in both cases.
        for (const char* name : {"twitter", "facebook", "instagram", "discord", "more_games", "support"}) {
            EXPECT_EQ(options->getButton(name)->isVisible(), c.accepted) << name;
        }
        EXPECT_EQ(options->getCaption("GENERAL_OPTIONS_SUPPORT")->isVisible(), c.accepted);
        // A rebuild of the texts keeps the layout.
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_language_change");
        // The captions are asked for again after the event, because the rebuild may have replaced
        // the labels.
        EXPECT_EQ(options->getCaption("GENERAL_OPTIONS_PRIVACY")->getPosition(), c.privacyCaption);
        EXPECT_EQ(options->getCaption("GENERAL_OPTIONS_SUPPORT")->isVisible(), c.accepted);
        // The popup needs the 0.3 s to leave, so that the next case opens its own on an empty map.
        options->hide();
        bqtest::stepSeconds(0.3f);
    }
}

TEST_F(BQUIMapOptionsGLTest, TheCloudButtonStaysOnlyWhenTheProbeIsAnsweredWithSuccess)
{
    installServices(SignIn::SignedOut, true);
    BQMapScene* map = runMap();
    // A status of 0 means that no server is started, so the connection itself is refused.
    const struct {
        const char* name;
        int status;
        bool greyed;
    } cases[] = {{"200", 200, false}, {"503", 503, true}, {"refused", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestHttpServer> server;
        std::string address;
        if (c.status != 0) {
            // The handler gets its own copy of the status and so does not depend on the loop's
            // variable.
            const int status = c.status;
            server = std::make_unique<TestHttpServer>(
                [status](const RecordedRequest&) { return TestHttpServer::response(status, "Answer", "ok"); });
            address = server->url("/");
        } else {
            address = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
        }
        // Set for each case before the popup is made, as every server has another port.
        probe(address + "probe");
        // Made without openOptions(), whose 0.3 s could already let the answer in before the
        // button's first state is checked.
        BQUIMapOptions* options = BQUIMapOptions::create();
        map->addChildToUILayer(options, 4);
        engine::ui::Button* cloud = options->getButton("cloud");
        // Until the answer comes the button can be used; the probe can only take that away.
        EXPECT_TRUE(cloud->isTouchEnabled()) << "a cloud account is there";
        awaitProbe(address);
        bqtest::stepSeconds(0.3f);
        if (server != nullptr) {
            // The probe and the request of awaitProbe(), in that order. A popup that probed twice
            // would fail here.
            ASSERT_EQ(server->requests().size(), 2u);
            EXPECT_EQ(server->requests()[0].method, "GET");
            EXPECT_EQ(server->requests()[0].path, "/probe");
        }
        EXPECT_EQ(isGrey(cloud), c.greyed);
        // The look and the touch have to change together: a grey button that still took presses
        // would be wrong, and so would a coloured one that did not.
        EXPECT_EQ(cloud->isTouchEnabled(), !c.greyed);
        // Drawn alone, the greyed button has no colour left.
        const Vec2 at = cloud->getPosition();
        // Moved onto the pixel that is read and put back afterwards, so the popup closes with its
        // usual layout.
        cloud->setPosition(Vec2(32, 32));
        drawNode(cloud);
        cloud->setPosition(at);
        const std::uint32_t p = pixel(32, 32);
        // Splits the pixel into red, green and blue. Grey means three equal values, and r > 0
        // rules out a frame that stayed black.
        const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
        if (c.greyed) {
            EXPECT_TRUE(r == g && g == b && r > 0) << std::hex << p;
        } else {
            EXPECT_EQ(p, kCloudColour) << std::hex << p;
        }
        options->hide();
        bqtest::stepSeconds(0.3f);
    }
}

TEST_F(BQUIMapOptionsGLTest, WithoutACloudAccountTheCloudButtonIsGreyFromTheStart)
{
    installServices(SignIn::SignedOut, false);
    BQMapScene* map = runMap();
    BQUIMapOptions* options = BQUIMapOptions::create();
    map->addChildToUILayer(options, 4);
    // Checked right after the creation, with no time for the probe's answer, so the grey comes
    // from the missing account alone.
    EXPECT_TRUE(isGrey(options->getButton("cloud")));
    EXPECT_FALSE(options->getButton("cloud")->isTouchEnabled());
}

TEST_F(BQUIMapOptionsGLTest, TheMusicIsSilentWhileOpenWhateverItsSwitchDoesAndComesBackAtTheClose)
{
    BQMapScene* map = runMap();
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // The first pass only opens and closes the popup; the second also presses the music switch
    // twice in between.
    for (bool toggled : {false, true}) {
        SCOPED_TRACE(toggled);
        sound->setMusicVolume(0.8f);
        BQUIMapOptions* options = openOptions(map);
        EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f) << "faded out in 0.1 s";
        // The popup has set the volume to 0 itself and keeps the earlier 0.8 to give it back at
        // the close.
        EXPECT_FLOAT_EQ(options->getRememberedMusicVolume(), 0.8f);
        // The volume expected after the close: 0.8, or the 0.5 set while the popup was open.
        float back = 0.8f;
        if (toggled) {
            press(options->getButton("music"));
            EXPECT_TRUE(BQGameSave::getInstance()->isMusicMuted());
            // Muted, there is nothing to come back to, so the remembered volume drops to 0 as
            // well.
            EXPECT_FLOAT_EQ(options->getRememberedMusicVolume(), 0.0f);
            // Unmuting gives the music its volume back; the popup keeps it silent and remembers that one.
            sound->setMusicVolume(0.5f);
            press(options->getButton("music"));
            EXPECT_FALSE(BQGameSave::getInstance()->isMusicMuted());
            back = 0.5f;
        }
        // Time enough for another 0.1 s fade, so the silence checked next is the settled state and
        // not a moment in between.
        bqtest::stepSeconds(0.2f);
        EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f) << "still silent";
        EXPECT_FLOAT_EQ(options->getRememberedMusicVolume(), back);
        options->hide();
        // Half of the 0.08 s fade, so the volume has to lie strictly between silence and its goal.
        bqtest::stepSeconds(0.04f);
        EXPECT_GT(sound->getMusicVolume(), 0.0f);
        EXPECT_LT(sound->getMusicVolume(), back);
        // Together 0.085 s, just past the end of the fade.
        bqtest::stepSeconds(0.045f);
        EXPECT_FLOAT_EQ(sound->getMusicVolume(), back) << "back in 0.08 s";
        bqtest::stepSeconds(0.3f);
    }
}

TEST_F(BQUIMapOptionsGLTest, TheCloudSwitchAloneWritesNothingAtTheCloseButIsSavedWithTheNextSave)
{
    BQGameSave* save = BQGameSave::getInstance();
    // With no request left over, the close has a reason to write only if the cloud switch asks for
    // a save.
    save->setSaveRequested(false);
    BQMapScene* map = runMap();
    // A write still under way could put the file back after its removal, so it is waited for
    // first.
    BQGameSave::getInstance()->finishWrites();
    std::filesystem::remove(saveFile());
    BQUIMapOptions* options = openOptions(map);
    installServices(SignIn::SignedOut, true);
    // The probe goes to a closed port here and switches the button off, so its touch is turned on
    // by hand to reach the switch itself.
    options->getButton("cloud")->setTouchEnabled(true);
    press(options->getButton("cloud"));
    EXPECT_FALSE(save->isCloudSaveEnabled());
    options->hide();
    bqtest::stepSeconds(0.3f);
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
    // The switch has changed the setting in memory without asking for a save. Once something else
    // asks for one, the file holds the new value too.
    save->setSaveRequested(true);
    save->save();
    BQGameSave::getInstance()->finishWrites();
    const ValueMap written = engine::FileUtils::getInstance()->getValueMapFromFile(saveFile());
    EXPECT_FALSE(BQUtils::getValue(written, "cloud_save_enabled").asBool());
}

TEST_F(BQUIMapOptionsGLTest, TheWaitingOverlayComesOnlyOnTheFirstSignedOutPressAndGoesOnTheEvent)
{
    // The player has a cloud account but is signed out, so the press on the achievements has to
    // start a sign-in.
    installServices(SignIn::SignedOut, true);
    BQMapScene* map = runMap();
    BQUIMapOptions* options = openOptions(map);
    press(options->getButton("achievements"));
    engine::Node* overlay = options->getWaitingOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getParent(), map->getUILayer());
    // One above the popup's 4, so the overlay gets the touches before the popup does.
    EXPECT_EQ(overlay->getLocalZOrder(), 5);
    // The overlay is taken away when the sign-in's event comes. The reference keeps it valid for
    // the check of its parent.
    overlay->retain();
    // Counts the touches that get through to what lies behind, so a count of 0 means the overlay
    // took the tap.
    listenBehind();
    bqtest::tapScreenPoint(Vec2(20, 20));
    EXPECT_EQ(touchesBehind, 0) << "the overlay swallows every touch";
    // The sign-in's answer comes through the main thread's queue, and its event may be queued in
    // turn, hence several runs.
    for (int turn = 0; turn < 3; ++turn) bqtest::runMainThreadQueue();
    EXPECT_EQ(options->getWaitingOverlay(), nullptr);
    EXPECT_EQ(overlay->getParent(), nullptr);
    overlay->release();
    press(options->getButton("achievements"));
    EXPECT_EQ(options->getWaitingOverlay(), nullptr) << "one sign-in with the view per run";
}

TEST_F(BQUIMapOptionsGLTest, ClearingTheProgressReloadsIntoTheTitleWithLanguageAndMutesKept)
{
    BQMapScene* map = runMap();
    BQGameSave* save = BQGameSave::getInstance();
    // Language and mute have to survive the reset, while the viewed tutorial stands for the
    // progress that must go.
    save->setLanguage(3);
    save->setFxMuted(true);
    save->setTutorialViewed(true);
    BQUIMapOptions* options = openOptions(map);
    press(options->getButton("clear_progress"));
    BQUIMapAlert* alert = nullptr;
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* found = dynamic_cast<BQUIMapAlert*>(child)) alert = found;
    }
    ASSERT_NE(alert, nullptr);
    // The question gets time to open before its button is pressed.
    bqtest::stepSeconds(0.3f);
    press(alert->getOkButton());
    bqtest::stepSeconds(0.01f);
    // The new scene is put in place between frames, so whole frames are run before the running
    // scene is looked at.
    bqtest::runFrames(2, 1.0f / 60);
    auto* loading = dynamic_cast<BQLoadingScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getTarget(), BQLoadingScene::kMainScreen);
    EXPECT_FALSE(save->isTutorialViewed());
    EXPECT_EQ(save->getLanguage(), 3);
    EXPECT_TRUE(save->isFxMuted());
}

TEST_F(BQUIMapOptionsGLTest, CreditsGiveTheCurrentMenuBackToThePopupByTheirButtonAndByTheBackKey)
{
    BQMapScene* map = runMap();
    BQUIMapOptions* options = openOptions(map);
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        // The credits take over as the map's current menu while the popup stays in the layer,
        // which is why a Back key then closes the credits and not the popup.
        press(options->getButton("credits"));
        auto* credits = dynamic_cast<BQUIMapOptionsCredits*>(map->getCurrentMenu());
        ASSERT_NE(credits, nullptr);
        EXPECT_EQ(credits->getParent(), map->getUILayer());
        EXPECT_EQ(credits->getLocalZOrder(), 4);
        // Closing removes the credits from the layer at once, so they are kept alive for the check
        // of their parent.
        credits->retain();
        if (byButton) {
            press(credits->getCloseButton());
        } else {
            pressBack();
        }
        EXPECT_EQ(credits->getParent(), nullptr);
        credits->release();
        EXPECT_EQ(map->getCurrentMenu(), options);
        EXPECT_EQ(options->getParent(), map->getUILayer()) << "the popup stays open";
        EXPECT_TRUE(map->isMenuOpen());
    }
    options->retain();
    // With the credits gone the same key reaches the popup. The map's menu and flag are cleared
    // immediately, while the popup itself needs up to 0.3 s more to leave.
    pressBack();
    EXPECT_TRUE(options->isClosing());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_FALSE(map->isMenuOpen());
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(options->getParent(), nullptr);
    options->release();
    pressBack();
    EXPECT_NE(map->getCurrentAlert(), nullptr) << "nothing open: the quit question";
}

TEST_F(BQUIMapOptionsGLTest, AClosingPopupIgnoresItsButtons)
{
    BQMapScene* map = runMap();
    BQUIMapOptions* options = openOptions(map);
    options->retain();
    // Both points are taken before hide(), since the closing may move the buttons.
    const Vec2 credits = middleOf(options->getButton("credits"));
    const Vec2 clear = middleOf(options->getButton("clear_progress"));
    options->hide();
    // No time has passed since hide(), so the popup is still in the layer and its buttons lie
    // under the finger.
    bqtest::tapScreenPoint(credits);
    bqtest::tapScreenPoint(clear);
    EXPECT_EQ(map->getCurrentMenu(), nullptr) << "no credits";
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        EXPECT_EQ(dynamic_cast<BQUIMapAlert*>(child), nullptr) << "no clear-progress question";
    }
    options->release();
}

// --- The language dialog ---

class BQUIMapOptionsLanguageGLTest : public BQUIMapOptionsGLTest {
protected:
    // Presses the button as a player would and returns the dialog found in the scroll, or null if
    // none was opened.
    BQUIMapOptionsLanguage* openLanguages(BQUIMapOptions* options)
    {
        press(options->getButton("language"));
        for (engine::Node* child : options->getScroll()->getChildren()) {
            if (auto* dialog = dynamic_cast<BQUIMapOptionsLanguage*>(child)) return dialog;
        }
        return nullptr;
    }

    // Finds a button by its language number, as the order in the dialog need not follow the
    // numbers. Null for a language without a button, such as 4.
    static BQUIMapOptionsLanguageButton* buttonOf(BQUIMapOptionsLanguage* dialog, int language)
    {
        for (BQUIMapOptionsLanguageButton* button : dialog->getLanguageButtons()) {
            if (button->getLanguage() == language) return button;
        }
        return nullptr;
    }

    BQGameConfirm* confirmOn(BQMapScene* map)
    {
        for (engine::Node* child : map->getUILayer()->getChildren()) {
            if (auto* confirm = dynamic_cast<BQGameConfirm*>(child)) return confirm;
        }
        return nullptr;
    }
};

TEST_F(BQUIMapOptionsLanguageGLTest, TenButtonsAndTheMarkerOnlyOnTheLanguageInUse)
{
    BQMapScene* map = runMap();
    // 4 can be the language in use although it has no button. Then no marker may show, and for the
    // other three exactly one.
    for (int inUse : {0, 1, 10, 4}) {
        SCOPED_TRACE(inUse);
        BQGameSave::getInstance()->setLanguage(inUse);
        BQUIMapOptions* options = openOptions(map);
        BQUIMapOptionsLanguage* dialog = openLanguages(options);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getPosition(), Vec2(436, 244));
        ASSERT_EQ(dialog->getLanguageButtons().size(), 10u);
        // Counted over all buttons, so a marker left on a second one would be noticed.
        int marked = 0;
        for (BQUIMapOptionsLanguageButton* button : dialog->getLanguageButtons()) {
            EXPECT_NE(button->getLanguage(), 4) << "no Italian button";
            if (button->getMarker()->isVisible()) {
                ++marked;
                EXPECT_EQ(button->getLanguage(), inUse);
            }
        }
        EXPECT_EQ(marked, inUse == 4 ? 0 : 1);
        // The positions are relative to the dialog's middle: these two stand in the same row, 138
        // points to either side.
        EXPECT_EQ(buttonOf(dialog, 1)->getPosition(), Vec2(-138, -132));
        EXPECT_EQ(buttonOf(dialog, 6)->getPosition(), Vec2(138, -132));
        options->hide();
        bqtest::stepSeconds(0.3f);
    }
}

TEST_F(BQUIMapOptionsLanguageGLTest, AnOpenConfirmationMakesTheDialogBusyAndNoMakesItIdleAgain)
{
    BQMapScene* map = runMap();
    BQGameSave::getInstance()->setLanguage(0);
    BQUIMapOptions* options = openOptions(map);
    BQUIMapOptionsLanguage* dialog = openLanguages(options);
    ASSERT_NE(dialog, nullptr);
    press(buttonOf(dialog, 2));
    // Busy from the press on, before the confirmation has finished opening, so a quick second
    // press cannot open another one.
    EXPECT_TRUE(dialog->isBusy());
    BQGameConfirm* confirm = confirmOn(map);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getLocalZOrder(), 4);
    bqtest::stepSeconds(0.5f);
    // Busy: the close button and the other languages do nothing.
    press(buttonOf(dialog, 3));
    press(dialog->getCloseButton());
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(dialog->getParent(), options->getScroll());
    int confirms = 0;
    // Each child adds 1 if it is a confirmation and 0 if not. A total of 1 shows that the press on
    // language 3 opened no second question.
    for (engine::Node* child : map->getUILayer()->getChildren()) confirms += dynamic_cast<BQGameConfirm*>(child) != nullptr;
    EXPECT_EQ(confirms, 1);
    // No leaves the language at 0 and gives the dialog back to the player.
    press(confirm->getNoButton());
    bqtest::stepSeconds(0.5f);
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_EQ(BQGameSave::getInstance()->getLanguage(), 0);
    EXPECT_TRUE(buttonOf(dialog, 0)->getMarker()->isVisible()) << "the marker stays";
    // The close button takes the dialog out of the scroll at once, so it is kept alive until its
    // parent was checked.
    dialog->retain();
    press(dialog->getCloseButton());
    EXPECT_EQ(dialog->getParent(), nullptr) << "idle again: the close button works";
    dialog->release();
}

// Confirming the language already in use is not skipped as a change of nothing: it saves and
// reloads just like another language.
TEST_F(BQUIMapOptionsLanguageGLTest, TheLanguageInUseConfirmedStillSavesAndReloadsIntoTheTitle)
{
    BQMapScene* map = runMap();
    BQGameSave::getInstance()->setLanguage(1);
    BQGameSave::getInstance()->finishWrites();
    // Removed after the last write has ended, so the file read at the end can only come from the
    // confirmation.
    std::filesystem::remove(saveFile());
    BQUIMapOptions* options = openOptions(map);
    BQUIMapOptionsLanguage* dialog = openLanguages(options);
    ASSERT_NE(dialog, nullptr);
    press(buttonOf(dialog, 1));
    BQGameConfirm* confirm = confirmOn(map);
    ASSERT_NE(confirm, nullptr);
    bqtest::stepSeconds(0.5f);
    press(confirm->getYesButton());
    bqtest::stepSeconds(0.1f);
    // The scene is changed between frames, so the loading scene is running only after some of
    // them.
    bqtest::runFrames(2, 1.0f / 60);
    auto* loading = dynamic_cast<BQLoadingScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getTarget(), BQLoadingScene::kMainScreen);
    BQGameSave::getInstance()->finishWrites();
    const ValueMap written = engine::FileUtils::getInstance()->getValueMapFromFile(saveFile());
    EXPECT_EQ(BQUtils::getValue(written, "language").asInt(), 1);
}

// --- The credits ---

class BQUIMapOptionsCreditsGLTest : public BQUIMapOptionsGLTest {
protected:
    // The rolls' speeds in points a second: the options' as 4000 points in 30 s on a window 768 high, the
    // ending's as 5000.
    static constexpr float kOptionsSpeed = (4000.0f - 768.0f) / 30.0f;
    static constexpr float kEndingSpeed = (5000.0f - 768.0f) / 30.0f;

    // Runs from -(content height - 768), with the top of the content in view, up to 0 at the end.
    static float innerY(BQUIMapOptionsCredits* credits)
    {
        return credits->getList()->getInnerContainer()->getPositionY();
    }

    // Seconds until the list's end is in view, a tenth of a second at a time.
    static float secondsToEnd(BQUIMapOptionsCredits* credits, float limit)
    {
        // Counts in steps of 0.1 s, so the result may be up to one step too long. The limit ends
        // the loop for a roll that does not reach its end.
        float seconds = 0.0f;
        while (innerY(credits) < 0.0f && seconds < limit) {
            bqtest::stepSeconds(0.1f);
            seconds += 0.1f;
        }
        return seconds;
    }

    // The labels are children of the list's first item, next to the tiles, which the cast leaves
    // out.
    static std::vector<engine::Label*> lines(BQUIMapOptionsCredits* credits)
    {
        std::vector<engine::Label*> found;
        for (engine::Node* child : credits->getList()->getItems().at(0)->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) found.push_back(label);
        }
        return found;
    }

    // How far below the content's top its lowest line ends.
    static float textEnd(BQUIMapOptionsCredits* credits)
    {
        // Starts at the content's top and goes down to the lowest edge of a label. In a content
        // 2000 high whose last line ends at y 384 the result is 1616.
        float lowest = credits->getContentHeight();
        for (engine::Label* label : lines(credits)) lowest = std::min(lowest, label->getBoundingBox().getMinY());
        return credits->getContentHeight() - lowest;
    }

    // Whether some line of the credits shows on the 768 high window.
    static bool aLineShows(BQUIMapOptionsCredits* credits)
    {
        for (engine::Label* label : lines(credits)) {
            // Both edges are taken in window coordinates. A line counts as soon as a part of it
            // lies between 0 and 768, but an empty label does not, as there is nothing to read.
            const float bottom = label->convertToWorldSpace(Vec2(0.0f, 0.0f)).y;
            const float top = label->convertToWorldSpace(Vec2(0.0f, label->getContentSize().height)).y;
            if (top > 0.0f && bottom < 768.0f && !label->getString().empty()) return true;
        }
        return false;
    }
};

TEST_F(BQUIMapOptionsCreditsGLTest, FromTheOptionsTheRollIsAsLongAsItsTextsAndStartsAgainAfterAPauseAtItsEnd)
{
    BQMapScene* map = runMap();
    BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(false);
    map->addChildToUILayer(credits, 4);
    const float height = credits->getContentHeight();
    ASSERT_EQ(lines(credits).size(), 7u) << "the maker's line and the six texts";
    // 384 is half of the window's 768, so the roll stops with its last line in the middle and not
    // at the lower edge.
    EXPECT_NEAR(height - textEnd(credits), 384.0f, 0.5f) << "the last line ends in the middle of the window";
    EXPECT_GE(credits->getTileCount() * BQUIMapOptionsCredits::kTileHeight, height) << "tiles under all of it";
    EXPECT_FLOAT_EQ(innerY(credits), -(height - 768.0f)) << "the top of the content shows first";
    // The roll waits 2 s before it starts: 1.9 s are still inside the pause, and the 0.2 s after
    // them go past it.
    bqtest::stepSeconds(1.9f);
    EXPECT_FLOAT_EQ(innerY(credits), -(height - 768.0f));
    bqtest::stepSeconds(0.2f);
    const float seconds = secondsToEnd(credits, 40.0f);
    // About 0.1 s of the roll has passed before the counting starts and the counting goes in steps
    // of 0.1 s, which the tolerance of 0.3 covers.
    EXPECT_NEAR(seconds, (height - 768.0f) / kOptionsSpeed, 0.3f);
    bool posted = false;
    auto* listener = engine::EventListenerCustom::create("bq_credits_end", [&](engine::EventCustom*) { posted = true; });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // With up to 0.1 s gone since the end was reached this stays below the 2 s pause; the next 0.3
    // s go past it.
    bqtest::stepSeconds(1.8f);
    EXPECT_FLOAT_EQ(innerY(credits), 0.0f) << "it pauses at the end";
    bqtest::stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(innerY(credits), -(height - 768.0f)) << "then starts again from the top";
    bqtest::stepSeconds(2.1f);
    EXPECT_GT(innerY(credits), -(height - 768.0f)) << "and rolls on after the same pause";
    EXPECT_FALSE(posted) << "only the ending reports its end";
    // A listener with a fixed priority belongs to no node and stays until it is removed. It refers
    // to a local variable here, so it must not outlive the test.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(BQUIMapOptionsCreditsGLTest, ADragStopsTheScrollWhichResumesTwoSecondsLaterWithTheRest)
{
    BQMapScene* map = runMap();
    BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(false);
    // Without inertia the list stands still after the finger is lifted, so its position can be
    // compared exactly.
    credits->getList()->setInertiaScrollEnabled(false);
    map->addChildToUILayer(credits, 4);
    const float start = innerY(credits);
    // Halfway through the automatic scroll, a drag of 100 points pulls the content up.
    bqtest::stepSeconds(2.0f + -start / kOptionsSpeed / 2.0f);
    EXPECT_TRUE(credits->getList()->isAutoScrolling());
    const float before = innerY(credits);
    EXPECT_NEAR(before, start * 0.5f, 10.0f);
    bqtest::touchScreen(bqtest::TouchPhase::Down, Vec2(512, 100));
    // Ten moves of 10 points each give the 100 points by which the content has to be higher
    // afterwards.
    for (int step = 1; step <= 10; ++step) {
        bqtest::touchScreen(bqtest::TouchPhase::Move, Vec2(512, 100 + 10.0f * step));
        bqtest::stepSeconds(0.02f);
    }
    bqtest::touchScreen(bqtest::TouchPhase::Up, Vec2(512, 200));
    EXPECT_FALSE(credits->getList()->isAutoScrolling()) << "the drag stops the scroll";
    const float left = innerY(credits);
    EXPECT_NEAR(left, before + 100.0f, 10.0f);
    // Just short of the 2 s that the roll waits after the touch, so nothing may have moved yet.
    bqtest::stepSeconds(1.9f);
    EXPECT_FLOAT_EQ(innerY(credits), left) << "idle for 2 s after the touch";
    const float seconds = secondsToEnd(credits, 40.0f);
    // 0.1 s of the pause is left, then the remaining points at the usual speed. A roll that spread
    // its full time over the rest would take longer.
    EXPECT_NEAR(seconds, 0.1f + -left / kOptionsSpeed, 0.3f) << "the rest at the same speed";
}

// Neither roll leaves the screen without a line of its texts for more than 5 s: the options' one over its whole
// length and as it starts again, the ending's up to its end.
TEST_F(BQUIMapOptionsCreditsGLTest, NeitherRollLeavesTheScreenWithoutALineForMoreThanFiveSeconds)
{
    BQMapScene* map = runMap();
    bool ended = false;
    auto* listener = engine::EventListenerCustom::create("bq_credits_end", [&](engine::EventCustom*) { ended = true; });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // One listener serves both rolls: the options' one must not report an end within the 40 s, the
    // ending has to.
    for (bool ending : {false, true}) {
        SCOPED_TRACE(ending);
        ended = false;
        BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(ending);
        map->addChildToUILayer(credits, 10);
        float empty = 0.0f;
        float longest = 0.0f;
        for (float seconds = 0.0f; seconds < 40.0f && !ended; seconds += 0.1f) {
            // The time without a line grows by 0.1 s a step and goes back to 0 as soon as a line
            // shows; the longest stretch is kept.
            empty = aLineShows(credits) ? 0.0f : empty + 0.1f;
            longest = std::max(longest, empty);
            bqtest::stepSeconds(0.1f);
        }
        EXPECT_LE(longest, 5.0f);
        EXPECT_EQ(ended, ending) << "the ending ends by itself";
        credits->removeFromParent();
    }
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(BQUIMapOptionsCreditsGLTest, TheEndingReportsItsEndOnceByItsButtonOrAtTheEnd)
{
    BQMapScene* map = runMap();
    int posted = 0;
    auto* listener = engine::EventListenerCustom::create("bq_credits_end", [&](engine::EventCustom*) { ++posted; });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // The first pass leaves by the close button, the second lets the roll run to its end.
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        posted = 0;
        BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(true);
        map->addChildToUILayer(credits, 10);
        EXPECT_NEAR(credits->getContentHeight() - textEnd(credits), 384.0f, 0.5f);
        EXPECT_EQ(credits->getCover()->getOpacity(), 255);
        // The player cannot drag the ending, so its length in time is fixed.
        EXPECT_FALSE(credits->getList()->isTouchEnabled());
        bqtest::stepSeconds(0.05f);
        // Unlike the options' roll this one has no 2 s pause at the start; 0.05 s are enough to
        // see it running.
        EXPECT_TRUE(credits->getList()->isAutoScrolling()) << "at once";
        if (closed) {
            press(credits->getCloseButton());
            // The second press must not report the end again, which the count of 1 below checks.
            press(credits->getCloseButton());
        }
        // Either the button's way out or the whole roll at the ending's speed; the second after it
        // leaves time for the report.
        bqtest::stepSeconds(closed ? 1.0f : (credits->getContentHeight() - 768.0f) / kEndingSpeed);
        bqtest::stepSeconds(1.0f);
        EXPECT_EQ(posted, 1);
        EXPECT_EQ(credits->getParent(), map->getUILayer()) << "the outro takes them away";
        // The ending stays in the layer after its report, so the test removes it before the next
        // pass adds its own.
        credits->removeFromParent();
    }
    // The callback counts in a local variable, so it has to be gone before the test returns.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
