#include "game/modifiers/BQModifier.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

using engine::Value;
using engine::ValueMap;

BQModifier::~BQModifier() = default;

bool BQModifier::init(BQGameObject* target, ValueMap settings)
{
    _pristineSettings = settings;
    _settings = std::move(settings);
    _target = target;
    _unit = dynamic_cast<BQUnit*>(target);
    _halted = BQUtils::getValue(_settings, "dummy").asBool();
    setLevel(BQUtils::getInt(_settings, "level", 1));
    createEffects();
    if (_unit != nullptr && _unit->isEffectsHidden()) {
        for (engine::Node* node : _effectNodes) node->setVisible(false);
    }
    return true;
}

void BQModifier::setLevel(int level)
{
    _level = level;
    loadLevelData(level);
    resetDuration();
}

void BQModifier::loadLevelData(int level)
{
    const Value& duration = BQUtils::getValue(_pristineSettings, "duration");
    _settings["duration"] = Value(duration.getType() == Value::Type::NONE ? 0.0f : BQUtils::getFloatForLevel(level, duration));
}

void BQModifier::resetDuration()
{
    _remainingTime = BQUtils::getValue(_settings, "duration").asFloat();
}

void BQModifier::step(float dt)
{
    if (_tower == nullptr) moveEffects();
    if (_halted) return;
    _lastStepTime = dt;
    if (_remainingTime != 0.0f && _countsDown) {
        _remainingTime -= dt;
        if (_remainingTime <= 0.0f) {
            customRemove();
            return;
        }
    }
    update();
}

void BQModifier::customRemove()
{
    if (_effectNodes.empty()) remove();
}

void BQModifier::remove()
{
    // The target's list may hold the last reference.
    retain();
    removeEffects();
    if (_target != nullptr) _target->removeModifier(this);
    release();
}

void BQModifier::removeEffects()
{
    for (engine::Node* node : _effectNodes) node->removeFromParentAndCleanup(true);
    _effectNodes.clear();
    _layerEffectNodes.clear();
}

void BQModifier::showEffects()
{
    for (engine::Node* node : _effectNodes) {
        node->setVisible(true);
        node->setOpacity(0);
        node->runAction(engine::FadeIn::create(0.2f));
    }
}

void BQModifier::hideEffects()
{
    for (engine::Node* node : _effectNodes) node->setVisible(false);
}

void BQModifier::placeEffects()
{
    for (engine::Node* node : _effectNodes) placeEffect(node);
}

std::string BQModifier::getId() const
{
    return BQUtils::getValue(_settings, "id").asString();
}

std::string BQModifier::getKey() const
{
    return BQUtils::getValue(_settings, "key").asString();
}
