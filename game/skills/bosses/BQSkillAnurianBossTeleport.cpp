/*
 * Takes the boss from one path to another when it reaches the trigger node of the current jump.
 * Init gathers the complete jumps, and start, teleportArrive and finish then follow one another
 * through delayed actions on the unit. The unit is out of play and cannot be selected from start
 * until finish. _jumpIndex moves on only in finish, so the jumps are used once each in list order,
 * and after the last one the skill becomes a dummy.
 */
#include "game/skills/bosses/BQSkillAnurianBossTeleport.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;

namespace {

const engine::Vec2 kBackOffset(0.0f, 3.0f);

// A jump is made only with all three of its numbers.
bool isWholeJump(const Value& entry)
{
    if (entry.getType() != Value::Type::MAP) return false;
    const ValueMap& jump = entry.asValueMap();
    return BQUtils::hasValue(jump, "trigger_node") && BQUtils::hasValue(jump, "new_path") &&
           BQUtils::hasValue(jump, "new_path_node");
}

} // namespace

bool BQSkillAnurianBossTeleport::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _jumpIndex = 0;
    _jumps.clear();
    const Value& list = BQUtils::getValue(_settings, "swap_path_data");
    // Anything but a list counts as empty and ends in the same error as a list without a complete
    // jump.
    const engine::ValueVector entries =
        list.getType() == Value::Type::VECTOR ? list.asValueVector() : engine::ValueVector();
    for (const Value& entry : entries) {
        if (isWholeJump(entry)) {
            _jumps.push_back(entry);
        } else {
            engine::log("ERROR: skill %s: a jump of \"swap_path_data\" without \"trigger_node\", \"new_path\" or "
                        "\"new_path_node\" is left out",
                        getId().c_str());
        }
    }
    if (_jumps.empty()) {
        engine::log("ERROR: skill %s: no jump in \"swap_path_data\"; the boss does not teleport", getId().c_str());
        // A skill with no jump is marked as a dummy, but init still succeeds.
        setDummy(true);
        return true;
    }
    _triggerNode = BQUtils::getValue(_jumps.front().asValueMap(), "trigger_node").asInt();
    return true;
}

bool BQSkillAnurianBossTeleport::canExecute()
{
    // The node must match exactly: with a trigger node of 5 the boss jumps at index 5, not at 6. A
    // boss that is fighting there has to end its fight first.
    return _ownerUnit != nullptr && !_ownerUnit->isFighting(false) && _ownerUnit->getNodeIndex() == _triggerNode;
}

void BQSkillAnurianBossTeleport::start()
{
    if (_ownerUnit == nullptr) return;
    _ownerUnit->deactivate(true);
    BQSkill::start();
    // An existing selection is dropped as well, since forbidding new ones would not by itself
    // clear it.
    _ownerUnit->onDeselected();
    _ownerUnit->setCanBeSelected(false);
    playTeleportFx();
    // Both waits run on the unit, which stays in the level while hidden. The effects start before
    // it disappears, so they cover the moment.
    _ownerUnit->runAction(engine::Sequence::create(
        engine::DelayTime::create(kVanishDelay), engine::Hide::create(), engine::DelayTime::create(kHiddenTime),
        engine::CallFunc::create(bindCallback([this] { teleportArrive(); })), nullptr));
}

void BQSkillAnurianBossTeleport::teleportArrive()
{
    if (_ownerUnit == nullptr) return;
    // Still the jump whose trigger node let the skill start, as the index has not moved yet.
    const ValueMap& jump = _jumps.at(static_cast<std::size_t>(_jumpIndex)).asValueMap();
    const int path = BQUtils::getValue(jump, "new_path").asInt();
    const int node = BQUtils::getValue(jump, "new_path_node").asInt();
    bqDataPath data;
    data.pathIndex = path;
    data.subPathIndex = 0;
    data.nodeIndex = node;
    _ownerUnit->setPositionwithData(data);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // Set after the path data so that this position stands. The boss is put one node before
        // the one its data names: with "new_path_node" 12 it appears at node 11 with index 12.
        _ownerUnit->setPosition(scene->getPathNodePosition(path, 0, node - 1));
    }
    BQSkillTrace::record(this, ("arrived " + std::to_string(path) + "," + std::to_string(node)).c_str());
    // A second burst, at the new place, so it must come after the move.
    playTeleportFx();
    _ownerUnit->runAction(engine::Sequence::create(
        engine::DelayTime::create(kAppearDelay), engine::Show::create(), engine::DelayTime::create(kShownTime),
        engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}

void BQSkillAnurianBossTeleport::finish()
{
    if (_ownerUnit != nullptr) {
        _ownerUnit->activate();
        _ownerUnit->setCanBeSelected(true);
    }
    // With two jumps the first finish makes the index 1 and loads the second trigger node, which
    // is compared with the node index on the new path. The second finish makes it 2 and retires
    // the skill.
    ++_jumpIndex;
    if (_jumpIndex < static_cast<int>(_jumps.size())) {
        _triggerNode = BQUtils::getValue(_jumps.at(static_cast<std::size_t>(_jumpIndex)).asValueMap(), "trigger_node").asInt();
    } else {
        setDummy(true);
    }
    BQSkill::finish();
}

void BQSkillAnurianBossTeleport::playTeleportFx()
{
    if (_owner != nullptr) playTeleportFx(_settings, _level, _owner->getPosition());
}

// Static and given its settings, level and point, so that another skill can play its own effects
// at a place of its choice. Either effect may be left out.
void BQSkillAnurianBossTeleport::playTeleportFx(const ValueMap& settings, int level, const engine::Vec2& point)
{
    const Value& front = BQUtils::getValue(settings, "fx");
    if (front.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(front.asValueMap(), level, point, false);
    const Value& back = BQUtils::getValue(settings, "fx_back");
    if (back.getType() == Value::Type::MAP) {
        BQUtils::spawnCommonObject(back.asValueMap(), level, point + kBackOffset, false);
    }
}
