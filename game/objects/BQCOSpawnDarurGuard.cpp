/*
 * Waits unseen, spawns one guard on a fixed path, passes its own count to the guard's spawning
 * skill and removes itself. The count has to be set through setSpawnCount before the wait ends,
 * since spawnGuard reads it only then; otherwise 0 is handed on.
 */
#include "game/objects/BQCOSpawnDarurGuard.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/bosses/BQSkillDarurGuardsSpawn.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kGuard = "mega_knight";
constexpr int kGuardPath = 4;

} // namespace

bool BQCOSpawnDarurGuard::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setVisible(false);
    // "delay_max" alone decides which form is used; with it present, "delay" is ignored.
    const float wait = BQUtils::hasValue(_settings, "delay_max")
                           ? BQUtils::randomUniform(BQUtils::getValue(_settings, "delay_min").asFloat(),
                                                    BQUtils::getValue(_settings, "delay_max").asFloat())
                           : BQUtils::getValue(_settings, "delay").asFloat();
    // Removal comes last in the sequence because spawnGuard still needs this object; it follows
    // even when the spawn fails, so there is no second try.
    runAction(engine::Sequence::create(engine::DelayTime::create(wait),
                                       engine::CallFunc::create([this] { spawnGuard(); }),
                                       engine::RemoveSelf::create(true), nullptr));
    return true;
}

void BQCOSpawnDarurGuard::spawnGuard()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* knight =
        scene != nullptr ? scene->spawnUnitOnPath(BQPathSpawn(kGuard, kGuardPath, 0, 0))
                         : nullptr;
    if (knight == nullptr) {
        engine::log("BQCOSpawnDarurGuard: no %s came on path %d", kGuard, kGuardPath);
        return;
    }
    auto* chain = dynamic_cast<BQSkillDarurGuardsSpawn*>(knight->getSkillByKey("darur_guard_spawn"));
    if (chain == nullptr) {
        engine::log("BQCOSpawnDarurGuard: the %s has no \"darur_guard_spawn\" skill: count %d not handed on",
                    kGuard, static_cast<int>(_spawnCount));
        return;
    }
    // The count is held as a float and cut to a whole number: 2.0 goes on as 2.
    chain->setSpawnCount(static_cast<int>(_spawnCount));
}
