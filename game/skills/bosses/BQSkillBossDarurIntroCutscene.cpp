/*
 * Plays the opening dialogue from one timeline set up in start, whose steps make the king and then
 * Dizezu speak and fall silent in turn. Each speaking step is paired with one that ends the pose
 * and hides the line. Dizezu is looked up again in the steps, and his animations are skipped when
 * he is gone. The last step calls finish, which ends the scene.
 */
#include "game/skills/bosses/BQSkillBossDarurIntroCutscene.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

// A looped animation; a missing one would loop a step that takes no time.
void loop(BQGameObject* object, const std::string& name, const std::string& key)
{
    if (!object->hasAnimation(name)) {
        engine::log("ERROR: skill %s: \"%s\" has no animation \"%s\" to loop", key.c_str(), object->getName().c_str(),
                    name.c_str());
        return;
    }
    object->runAction(engine::RepeatForever::create(object->createAnimate(name)));
}

} // namespace

bool BQSkillBossDarurIntroCutscene::init(BQGameObject* owner, engine::ValueMap settings)
{
    return BQSkillCutscene::init(owner, std::move(settings));
}

void BQSkillBossDarurIntroCutscene::start()
{
    if (isDummy() || _owner == nullptr) return;
    BQSkillCutscene::start();
    // Clears the poses of both actors before the first line. The timeline runs on the schedule
    // node, as kingIdle stops the king's own actions between lines. Its waits add up to 17.75 s,
    // the value of kLength, so the two must change together.
    _owner->stopAllActions();
    if (BQUnit* dizezu = ally()) dizezu->stopAnimations();
    // The table's times as waits after the step before.
    runTimeline(_owner->getScheduleNode(),
                {{0.75f, [this] { turnCameraOnNarrowScreen("s16-a-left"); kingSays(); }},
                 {3.0f, [this] { kingIdle(); }},
                 {1.0f, [this] { _owner->stopAllActions(); kingSays(); }},
                 {3.0f, [this] { kingIdle(); turnCameraOnNarrowScreen("s16-a-right"); }},
                 {1.5f, [this] { allySays(); }},
                 {3.0f, [this] { allyStops(false); }},
                 {1.0f, [this] { allySays(); }},
                 {3.0f, [this] { allyStops(true); }},
                 {1.5f, [this] { finish(); }}});
}

BQUnit* BQSkillBossDarurIntroCutscene::ally() const
{
    return findUnit(kAllyId);
}

BQSkillUnitTaunt* BQSkillBossDarurIntroCutscene::allyTaunt() const
{
    return findTaunt(ally(), kTauntId);
}

// Doesn't stop what the king is already playing: start clears it before the first line and the
// timeline before the second, or the idle pose would run along with the taunt.
void BQSkillBossDarurIntroCutscene::kingSays()
{
    loop(_owner, "taunt", getId());
    sayNextLine(findTaunt(kTauntId));
}

void BQSkillBossDarurIntroCutscene::kingIdle()
{
    _owner->stopAllActions();
    if (auto* king = dynamic_cast<BQUnit*>(_owner)) king->playIdleAnimation();
    hideLine(findTaunt(kTauntId));
}

void BQSkillBossDarurIntroCutscene::allySays()
{
    if (BQUnit* dizezu = ally()) {
        dizezu->stopAnimations();
        // Plays "loopIn" once, then repeats "loop" until allyStops ends it.
        dizezu->runAction(engine::Sequence::create(BQUtils::createAnimateStep(dizezu, "loopIn", getId()),
                                                   engine::CallFunc::create([dizezu, this] {
                                                       loop(dizezu, "loop", getId());
                                                   }),
                                                   nullptr));
    }
    sayNextLine(allyTaunt());
}

// Closes one of Dizezu's lines. After the first he only plays "loopEnd", as he speaks again 1 s
// later; after the second, with charged set, he goes on into the charged idle pose and his fight
// taunt is re-armed.
void BQSkillBossDarurIntroCutscene::allyStops(bool charged)
{
    BQUnit* dizezu = ally();
    if (dizezu != nullptr) {
        dizezu->stopAnimations();
        // Set before the sequence runs, so that playIdleAnimation at its end already finds the
        // charged pose.
        if (charged) dizezu->setBaseIdleAnimation(kChargedIdle);
        engine::FiniteTimeAction* end = BQUtils::createAnimateStep(dizezu, "loopEnd", getId());
        if (charged) {
            dizezu->runAction(engine::Sequence::create(
                end, engine::CallFunc::create([dizezu] { dizezu->playIdleAnimation(); }), nullptr));
        } else {
            dizezu->runAction(end);
        }
    }
    hideLine(allyTaunt());
    if (!charged || dizezu == nullptr) return;
    if (BQSkill* fight = dizezu->getSkill(kFightTauntId)) {
        fight->resetCooldown();
    } else {
        engine::log("ERROR: skill %s: \"%s\" has no skill \"%s\" to re-arm", getId().c_str(), kAllyId, kFightTauntId);
    }
}

