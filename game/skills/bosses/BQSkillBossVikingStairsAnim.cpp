/*
 * Plays a unit's exit at the top of the map as a chain of timed calls: the camera move leads to
 * walk, the end of the walk to arrive, and arrive sets both the staircase and the climb going.
 * Except for the staircase, each step looks the owner up again as a BQUnit. playAnimation stops
 * all the unit's actions, so walk, arrive and climb start the animation first and their moves or
 * waits after it.
 */
#include "game/skills/bosses/BQSkillBossVikingStairsAnim.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Vec2;

const Vec2 BQSkillBossVikingStairsAnim::kCamera(512.0f, 0.0f);
const Vec2 BQSkillBossVikingStairsAnim::kWalkTarget(405.0f, 692.0f);
const Vec2 BQSkillBossVikingStairsAnim::kStairs(405.0f, 780.0f);
// An offset, not a place: from the walk's end at y 692 the unit climbs to 692 + 125 = 817, above
// the full view height of 768.
const Vec2 BQSkillBossVikingStairsAnim::kClimb(0.0f, 125.0f);

void BQSkillBossVikingStairsAnim::start()
{
    BQSkillCutscene::start();
    auto* unit = dynamic_cast<BQUnit*>(_owner);
    if (unit == nullptr) {
        engine::log("ERROR: skill %s: its owner is no unit; the stairs are left out", getId().c_str());
        // The base start has already hidden the interface, so the scene has to finish here to give
        // it back.
        finish();
        return;
    }
    unit->stopAnimations();
    moveCamera(kCamera, [this] { walk(); });
}

void BQSkillBossVikingStairsAnim::walk()
{
    auto* unit = dynamic_cast<BQUnit*>(_owner);
    if (unit == nullptr) return;
    BQSkillTrace::record(this, "walk");
    unit->flipX(false);
    unit->stopAnimations();
    playAnimation(unit, "walk", true);
    unit->runAction(engine::Sequence::create(engine::MoveTo::create(kWalkSeconds, kWalkTarget),
                                             engine::CallFunc::create(bindCallback([this] { arrive(); })), nullptr));
}

void BQSkillBossVikingStairsAnim::arrive()
{
    auto* unit = dynamic_cast<BQUnit*>(_owner);
    if (unit == nullptr) return;
    unit->stopAnimations();
    playAnimation(unit, "idle", true);
    // The staircase comes at 0.75 s and the climb at 1.75 s. climb cancels whatever still waits on
    // the unit, so the staircase's delay must stay the shorter one.
    unit->runAction(BQUtils::delayedCallback(bindCallback([this] { placeStairs(); }), kStairsDelay));
    unit->runAction(BQUtils::delayedCallback(bindCallback([this] { climb(); }), kClimbDelay));
}

void BQSkillBossVikingStairsAnim::placeStairs()
{
    BQSkillTrace::record(this, "stairs");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const engine::ValueMap& settings = BQUtils::getValue(_settings, "stairs_object").asValueMap();
    BQCommonObject* stairs = BQCommonObjectFactory::getInstance()->create(settings, kStairs, nullptr, nullptr);
    // The climb is scheduled apart from this step, so without a staircase the unit still leaves
    // and the scene still ends.
    if (stairs == nullptr || scene == nullptr) {
        engine::log("ERROR: skill %s: its \"stairs_object\" makes no staircase", getId().c_str());
        return;
    }
    scene->addToDecals(stairs);
}

void BQSkillBossVikingStairsAnim::climb()
{
    auto* unit = dynamic_cast<BQUnit*>(_owner);
    if (unit == nullptr) return;
    BQSkillTrace::record(this, "climb");
    unit->stopAnimations();
    playAnimation(unit, "climb", true);
    // The unit's removal ends the scene (the base's rule for a speaker that leaves).
    unit->runAction(engine::Sequence::create(engine::MoveBy::create(kClimbSeconds, kClimb),
                                             engine::CallFunc::create(bindCallback([unit] { unit->removeUnit(false); })),
                                             nullptr));
}
