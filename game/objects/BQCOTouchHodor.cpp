/*
 * Maps the tap count to a reaction and returns to an idle loop after each one but the last.
 * beginReaction closes touch and stops the running loop, then the reaction's sequence ends in
 * restoreDoor or restoreBrokenDoor, which opens touch and starts the loop that fits the door's
 * condition. dropDoor has no such return: it leaves touch closed and queues the delayed releases.
 */
#include "game/objects/BQCOTouchHodor.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kDoorHit = "level9_holdthedoor_doorhit";
const char* const kZombieUnit = "draugr";
constexpr int kZombiePath = 2;
constexpr float kZombieGap = 0.15f;
// Added to the object's own position: a door at (300, 100) lets them out at (250, 135).
const Vec2 kZombieOffset(-50.0f, 35.0f);

} // namespace

BQCOTouchHodor::~BQCOTouchHodor() = default;

bool BQCOTouchHodor::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setAnimationFrame("idle", 0);
    return true;
}

void BQCOTouchHodor::onTouch()
{
    const int taps = getTouchCount();
    // Taps 1 to 8 hit the whole door, 9 breaks it, 10 to 16 hit the broken one and 17 drops it.
    // The order of the tests matters, since each relies on the lower counts having been taken
    // already.
    if (taps <= 8) {
        hitDoor();
    } else if (taps == 9) {
        breakDoor();
    } else if (taps <= 16) {
        hitBrokenDoor();
    } else if (taps == 17) {
        dropDoor();
    }
}

void BQCOTouchHodor::beginReaction(const std::string& sound)
{
    setTouchEnabled(false);
    // Must come before the reaction's own runAction, or the stop would cancel the new animation as
    // well as the idle loop.
    stopAllActions();
    playSound(sound);
}

void BQCOTouchHodor::playSound(const std::string& id)
{
    playSounds(ValueMap{{"id", Value(id)}});
}

void BQCOTouchHodor::loop(const std::string& animation)
{
    if (engine::ActionInterval* step = createAnimate(animation)) runAction(engine::RepeatForever::create(step));
}

void BQCOTouchHodor::hitDoor()
{
    beginReaction(kDoorHit);
    runAction(engine::Sequence::create(animateStep("tap1"), engine::CallFunc::create([this] { restoreDoor(); }), nullptr));
}

void BQCOTouchHodor::breakDoor()
{
    beginReaction("level9_holdthedoor_doorbreak");
    runAction(engine::Sequence::create(animateStep("tap2"), engine::CallFunc::create([this] { restoreBrokenDoor(); }),
                                       nullptr));
}

void BQCOTouchHodor::hitBrokenDoor()
{
    beginReaction(kDoorHit);
    runAction(engine::Sequence::create(animateStep("tap3"), engine::CallFunc::create([this] { restoreBrokenDoor(); }),
                                       nullptr));
}

void BQCOTouchHodor::dropDoor()
{
    beginReaction("level9_holdthedoor_doorfall");
    runAction(animateStep("end"));
    // One independent timer per zombie, beside the "end" animation: a "zombies" value of 4
    // releases them after 0, 0.15, 0.30 and 0.45 seconds. At zero none come, and the progress
    // below still counts.
    for (int i = 0; i < BQUtils::getValue(_settings, "zombies").asInt(); ++i) {
        runAction(engine::Sequence::create(engine::DelayTime::create(static_cast<float>(i) * kZombieGap),
                                           engine::CallFunc::create([this] { releaseZombie(); }), nullptr));
    }
    BQGameAchievements::getInstance()->addProgress(kAchievement, 1);
}

void BQCOTouchHodor::restoreDoor()
{
    setTouchEnabled(true);
    // The stop comes before the loop starts; the other way round it would end the new loop at
    // once.
    stopAllActions();
    loop("idle");
}

void BQCOTouchHodor::restoreBrokenDoor()
{
    setTouchEnabled(true);
    // Heard after the break and again after each hit on the broken door, as both end here.
    playSound("level9_holdthedoor_zombies");
    stopAllActions();
    loop("idle2");
}

void BQCOTouchHodor::releaseZombie()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Where the dead come out is part of the battle: the gameplay stream.
    const int subPath = BQUtils::randomInt(0, 2);
    // Drawn in a statement of its own, after the sub-path. As arguments of the spawn call the two
    // draws could run in either order, which C++ leaves open, and the same random stream could
    // then give other places.
    const int node = BQUtils::randomInt(32, 35);
    // A unit that cannot be made is logged by the scene; the others still come.
    scene->spawnUnitAtPosition(kZombieUnit, kZombiePath, subPath, node, 0, getPosition() + kZombieOffset, 0);
}
