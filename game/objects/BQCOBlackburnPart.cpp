/*
 * Turns one tap into a part's flight off the stage. init shows the whole part; onTouch leaves
 * debris behind, switches the part to its flying picture and runs the rise, the hover and the exit
 * as one sequence. Only at the end of that sequence does the part report to its controller and
 * remove itself, so the controller counts finished flights, not taps.
 */
#include "game/objects/BQCOBlackburnPart.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCOBlackburnController.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cstdio>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// A missing frame leaves the sprite as it is, logged.
void showFrame(engine::Sprite* sprite, const std::string& name)
{
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) == nullptr) {
        engine::log("ERROR: BQCOBlackburnPart: no frame %s", name.c_str());
        return;
    }
    sprite->setSpriteFrame(name);
}

} // namespace

bool BQCOBlackburnPart::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    showFrame(this, frameName(1));
    return true;
}

std::string BQCOBlackburnPart::frameName(int index) const
{
    char suffix[16];
    // The number is padded to four digits: a sprite named "part" with index 3 gives
    // "part_0003.png".
    std::snprintf(suffix, sizeof(suffix), "_%04d.png", index);
    return BQUtils::getValue(_settings, "sprite").asString() + suffix;
}

void BQCOBlackburnPart::onTouch()
{
    BQCommonObjectTrace::record(this, "broken");
    BQGameObject* debris = BQGameObject::create();
    showFrame(debris, frameName(3));
    debris->setPosition(getPosition());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToDecals(debris);
    showFrame(this, frameName(2));
    // Touch goes off with the first tap, so the part flies and reports once.
    setTouchEnabled(false);
    const Value& sound = BQUtils::getValue(_settings, "sound_part");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // The hover repeats for ever and is stopped by its tag; left running, it would go on moving
    // the part during the exit.
    auto* stopHover = engine::CallFunc::create([this] { stopActionByTag(kHoverTag); });
    // Rise 0.4 s, hover 0.8 s and exit 1.0 s: the report comes about 2.2 seconds after the tap,
    // and before RemoveSelf, since it still uses the part's members.
    runAction(engine::Sequence::create(
        engine::MoveBy::create(0.4f, Vec2(0.0f, 15.0f)), engine::CallFunc::create([this] { hover(); }),
        engine::DelayTime::create(0.8f), stopHover, engine::MoveBy::create(1.0f, Vec2(0.0f, 800.0f)),
        engine::CallFunc::create([this] {
            BQCommonObjectTrace::record(this, "flown");
            if (_controller != nullptr) _controller->onPartBroken();
        }),
        engine::RemoveSelf::create(true), nullptr));
    // The debris runs its own actions, so it outlasts the part and is gone after 2.5 seconds.
    debris->runAction(engine::Sequence::create(engine::DelayTime::create(2.0f), engine::FadeOut::create(0.5f),
                                               engine::RemoveSelf::create(true), nullptr));
}

void BQCOBlackburnPart::hover()
{
    // One bob lasts 0.4 + 0.4 = 0.8 s, the length of the pause in onTouch, so the part is back
    // near its starting height when the exit begins.
    auto* bob = engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveBy::create(0.4f, Vec2(0.0f, -5.0f)), engine::MoveBy::create(0.4f, Vec2(0.0f, 5.0f)), nullptr));
    bob->setTag(kHoverTag);
    runAction(bob);
}
