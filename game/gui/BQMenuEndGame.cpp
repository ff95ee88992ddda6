/*
 * Runs the end-of-level screen as a chain of timed callbacks, with virtual hooks where the kinds
 * differ. initEmpty quiets and pauses the level and lets the cover's fade call showMenu; the
 * banner's growth then calls startCustomAnimation, in which a kind is expected to call
 * createGemsBanner. That leads to the gem count, whose end calls createBanner and then makes the
 * buttons. The later steps reach the earlier nodes through member pointers, so the order matters:
 * the banner must exist before the title, and _skeletonName must be set before the first skeleton
 * object.
 */
#include "game/gui/BQMenuEndGame.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQActionBrightness.h"
#include "game/gameplay/BQActionNumberIncrement.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQMenuButton.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"

namespace {

constexpr float kMusicFactor = 0.2f;
constexpr int kCoverOpacity = 200;
constexpr float kCoverFadeTime = 0.7f;
constexpr float kCoverWait = 0.25f;
constexpr float kTitleSize = 70.0f;
constexpr int kTitleOutline = 4;
// Compared with the title's content size, which is its width before any scaling.
constexpr float kWideTitle = 290.0f;
constexpr float kSmallTitleScale = 0.8f;
constexpr int kPortuguese = 5;
constexpr float kBannerInTime = 0.33f;
constexpr float kChainsDelay = 0.55f;
// Shared by the chains and the buttons, two separate skeleton objects that have to line up.
const engine::Vec2 kChainsPosition(0.0f, 86.0f);
constexpr float kGemCounterDelay = 0.33f;
constexpr float kCountTime = 0.75f;
constexpr float kButtonsDelay = 0.1f;
constexpr int kLoadingLayerZ = 10;
constexpr int kSceneLevel = 3;
constexpr int kSceneMap = 2;
const char* const kTitleFont = "ObelixPro.ttf";
const char* const kCounterFont = "fonts/Comic_Book.ttf";
constexpr int kCounterSize = 28;

// Rate 2 squares the progress, so the growth starts slowly: halfway through the banner's step from
// 0.7 to 1.09 only a quarter of the way is done, about 0.8.
engine::ActionInterval* easeInScale(float duration, float scale)
{
    return engine::EaseIn::create(engine::ScaleTo::create(duration, scale), 2.0f);
}

} // namespace

void BQMenuEndGame::prepareForLevel(const std::vector<std::string>& titles, BQLevelFonts& fonts)
{
    std::string letters;
    // The titles are simply joined; a letter that occurs in several of them is passed on more than
    // once.
    for (const std::string& title : titles) letters += title;
    const std::string titleFont = BQLocalization::getFontPath(kTitleFont);
    // The title outlined, and its upper part in the second colour without.
    fonts.prepare(titleFont, kTitleSize, kTitleOutline, letters);
    fonts.prepare(titleFont, kTitleSize, 0, letters);
    // The counter shows whole numbers from 0 up, so ten digits are enough. Its font path is used
    // as it is, without the localized lookup the title font gets.
    fonts.prepare(kCounterFont, kCounterSize, 0, "0123456789");
    BQActionBrightness::prepareProgram();
}

bool BQMenuEndGame::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // Scales the current volume rather than setting a fixed one: 0.5 becomes 0.1. Muted music is
    // left alone.
    if (!sound->isMusicMuted()) sound->setMusicVolume(sound->getMusicVolume() * kMusicFactor);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The map content stops; the GUI layer, and this menu in it, runs on.
    if (scene != nullptr) scene->pauseGame(false, false);
    // A virtual call: the object is fully constructed by now, so the kind's own position is used.
    setPosition(getMenuPosition());
    setScale(BQUtils::getWideScreenScale());

    _cover = SWCoverLayer::create();
    if (_cover == nullptr) return false;
    _cover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    if (scene != nullptr) {
        // In the GUI layer the cover keeps clear of the menu's position and scale. In the fallback
        // below it becomes a child, and z -3 still puts it behind the menu's skeleton objects at
        // -2 and -1.
        scene->addToGUI(_cover, -3);
    } else {
        engine::log("BQMenuEndGame: no gameplay scene, the cover lies in the menu");
        addChild(_cover, -3);
    }
    // showMenu comes after 0.7 + 0.25 = 0.95 s. That gap lets a kind's initEmpty finish and set
    // its skeleton name first.
    _cover->runAction(engine::Sequence::create(engine::FadeTo::create(kCoverFadeTime, kCoverOpacity),
                                               engine::DelayTime::create(kCoverWait),
                                               engine::CallFunc::create([this] { showMenu(); }), nullptr));
    return true;
}

