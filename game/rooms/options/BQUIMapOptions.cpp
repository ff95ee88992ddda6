/*
 * Builds the settings popup and turns its presses into changes of the save, further popups or
 * opened links. init() lays the buttons on the scroll by name, and the refresh methods find them
 * again by that name, so names work as keys throughout. Texts are torn down and rebuilt on a
 * language change, while toggles merely swap their image. Whether the privacy policy is accepted
 * picks one of two layouts, fixed once in init(). Opening remembers the music volume and fades it
 * out; hide() sets _closing, which mutes the buttons, saves, hands the map back and fades the
 * music in again.
 */
#include "game/rooms/options/BQUIMapOptions.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/app/MusicFade.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIDifficulty.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIMapAlertSupport.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQBridgeGameServicesMobile.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"
#include "game/rooms/options/BQUIMapOptionsLanguage.h"

#include <cstdlib>
#include <new>

using engine::Vec2;
using engine::ui::Button;

namespace {

constexpr float kRowOne = 388.0f;
constexpr float kRowThree = 127.0f;
// A caption's top edge sits this far below the centre of its button: row one gives 388 - 37 = 351,
// row three 127 - 37 = 90, and row two 231 or 161. The literal heights in refreshTexts() follow
// the same sum, so a moved row needs both changed.
constexpr float kCaptionDrop = 37.0f;
// Higher than kMenuZ, so the waiting overlay covers the popups that share the map's interface
// layer.
constexpr int kOverlayZ = 5;
constexpr int kMenuZ = 4;
constexpr const char* kMetadata = "Bridge/bridge_metadata.plist";
const engine::RGBByteColor kCaptionColour(255, 252, 224);

// Reads the metadata file anew at each call, which is acceptable for a press or an opening but not
// for per-frame use.
std::string metadataValue(const std::string& key)
{
    const engine::ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    return BQUtils::getValue(metadata, key).asString();
}

BQGameSoundEngine* sound()
{
    return BQGameSoundEngine::getInstance();
}

} // namespace

BQUIMapOptions* BQUIMapOptions::create()
{
    auto* options = new (std::nothrow) BQUIMapOptions();
    if (options == nullptr) return nullptr;
    if (!options->init()) {
        delete options;
        return nullptr;
    }
    options->autorelease();
    return options;
}

// A variable that is set but empty counts as unset, so the metadata value is used then.
std::string BQUIMapOptions::getReachabilityUrl()
{
    const char* variable = std::getenv("BQ7_REACHABILITY_URL");
    if (variable != nullptr && *variable != '\0') return variable;
    return metadataValue("reachability_url");
}

