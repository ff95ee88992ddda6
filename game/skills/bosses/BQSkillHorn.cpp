/*
 * Starts two independent runs: a chain of animations on the owner that ends in finish, and a
 * delayed sound on the owner's schedule node. Neither waits for the other, so the sound keeps its
 * 4 s however long the animations are.
 */
#include "game/skills/bosses/BQSkillHorn.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

void BQSkillHorn::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> chain;
    chain.pushBack(animationOf(_owner, "run"));
    chain.pushBack(engine::DelayTime::create(kFirstPause));
    for (const char* name : {"in", "lookLoop", "warn", "toPlay", "playLoop", "outPlay"}) {
        chain.pushBack(animationOf(_owner, name));
    }
    chain.pushBack(engine::DelayTime::create(kLastPause));
    // The last link ends the skill. If the owner's actions are stopped midway, this call is not
    // reached.
    chain.pushBack(engine::CallFunc::create(bindCallback([this] { finish(); })));
    _owner->runAction(engine::Sequence::create(chain));
    const engine::ValueMap sound = BQUtils::getValue(_settings, "horn_sound").asValueMap();
    // On the schedule node: a unit that finishes its skill goes back to its idle and stops its own actions.
    _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this, sound] {
                                                   BQSkillTrace::record(this, "horn sound");
                                                   playSounds(sound);
                                               }),
                                               kSoundDelay));
}