engine::Vec2 BQMenuEndGame::getMenuPosition()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const float offset = BQUtils::isIPhoneWithSafeArea() ? 50.0f : 40.0f;
    // Only the offset is scaled here: with a window height of 640 and a factor of 1.2, y is 320 +
    // 48 = 368, or 380 with the safe area.
    return engine::Vec2(window.width / 2.0f, window.height / 2.0f + BQUtils::getWideScreenScale() * offset);
}

void BQMenuEndGame::showMenu()
{
    _banner = engine::ui::Scale9Sprite::createWithSpriteFrameName("level_end_banner.png");
    if (_banner == nullptr) {
        engine::log("ERROR: BQMenuEndGame: no frame level_end_banner.png");
        // An empty sprite stands in for the missing frame, because the title hangs on the banner
        // and the banner's own action calls startCustomAnimation.
        _banner = engine::ui::Scale9Sprite::create();
        if (_banner == nullptr) return;
    }
    // Start values for the two banner actions below, which bring it to full opacity and, by way of
    // 1.09, to scale 1.
    _banner->setOpacity(28);
    _banner->setScale(0.7f);
    addChild(_banner, 0);

    // The kinds take the label position from getBannerCentre, which reads _banner; the banner
    // therefore has to be made before the title.
    _titleLabel = BQUIUtils::createAlignedLabel(getBannerText(), BQLocalization::getFontPath(kTitleFont),
                                                kTitleSize, getBannerLabelColor(), getBannerLabelPosition(),
                                                engine::Size(0.0f, 0.0f), engine::Vec2(0.5f, 0.5f),
                                                engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_titleLabel != nullptr) {
        _banner->addChild(_titleLabel, 0);
        _titleLabel->enableOutline(getBannerLabelOutlineColor(), kTitleOutline);
        if (engine::Label* upper = BQUIUtils::createSecondColorLabel(_titleLabel, getBannerLabelSecondColor(), 4, 0.55f)) {
            // As a child of the title, the second colour follows the title's scaling during the
            // intro.
            _titleLabel->addChild(upper, 0);
        }
        // A title exactly 290 wide keeps its full size; one of 300 is drawn at 0.8, so 240 wide.
        // For language 5 the small scale applies at any width.
        const bool small = _titleLabel->getContentSize().width > kWideTitle ||
                           BQGameSave::getInstance()->getLanguage() == kPortuguese;
        const float scale = small ? kSmallTitleScale : 1.0f;
        _titleLabel->setScale(scale);
        // The kind may start from another scale or hide the label first, but is to end at the
        // scale given.
        doBannerLabelIntroAnimation(_titleLabel, scale);
    }
    createGlow();

    _banner->runAction(engine::FadeTo::create(kBannerInTime, 255));
    // Runs beside the fade. The callback sits between the two scale steps, so the characters start
    // at 0.33 s while the banner still has 0.1 s to settle.
    _banner->runAction(engine::Sequence::create(easeInScale(kBannerInTime, 1.09f),
                                                engine::CallFunc::create([this] { startCustomAnimation(); }),
                                                easeInScale(0.1f, 1.0f), nullptr));
    // Counted from now, not from the end of the banner's action: that action is over at 0.43 s, so
    // the chains come 0.12 s later.
    runAction(BQUtils::delayedCallback([this] { playAnimationChains(); }, kChainsDelay));
}

engine::Vec2 BQMenuEndGame::getBannerCentre() const
{
    // The content size ignores the banner's running scale, so the result is the same at any point
    // of the growth: 500 by 180 gives (250, 90). Without a banner it is the origin.
    const engine::Size size = _banner != nullptr ? _banner->getContentSize() : engine::Size(0.0f, 0.0f);
    return engine::Vec2(size.width / 2.0f, size.height / 2.0f);
}

BQGameObject* BQMenuEndGame::createSkeletonObject()
{
    // The object comes back without parent or position; the caller has to place and add it. Null
    // means it could not be made, which the callers test.
    BQGameObject* object = BQGameObject::create();
    if (object != nullptr) object->createExoSkeleton(_skeletonName);
    return object;
}

