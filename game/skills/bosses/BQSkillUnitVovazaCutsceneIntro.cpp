/*
 * Runs the boss's entrance as a single action sequence on the boss, so each step waits for the one
 * before it and stopping the boss's actions would also stop the cutscene. The taunt's lines are
 * shown and hidden by callbacks placed between the waits, and the last callback ends the cutscene.
 */
#include "game/skills/bosses/BQSkillUnitVovazaCutsceneIntro.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

bool BQSkillUnitVovazaCutsceneIntro::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = _owner != nullptr ? dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId)) : nullptr;
    return true;
}

void BQSkillUnitVovazaCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Ends the looped closed idle before the sequence is started; called after runAction it would
    // stop the sequence as well.
    _owner->stopAllActions();
    // The taunt may come after the cutscene in the boss's skills.
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    BQSkillUnitTaunt* taunt = _taunt;
    auto call = [this](std::function<void()> step) { return engine::CallFunc::create(bindCallback(std::move(step))); };
    // The fixed waits add up to 1 + 0.75 + 3 + 1 + 3 + 1.5 = 10.25 s; the lengths of the three
    // animations come on top.
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(animationOf(_owner, "idleClosed"));
    steps.pushBack(engine::DelayTime::create(1.0f));
    steps.pushBack(animationOf(_owner, "open"));
    steps.pushBack(animationOf(_owner, "idle"));
    steps.pushBack(engine::DelayTime::create(kLineDelay));
    steps.pushBack(call([this, taunt] { sayNextLine(taunt); }));
    steps.pushBack(engine::DelayTime::create(3.0f));
    steps.pushBack(call([this, taunt] { hideLine(taunt); }));
    steps.pushBack(engine::DelayTime::create(1.0f));
    steps.pushBack(call([this, taunt] { sayNextLine(taunt); }));
    steps.pushBack(engine::DelayTime::create(3.0f));
    steps.pushBack(call([this, taunt] { hideLine(taunt); }));
    steps.pushBack(engine::DelayTime::create(1.5f));
    steps.pushBack(call([this] { finish(); }));
    _owner->runAction(engine::Sequence::create(steps));
}