// The order matters here. The scroll must exist before addButton(), since that hangs buttons on
// it; the buttons must exist before the refresh calls, which look them up; and the captions must
// exist before the layout without the accepted policy hides or moves them. A false return makes
// create() delete the popup.
bool BQUIMapOptions::init()
{
    if (!engine::Sprite::init()) return false;
    _privacyAccepted = BQGameSave::getInstance()->getAcceptedPrivacyPolicy();
    // Row two lies at 268 between two other rows, or at 198 when the third row is hidden and two
    // rows share the scroll.
    _rowTwo = _privacyAccepted ? 268.0f : 198.0f;
    setName(kName);
    requestConnectionCheck();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(Vec2(window.width / 2.0f, window.height / 2.0f));
    _cover = SWCoverLayer::create();
    if (_cover != nullptr) {
        _cover->setAnchorPoint(Vec2(0.0f, 0.0f));
        // Children are placed relative to the popup, which stands in the middle of the window.
        // Taking its position off again brings the cover's lower-left corner to the window's: with
        // a 1024 by 768 window and an empty content size the cover goes to (-512, -384).
        _cover->setPosition(Vec2(getContentSize().width / 2.0f - getPositionX(),
                                 getContentSize().height / 2.0f - getPositionY()));
        addChild(_cover, -2);
    }
    _scroll = engine::ui::Scale9Sprite::createWithSpriteFrameName("map_ui_common_scroll_background.png");
    // The one piece the popup can't do without: everything below is added to the scroll, so its
    // absence fails init(), whereas a missing cover, bar or button is skipped.
    if (_scroll == nullptr) {
        engine::log("ERROR: BQUIMapOptions: no scroll background");
        return false;
    }
    _scroll->setPosition(Vec2(0.0f, 50.0f));
    _scroll->setContentSize(engine::Size(872.0f, 488.0f));
    addChild(_scroll);

    if (engine::Sprite* base = engine::Sprite::createWithSpriteFrameName("general_options_closebutton_base.png")) {
        base->setPosition(Vec2(839.0f, 455.0f));
        _scroll->addChild(base, 0);
    }
    if (Button* close = addButton("close", "general_options_closebutton.png", Vec2(840.0f, 456.0f), [this] { hide(); })) {
        close->setTouchAreaExtension(engine::Size(20.0f, 20.0f));
    }
    // One bar between neighbouring rows: 318 and 177 part the rows at 388, 268 and 127, while 278
    // parts the rows at 388 and 198.
    const std::vector<float> bars = _privacyAccepted ? std::vector<float>{318.0f, 177.0f} : std::vector<float>{278.0f};
    for (float y : bars) {
        if (engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("general_bar.png")) {
            bar->setPosition(Vec2(433.0f, y));
            bar->setName("separator");
            _scroll->addChild(bar, 0);
        }
    }

    BQGameSave* save = BQGameSave::getInstance();
    addButton("music", "general_options_buttons_0004.png", Vec2(620.0f, kRowOne), [this] { onMusicButton(); });
    // Flips the stored flag, asks for a save and then redraws from the save, so the image follows
    // the stored state and not a second copy of it.
    addButton("sfx", "general_options_buttons_0005.png", Vec2(745.0f, kRowOne), [this, save] {
        save->setFxMuted(!save->isFxMuted());
        save->setSaveRequested(true);
        refreshFxButton();
    });
    // The language popup becomes a child of the scroll at order 2, over the buttons at 1, and so
    // moves and scales with it.
    addButton("language", "general_options_buttons_0008.png", Vec2(120.0f, _rowTwo), [this] {
        if (BQUIMapOptionsLanguage* language = BQUIMapOptionsLanguage::create()) {
            language->setPosition(Vec2(_scroll->getContentSize().width / 2.0f, _scroll->getContentSize().height / 2.0f));
            _scroll->addChild(language, 2);
        }
    });
    // The height is fixed at 268 instead of _rowTwo. Both agree when the privacy policy is
    // accepted, and otherwise this button is hidden further down.
    addButton("support", "general_options_buttons_0018.png", Vec2(245.0f, 268.0f), [this] {
        if (BQUIMapAlertSupport* support = BQUIMapAlertSupport::create()) {
            support->setPosition(Vec2(_scroll->getContentSize().width / 2.0f, _scroll->getContentSize().height / 2.0f));
            _scroll->addChild(support, 2);
        }
    });
    addButton("cloud", "general_options_buttons_0002.png", Vec2(370.0f, _rowTwo), [this, save] {
        // Written with the next requested save.
        save->setCloudSaveEnabled(!save->isCloudSaveEnabled());
        refreshCloudButton();
    });
    // Has to follow the button's creation, because disableCloudButton() finds it by name and does
    // nothing when it isn't there.
    if (!BQBridgeGameServicesMobile::getInstance()->isCloudAvailable()) disableCloudButton();
    addButton("achievements", "general_options_buttons_0010.png", Vec2(495.0f, _rowTwo), [this] {
        BQBridgeGameServices::getInstance()->showGameServicesView([this] { showWaitingOverlay(); });
    });
    addButton("clear_progress", "general_options_buttons_0009.png", Vec2(620.0f, _rowTwo),
              [this] { onClearProgressButton(); });
    addButton("credits", "general_options_buttons_0003.png", Vec2(745.0f, _rowTwo), [this] { onCreditsButton(); });
    addButton("twitter", "general_options_buttons_0012.png", Vec2(120.0f, kRowThree),
              [this] { openLink("options_twitter"); });
    addButton("facebook", "general_options_buttons_0011.png", Vec2(245.0f, kRowThree),
              [this] { openLink("options_facebook"); });
    addButton("instagram", "general_options_buttons_0016.png", Vec2(370.0f, kRowThree),
              [this] { openLink("options_instagram"); });
    addButton("discord", "general_options_buttons_0017.png", Vec2(495.0f, kRowThree),
              [this] { openLink("options_discord"); });
    addButton("more_games", "general_options_buttons_0013.png", Vec2(620.0f, kRowThree), [] {
        BQPlatformBridge::getInstance()->openURL(BQGameRemoteConfig::getInstance()->getMapOptionsMoreGamesUrl());
    });
    addButton("privacy", "general_options_buttons_0019.png", Vec2(745.0f, kRowThree),
              [] { BQUtils::openPrivacyPolicy(); });

    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    // The texts go first because the header takes its width from the new title; the other way
    // round it would fit the old language.
    events->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_language_change", [this](engine::EventCustom*) {
            refreshTexts();
            refreshHeader();
        }),
        this);
    // The title alone is changed here, so the button stays the same object, unlike in
    // refreshTexts(), which replaces it.
    events->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_difficulty_change", [this](engine::EventCustom*) {
            if (_difficultyButton != nullptr) _difficultyButton->setTitleText(BQUtils::getDifficultyText());
        }),
        this);
    addTags();
    playShowAnimation();
    refreshTexts();
    refreshHeader();
    refreshMusicButton();
    refreshFxButton();
    refreshCloudButton();
    // Without the accepted policy the outside links and support disappear, and the privacy button
    // moves from row three into the free support column: x 245, height 198, with its caption at
    // 198 - 37 = 161. The captions were made by refreshTexts() above, so this block can't run
    // earlier. Later rebuilds carry the caption's place and visibility over.
    if (!_privacyAccepted) {
        for (const char* name : {"twitter", "facebook", "instagram", "discord", "more_games", "support"}) {
            if (Button* button = getButton(name)) button->setVisible(false);
        }
        if (engine::Label* caption = getCaption("GENERAL_OPTIONS_SUPPORT")) caption->setVisible(false);
        if (engine::Label* caption = getCaption("GENERAL_OPTIONS_PRIVACY")) caption->setPosition(Vec2(245.0f, 161.0f));
        if (Button* privacy = getButton("privacy")) privacy->setPosition(Vec2(245.0f, 198.0f));
    }
    _scroll->setScale(BQUtils::getWideScreenScale());
    events->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_conection_callback_disable",
                                            [this](engine::EventCustom*) { disableCloudButton(); }),
        this);
    // Takes down the overlay that showWaitingOverlay() put into the map's layer. The pointer is
    // cleared as well, so a repeated event doesn't touch a removed node.
    events->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_gamecenter_authenticated", [this](engine::EventCustom*) {
            if (_waitingOverlay != nullptr) _waitingOverlay->removeFromParentAndCleanup(true);
            _waitingOverlay = nullptr;
        }),
        this);
    return true;
}

