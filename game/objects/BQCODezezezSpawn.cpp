/*
 * Plays a short effect from two separate nodes: a sprite that is a child of this object and a
 * second object placed in the scene's entities layer. init builds both from the settings and gives
 * each a fade from fadeInOut, so they appear and vanish in step. The two end separately: this
 * object goes when the sprite's fade is over, while the leaves remove themselves.
 */
#include "game/objects/BQCODezezezSpawn.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kLeavesBelow(0.0f, -4.0f);
const Vec2 kLeavesAnchor(0.5f, 0.175f);

} // namespace

engine::FiniteTimeAction* BQCODezezezSpawn::fadeInOut()
{
    // A node needs an action instance of its own, so each call builds a new sequence. With
    // "fadein" 0.5, "duration" 2 and "fadeout" 0.5 it lasts 3 seconds.
    return engine::Sequence::create(engine::FadeIn::create(BQUtils::getValue(_settings, "fadein").asFloat()),
                                    engine::DelayTime::create(BQUtils::getValue(_settings, "duration").asFloat()),
                                    engine::FadeOut::create(BQUtils::getValue(_settings, "fadeout").asFloat()),
                                    nullptr);
}

bool BQCODezezezSpawn::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const std::string frame = BQUtils::getValue(_settings, "single_frame").asString();
    _glyph = engine::Sprite::createWithSpriteFrameName(frame);
    if (_glyph == nullptr) {
        engine::log("BQCODezezezSpawn: no frame \"%s\"", frame.c_str());
        // An empty sprite stands in for a missing frame, so that the fade and the removal below
        // still have a node to run on.
        _glyph = engine::Sprite::create();
    }
    addChild(_glyph);
    setScaleY(BQUtils::getValue(_settings, "scale_y").asFloat());
    _glyph->setOpacity(0);
    const Value& rotate = BQUtils::getValue(_settings, "rotate");
    if (rotate.getType() == Value::Type::MAP) {
        const ValueMap& turn = rotate.asValueMap();
        _glyph->runAction(engine::RepeatForever::create(engine::RotateBy::create(
            BQUtils::getValue(turn, "duration").asFloat(), BQUtils::getValue(turn, "angle").asFloat())));
    }
    _glyph->runAction(engine::Sequence::create(fadeInOut(),
                                               engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }),
                                               nullptr));

    _leaves = BQGameObject::create();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_leaves == nullptr || scene == nullptr) return true;
    // Not a child of this object, so it takes a position in the layer: an object at (100, 50) puts
    // the leaves at (100, 46).
    _leaves->setPosition(getPosition() + kLeavesBelow);
    _leaves->setAnchorPoint(kLeavesAnchor);
    const Value& leaves = BQUtils::getValue(_settings, "animations_leaves");
    if (leaves.getType() == Value::Type::MAP) _leaves->initAnimations(leaves.asValueMap());
    _leaves->setOpacity(0);
    _leaves->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_leaves, "run", getKey())));
    _leaves->runAction(engine::Sequence::create(fadeInOut(), engine::RemoveSelf::create(true), nullptr));
    scene->addToEntities(_leaves, 0);
    return true;
}
