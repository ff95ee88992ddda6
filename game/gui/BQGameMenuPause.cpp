/*
 * Builds the in-level pause panel and carries it from opening to closing. Initialisation registers
 * the menu with the running scene, builds the panel, pauses the level and then starts the
 * entrance, so the entrance can count on the panel being there. Taps go through one release test;
 * exit and restart then ask in a dialog, whose answer comes back as a call on this menu. Two flags
 * steer this: one mutes the exit, restart and close taps while a dialog or a departure is under
 * way, the other makes closing happen once. The music volume read on opening, or when music is
 * switched on here, is what closing fades back to.
 */
#include "game/gui/BQGameMenuPause.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/app/MusicFade.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameConfirm.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"

namespace {

// The music fade of the menu, so that closing can end the opening fade.
constexpr int kMusicFadeTag = 1;
constexpr int kDoorZ = 10;
// Out of 255, so the level stays faintly visible, dimmed by about 70 percent of the cover.
constexpr int kCoverOpacity = 180;
// The header's x of 239 is half of this width, and its y of 263 lies 7 points above the top edge
// at 256.
const engine::Size kPanelSize(477.0f, 256.0f);

const char* const kMusicOn = "option_menu_ingame_button_music_sound_0001.png";
const char* const kMusicOff = "option_menu_ingame_button_music_sound_0002.png";
const char* const kSoundOn = "option_menu_ingame_button_music_sound_0003.png";
const char* const kSoundOff = "option_menu_ingame_button_music_sound_0004.png";

// The fade runs as an action of the menu, so it needs the menu to stay alive until it ends. The
// tag lets close find and stop it without touching other actions.
void fadeMusic(engine::Node* menu, float duration, float volume)
{
    engine::Action* fade = MusicFade::create(duration, volume);
    if (fade == nullptr) return;
    fade->setTag(kMusicFadeTag);
    menu->runAction(fade);
}

void pressFeedback(engine::ui::Button* button)
{
    BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
}

} // namespace

BQGameMenuPause* BQGameMenuPause::create()
{
    return createEmptyInstance<BQGameMenuPause>();
}

// Balances the retain of askConfirmation if the dialog is still held here; usually onExit has
// already let go of it.
BQGameMenuPause::~BQGameMenuPause()
{
    if (_confirm != nullptr) _confirm->release();
}

// A missing gameplay scene is tolerated: the panel is still built and shown, and just the
// registering, pausing and deselecting are skipped. The saved volume is zeroed before show, which
// overwrites it if music is on.
bool BQGameMenuPause::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) scene->setPauseMenu(this);
    _savedMusicVolume = 0.0f;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
    buildPanel();
    if (scene != nullptr) {
        // The first argument matches the one close passes to resumeGame, so the two calls form a
        // pair.
        scene->pauseGame(false, true);
        scene->deselectAll();
    }
    _busy = false;
    BQGameSave::getInstance()->save();
    show();
    return true;
}

