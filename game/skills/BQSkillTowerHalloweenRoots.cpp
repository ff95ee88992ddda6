/*
 * Blocks a tower spot again and again, choosing by the tower's name how to do it. The start either
 * swaps an empty holder for the blocked one or puts modifiers on a built tower. Swapping replaces
 * the object that carries the skill, so onTowerReplaced creates a new skill on the successor, and
 * when the one leaving was a blocked holder it also plays the roots' exit.
 */
#include "game/skills/BQSkillTowerHalloweenRoots.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

namespace {

const char* const kHolder = "holder";
const char* const kBlockedHolder = "holder_roots_lands_blocked";
const char* const kBlockId = "halloween_roots_block";

// The skill list is the object's own; a skill that hands itself on to the next tower appends there, as a derived
// class may.
struct SkillList : BQGameObject {
    // Naming the member through SkillList is what grants the access; the resulting pointer belongs
    // to BQGameObject, so it works on an object that is not a SkillList.
    static void append(BQGameObject* object, BQSkill* skill) { (object->*&SkillList::_skills).pushBack(skill); }
};

} // namespace

bool BQSkillTowerHalloweenRoots::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillTowerSwap::init(owner, std::move(settings))) return false;
    // Set after the swap init, so that it overrides any type chosen there.
    _type = kUntyped;
    return true;
}

void BQSkillTowerHalloweenRoots::start()
{
    // Done first, because the holder branch may destroy this skill; it also restarts the cooldown
    // when the spot turns out to be blocked already.
    resetCooldown();
    BQTower* tower = _ownerTower;
    if (tower == nullptr) return;
    const std::string name = tower->getName();
    if (name == kBlockedHolder) return;
    if (name == kHolder) {
        BQSkillTrace::recordOn(this, "roots", tower);
        // Replaces the owner: the tower (and this skill with it) may be gone once it returns.
        tower->onQuickMenuAction("upgrade_tower", kBlockedHolder, 0);
        return;
    }
    // Keeps the block from being applied again while it lasts; this depends on "modifiers" adding
    // one with this id.
    if (tower->getModifier(kBlockId) != nullptr) return;
    BQSkillTrace::recordOn(this, "roots", tower);
    BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_levelSettings, "modifiers"), 1, false,
                                                     BQArmy::kNoSource);
}

void BQSkillTowerHalloweenRoots::onTowerReplaced(BQTower* newTower)
{
    if (newTower == nullptr || _owner == nullptr) return;
    // The name is that of the tower being replaced. When "holder" gives way to the blocked holder
    // the show is skipped; when the blocked holder gives way, the roots withdraw.
    if (_owner->getName() == kBlockedHolder) {
        const float length = playRootsOut();
        newTower->setVisible(false);
        if (engine::Node* timer = newTower->getScheduleNode()) {
            // On the new tower's node: removing that tower early cancels the show with it.
            timer->runAction(engine::Sequence::create(
                engine::DelayTime::create(length),
                engine::CallFunc::create([newTower]() { newTower->setVisible(true); }), nullptr));
        } else {
            newTower->setVisible(true);
        }
    }
    // Copied from the skill's starting settings, not from the current level's.
    ValueMap settings = _settings;
    if (BQSkill* skill = BQSkillFactory::getInstance()->create(newTower, settings)) SkillList::append(newTower, skill);
}

float BQSkillTowerHalloweenRoots::playRootsOut()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* roots = scene != nullptr ? BQGameObject::create() : nullptr;
    // A length of 0 makes the caller show the new tower without a noticeable wait.
    if (roots == nullptr) return 0.0f;
    const Value& animations = BQUtils::getValue(_owner->getPristineSettings(), "animations");
    if (animations.getType() == Value::Type::MAP) {
        roots->loadAnimations(BQUtils::getValue(animations.asValueMap(), "animations_file").asString());
    }
    // The roots are an object of their own in the scene, so their exit does not depend on the
    // owner that is being replaced.
    roots->setPosition(_owner->getPosition());
    roots->setAnchorPoint(_owner->getAnchorPoint());
    scene->addToEntities(roots, 0);
    engine::ActionInterval* out = roots->createAnimate("out");
    const float length = out != nullptr ? out->getDuration() : 0.0f;
    if (out != nullptr) {
        roots->runAction(engine::Sequence::create(out, engine::RemoveSelf::create(), nullptr));
    } else {
        // With no animation there is no sequence to remove the object at its end, so it goes at
        // once.
        roots->removeFromParentAndCleanup(true);
    }
    return length;
}