// The response callback captures nothing, so it doesn't depend on this popup still being open when
// the answer arrives. The final release() gives up the reference that new created, once the
// request has been handed to the client.
void BQUIMapOptions::requestConnectionCheck()
{
    const std::string address = getReachabilityUrl();
    auto* request = new engine::network::HttpRequest();
    request->setRequestType(engine::network::HttpRequest::Type::GET);
    request->setUrl(address);
    request->setResponseCallback([](engine::network::HttpClient* client, engine::network::HttpResponse* response) {
        BQBridgeGameServicesMobile::getInstance()->requestConnectionCallback(client, response);
    });
    engine::network::HttpClient::getInstance()->send(request);
    request->release();
}

// The action is copied into the callback, and _closing is read at the time of the press, so
// buttons made long before hide() become inert together. An empty action is ignored.
engine::ui::Widget::TouchCallback BQUIMapOptions::touch(const std::function<void()>& action)
{
    // A closing popup takes no more presses: its credits or a progress reset would outlive it.
    return BQUIUtils::standardTouch([this, action](engine::ui::Widget*) {
        if (!_closing && action) action();
    });
}

// The same image serves all the button states. The name is what getButton() searches for, so it
// must be unique among the scroll's children, captions and tags included.
Button* BQUIMapOptions::addButton(const std::string& name, const std::string& image, const Vec2& position,
                                  const std::function<void()>& action)
{
    Button* button = BQUIUtils::createButton(image, image, image, position, touch(action));
    if (button == nullptr) return nullptr;
    button->setName(name);
    _scroll->addChild(button, 1);
    return button;
}

