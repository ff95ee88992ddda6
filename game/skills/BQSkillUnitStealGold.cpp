#include "game/skills/BQSkillUnitStealGold.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

bool BQSkillUnitStealGold::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const Value& sound = BQUtils::getValue(_settings, "coin_sound");
    _coinSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : engine::ValueMap();
    return true;
}

void BQSkillUnitStealGold::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> actions;
    // One repeating pass: a sequence of every pass would nest as deep as their number, and so would its updates.
    const int passes = BQUtils::getValue(_settings, "loop_times").asInt();
    if (passes > 0) {
        engine::Sequence* pass = engine::Sequence::createWithTwoActions(
            createOwnerAnimate("gold"), engine::CallFunc::create(bindCallback([this] { addPassGold(); })));
        actions.pushBack(engine::Repeat::create(pass, static_cast<unsigned>(passes)));
    }
    // A skeletal or layered entrance cannot be played backwards: it plays forwards instead.
    engine::FiniteTimeAction* entrance = createOwnerAnimate("spawn");
    engine::FiniteTimeAction* reversed = entrance->reverse();
    actions.pushBack(reversed != nullptr ? reversed : entrance);
    actions.pushBack(engine::CallFunc::create(bindCallback([this] { leave(); })));
    _owner->runAction(engine::Sequence::create(actions));
}

void BQSkillUnitStealGold::addPassGold()
{
    const int gold = BQUtils::getValue(_settings, "gold_per_loop").asInt();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addGold(gold);
    BQSkillTrace::record(this, ("gold " + std::to_string(gold)).c_str());
    if (!_coinSound.empty()) playSounds(_coinSound);
}

void BQSkillUnitStealGold::leave()
{
    BQSkillTrace::record(this, "leave");
    // Taken off its parent alone, a unit would stay in the level's army lists, a target no one can reach that
    // keeps the level from being won: it leaves through the unit's own removal.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) {
        unit->removeUnit(false);
    } else {
        _owner->removeFromParentAndCleanup(true);
    }
}