void BQMenuEndGame::playAnimationChains()
{
    BQGameObject* chains = createSkeletonObject();
    if (chains == nullptr) return;
    // Set before the animate starts, so the skeleton is on its opening frame until the first tick.
    chains->setAnimationFrame("run_chains", 0);
    if (engine::ActionInterval* animate = chains->createAnimate("run_chains")) chains->runAction(animate);
    chains->setPosition(kChainsPosition);
    addChild(chains, -2);
}

void BQMenuEndGame::createGemsBanner(const engine::Vec2& position)
{
    BQGameObject* holder = createSkeletonObject();
    if (holder == nullptr) return;
    holder->setPosition(position);
    addChild(holder, -1);
    if (engine::ActionInterval* animate = holder->createAnimate("run_gems_banner")) holder->runAction(animate);
    // The banner picture is tied to a point of the holder's skeleton, so the holder's animation
    // carries it along.
    _gemsBanner = BQExoSkeletonAttachPoint::create(holder->getExoSkeletonNode(), "GemsBanner");
    if (_gemsBanner != nullptr) {
        _gemsBanner->setSpriteFrame("gems_banner.png");
        holder->addChild(_gemsBanner);
    }
    // Scheduled on the menu and outside the test above: the count and the buttons still follow
    // when the attach point could not be made.
    runAction(BQUtils::delayedCallback([this] { playAnimationGemCounter(); }, kGemCounterDelay));
}

void BQMenuEndGame::playAnimationGemCounter()
{
    engine::Sprite* shadow = engine::Sprite::createWithSpriteFrameName("gems_banner_icon_shadow.png");
    _gemIcon = engine::Sprite::createWithSpriteFrameName("gems_banner_icon.png");
    if (shadow != nullptr && _gemIcon != nullptr) {
        shadow->setPosition(engine::Vec2(-50.0f, -82.0f));
        shadow->setScale(2.16f);
        shadow->setOpacity(15);
        // The icon is the shadow's child, so with cascading on, the single fade of the shadow
        // brings in both.
        shadow->setCascadeOpacityEnabled(true);
        shadow->setVisible(false);
        addChild(shadow, 0);
        _gemIcon->setPosition(engine::Vec2(22.0f, 23.0f));
        shadow->addChild(_gemIcon);
        shadow->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f), engine::Show::create(),
                                                   engine::FadeIn::create(0.133f), nullptr));
        engine::Sprite* icon = _gemIcon;
        // Same 0.3 s wait and 0.133 s length as the fade above: the icon drops from scale 2.16 to
        // 1 while it appears, and lands at 0.433 s, just when the counter is shown.
        shadow->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f), easeInScale(0.133f, 1.0f),
                                                   engine::CallFunc::create([icon] {
                                                       // Two loops run on the icon together: a wobble in
                                                       // width between 0.9 and 1.1, and a brightness pulse
                                                       // between 0.2 and 0.75. The pulse needs both halves;
                                                       // the wobble runs without it.
                                                       icon->runAction(engine::RepeatForever::create(engine::Sequence::create(
                                                           engine::ScaleTo::create(0.067f, 0.9f, 1.0f),
                                                           engine::ScaleTo::create(0.067f, 1.1f, 1.0f), nullptr)));
                                                       BQActionBrightness* up = BQActionBrightness::create(0.2f, 0.75f, 0.133f);
                                                       BQActionBrightness* down = BQActionBrightness::create(0.75f, 0.2f, 0.133f);
                                                       if (up != nullptr && down != nullptr) {
                                                           icon->runAction(engine::RepeatForever::create(
                                                               engine::Sequence::createWithTwoActions(up, down)));
                                                       }
                                                   }),
                                                   nullptr));
    } else {
        engine::log("ERROR: BQMenuEndGame: no gem icon frames");
        // If only the shadow was missing, the icon exists but was never given a parent, so the
        // pointer must not be kept for the end of the count.
        _gemIcon = nullptr;
    }

    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const int gems = scene != nullptr ? scene->getLevelGems() : 0;
    // Anchored at its left top corner, so the left edge stays put while the number gains digits.
    _gemCounter = BQUIUtils::createAlignedLabel("0", kCounterFont, kCounterSize, engine::RGBByteColor(255, 255, 255),
                                                engine::Vec2(169.0f, 96.0f), engine::Size(0.0f, 0.0f),
                                                engine::Vec2(0.0f, 1.0f), engine::TextHAlignment::CENTER,
                                                engine::TextVAlignment::TOP);
    BQActionNumberIncrement* count = BQActionNumberIncrement::create(0, gems, kCountTime);
    if (_gemCounter == nullptr || count == nullptr) return;
    _gemCounter->setVisible(false);
    // Without the gems banner the counter hangs on the menu itself, so the same coordinates then
    // count from the menu's origin.
    engine::Node* counterParent = _gemsBanner != nullptr ? static_cast<engine::Node*>(_gemsBanner) : this;
    counterParent->addChild(_gemCounter);
    // The count starts at 0.433 s and ends at 1.183 s. The last callback carries the chain on: the
    // kind's createBanner at once, the buttons 0.1 s later.
    _gemCounter->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.433f), engine::Show::create(),
        engine::CallFunc::create([] { BQGameSoundEngine::getInstance()->playSound("gems_loop"); }), count,
        engine::CallFunc::create([this] {
            BQGameSoundEngine::getInstance()->playSound("gems_loop_end");
            if (_gemIcon != nullptr) {
                // Stopping the loops can leave the icon squeezed and still drawn with the flash
                // program, so the scale and the standard program are put back by hand.
                _gemIcon->stopAllActions();
                _gemIcon->setScale(1.0f);
                _gemIcon->setGLProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
                    engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
            }
            createBanner();
            runAction(BQUtils::delayedCallback([this] { playAnimationButtons(); }, kButtonsDelay));
        }),
        nullptr));
}

