/*
 * Switches a plant between asleep and awake by wave and boss cinematic events. init subscribes to
 * the events and starts the sleeping loop; the events lead to activate or deactivate, which set
 * the plant's other skills to dummy or back and start a mode skill after a short random delay.
 * _active holds the present state, so a repeated event changes nothing. kill puts the plant out
 * for good: it stops the running skill, frees what the teleport holds and hides the owner.
 */
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitCarnivorousPlantTeleport.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr float kMaxStartDelay = 0.4f;
constexpr float kKillFade = 0.001f;
const char* const kSwitchedSkills[] = {"carnivorous_plant_teleport", "carnivorous_plant_venom", "idle_anim"};

} // namespace

BQSkillUnitCarnivorousPlantController::~BQSkillUnitCarnivorousPlantController()
{
    for (engine::EventListener* listener : _listeners) {
        // The callbacks point at this skill, so they must be off the dispatcher before it goes;
        // the release then gives back the reference taken in listen.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
    }
}

bool BQSkillUnitCarnivorousPlantController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // A plant without teleport positions gets no controller, and failing here leaves no listener
    // behind.
    if (_owner == nullptr || !BQUtils::hasValue(_owner->getSettings(), "teleport_position")) return false;
    _waveActivation = BQUtils::getValue(_owner->getSettings(), "waves_activation").asValueVector();
    _active = false;
    // The wave number arrives as text; without any it becomes 0, which onNextWave passes over.
    listen("bq_event_next_wave", [this](const char* wave) { onNextWave(wave != nullptr ? std::atoi(wave) : 0); });
    listen("bq_event_boss_fight_cinematic_start", [this](const char*) { deactivate(); });
    listen("bq_event_boss_fight_cinematic_end", [this](const char*) { activate(); });
    if (_ownerUnit != nullptr) _ownerUnit->setBaseIdleAnimation("sleep");
    _owner->stopAllActions();
    delayedRunSkill("sleep", true);
    return true;
}

void BQSkillUnitCarnivorousPlantController::listen(const std::string& eventName,
                                                   const std::function<void(const char*)>& onEvent)
{
    auto* listener = engine::EventListenerCustom::create(eventName, [onEvent](engine::EventCustom* event) {
        onEvent(static_cast<const char*>(event->getUserData()));
    });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    // Keeps the listener valid for the destructor even if the dispatcher has dropped it by then.
    listener->retain();
    _listeners.push_back(listener);
}

void BQSkillUnitCarnivorousPlantController::onNextWave(int wave)
{
    // Waves count from 1 and the list from 0, so wave 3 reads entry 2. A wave beyond the list
    // leaves the plant as it is.
    const int index = wave - 1;
    if (index < 0 || index >= static_cast<int>(_waveActivation.size())) return;
    if (_waveActivation[static_cast<std::size_t>(index)].asBool()) {
        activate();
    } else {
        deactivate();
    }
}

void BQSkillUnitCarnivorousPlantController::setPlantSkillsDummy(bool dummy)
{
    // A plant may lack any of them.
    for (const char* id : kSwitchedSkills) {
        if (BQSkill* skill = _owner->getSkill(id)) skill->setDummy(dummy);
    }
}

void BQSkillUnitCarnivorousPlantController::deactivate()
{
    if (!_active || _owner == nullptr) return;
    setPlantSkillsDummy(true);
    delayedRunSkill("inactive_mode", false);
    _active = false;
    BQSkillTrace::record(this, "asleep");
}

void BQSkillUnitCarnivorousPlantController::activate()
{
    if (_active || _owner == nullptr) return;
    setPlantSkillsDummy(false);
    delayedRunSkill("active_mode", false);
    _active = true;
    BQSkillTrace::record(this, "awake");
}

void BQSkillUnitCarnivorousPlantController::delayedRunSkill(const std::string& name, bool playAnimation)
{
    if (_owner == nullptr) return;
    // Drawn anew for each call, so plants that answer the same event do not all start at the same
    // moment.
    const float delay = BQUtils::randomUniform(0.0f, kMaxStartDelay);
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this, name, playAnimation] {
        if (playAnimation) {
            // With playAnimation the name is an animation of the owner, looped without end;
            // otherwise it is the id of a skill.
            if (engine::ActionInterval* loop = _owner->createAnimate(name)) _owner->runAction(engine::RepeatForever::create(loop));
            return;
        }
        // Looked up when the delay is over, not when it is set, so a plant without that skill
        // simply does nothing.
        if (BQSkill* skill = _owner->getSkill(name)) _owner->startOrQueueSkill(skill);
    }), delay));
}

void BQSkillUnitCarnivorousPlantController::kill()
{
    if (_owner == nullptr) return;
    _killed = true;
    setPlantSkillsDummy(true);
    // Set directly instead of through deactivate, which would also start "inactive_mode" on a
    // plant that is about to vanish.
    _active = false;
    BQSkillTrace::record(this, "killed");
    auto* teleport = dynamic_cast<BQSkillUnitCarnivorousPlantTeleport*>(_owner->getSkill("carnivorous_plant_teleport"));
    // A killed plant never spits again: what it holds comes out now.
    if (BQSkill* current = _owner->getCurrentSkill()) current->cancel(true);
    // Follows the cancel, so the running skill has stopped before the held units come out.
    if (teleport != nullptr) teleport->releaseAll();
    // The fade takes 0.001 s, so the plant is gone almost at once, and Hide then makes it
    // invisible.
    _owner->runAction(engine::Sequence::create(
        engine::TargetedAction::create(_owner, engine::Sequence::create(engine::FadeOut::create(kKillFade), engine::Hide::create(), nullptr)),
        nullptr));
}
