/*
 * Throws a projectile from the owner at a random path node, in chosen waves only. init reads the
 * settings, puts the skill to sleep and subscribes onNextWave, which sets the dummy flag again at
 * each new wave. execAction draws a target, turns it into a position and passes it to
 * launchProyectile, which creates the projectile, adds it to the scene and sends it off.
 */
#include "game/skills/bosses/BQSkillDragonKingBossWater.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/bosses/BQDragonKingProyectile.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillDragonKingBossWater::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    setDummy(true);
    // Emptied first, so that a repeated init does not list the waves twice.
    _enabledWaves.clear();
    for (const Value& wave : BQUtils::getValue(_settings, "enable_on_waves").asValueVector()) _enabledWaves.push_back(wave.asInt());
    _targetNodes = BQUtils::getValue(_settings, "target_nodes").asValueVector();
    _shootOffset = BQUtils::getVec2(BQUtils::getValue(_settings, "shoot_position").asValueMap());
    // Without an owner there is no subscription, and the skill stays asleep.
    if (_owner == nullptr) return true;
    listenToNextWave([this](int wave) { onNextWave(wave); });
    return true;
}

void BQSkillDragonKingBossWater::onNextWave(int wave)
{
    // With "enable_on_waves" 3 and 5, wave 4 sets the dummy flag and wave 5 clears it. An empty
    // list keeps the skill asleep in each wave.
    setDummy(std::find(_enabledWaves.begin(), _enabledWaves.end(), wave) == _enabledWaves.end());
}

void BQSkillDragonKingBossWater::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    // An empty list has to stop here: the draw below would get the range 0 to -1 and index into
    // nothing.
    if (_targetNodes.empty()) {
        engine::log("ERROR: skill %s: no \"target_nodes\" to throw at", getId().c_str());
        return;
    }
    // Both ends of the range can be drawn, hence the minus one: three targets give 0, 1 or 2.
    const int index = BQUtils::randomInt(0, static_cast<int>(_targetNodes.size()) - 1);
    const ValueMap node = _targetNodes[static_cast<std::size_t>(index)].asValueMap();
    const Vec2 target = scene->getPathNodePosition(BQUtils::getValue(node, "path").asInt(), 0,
                                                   BQUtils::getValue(node, "node").asInt());
    BQSkillTrace::record(this, ("throw at " + std::to_string(index)).c_str());
    launchProyectile(target);
}

BQDragonKingProyectile* BQSkillDragonKingBossWater::launchProyectile(const Vec2& target)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Checked again because this method is public and can be called without execAction.
    if (_owner == nullptr || scene == nullptr) return nullptr;
    BQDragonKingProyectile* proyectile =
        BQDragonKingProyectile::create(BQUtils::getValue(_settings, "proyectile").asValueMap(), _owner->getPosition() + _shootOffset);
    if (proyectile == nullptr) return nullptr;
    proyectile->setSpriteFrame(BQDragonKingProyectile::kFrame);
    scene->addToTop(proyectile, 0);
    proyectile->launchAt(target);
    return proyectile;
}
