/*
 * Shows a hidden character for two lines and hides it again. start() waits, then collects the
 * steps of the talk and hands them to appear(), which adds the entrance before them and runs
 * everything as one sequence on the owner. appear() is static and takes the skill, owner and
 * settings as arguments, so that another cutscene can open in the same way.
 */
#include "game/skills/bosses/BQSkillUnitDezezezCutsceneIntro.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::ValueMap;

bool BQSkillUnitDezezezCutsceneIntro::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    _owner->setVisible(false);
    return true;
}

// The caller supplies what follows the entrance, including how the scene ends; with no owner
// nothing runs, so those steps are not reached either.
void BQSkillUnitDezezezCutsceneIntro::appear(BQSkill* skill, BQGameObject* owner, const ValueMap& settings,
                                             engine::Vector<engine::FiniteTimeAction*> rest)
{
    if (owner == nullptr) return;
    const engine::Value& fx = BQUtils::getValue(settings, "fx");
    engine::Node* decals = BQUtils::getGameplayLayer("decals");
    // Without the effect settings or the decals layer the entrance goes on and just lacks its
    // effect.
    if (fx.getType() == engine::Value::Type::MAP && decals != nullptr) {
        if (BQCommonObject* effect =
                BQCommonObjectFactory::getInstance()->create(fx.asValueMap(), owner->getPosition(), nullptr, nullptr)) {
            decals->addChild(effect);
        }
    } else {
        engine::log("ERROR: skill %s: no \"fx\" for the appearance", skill->getId().c_str());
    }
    // Set while the owner is still hidden, so that it shows the first "in" frame at once when Show
    // comes, not the frame it had before.
    owner->setAnimationFrame("in", 0);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(kAppearDelay));
    steps.pushBack(engine::CallFunc::create([skill] { BQSkillTrace::record(skill, "appear"); }));
    // The effect was added 1.5 s earlier, so it is already playing when the owner becomes visible.
    steps.pushBack(engine::Show::create());
    steps.pushBack(animationOf(owner, "in"));
    for (engine::FiniteTimeAction* step : rest) steps.pushBack(step);
    // A single sequence on the owner: stopping the owner's actions at any point also drops the
    // steps in rest that have not run yet.
    owner->runAction(engine::Sequence::create(steps));
}

void BQSkillUnitDezezezCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Has to precede runTimeline(), which uses the owner to run the wait.
    _owner->stopAllActions();
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    // The owner becomes visible at 4 + 1.5 = 5.5 s. The waits in the steps below add up to 7 s, so
    // finish() comes after 12.5 s plus the lengths of "in" and "death".
    runTimeline(_owner, {{4.0f, [this] {
                              BQSkillUnitTaunt* taunt = _taunt;
                              auto call = [this](std::function<void()> step) {
                                  return engine::CallFunc::create(bindCallback(std::move(step)));
                              };
                              engine::Vector<engine::FiniteTimeAction*> rest;
                              rest.pushBack(engine::DelayTime::create(0.75f));
                              rest.pushBack(call([this, taunt] { sayNextLine(taunt); }));
                              rest.pushBack(engine::DelayTime::create(2.0f));
                              rest.pushBack(call([this, taunt] { hideLine(taunt); }));
                              rest.pushBack(engine::DelayTime::create(1.5f));
                              rest.pushBack(call([this, taunt] { sayNextLine(taunt); }));
                              rest.pushBack(engine::DelayTime::create(2.0f));
                              rest.pushBack(call([this, taunt] { hideLine(taunt); }));
                              rest.pushBack(engine::DelayTime::create(0.75f));
                              rest.pushBack(animationOf(_owner, "death"));
                              // Comes after "death" and before finish(), so the owner is out of
                              // sight by the time the scene is closed.
                              rest.pushBack(engine::Hide::create());
                              rest.pushBack(call([this] { finish(); }));
                              appear(this, _owner, _settings, rest);
                          }}});
}
