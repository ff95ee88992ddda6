/*
 * Swaps the old boss for its successor in a chain of callbacks: the camera move, the spoken line,
 * moveAndTeleport, then teleportEnd. spawnSuccessor leaves the new unit in _spawned, hidden and
 * deactivated, and whoever called it must see that the unit is shown and activated. teleportEnd
 * does this on a timeline and playWithoutOwner at once, while onOwnerRemoved covers a boss that
 * leaves in between. Each of them empties _spawned afterwards.
 */
#include "game/skills/bosses/BQSkillAnurianBossCutsceneEnd.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillAnurianBossTeleport.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kCamera(512.0f, -100.0f);
const Vec2 kRise(0.0f, 50.0f);

} // namespace

bool BQSkillAnurianBossCutsceneEnd::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    watchClearedWave(BQUtils::getValue(_settings, "trigger_wave").asInt());
    return true;
}

void BQSkillAnurianBossCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // A taunt that was not found at init is looked for once more before the line is due.
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kCamera, [this] {
        // Each time counts from the step before: the line goes at 3.0 s and the teleport begins at
        // 3.5 s.
        runTimeline(_owner->getScheduleNode(), {{0.0f, [this] { talk(_taunt, kTalkAnimation); }},
                                                {kLineShown, [this] { hideLine(_taunt); }},
                                                {kAfterLine, [this] { moveAndTeleport(); }}});
    });
}

void BQSkillAnurianBossCutsceneEnd::onOwnerRemoved()
{
    if (BQUnit* unit = _spawned.get()) {
        unit->setVisible(true);
        unit->activate();
    }
    // Emptied so that the same unit cannot be activated a second time from here.
    _spawned.reset(nullptr);
    BQSkillCutscene::onOwnerRemoved();
}

void BQSkillAnurianBossCutsceneEnd::playWithoutOwner()
{
    spawnSuccessor();
    // The next wave starts even when no successor could be spawned: with "trigger_wave" 14 it is
    // wave 15.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->startFightWave(BQUtils::getValue(_settings, "trigger_wave").asInt() + 1);
    }
    if (BQUnit* unit = _spawned.get()) {
        unit->setVisible(true);
        unit->activate();
        BQSkillTrace::record(this, "successor joins");
    }
    _spawned.reset(nullptr);
}

void BQSkillAnurianBossCutsceneEnd::moveAndTeleport()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "rise");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (engine::Node* water = scene != nullptr ? scene->getObjectById(kWaterId) : nullptr) {
        water->runAction(engine::Sequence::create(engine::FadeOut::create(kWaterFade), engine::RemoveSelf::create(true),
                                                  nullptr));
    } else {
        // Missing water costs only its fade. The scene goes on, since the next wave and the boss's
        // removal depend on the steps that follow.
        engine::log("ERROR: skill %s: no object \"%s\" in the level; no water fades", getId().c_str(), kWaterId);
    }
    playAnimation(_owner, kOutAnimation, true);
    // Called once the rise is over, so it reads the risen position: a boss that stood at y 300
    // gets its effects at y 350.
    const auto vanish = [this] {
        BQSkillAnurianBossTeleport::playTeleportFx(_settings, _level, _owner->getPosition());
        _owner->runAction(engine::Sequence::create(
            engine::DelayTime::create(BQSkillAnurianBossTeleport::kVanishDelay), engine::Hide::create(),
            engine::DelayTime::create(BQSkillAnurianBossTeleport::kHiddenTime),
            engine::CallFunc::create(bindCallback([this] { teleportEnd(); })), nullptr));
    };
    // The rise and the pause after it take 2.25 s together before the vanishing begins.
    _owner->runAction(engine::Sequence::create(engine::MoveBy::create(kRiseTime, kRise),
                                               engine::DelayTime::create(kAfterRise),
                                               engine::CallFunc::create(bindCallback(vanish)), nullptr));
}

void BQSkillAnurianBossCutsceneEnd::teleportEnd()
{
    if (_owner == nullptr) return;
    spawnSuccessor();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->startFightWave(BQUtils::getValue(_settings, "trigger_wave").asInt() + 1);
    }
    // Runs on the old boss, which is hidden but still in the level, so the boss has to stay until
    // the last step. The unit is shown at 0.3 s and joins at 0.85 s.
    runTimeline(_owner, {{kShowDelay,
                          [this] {
                              if (BQUnit* unit = _spawned.get()) unit->setVisible(true);
                          }},
                         {kJoinDelay, [this] {
                              if (BQUnit* unit = _spawned.get()) {
                                  unit->activate();
                                  BQSkillTrace::record(this, "successor joins");
                              }
                              // Let go before the old boss is removed, so that onOwnerRemoved
                              // finds no unit left to activate.
                              _spawned.reset(nullptr);
                              // Kept in a local so that the removal after finish does not rest on
                              // the skill's own field.
                              BQGameObject* boss = _owner;
                              finish();
                              if (auto* unit = dynamic_cast<BQUnit*>(boss)) unit->removeUnit(false);
                          }}});
}

void BQSkillAnurianBossCutsceneEnd::spawnSuccessor()
{
    const Value& entry = BQUtils::getValue(_settings, "spawn");
    // A "spawn" that is missing or not a map becomes an empty one and ends in the error below.
    const ValueMap spawn = entry.getType() == Value::Type::MAP ? entry.asValueMap() : ValueMap();
    const std::string key = BQUtils::getValue(spawn, "unit").asString();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (key.empty() || !BQUtils::hasValue(spawn, "path") || !BQUtils::hasValue(spawn, "path_node")) {
        engine::log("ERROR: skill %s: \"spawn\" without \"unit\", \"path\" or \"path_node\"; no unit takes the "
                    "boss's place",
                    getId().c_str());
        return;
    }
    if (scene == nullptr) return;
    const int path = spawn.at("path").asInt();
    const int node = spawn.at("path_node").asInt();
    BQUnit* unit = scene->spawnUnit(key, 0, scene->getPathNodePosition(path, 0, node), true, 0, "spawn", 1);
    if (unit == nullptr) return;
    _spawned.reset(unit);
    BQSkillTrace::record(this, ("spawned " + key).c_str());
    bqDataPath data;
    data.pathIndex = path;
    data.subPathIndex = 0;
    // The unit is spawned at the position of "path_node" but its data names the node after it:
    // with 7 it stands at node 7 and gets index 8.
    data.nodeIndex = node + 1;
    unit->setPositionwithData(data);
    unit->deactivate(true);
    unit->setVisible(false);
    // The burst plays where the successor stands while it is still hidden, to cover its
    // appearance.
    BQSkillAnurianBossTeleport::playTeleportFx(_settings, _level, unit->getPosition());
}
