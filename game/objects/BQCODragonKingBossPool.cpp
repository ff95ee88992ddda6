/*
 * Fills a looping object with further level objects as its children. init walks the "pools" list,
 * draws a place for each entry that is a map and calls addPool at once or through a delayed action
 * on this object. addPool has the scene build the object and then takes it over as a child, so
 * that opacity, position and removal follow the parent.
 */
#include "game/objects/BQCODragonKingBossPool.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// One of the entry's "offset" points drawn at random; (0, 0) without one, and for an empty list, where no
// index could be drawn.
Vec2 drawOffset(const ValueMap& entry)
{
    const Value& offsets = BQUtils::getValue(entry, "offset");
    if (offsets.getType() != Value::Type::VECTOR || offsets.asValueVector().empty()) return Vec2();
    const ValueVector& points = offsets.asValueVector();
    // The bounds are inclusive: three points give an index from 0 to 2, hence the size minus 1.
    const Value& chosen = points.at(static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(points.size()) - 1)));
    return chosen.getType() == Value::Type::MAP ? BQUtils::getVec2(chosen.asValueMap()) : Vec2();
}

} // namespace

bool BQCODragonKingBossPool::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOWithLoopAnimation::init(std::move(settings), position, target, owner)) return false;
    // The pools fade with the object.
    setCascadeOpacityEnabled(true);
    const Value& pools = BQUtils::getValue(_settings, "pools");
    if (pools.getType() != Value::Type::VECTOR) return true;
    for (const Value& value : pools.asValueVector()) {
        if (value.getType() != Value::Type::MAP) continue;
        const ValueMap& entry = value.asValueMap();
        const Vec2 offset = drawOffset(entry);
        if (BQUtils::hasValue(entry, "delay")) {
            // Entry and offset are copied, so the callback holds its own data; the place is drawn
            // now, not when the delay ends.
            runAction(BQUtils::delayedCallback([this, entry, offset] { addPool(entry, offset); },
                                               entry.at("delay").asFloat()));
        } else {
            addPool(entry, offset);
        }
    }
    return true;
}

void BQCODragonKingBossPool::addPool(const ValueMap& description, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Pool descriptions name no layer: the scene hands the object back unplaced.
    BQCommonObject* pool = scene->addCommonObject(description, position, nullptr, nullptr);
    if (pool == nullptr) return;
    pool->setCascadeOpacityEnabled(true);
    // No cleanup, so actions the pool started while being made can go on after the move.
    if (pool->getParent() != nullptr) pool->removeFromParentAndCleanup(false);
    addChild(pool, -1);
}
