/*
 * Draws a door of two leaves and moves it over a running scene. The leaves are built in their shut
 * position, together with a touch-blocking cover; starting then either throws them apart and shuts
 * them, or slides them away from where they stand. A closing door ends by replacing the scene with
 * a loading scene that gets the same origin, target and parameters, while an opening one removes
 * itself. The tip number lives in the campaign, so the doors on both sides of the change and the
 * loading scene between them show the same text.
 */
#include "game/map/BQLoadingLayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameCampaign.h"

#include <new>

namespace {

// Twice the leaf offset: a leaf shut 192 points from the centre stands 576 points from it when
// open.
constexpr float kTravel = 384.0f;
constexpr float kRebound = 20.0f;
constexpr float kEaseRate = 2.0f;

// Gives null and adds nothing when the frame is missing, so callers check the result before
// hanging anything on it. The parent must exist.
engine::Sprite* addSprite(engine::Node* parent, const char* frame, const engine::Vec2& position)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
    if (sprite == nullptr) return nullptr;
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

// Ease in to the closed place from kTravel away, past it by the rebound and back.
engine::ActionInterval* shutting(const engine::Vec2& closed, float direction)
{
    // The times add up to 0.36 + 0.1 + 0.1 = 0.56 seconds, which is kCloseTime; change them
    // together, or the scene is replaced before the leaves rest. With direction 1 for the upper
    // leaf and -1 for the lower, the rebound parts them by 20 points each before they meet again.
    return engine::Sequence::create(
        engine::EaseIn::create(engine::MoveTo::create(0.36f, closed), kEaseRate),
        engine::MoveTo::create(0.1f, closed + engine::Vec2(0.0f, kRebound * direction)),
        engine::MoveTo::create(0.1f, closed), nullptr);
}

} // namespace

