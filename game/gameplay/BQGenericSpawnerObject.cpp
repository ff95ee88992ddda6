/*
 * Sets up the object's look from its settings and, on each playOnce, starts animation, sounds and
 * path activation together. The caller gets the waiting time back at once; nothing here blocks for
 * it.
 */
#include "game/gameplay/BQGenericSpawnerObject.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;

bool BQGenericSpawnerObject::init(ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    // The animations are registered before createAnimate looks for "idle".
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    // A still frame takes precedence: with "single_frame" set, "idle" is not started.
    if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(_settings.at("single_frame").asString());
    } else if (engine::ActionInterval* idle = createAnimate("idle")) {
        runAction(idle);
    }
    return true;
}

float BQGenericSpawnerObject::playOnce(const ValueMap& /*params*/)
{
    if (engine::ActionInterval* run = createAnimate("run")) runAction(run);
    const Value& sounds = BQUtils::getValue(_settings, "play_sounds");
    if (sounds.getType() == Value::Type::VECTOR) {
        for (const Value& sound : sounds.asValueVector()) {
            if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
        }
    }
    const Value& paths = BQUtils::getValue(_settings, "activate_paths");
    if (paths.getType() == Value::Type::VECTOR) {
        // The callback holds its own copy of the list, as it runs later and should not depend on
        // the settings. The scene is likewise looked up only when the delay ends, and without one
        // nothing is activated.
        const engine::ValueVector list = paths.asValueVector();
        runAction(BQUtils::delayedCallback([list] {
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->activatePaths(list);
        }, BQUtils::getValue(_settings, "activate_paths_delay").asFloat()));
    }
    // Independent of "activate_paths_delay": the paths may open before or after this time.
    return BQUtils::getValue(_settings, "action_time").asFloat();
}
