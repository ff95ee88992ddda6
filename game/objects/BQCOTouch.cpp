#include "game/objects/BQCOTouch.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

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
    if (!isTouchInside(touches.front(), event, false, false, 0.0f) || !isTouchEnabled()) return;
    setTouchCount(getTouchCount() + 1);
    onTouch();
}

engine::FiniteTimeAction* BQCOTouch::animationStep(const std::string& name)
{
    if (name.empty()) return nullptr;
    return createAnimate(name);
}

void BQCOTouch::playSoundEntries(const Value& entries)
{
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