BQLoadingLayer* BQLoadingLayer::create(int origin, int target, const engine::ValueMap& params, bool closing,
                                       bool startNow)
{
    auto* layer = new (std::nothrow) BQLoadingLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init(origin, target, params, closing, startNow)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool BQLoadingLayer::init(int origin, int target, const engine::ValueMap& params, bool closing, bool startNow)
{
    if (!engine::Layer::init()) return false;
    _origin = origin;
    _target = target;
    _params = params;
    // Invisible, it keeps every touch from the scene below while the door exists.
    if (SWCoverLayer* cover = SWCoverLayer::create()) {
        cover->setOpacity(0);
        addChild(cover, -1);
    }
    // Drawn only when closing and before addDoors reads it; an opening door keeps the number, so
    // the tip does not change under the player's eyes.
    if (closing) {
        BQGameCampaign::getInstance()->setLoadingTipIndex(
            BQUtils::randomInt(1, 12, BQRandom::Stream::Presentation));
    }
    addDoors(this, _topDoor, _bottomDoor, kTipPlateY);
    if (_topDoor != nullptr) {
        const float middle = _topDoor->getContentSize().width * 0.5f;
        // The mask is what the loading scene fills as its progress, so an opening door shows the
        // eyes already full and a closing one shows them without it. It is added before the front
        // picture, which therefore draws over it.
        if (!closing) addSprite(_topDoor, "loading_door_skull_eyes_mask.png", engine::Vec2(middle, 0.0f));
        addSprite(_topDoor, "loading_door_skull_eyes_front.png", engine::Vec2(middle, 0.0f));
    }
    // Without startNow the door stands shut until someone calls start().
    if (startNow) start(closing);
    return true;
}

void BQLoadingLayer::addDoors(engine::Node* parent, engine::Sprite*& topDoor, engine::Sprite*& bottomDoor,
                              float tipPlateY)
{
    // A start on the title leaves the loading screens' group for later: the first door brings it.
    loadLoadingScreenAssets();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const bool narrow = BQUtils::isNarrowerThan4by3();
    // In a window 768 points high the lower leaf is centred at 384 - 192 = 192 and the upper one
    // at 576.
    bottomDoor = addSprite(parent, "loading_door.png",
                           engine::Vec2(window.width / 2.0f, window.height / 2.0f - kLeafOffset));
    if (bottomDoor != nullptr) {
        bottomDoor->setFlippedY(true);
        const engine::Size door = bottomDoor->getContentSize();
        if (narrow) {
            // A second picture lengthens the leaf outwards in narrow windows. Its centre lies half
            // a height below the leaf's lower edge, so the two meet without a gap; the upper leaf
            // does the same with 1.5 heights.
            if (engine::Sprite* more = addSprite(bottomDoor, "loading_door.png",
                                                 engine::Vec2(door.width * 0.5f, door.height * -0.5f))) {
                more->setFlippedY(true);
            }
        }
        addSprite(bottomDoor, "loading_door_detail1.png", engine::Vec2(door.width * 0.5f, 75.0f));
        engine::ui::Scale9Sprite* plate =
            engine::ui::Scale9Sprite::createWithSpriteFrameName("loading_door_tip_container.png");
        if (plate != nullptr) {
            plate->setContentSize(engine::Size(715.0f, 90.0f));
            plate->setPosition(engine::Vec2(door.width * 0.5f, tipPlateY));
            bottomDoor->addChild(plate);
            const std::string key = "TIP_" + std::to_string(BQGameCampaign::getInstance()->getLoadingTipIndex());
            // The width of 600 wraps the text inside the plate of 715, and the height of 0 leaves
            // the number of lines open.
            engine::Label* tip = BQUIUtils::createAlignedLabel(
                BQLocalization::translate(key), BQLocalization::getFontPath("Comic_Book.ttf"), 19,
                engine::RGBByteColor(150, 117, 101), engine::Vec2(360.0f, 48.0f), engine::Size(600.0f, 0.0f),
                engine::Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
            if (tip != nullptr) {
                tip->setName("tip");
                plate->addChild(tip);
            }
        }
    }
    // Added after the lower leaf so that the skull, centred on this leaf's lower edge, draws over
    // the seam and the leaf below.
    topDoor = addSprite(parent, "loading_door.png",
                        engine::Vec2(window.width / 2.0f, window.height / 2.0f + kLeafOffset));
    if (topDoor != nullptr) {
        const engine::Size door = topDoor->getContentSize();
        if (narrow) addSprite(topDoor, "loading_door.png", engine::Vec2(door.width * 0.5f, door.height * 1.5f));
        addSprite(topDoor, "loading_door_detail2.png", engine::Vec2(door.width * 0.5f, 220.0f));
        addSprite(topDoor, "loading_door_skull.png", engine::Vec2(door.width * 0.5f, 0.0f));
    }
}

void BQLoadingLayer::start(bool closing)
{
    BQGameSoundEngine::getInstance()->stopMusic();
    if (closing) {
        close();
    } else {
        open();
    }
}

void BQLoadingLayer::close()
{
    BQGameSoundEngine::getInstance()->playSound("map_gate_close");
    if (_topDoor != nullptr) {
        // The current position is taken as the shut one, so the leaves must still stand where
        // addDoors put them. They jump 384 points outwards and travel back.
        const engine::Vec2 closed = _topDoor->getPosition();
        _topDoor->setPosition(closed + engine::Vec2(0.0f, kTravel));
        _topDoor->runAction(shutting(closed, 1.0f));
    }
    if (_bottomDoor != nullptr) {
        const engine::Vec2 closed = _bottomDoor->getPosition();
        _bottomDoor->setPosition(closed - engine::Vec2(0.0f, kTravel));
        _bottomDoor->runAction(shutting(closed, -1.0f));
    }
    // Timed to the end of the leaves' movement; a missing leaf does not hold up the scene change.
    runAction(BQUtils::delayedCallback([this] { onClosed(); }, kCloseTime));
}

void BQLoadingLayer::open()
{
    if (_topDoor != nullptr) {
        // A relative move from the shut place, over in 0.36 seconds; the layer is removed at 0.37,
        // just after it.
        _topDoor->runAction(engine::EaseIn::create(engine::MoveBy::create(0.36f, engine::Vec2(0.0f, kTravel)), kEaseRate));
    }
    if (_bottomDoor != nullptr) {
        _bottomDoor->runAction(
            engine::EaseIn::create(engine::MoveBy::create(0.36f, engine::Vec2(0.0f, -kTravel)), kEaseRate));
    }
    runAction(BQUtils::delayedCallback([] { BQGameSoundEngine::getInstance()->playSound("map_gate_open"); }, 0.1f));
    // Removing the layer also takes the touch cover away, which gives the touches back to the
    // scene below.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kOpenTime),
                                                     engine::RemoveSelf::create(true)));
}

void BQLoadingLayer::onClosed()
{
    // The door goes with the scene it covered; the loading scene draws its own shut door in the
    // same place, so the change is not seen.
    BQLoadingScene* scene = BQLoadingScene::create(_origin, _target, _params);
    if (scene == nullptr) {
        engine::log("ERROR: BQLoadingLayer: the loading scene could not be made");
        return;
    }
    engine::Director::getInstance()->replaceScene(scene);
}
