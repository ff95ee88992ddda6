/*
 * Drops a sprite onto a point and turns the landing into a blow and a new unit. The init stores
 * the landing point and runs a move followed by onLanded, which does its work through the gameplay
 * scene and then removes the object.
 */
#include "game/modifiers/powers/BQCOItemJuggernaut.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOItemJuggernaut::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _landing = position;
    setSpriteFrame("juggernaut_in.png");
    // The y terms cancel out, so the start is at 868 for any tap: with y = 300 it is 300 + 468 +
    // 100, and the sprite falls 568 points in 0.3 s.
    setPosition(Vec2(position.x, position.y + ((kDesignHeight - position.y) + kStartAbove)));
    setAnchorPoint(Vec2(0.5f, 0.14f));
    runAction(engine::Sequence::createWithTwoActions(engine::MoveTo::create(kFallTime, _landing),
                                                     engine::CallFunc::create([this] { onLanded(); })));
    return true;
}

void BQCOItemJuggernaut::onLanded()
{
    const Value& sound = BQUtils::getValue(_settings, "in_sound");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // Without a scene there is no blow and no unit, but the object still leaves.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (BQShake* shake = BQShake::create(0.3f, 1.5f, 0.0f)) scene->runAction(shake);
        scene->doAreaDamage(_landing, BQUtils::getValue(_settings, "area").asInt(),
                            BQUtils::getValue(_settings, "damage_min").asInt(),
                            BQUtils::getValue(_settings, "damage_max").asInt(),
                            BQUtils::getValue(_settings, "damage_type").asInt(),
                            BQUtils::getValue(_settings, "army").asInt(), false, Value(), -1, 0, nullptr, true, nullptr, 1);
        scene->spawnUnit("juggernaut", getArmyType(), _landing, true, 0, "spawn", 1);
    }
    // Kept last, because removal may drop the final reference to this object and _settings and
    // _landing are read above.
    removeFromParentAndCleanup(true);
}
