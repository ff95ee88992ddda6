/*
 * Switches a boss between a closed state and three colours as waves begin. A wave's entry in
 * "enable_skill_on_wave" names the skills to wake; onNextWave() first puts the current colour's
 * skill to sleep, then wakes the new ones and queues matching animations, which are themselves
 * skills of the boss. _currentColour ties this together: it names the animations and the idle, so
 * the order in which it changes matters.
 */
#include "game/skills/bosses/BQSkillUnitVovazaController.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;

namespace {

const char* const kGolemSpawner = "golem_spawner";
// The colour skill awake in each colour, from 1.
const char* const kColourSkills[] = {"block_tower", "shield", "spoon"};

} // namespace

bool BQSkillUnitVovazaController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _colours.clear();
    // Gives "block_tower" 1, "shield" 2 and "spoon" 3, the reverse of indexing kColourSkills with
    // colour - 1.
    for (int colour = 1; colour <= 3; ++colour) _colours[kColourSkills[colour - 1]] = colour;
    _currentColour = kClosed;
    if (_owner == nullptr) return true;
    if (engine::ActionInterval* closed = _owner->createAnimate("idleClosed")) {
        _owner->runAction(engine::RepeatForever::create(closed));
    }
    // Reached only with an owner; without one the skill stays idle and hears of no waves.
    listenToNextWave([this](int wave) { onNextWave(wave); });
    return true;
}

std::string BQSkillUnitVovazaController::colourName(int colour)
{
    // Colour 2 is named by the default branch.
    switch (colour) {
    case 1: return "blue";
    case 3: return "violet";
    default: return "orange";
    }
}

int BQSkillUnitVovazaController::colourOf(const std::string& id)
{
    return _colours[id];
}

void BQSkillUnitVovazaController::onNextWave(int wave)
{
    if (_owner == nullptr) return;
    const engine::ValueVector& table = BQUtils::getValue(_settings, "enable_skill_on_wave").asValueVector();
    // Waves count from 1, so wave 1 reads table[0]. A wave outside the table, or an entry that is
    // no list, changes nothing: the present colour stays awake.
    if (wave < 1 || wave > static_cast<int>(table.size()) || table[static_cast<std::size_t>(wave - 1)].getType() != Value::Type::VECTOR) {
        engine::log("ERROR: skill %s: no \"enable_skill_on_wave\" entry for wave %d; the boss stays as it is",
                    getId().c_str(), wave);
        return;
    }
    const engine::ValueVector& entry = table[static_cast<std::size_t>(wave - 1)].asValueVector();
    if (_currentColour == kClosed) {
        if (!entry.empty()) queue("anim_idle_out");
    } else {
        // Must run before the loop below changes _currentColour, because disableSkill() names the
        // "_out" animation after it. From blue to a wave with "shield", "anim_blue_out" and then
        // "anim_orange_in" are queued.
        disableSkill(kColourSkills[_currentColour - 1]);
    }
    for (const Value& item : entry) {
        // An item that is no map is read as an empty one, so it fails the key check below and is
        // skipped with a log.
        const ValueMap& map = item.getType() == Value::Type::MAP ? item.asValueMap() : ValueMap();
        if (!BQUtils::hasValue(map, "key") || !BQUtils::hasValue(map, "cooldown")) {
            engine::log("ERROR: skill %s: an entry of wave %d lacks \"key\" or \"cooldown\"; left out", getId().c_str(),
                        wave);
            continue;
        }
        const std::string id = map.at("key").asString();
        if (_owner->getSkill(id) == nullptr) {
            engine::log("ERROR: skill %s: the boss has no skill \"%s\" to wake in wave %d", getId().c_str(), id.c_str(),
                        wave);
            continue;
        }
        enableSkill(id, map.at("cooldown").asFloat());
        // After enableSkill(), which has just set the colour that this name is built from. The
        // golem spawner has no colour, so waking it plays nothing.
        if (id != kGolemSpawner) queue("anim_" + colourName(_currentColour) + "_in");
    }
    // An empty entry closes the boss. Its colour went to sleep above, so the closing animation is
    // queued behind that colour's "_out".
    if (entry.empty() && _currentColour != kClosed) {
        setIdle("idle");
        _currentColour = kClosed;
        queue("anim_idle_in");
    }
    BQSkillTrace::record(this, ("wave " + std::to_string(wave) + " colour " + std::to_string(_currentColour)).c_str());
}

void BQSkillUnitVovazaController::disableSkill(const std::string& id)
{
    // A missing skill is logged, but the "_out" animation is still queued, so the colour leaves
    // the picture either way.
    if (BQSkill* skill = _owner->getSkill(id)) {
        skill->setDummy(true);
    } else {
        engine::log("ERROR: skill %s: the boss has no skill \"%s\" to put to sleep", getId().c_str(), id.c_str());
    }
    queue("anim_" + colourName(_currentColour) + "_out");
}

void BQSkillUnitVovazaController::enableSkill(const std::string& id, float cooldown)
{
    BQSkill* skill = _owner->getSkill(id);
    if (skill == nullptr) return;
    if (id != kGolemSpawner) {
        _currentColour = colourOf(id);
        setIdle(colourName(_currentColour) + "Idle");
    }
    skill->setDummy(false);
    // The wave's cooldown is written into the skill's level settings first, because
    // loadLevelData() is what makes the skill read them again.
    skill->getLevelSettings()["cooldown"] = Value(cooldown);
    skill->loadLevelData();
}

void BQSkillUnitVovazaController::queue(const std::string& id)
{
    BQSkill* skill = _owner->getSkill(id);
    if (skill == nullptr) {
        engine::log("ERROR: skill %s: the boss has no skill \"%s\" to play", getId().c_str(), id.c_str());
        return;
    }
    _owner->startOrQueueSkill(skill);
}

void BQSkillUnitVovazaController::setIdle(const std::string& name)
{
    // An owner that is not a BQUnit keeps its idle animation.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) unit->setBaseIdleAnimation(name);
}
