/*
 * The base for tappable objects registers one touch listener at init, filters what it reports, and
 * passes accepted taps to the virtual onTouch of the derived class. The count is raised before
 * that call, so onTouch reads 1 at the first tap and can choose its reaction by the number. The
 * remaining methods are helpers for those reactions: an animation step, sounds from settings, and
 * a flash that shows the range.
 */
#include "game/objects/BQCOTouch.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOTouch::~BQCOTouch() = default;

bool BQCOTouch::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _touchEnabled = true;
    setTouchCount(0);
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());

    _touchListener = engine::EventListenerTouchAllAtOnce::create();
    // Ended and cancelled share this handler, so a touch the system cancels over the object counts
    // as a tap too. The captured pointer relies on the listener not outliving the node.
    const auto ended = [this](const std::vector<engine::Touch*>& touches, engine::Event* event) {
        onTouchesEnded(touches, event);
    };
    _touchListener->onTouchesEnded = ended;
    _touchListener->onTouchesCancelled = ended;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    return true;
}

void BQCOTouch::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    if (touches.empty()) return;
    // The hit test stands first because it has an effect even for a disabled object; with the
    // enabled check in front, that would be lost.
    if (!isTouchInside(touches.front(), event, false, false, 0.0f) || !isTouchEnabled()) return;
    setTouchCount(getTouchCount() + 1);
    onTouch();
}

engine::FiniteTimeAction* BQCOTouch::animationStep(const std::string& name)
{
    // Callers must test for null: in an argument list that ends with nullptr it would cut off the
    // steps after it.
    if (name.empty()) return nullptr;
    return createAnimate(name);
}

void BQCOTouch::playSoundEntries(const Value& entries)
{
    // The settings may hold one map or a list of maps; list entries of another type are skipped,
    // and a value that is neither plays nothing.
    if (entries.getType() == Value::Type::MAP) {
        playSounds(entries.asValueMap());
        return;
    }
    if (entries.getType() != Value::Type::VECTOR) return;
    // A copy: a sound never changes the settings, but the list is read from them.
    const engine::ValueVector list = entries.asValueVector();
    for (const Value& entry : list) {
        if (entry.getType() == Value::Type::MAP) playSounds(entry.asValueMap());
    }
}

void BQCOTouch::flashRange(const std::string& quarterFrame)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQGameObject* holder = BQGameObject::create();
    // The fades below run on the holder, and without the cascade the four sprites would keep their
    // own full opacity.
    holder->setCascadeOpacityEnabled(true);
    holder->setPosition(getPosition());
    struct Quarter {
        bool flipX;
        bool flipY;
        engine::Vec2 anchor;
    };
    // Each anchor is the corner that touches the centre: (1, 0) puts the unflipped quarter at the
    // upper left, (1, 1) the lower left, (0, 0) the upper right and (0, 1) the lower right.
    for (const Quarter& quarter : {Quarter{false, false, engine::Vec2(1, 0)}, Quarter{false, true, engine::Vec2(1, 1)},
                                   Quarter{true, false, engine::Vec2(0, 0)}, Quarter{true, true, engine::Vec2(0, 1)}}) {
        engine::Sprite* part = engine::Sprite::createWithSpriteFrameName(quarterFrame);
        if (part == nullptr) {
            engine::log("ERROR: %s: no frame %s", className(this).c_str(), quarterFrame.c_str());
            break;
        }
        part->setFlippedX(quarter.flipX);
        part->setFlippedY(quarter.flipY);
        part->setAnchorPoint(quarter.anchor);
        holder->addChild(part);
    }
    constexpr float kFrameWidth = 216.0f;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // A range of 432 gives 432 / 216 = 2 across and 432 * 0.7 / 216 = 1.4 up, which flattens the
    // circle to the ground's perspective.
    holder->setScale(range / kFrameWidth, range * 0.7f / kFrameWidth);
    holder->setOpacity(127);
    // Opacity rises from 127 to 227 in 0.133 s and falls to 0 in 0.833 s, while the scale grows by
    // 1.02 and then 1.01; after 0.966 s the holder removes itself with its quarters.
    holder->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::EaseOut::create(engine::ScaleBy::create(0.133f, 1.02f), 2.0f),
                              engine::EaseOut::create(engine::FadeTo::create(0.133f, 227), 2.0f), nullptr),
        engine::Spawn::create(engine::EaseOut::create(engine::ScaleBy::create(0.833f, 1.01f), 2.0f),
                              engine::EaseOut::create(engine::FadeOut::create(0.833f), 2.0f), nullptr),
        engine::RemoveSelf::create(true), nullptr));
    scene->addToDecals(holder);
}