void BQMenuEndGame::playAnimationButtons()
{
    BQGameObject* buttons = createSkeletonObject();
    if (buttons == nullptr) return;
    buttons->setAnimationFrame("run_buttons", 0);
    if (engine::ActionInterval* animate = buttons->createAnimate("run_buttons")) buttons->runAction(animate);
    buttons->setPosition(kChainsPosition);
    addChild(buttons, -2);

    const float delay = getIntroDelay();
    // The outer lambda may hold locals by reference because it is used only inside this method.
    // The button's callback lives on after it, so it copies this and the member pointer.
    const auto addButton = [&](const char* frame, const char* point, void (BQMenuEndGame::*action)()) {
        BQMenuButton* button = BQMenuButton::create(frame, "", buttons->getExoSkeletonNode(), point,
                                                    [this, action] { (this->*action)(); });
        if (button == nullptr) return button;
        button->setVisible(false);
        button->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay), engine::Show::create()));
        buttons->addChild(button, 0);
        return button;
    };
    // The same two frames serve every kind of menu; just the skeleton that carries them differs.
    _restartButton = addButton("defeat_screen_buttons_0002.png", "ButtonRestart", &BQMenuEndGame::restartLevel);
    _exitButton = addButton("defeat_screen_buttons_0004.png", "ButtonExit", &BQMenuEndGame::exitLevel);
}

bool BQMenuEndGame::beginLeaving()
{
    // The flag guards both ways out together: after a first restart or exit, a further tap on
    // either button does nothing.
    if (_leaving) return false;
    _leaving = true;
    if (_restartButton != nullptr) _restartButton->setEnabled(false);
    if (_exitButton != nullptr) _exitButton->setEnabled(false);
    return true;
}

void BQMenuEndGame::restartLevel()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The scene is tested first, so a tap that finds none does not use up the one chance to leave.
    if (scene == nullptr || !beginLeaving()) return;
    BQGameplayScene* fresh = BQGameplayScene::create(scene->getLevel(), false);
    if (fresh == nullptr) {
        engine::log("ERROR: BQMenuEndGame: level %d could not be made again", scene->getLevel());
        return;
    }
    engine::Director::getInstance()->replaceScene(fresh);
}

void BQMenuEndGame::exitLevel()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || !beginLeaving()) return;
    scene->stopMusic();
    // The level scene is not replaced here; the loading layer gets both scene numbers and the
    // level's parameters and is laid over the scene.
    BQLoadingLayer* door = BQLoadingLayer::create(kSceneLevel, kSceneMap, scene->getLevelParams(), true, true);
    if (door != nullptr) scene->addChild(door, kLoadingLayerZ);
}
