/*
 * Plays a timed sequence that lights up a ring and posts three events by name for other objects to
 * act on. init() only queues start(), so the node must be added to a running scene, under the room
 * whose coordinates it uses, before anything is seen. Counted from start(), "unlock_tower_slot"
 * goes out at 2 seconds, "on_tower_room_show_text" at 4.5 and "set_new_slot" at 5.5. The save is
 * written in that last step, and then the node removes itself.
 */
#include "game/rooms/towers/BQUIMapTowerRoomUnlockController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/ShadowLayer.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"

#include <new>

using engine::Vec2;

namespace {

const Vec2 kRingCentre(184.0f, 330.0f);
constexpr float kClosing = 0.89f;

void post(const char* event)
{
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event);
}

} // namespace

BQUIMapTowerRoomUnlockController* BQUIMapTowerRoomUnlockController::create()
{
    auto* controller = new (std::nothrow) BQUIMapTowerRoomUnlockController();
    if (controller == nullptr) return nullptr;
    if (!controller->init()) {
        delete controller;
        return nullptr;
    }
    controller->autorelease();
    return controller;
}

bool BQUIMapTowerRoomUnlockController::init()
{
    if (!engine::Sprite::init()) return false;
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kStartDelay),
                                                     engine::CallFunc::create([this] { start(); })));
    return true;
}

float BQUIMapTowerRoomUnlockController::lightSizeFor(float wideScreenScale)
{
    return wideScreenScale < 1.0f ? 200.0f : 230.0f;
}

void BQUIMapTowerRoomUnlockController::start()
{
    const float scale = BQUtils::getWideScreenScale();
    engine::Node* room = getParent();
    // The ring's centre is given in the room's coordinates and the spotlight is made with a world
    // position, hence the conversion. Without a parent the point is used as it stands.
    const Vec2 centre = room != nullptr ? room->convertToWorldSpace(kRingCentre) : kRingCentre;
    _spotlight = ShadowLayer::create(centre, lightSizeFor(scale), 0.7f, kClosing);
    if (_spotlight != nullptr) {
        _spotlight->setScale(2.0f);
        addChild(_spotlight, 10);
    }
    if (SWCoverLayer* cover = SWCoverLayer::create(this)) {
        const engine::Size& size = getContentSize();
        // Subtracting the controller's own position cancels its offset from the parent. A size of
        // 200 by 100 at position (30, 20) gives (70, 30).
        cover->setPosition(Vec2(size.width / 2.0f - getPositionX(), size.height / 2.0f - getPositionY()));
        cover->setAnchorPoint(Vec2(0.0f, 0.0f));
        cover->setOpacity(0);
        addChild(cover, -1);
    }
    runAction(engine::Sequence::create(
        engine::DelayTime::create(2.0f), engine::CallFunc::create([] { post("unlock_tower_slot"); }),
        engine::DelayTime::create(2.5f), engine::CallFunc::create([this] {
            if (_spotlight != nullptr) _spotlight->close(kClosing);
            post("on_tower_room_show_text");
        }),
        engine::DelayTime::create(1.0f), engine::CallFunc::create([] {
            post("set_new_slot");
            // Written now: a game that ends with the room still open would otherwise play the sequence again.
            BQGameSave* save = BQGameSave::getInstance();
            // Both flags are set before save() is called, so that they are in place when it runs.
            save->setUnlockTowerShowed(true);
            save->setSaveRequested(true);
            save->save();
        }),
        engine::RemoveSelf::create(), nullptr));
}
