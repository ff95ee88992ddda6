/*
 * Decides what the death of one knight in a chain leads to. onDeath either adds a spawner object
 * to the scene and lets the usual death go on, or plays a death of its own and starts a closing
 * skill on another object. The choice rests on the knight's place in the chain and on the node it
 * had reached. init also hands the owner to the castle cannon, if the level has one.
 */
#include "game/skills/bosses/BQSkillDarurGuardsSpawn.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCOCannonDarur.h"
#include "game/objects/BQCOSpawnDarurGuard.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/bosses/BQSkillCutscene.h"

using engine::ValueMap;

namespace {

const char* const kCannonId = "cannon_darur";
const char* const kAllyId = "dizezu";
const char* const kEndCinematicId = "dizezu_end_cinematic";
constexpr float kCorpseFade = 0.3f;

} // namespace

bool BQSkillDarurGuardsSpawn::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Zeroed on init, so a knight's place in the chain has to be set after init or it is lost.
    _spawnCount = 0;
    setManualOnly();
    _maxNode = BQUtils::getValue(_settings, "max_node").asInt();
    _maxSpawns = BQUtils::getValue(_settings, "max_spawns").asInt();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* cannon = scene != nullptr ? dynamic_cast<BQCOCannonDarur*>(scene->getObjectById(kCannonId)) : nullptr;
    // Knights also serve in levels without the castle cannon.
    if (cannon == nullptr) {
        engine::log("skill %s: no \"%s\" in the level to aim near the knight", getId().c_str(), kCannonId);
    } else {
        cannon->setMegaKnight(owner);
    }
    return true;
}

bool BQSkillDarurGuardsSpawn::onDeath(bool /*byAttack*/)
{
    // A chain not yet awake, as the skill step sees it, leaves the knight its usual death.
    if (_ownerUnit == nullptr || isDummy() || getLevel() <= 0 || isBeforeItsWave()) return true;
    const int node = _ownerUnit->getDataPath(false, 0).nodeIndex;
    // With max_spawns 3, counts 0 and 1 pass the first test and 2 fails it (2 + 1 < 3 is false),
    // so the third knight is the last. The node test is strict: a knight that dies on max_node or
    // before it ends the chain whatever its count.
    if (_spawnCount + 1 < _maxSpawns && node > _maxNode) {
        sendSpawner();
        return true;
    }
    fallForGood();
    return false;
}

void BQSkillDarurGuardsSpawn::sendSpawner()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQCommonObject* object = scene->addCommonObject(BQUtils::getValue(_settings, "spawner").asValueMap(),
                                                    engine::Vec2(), nullptr, nullptr);
    auto* spawner = dynamic_cast<BQCOSpawnDarurGuard*>(object);
    if (spawner == nullptr) {
        engine::log("ERROR: skill %s: its \"spawner\" made no guard spawner; the chain ends", getId().c_str());
        return;
    }
    // The spawner gets the next knight's place, not this one's: knight 0 sends 1. This step is
    // what brings the count up to its bound in onDeath.
    spawner->setSpawnCount(static_cast<float>(_spawnCount + 1));
    BQSkillTrace::record(this, ("spawner " + std::to_string(_spawnCount + 1)).c_str());
}

void BQSkillDarurGuardsSpawn::fallForGood()
{
    BQUnit* knight = _ownerUnit;
    BQSkillTrace::record(this, "last knight");
    knight->stopAnimations();
    knight->runAction(engine::Sequence::create(BQSkillCutscene::animationOf(knight, "death"),
                                               engine::DelayTime::create(knight->getFadeTime()),
                                               BQFadeOut::create(kCorpseFade), nullptr));
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* ally = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(kAllyId)) : nullptr;
    BQSkill* ending = ally != nullptr ? ally->getSkill(kEndCinematicId) : nullptr;
    if (ending == nullptr) {
        engine::log("ERROR: skill %s: no \"%s\" with a skill \"%s\"; the end cinematic is left out", getId().c_str(),
                    kAllyId, kEndCinematicId);
        return;
    }
    // Reached right after runAction, so the ending is started or queued while the death animation
    // is still beginning.
    ally->startOrQueueSkill(ending);
}
