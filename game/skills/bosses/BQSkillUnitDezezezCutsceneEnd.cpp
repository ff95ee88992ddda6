/*
 * Plays an ending in which a hidden owner appears, acts, speaks and is caged before the level is
 * won. start() moves the camera and then builds the steps that follow the appearance; the
 * appearance itself comes from the intro skill's static appear(), which puts its own steps in
 * front and runs the whole as one sequence on the owner.
 */
#include "game/skills/bosses/BQSkillUnitDezezezCutsceneEnd.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillUnitDezezezCutsceneIntro.h"

using engine::ValueMap;

namespace {

const engine::Vec2 kCamera(512.0f, 230.0f);

} // namespace

bool BQSkillUnitDezezezCutsceneEnd::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    _owner->setVisible(false);
    return true;
}

void BQSkillUnitDezezezCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Clears what the owner was doing before the scene's sequence is put on it; done afterwards it
    // would stop the scene as well.
    _owner->stopAllActions();
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kCamera, [this] {
        BQSkillUnitTaunt* taunt = _taunt;
        auto call = [this](std::function<void()> step) {
            return engine::CallFunc::create(bindCallback(std::move(step)));
        };
        // Counted from the end of the "in" animation: 0.75 s, "cutscene", 1 s, the line for 2 s,
        // 0.5 s, the cage, and 5 s later the victory.
        engine::Vector<engine::FiniteTimeAction*> rest;
        rest.pushBack(engine::DelayTime::create(0.75f));
        rest.pushBack(animationOf(_owner, "cutscene"));
        rest.pushBack(engine::DelayTime::create(1.0f));
        rest.pushBack(call([this, taunt] { sayNextLine(taunt); }));
        rest.pushBack(engine::DelayTime::create(2.0f));
        rest.pushBack(call([this, taunt] { hideLine(taunt); }));
        rest.pushBack(engine::DelayTime::create(0.5f));
        rest.pushBack(call([this] {
            BQSkillTrace::record(this, "cage");
            dropCage(_owner->getPosition());
        }));
        rest.pushBack(engine::DelayTime::create(kVictoryAfterCage));
        rest.pushBack(call([this] {
            BQSkillTrace::record(this, "victory");
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->onVictory();
        }));
        // Passes this skill's own settings, so the effect is the "fx" of the ending, not that of
        // the intro.
        BQSkillUnitDezezezCutsceneIntro::appear(this, _owner, _settings, rest);
    });
}

void BQSkillUnitDezezezCutsceneEnd::finish()
{
    // The base finish() is not called from here.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) unit->removeUnit(false);
}
