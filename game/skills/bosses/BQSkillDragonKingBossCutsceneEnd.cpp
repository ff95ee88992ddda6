/*
 * Bridges a cleared wave and the boss fight. init looks up the closing taunt and asks the base to
 * watch the wave; start moves the camera, then a timeline speaks the line, hides it and calls
 * startBattle. That last step switches two sibling skills, makes the owner a full target and
 * closes the scene with finish.
 */
#include "game/skills/bosses/BQSkillDragonKingBossCutsceneEnd.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

const engine::Vec2 kCamera(512.0f, -100.0f);

} // namespace

bool BQSkillDragonKingBossCutsceneEnd::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    watchClearedWave(BQUtils::getValue(_settings, "trigger_wave").asInt());
    return true;
}

void BQSkillDragonKingBossCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // A taunt that the lookup in init did not find gets a second one here.
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kCamera, [this] {
        runTimeline(_owner->getScheduleNode(), {{0.0f, [this] { talk(_taunt, kTalkAnimation); }},
                                                {kLineShown, [this] {
                                                     hideLine(_taunt);
                                                     // Ends the talk animation on the owner. The timeline
                                                     // runs on the schedule node, so this does not cut
                                                     // off the step that starts the battle.
                                                     _owner->stopAllActions();
                                                 }},
                                                {kAfterLine, [this] { startBattle(); }}});
    });
}

void BQSkillDragonKingBossCutsceneEnd::startBattle()
{
    BQSkillTrace::record(this, "battle");
    // The fight's wave may have come on its timer, or been called, while the scene waited or played.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // The fight's wave is the one after the cleared one: a "trigger_wave" of 14 asks for wave
        // 15.
        scene->startFightWave(BQUtils::getValue(_settings, "trigger_wave").asInt() + 1);
    }
    // The move skill puts itself to sleep in its own init, so without this call the boss would not
    // dive. A missing skill is logged and the battle goes on.
    if (BQSkill* move = _owner->getSkillByKey(kMoveKey)) {
        move->setDummy(false);
    } else {
        engine::log("ERROR: skill %s: its owner \"%s\" has no \"%s\" skill to wake", getId().c_str(),
                    _owner->getName().c_str(), kMoveKey);
    }
    if (BQSkill* battle = _owner->getSkill(kBattleTauntId)) {
        battle->setDummy(true);
    } else {
        engine::log("ERROR: skill %s: its owner \"%s\" has no \"%s\" skill to put to sleep", getId().c_str(),
                    _owner->getName().c_str(), kBattleTauntId);
    }
    // An owner that is not a unit skips this block, but the scene still finishes.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) {
        unit->setCanBeTargeted(true);
        unit->setCanBeSelected(true);
        unit->createLifeBar();
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->registerEntity(unit);
    }
    finish();
}