void BQGameMenuPause::buildPanel()
{
    // The limit is strict: a 7.0 inch screen keeps 1.0, a 9.7 inch one gets 0.9.
    _panelScale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    _panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    // An empty sprite stands in when the frame is missing, because the rest of the class uses the
    // panel without a null check.
    if (_panel == nullptr) _panel = engine::ui::Scale9Sprite::create();
    _panel->setContentSize(kPanelSize);
    _panel->setPosition(engine::Vec2(0.0f, 50.0f));
    _panel->setScale(_panelScale);
    addChild(_panel, 0);

    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_base_header.png")) {
        header->setPosition(engine::Vec2(239.0f, 263.0f));
        // Opacity cascades one level at a time: without this the title, a child of the header,
        // would not follow the panel's fade.
        header->setCascadeOpacityEnabled(true);
        _panel->addChild(header, 0);
        engine::Label* title = BQUIUtils::createLabel(
            BQLocalization::translate("INGAME_OPTIONS_TITLE"), BQLocalization::getFontPath("ObelixPro.ttf"), 29.0f,
            engine::RGBByteColor(227, 207, 194), engine::Vec2(145.0f, 16.0f), engine::Size(0.0f, 0.0f),
            engine::Vec2(0.5f, 0.5f));
        if (title != nullptr) {
            title->enableOutline(engine::RGBAByteColor(35, 16, 6, 255), 2);
            title->setName("title");
            header->addChild(title, 0);
        }
    }

    using Handler = void (BQGameMenuPause::*)(engine::Ref*, engine::ui::Widget::TouchEventType);
    // The member pointer is captured by value, so each button keeps its own handler after
    // buildPanel returns. Buttons get z 1, above the header and the close button's base at z 0. A
    // button that can't be made is returned as null and left out of the panel.
    auto button = [this](const char* frame, const engine::Vec2& position, Handler handler) {
        engine::ui::Button* made = BQUIUtils::createButton(
            frame, frame, frame, position,
            [this, handler](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
                (this->*handler)(sender, type);
            });
        if (made != nullptr) _panel->addChild(made, 1);
        return made;
    };
    _exitButton = button("option_menu_ingame_button_0002.png", engine::Vec2(159.0f, 136.0f),
                         &BQGameMenuPause::onExitButton);
    _restartButton = button("option_menu_ingame_button_0001.png", engine::Vec2(319.0f, 136.0f),
                            &BQGameMenuPause::onRestartButton);
    if (engine::Sprite* base = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_closebutton_base.png")) {
        base->setPosition(engine::Vec2(445.0f, 223.0f));
        _panel->addChild(base, 0);
    }
    _closeButton = button("option_menu_ingame_closebutton.png", engine::Vec2(445.0f, 223.0f),
                          &BQGameMenuPause::onCloseButton);
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    _musicButton = button(sound->isMusicMuted() ? kMusicOff : kMusicOn, engine::Vec2(184.0f, 9.0f),
                          &BQGameMenuPause::onMusicButton);
    _soundButton = button(sound->isEffectsMuted() ? kSoundOff : kSoundOn, engine::Vec2(294.0f, 9.0f),
                          &BQGameMenuPause::onSoundButton);

    _cover = SWCoverLayer::addUnder(this);
}

void BQGameMenuPause::show()
{
    // The panel's children have to take on its opacity, or the buttons would stand at full
    // strength over a panel that starts at 0.
    _panel->setCascadeOpacityEnabled(true);
    _panel->setOpacity(0);
    _panel->runAction(BQGameConfirm::dropIn());
    if (_cover != nullptr) {
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, kCoverOpacity));
    }
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    if (!sound->isMusicMuted()) {
        // Read before the fade starts, since the fade drives this same volume down. With a volume
        // of 0.8, the music goes to 0 here and close takes it back to 0.8.
        _savedMusicVolume = sound->getMusicVolume();
        fadeMusic(this, 0.1f, 0.0f);
    }
    sound->pauseAllSounds();
}

// Undoes initEmpty and show, but the menu outlives the call: the panel lifts out over a short time
// and the music fade still runs on this node. Busy is set as well, so the buttons that remain on
// screen can't open a dialog meanwhile.
void BQGameMenuPause::close()
{
    if (_closing) return;
    _closing = true;
    _busy = true;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->resumeGame(false);
        scene->setPauseMenu(nullptr);
    }
    // Left open, its answers would act on a menu that is gone.
    forgetConfirm(true);
    // An entrance still running would compete with the exit for the same panel.
    _panel->stopAllActions();
    _panel->runAction(BQGameConfirm::liftOut(this));
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // A menu closed within its opening fade would otherwise end that fade at silence after the fade back.
    stopActionByTag(kMusicFadeTag);
    if (!sound->isMusicMuted()) fadeMusic(this, 0.08f, _savedMusicVolume);
    sound->resumeAllSounds();
}

// The "no" answer comes through here with false, which makes the buttons live again. The dialog is
// released but not removed from its parent by this call.
void BQGameMenuPause::setBusy(bool busy)
{
    _busy = busy;
    if (!busy) forgetConfirm(false);
}

// The member is cleared before the dialog is removed, so a call that comes back here during the
// removal finds null and returns. The release comes last, which keeps the dialog alive until the
// removal is done.
void BQGameMenuPause::forgetConfirm(bool removeIt)
{
    if (_confirm == nullptr) return;
    BQGameConfirm* confirm = _confirm;
    _confirm = nullptr;
    if (removeIt) confirm->removeFromParentAndCleanup(true);
    confirm->release();
}

void BQGameMenuPause::onExit()
{
    // The scene goes with an unanswered dialog: the dialog and this menu hold each other.
    forgetConfirm(false);
    BQGameObject::onExit();
}

