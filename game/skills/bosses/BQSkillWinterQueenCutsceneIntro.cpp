/*
 * Runs the scene as a timed list of callbacks handed to runTimeline: a line is shown while the
 * owner goes into its taunt pose, then hidden as the pose ends, twice over, and finish() closes
 * the scene. The taunt skill that holds the lines is looked up in init and once more in start if
 * it was not found. The two pose helpers are static and do nothing for a null object.
 */
#include "game/skills/bosses/BQSkillWinterQueenCutsceneIntro.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

bool BQSkillWinterQueenCutsceneIntro::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    _owner->flipX(true);
    return true;
}

void BQSkillWinterQueenCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    auto line = [this] {
        loopTaunt(_owner);
        sayNextLine(_taunt);
    };
    auto lineEnd = [this] {
        endTaunt(_owner);
        hideLine(_taunt);
    };
    // Each time is the wait after the step before it: lines at 0.75 s and 4.75 s, hidden at 3.75 s
    // and 7.75 s, finish at 8.25 s.
    runTimeline(_owner->getScheduleNode(),
                {{0.75f, line}, {3.0f, lineEnd}, {1.0f, line}, {3.0f, lineEnd}, {0.5f, [this] { finish(); }}});
}

void BQSkillWinterQueenCutsceneIntro::loopTaunt(BQGameObject* queen)
{
    if (queen == nullptr) return;
    queen->stopAllActions();
    queen->runAction(engine::Sequence::create(
        animationOf(queen, "tauntIn"), engine::CallFunc::create([queen] { playAnimation(queen, "taunt", true); }),
        nullptr));
}

void BQSkillWinterQueenCutsceneIntro::endTaunt(BQGameObject* queen)
{
    if (queen == nullptr) return;
    // Ends the looping "taunt" too, which would otherwise run on beside "tauntOut".
    queen->stopAllActions();
    queen->runAction(engine::Sequence::create(animationOf(queen, "tauntOut"), engine::CallFunc::create([queen] {
                                                  if (auto* unit = dynamic_cast<BQUnit*>(queen)) unit->playIdleAnimation();
                                              }),
                                              nullptr));
}