// The difficulty button is answered from its member, which refreshTexts() replaces on each
// rebuild. For other names the cast gives null when the child is missing or isn't a button, and
// callers test for that.
Button* BQUIMapOptions::getButton(const std::string& name) const
{
    if (name == "difficulty") return _difficultyButton;
    return _scroll != nullptr ? dynamic_cast<Button*>(_scroll->getChildByName(name)) : nullptr;
}

engine::Label* BQUIMapOptions::getCaption(const std::string& key) const
{
    return _scroll != nullptr ? dynamic_cast<engine::Label*>(_scroll->getChildByName(key)) : nullptr;
}

void BQUIMapOptions::addTags()
{
    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    std::string resolution = BQGameResources::getInstance()->isHD() ? "HD" : "SD";
    // A synced cloud shows as a trailing full stop: "HD" becomes "HD.".
    if (BQBridgeCloud::getInstance()->isCloudSynced()) resolution += ".";
    // Without an application object (a test's scene) the tag shows no number.
    engine::Application* application = engine::Application::getInstance();
    const std::string version = application != nullptr ? application->getVersion() : "";
    // The number is the left edge of a box 120 wide with centred text, so the tags are centred at
    // 60 and 110. It also picks the node's name in the loop: 0 means the version tag, so moving
    // that tag off 0 would give both the same name.
    const std::pair<std::string, float> tags[] = {{"v " + version, 0.0f}, {resolution, 50.0f}};
    for (const auto& [text, x] : tags) {
        engine::Label* tag = BQUIUtils::createAlignedLabel(text, font, 16, kCaptionColour, Vec2(x, 22.0f),
                                                           engine::Size(120.0f, 0.0f), Vec2(0.0f, 0.0f),
                                                           engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
        if (tag == nullptr) continue;
        tag->setName(x == 0.0f ? "version_tag" : "resolution_tag");
        _scroll->addChild(tag, 0);
    }
}

// The text key doubles as the node's name, which lets getCaption() find it and refreshTexts()
// remove it. The anchor is at the top centre, so a translation that wraps within the 120 points
// grows downwards, away from the button.
void BQUIMapOptions::addCaption(const std::string& key, const Vec2& position)
{
    engine::Label* caption = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(key), BQLocalization::getFontPath("Comic_Book.ttf"), 16, kCaptionColour, position,
        engine::Size(120.0f, 0.0f), Vec2(0.5f, 1.0f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (caption == nullptr) return;
    caption->setName(key);
    _scroll->addChild(caption, 0);
}

// Replaces all translated nodes instead of changing their strings, because the font path is asked
// for again along with the text. What init() may have altered, the support caption's visibility
// and the privacy caption's place, is read before the removal. On the first run neither caption
// exists, so support counts as shown and privacy goes to (745, 90).
void BQUIMapOptions::refreshTexts()
{
    const bool supportShown = getCaption("GENERAL_OPTIONS_SUPPORT") == nullptr ||
                              getCaption("GENERAL_OPTIONS_SUPPORT")->isVisible();
    engine::Label* oldPrivacy = getCaption("GENERAL_OPTIONS_PRIVACY");
    const Vec2 privacyAt = oldPrivacy != nullptr ? oldPrivacy->getPosition() : Vec2(745.0f, 90.0f);
    if (_title != nullptr) _title->removeFromParentAndCleanup(true);
    // Cleared at once, so that a failed creation below leaves null and not a pointer to a removed
    // node; the difficulty button is handled the same way.
    _title = nullptr;
    if (_difficultyButton != nullptr) _difficultyButton->removeFromParentAndCleanup(true);
    _difficultyButton = nullptr;
    const char* const keys[] = {"GENERAL_OPTIONS_DIFFICULTY", "GENERAL_OPTIONS_LANGUAGE", "GENERAL_OPTIONS_MUSIC",
                                "GENERAL_OPTIONS_SFX", "GENERAL_OPTIONS_SUPPORT", "GENERAL_OPTIONS_CREDITS",
                                "GENERAL_OPTIONS_ACHIEVEMENTS", "GENERAL_OPTIONS_CLEAR_PROGRESS",
                                "GENERAL_OPTIONS_CLOUD_SAVE", "GENERAL_OPTIONS_PRIVACY"};
    // Any key added below with addCaption() must be in this list too, or a language change would
    // leave the old caption under the new one.
    for (const char* key : keys) {
        if (engine::Label* caption = getCaption(key)) caption->removeFromParentAndCleanup(true);
    }

    _title = BQUIUtils::createAlignedLabel(BQLocalization::translate("GENERAL_OPTIONS"),
                                           BQLocalization::getFontPath("ObelixPro.ttf"), 26,
                                           engine::RGBByteColor(227, 207, 194), Vec2(434.0f, 491.0f),
                                           engine::Size::ZERO, Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER,
                                           engine::TextVAlignment::CENTER);
    if (_title != nullptr) {
        _title->enableOutline(engine::RGBAByteColor(57, 39, 37, 255), 3);
        _title->setName("GENERAL_OPTIONS");
        _scroll->addChild(_title, 2);
    }
    const float rowTwoCaption = _rowTwo - kCaptionDrop;
    addCaption("GENERAL_OPTIONS_DIFFICULTY", Vec2(178.0f, 351.0f));
    addCaption("GENERAL_OPTIONS_LANGUAGE", Vec2(120.0f, rowTwoCaption));
    addCaption("GENERAL_OPTIONS_MUSIC", Vec2(620.0f, 351.0f));
    addCaption("GENERAL_OPTIONS_SFX", Vec2(745.0f, 351.0f));
    addCaption("GENERAL_OPTIONS_SUPPORT", Vec2(245.0f, 231.0f));
    addCaption("GENERAL_OPTIONS_CREDITS", Vec2(745.0f, rowTwoCaption));
    addCaption("GENERAL_OPTIONS_ACHIEVEMENTS", Vec2(495.0f, rowTwoCaption));
    addCaption("GENERAL_OPTIONS_CLEAR_PROGRESS", Vec2(620.0f, rowTwoCaption));
    addCaption("GENERAL_OPTIONS_CLOUD_SAVE", Vec2(370.0f, rowTwoCaption));
    addCaption("GENERAL_OPTIONS_PRIVACY", privacyAt);
    // A rebuild keeps the layout without row 3 as set-up left it.
    if (engine::Label* support = getCaption("GENERAL_OPTIONS_SUPPORT")) support->setVisible(supportShown);

    // Made again with the title's font for the current language. Its press opens the difficulty
    // popup in the map's interface layer, not on this scroll, and does nothing when no map is
    // running.
    _difficultyButton = BQUIUtils::createButtonWithOutlinedTitle(
        "general_difficulty_buttons.png", "general_difficulty_buttons.png", "general_difficulty_buttons.png",
        BQUtils::getDifficultyText(), BQLocalization::getFontPath("ObelixPro.ttf"), 29,
        engine::RGBByteColor(229, 208, 194), Vec2(178.0f, kRowOne), touch([] {
            if (BQMapScene* map = BQMapScene::getRunning()) map->addChildToUILayer(BQUIDifficulty::create(false), kMenuZ);
        }),
        Vec2(0.0f, 0.0f), engine::RGBAByteColor(78, 55, 53, 255));
    if (_difficultyButton != nullptr) {
        _difficultyButton->setName("difficulty");
        _scroll->addChild(_difficultyButton, 0);
    }
}

// Depends on refreshTexts() having run: the strip is the title's width plus 165, so a title 200
// wide gives 365, and a missing title gives 165. It is added at order 1, under the title at 2. A
// failed creation leaves _header null, which the next call accepts.
void BQUIMapOptions::refreshHeader()
{
    if (_header != nullptr) _header->removeFromParentAndCleanup(true);
    _header = engine::ui::Scale9Sprite::createWithSpriteFrameName("general_options_base_header.png");
    if (_header == nullptr) return;
    const float titleWidth = _title != nullptr ? _title->getContentSize().width : 0.0f;
    _header->setContentSize(engine::Size(titleWidth + 165.0f, 38.0f));
    _header->setPosition(Vec2(430.0f, 494.0f));
    _scroll->addChild(_header, 1);
}

namespace {

// The names are sprite frames from a loaded sheet, hence the PLIST type. A null button is accepted
// because getButton() may not find one.
void loadImage(Button* button, const char* image)
{
    if (button != nullptr) button->loadTextures(image, image, image, Button::TextureResType::PLIST);
}

} // namespace

void BQUIMapOptions::refreshMusicButton()
{
    loadImage(getButton("music"), BQGameSave::getInstance()->isMusicMuted() ? "general_options_buttons_0014.png"
                                                                           : "general_options_buttons_0004.png");
}

void BQUIMapOptions::refreshFxButton()
{
    loadImage(getButton("sfx"), BQGameSave::getInstance()->isFxMuted() ? "general_options_buttons_0015.png"
                                                                       : "general_options_buttons_0005.png");
}

void BQUIMapOptions::refreshCloudButton()
{
    loadImage(getButton("cloud"), BQGameSave::getInstance()->isCloudSaveEnabled() ? "general_options_buttons_0002.png"
                                                                                  : "general_options_buttons_0021.png");
}

// Greying changes the look and setTouchEnabled() stops the presses; both are needed, as the shader
// has no effect on touches. Without the grey shader the button is still made inert.
void BQUIMapOptions::disableCloudButton()
{
    Button* cloud = getButton("cloud");
    if (cloud == nullptr) return;
    if (engine::GLProgramState* grey =
            engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE)) {
        cloud->getVirtualRenderer()->setGLProgramState(grey);
    }
    cloud->setTouchEnabled(false);
}

// The stored flag is flipped first, then the sound engine's own muted state picks the branch. Both
// branches set _musicVolume, because hide() fades to that value whenever the save says the music
// is on.
void BQUIMapOptions::onMusicButton()
{
    BQGameSave* save = BQGameSave::getInstance();
    save->setMusicMuted(!save->isMusicMuted());
    save->setSaveRequested(true);
    refreshMusicButton();
    // Silent while the popup is open: the volume comes back at the close.
    if (!sound()->isMusicMuted()) {
        _musicVolume = sound()->getMusicVolume();
        sound()->setMusicVolume(0.0f);
    } else {
        _musicVolume = 0.0f;
    }
}

// Nothing is reset by the press itself: the alert's callback does it through
// onClearProgressConfirmed(). Without a running map the alert isn't shown and the progress stays
// as it is.
void BQUIMapOptions::onClearProgressButton()
{
    BQMapScene* map = BQMapScene::getRunning();
    BQUIMapAlert* alert =
        BQUIMapAlert::create("GENERAL_OPTIONS_CLEAR_PROGRESS_TEXT", [this] { onClearProgressConfirmed(); }, nullptr);
    if (map != nullptr && alert != nullptr) map->addChildToUILayer(alert, kMenuZ);
}

// The reset comes before the scene change, so the loading scene starts from the cleared data.
void BQUIMapOptions::onClearProgressConfirmed()
{
    BQGameSave::getInstance()->resetSaveData();
    if (BQLoadingScene* loading = BQLoadingScene::create(BQLoadingScene::kMap, BQLoadingScene::kMainScreen, {})) {
        engine::Director::getInstance()->replaceScene(loading);
    }
}

// The credits become the map's current menu while this popup stays in place beneath them. When
// they are closed they look this popup up by its name, kName, and make it the current menu again,
// so that name and their lookup must stay equal.
void BQUIMapOptions::onCreditsButton()
{
    BQMapScene* map = BQMapScene::getRunning();
    BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(false);
    if (map == nullptr || credits == nullptr) return;
    map->setCurrentMenu(credits);
    map->addChildToUILayer(credits, kMenuZ);
}

// The key names an entry of the bridge metadata, so link targets are changed there and not in
// code.
void BQUIMapOptions::openLink(const std::string& metadataKey)
{
    BQPlatformBridge::getInstance()->openURL(metadataValue(metadataKey));
}

// The overlay belongs to the map's interface layer, not to this popup, and _waitingOverlay just
// points to it so that the sign-in event can remove it. Without a map nothing is shown and the
// pointer stays as it was.
void BQUIMapOptions::showWaitingOverlay()
{
    BQMapScene* map = BQMapScene::getRunning();
    SWCoverLayer* overlay = SWCoverLayer::create();
    if (map == nullptr || overlay == nullptr) return;
    overlay->setOpacity(0);
    overlay->runAction(engine::FadeTo::create(0.1f, 220));
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    if (engine::Label* text = BQUIUtils::createAlignedLabel(
            BQLocalization::translate("GENERAL_OPTIONS_PROCESSING"), BQLocalization::getFontPath("Comic_Book.ttf"), 22,
            kCaptionColour, Vec2(window.width / 2.0f, window.height / 2.0f + 60.0f), engine::Size::ZERO,
            Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER)) {
        overlay->addChild(text, 1);
    }
    if (engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("loading_arrow.png")) {
        arrow->setPosition(Vec2(window.width / 2.0f, window.height / 2.0f));
        // 415 degrees in 1.5 s is about 277 degrees a second, repeated until the overlay is
        // removed.
        arrow->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 415.0f)));
        overlay->addChild(arrow, 1);
    }
    _waitingOverlay = overlay;
    map->addChildToUILayer(overlay, kOverlayZ);
}

// The volume has to be read before the fade to 0 starts, or hide() would bring back silence. The
// cover goes from clear to 180 of 255, about 70 percent, so the map still shows through.
void BQUIMapOptions::playShowAnimation()
{
    BQUIMapAlert::dropIn(_scroll);
    if (_cover != nullptr) {
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, 180));
    }
    if (!BQGameSave::getInstance()->isMusicMuted()) {
        _musicVolume = sound()->getMusicVolume();
        runAction(MusicFade::create(0.1f, 0.0f));
    }
}

// Setting _closing first makes a second call harmless and stops the buttons while the popup
// leaves. The save is written and the map gets its interface back at once, without waiting for the
// animation. The music fade runs on this node, and its 0.08 s is shorter than the cover's 0.1 s.
void BQUIMapOptions::hide()
{
    if (_closing) return;
    _closing = true;
    BQGameSave::getInstance()->save();
    if (BQMapScene* map = BQMapScene::getRunning()) {
        map->setMenuOpen(false);
        map->setCurrentMenu(nullptr);
        map->showMapInterface();
    }
    BQUIMapAlert::leave(_scroll, this);
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
    if (!BQGameSave::getInstance()->isMusicMuted()) runAction(MusicFade::create(0.08f, _musicVolume));
}