// Began and moved just update the button's scale, and a cancelled touch triggers nothing, so a
// handler goes past its first line once per completed tap.
bool BQGameMenuPause::isRelease(engine::ui::Button* button, engine::ui::Widget::TouchEventType type)
{
    switch (type) {
    case engine::ui::Widget::TouchEventType::BEGAN:
        BQUIUtils::onTouchBeganScale(button);
        return false;
    case engine::ui::Widget::TouchEventType::MOVED:
        BQUIUtils::onTouchMovedScale(button);
        return false;
    case engine::ui::Widget::TouchEventType::ENDED:
        return true;
    case engine::ui::Widget::TouchEventType::CANCELED:
        return false;
    }
    return false;
}

// Busy goes up before the dialog is made, so a second tap can't stack another one. "No" lowers it
// again; "yes" runs the given method with busy still set, which keeps the buttons quiet while the
// level is being left.
void BQGameMenuPause::askConfirmation(const char* questionKey, void (BQGameMenuPause::*onYes)())
{
    if (_busy) return;
    _busy = true;
    BQGameConfirm* confirm = BQGameConfirm::create(
        this, questionKey, 34.0f, [this, onYes] { (this->*onYes)(); }, [this] { setBusy(false); },
        "INGAME_OPTIONS_YES", "INGAME_OPTIONS_NO");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a dialog there is no answer to clear the flag, so it is cleared here; otherwise
    // exit, restart and close would stay dead.
    if (confirm == nullptr || scene == nullptr) {
        _busy = false;
        return;
    }
    scene->addToGUI(confirm, 1);
    _confirm = confirm;
    _confirm->retain();
}

void BQGameMenuPause::onExitButton(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    if (!isRelease(_exitButton, type)) return;
    askConfirmation("INGAME_OPTIONS_EXIT", &BQGameMenuPause::onExitConfirmed);
    pressFeedback(_exitButton);
}

void BQGameMenuPause::onRestartButton(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    if (!isRelease(_restartButton, type)) return;
    askConfirmation("INGAME_OPTIONS_RESTART", &BQGameMenuPause::onRestartConfirmed);
    pressFeedback(_restartButton);
}

void BQGameMenuPause::onCloseButton(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    if (!isRelease(_closeButton, type)) return;
    if (!_busy) close();
    pressFeedback(_closeButton);
}

// The choice is written to the save and the picture follows it. Muting sets the remembered volume
// to 0, and close then skips its fade because the music is muted.
void BQGameMenuPause::onMusicButton(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    if (!isRelease(_musicButton, type)) return;
    BQGameSave* save = BQGameSave::getInstance();
    save->setMusicMuted(!save->isMusicMuted());
    pressFeedback(_musicButton);
    const bool muted = save->isMusicMuted();
    _musicButton->loadTextureNormal(muted ? kMusicOff : kMusicOn, engine::ui::Button::TextureResType::PLIST);
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    if (muted) {
        _savedMusicVolume = 0.0f;
    } else {
        // Silent while the menu stays; closing fades it up to this.
        _savedMusicVolume = sound->getMusicVolume();
        sound->setMusicVolume(0.0f);
    }
}

void BQGameMenuPause::onSoundButton(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    if (!isRelease(_soundButton, type)) return;
    BQGameSave* save = BQGameSave::getInstance();
    save->setFxMuted(!save->isFxMuted());
    _soundButton->loadTextureNormal(save->isFxMuted() ? kSoundOff : kSoundOn,
                                    engine::ui::Button::TextureResType::PLIST);
    // After the switch, so the click itself obeys the new setting.
    pressFeedback(_soundButton);
}

// Runs with busy still set from askConfirmation. The dialog is let go first, even if the menu is
// already closing, so that the mutual hold ends on both paths.
void BQGameMenuPause::onExitConfirmed()
{
    forgetConfirm(false);
    // An answer queued just before the menu closed leaves nothing.
    if (_closing) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->stopMusic();
    // Busy until the scene is replaced.
    if (BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kLevel, BQLoadingScene::kMap,
                                                      scene->getLevelParams(), true, true)) {
        scene->addChild(door, kDoorZ);
    }
}

void BQGameMenuPause::onRestartConfirmed()
{
    forgetConfirm(false);
    if (_closing) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->stopMusic();
    // The effects were only paused by show; stopping them keeps them from carrying on into the new
    // level.
    BQGameSoundEngine::getInstance()->stopAllSounds();
    restartLevel();
}

// The new scene is made from the level of the current one while that is still running. If it can't
// be made, the current scene stays.
void BQGameMenuPause::restartLevel()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    if (BQGameplayScene* fresh = BQGameplayScene::create(scene->getLevel(), false)) {
        engine::Director::getInstance()->replaceScene(fresh);
    }
}
