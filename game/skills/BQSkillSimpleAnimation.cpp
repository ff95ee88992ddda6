/*
 * Turns the "animation" setting into one action sequence on the owner, whose last step calls
 * finish. A start, whether ordinary or from a touch, chooses what to play and hands it to
 * playAnimation, which builds and runs the sequence.
 */
#include "game/skills/BQSkillSimpleAnimation.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

using engine::Value;

void BQSkillSimpleAnimation::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    const Value& animation = BQUtils::getValue(_settings, "animation");
    const bool isList = animation.getType() == Value::Type::VECTOR;
    // An empty list has to leave here, since the draw below would get -1 as its upper bound.
    if (animation.getType() == Value::Type::NONE || (isList && animation.asValueVector().empty())) {
        engine::log("ERROR: skill %s of \"%s\" has no animation to play, finished at once", getId().c_str(),
                    _owner->getName().c_str());
        finish();
        return;
    }
    if (!isList) {
        playAnimation(animation);
        return;
    }
    const engine::ValueVector& choices = animation.asValueVector();
    // An alternative may itself be a list: with "a" and ["b", "c"] as choices, index 0 plays a,
    // and index 1 plays b and then c, because playAnimation chains a nested list.
    const int index = BQUtils::randomInt(0, static_cast<int>(choices.size()) - 1);
    playAnimation(choices[static_cast<std::size_t>(index)]);
}

void BQSkillSimpleAnimation::playAnimation(const Value& animation)
{
    engine::Vector<engine::FiniteTimeAction*> actions;
    if (animation.getType() == Value::Type::VECTOR) {
        for (const Value& name : animation.asValueVector()) actions.pushBack(createOwnerAnimate(name.asString()));
    } else {
        actions.pushBack(createOwnerAnimate(animation.asString()));
    }
    // A virtual call, so a subclass's finish runs.
    actions.pushBack(engine::CallFunc::create(bindCallback([this] { finish(); })));
    _owner->runAction(engine::Sequence::create(actions));
}

void BQSkillSimpleAnimation::onOwnerTouched()
{
    if (_owner == nullptr || !BQUtils::getValue(_settings, "touchable").asBool()) return;
    if (_owner->isEnabled() && _owner->getCurrentSkill() == nullptr) start();
}
