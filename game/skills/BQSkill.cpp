#include "game/skills/BQSkill.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

using engine::Value;
using engine::ValueMap;

bool BQSkill::init(BQGameObject* owner, ValueMap settings)
{
    _owner = owner;
    _levelSettings = settings;
    _settings = std::move(settings);
    _isDummy = BQUtils::getValue(_settings, "dummy").asBool();
    _isMain = BQUtils::getValue(_settings, "main").asBool();
    if (_isMain) _owner->setMainSkill(this);
    _level = BQUtils::getInt(_settings, "level", 1);
    _initialLevel = _level;
    if (_level != 0) loadLevelData();
    _type = BQUtils::getInt(_settings, "type", kAutomatic);
    _overrideOtherSkill = BQUtils::getValue(_settings, "override_other_skill").asBool();
    _canBeCanceled = BQUtils::getBool(_settings, "can_be_canceled", true);
    _canBeSilenced = BQUtils::getValue(_settings, "can_be_silenced").asBool();
    for (const Value& name : BQUtils::getValue(_settings, "run_on_events").asValueVector()) {
        _owner->addLevelEventSkill(this, name.asString());
    }
    return true;
}

void BQSkill::loadLevelData()
{
    if (_settings.count("cooldown") != 0) {
        _cooldown = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown"));
    } else if (_settings.count("cooldown_min") != 0 && _settings.count("cooldown_max") != 0) {
        _cooldown = BQUtils::randomFloat(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown_min")),
                                         BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown_max")));
    }
    _remainingCooldown = _isMain ? 0.0f : _cooldown;
}

void BQSkill::update(float dt)
{
    _deltaTime = dt;
    if (_isDummy || _level == 0) return;
    if (!_owner->isEnabled()) return;
    tickCooldown();
    if (BQSkill* current = _owner->getCurrentSkill()) {
        if (current == this) updateCustom();
        if (!_overrideOtherSkill) return;
    }
    if (_type == kManualOnly || _isSilenced) return;
    if (canExecute()) start();
}

void BQSkill::tickCooldown()
{
    if (_cooldown == 0.0f || _isSilenced) return;
    _remainingCooldown -= _deltaTime;
}

bool BQSkill::canExecute()
{
    return _remainingCooldown < 0.0f;
}

void BQSkill::start()
{
    _owner->onSkillStarted();
    _owner->stopAllActions();
    _owner->setCurrentSkill(this);
    _remainingCooldown = _cooldown;
}

void BQSkill::finish()
{
    // The owner may let go of this skill while it hands on the turn.
    retain();
    _owner->setCurrentSkill(nullptr);
    if (!_owner->startNextQueuedSkill()) _owner->onSkillFinished();
    BQGameObject* host = _owner->getHost();
    if (host != nullptr && dynamic_cast<BQUnit*>(_owner) != nullptr) host->swapSkills(getKey());
    release();
}

bool BQSkill::cancel(bool force)
{
    return _type != kUntyped ? cancelTyped(force) : cancelUntyped(force);
}

bool BQSkill::cancelTyped(bool force)
{
    if (_owner->getCurrentSkill() != this) return true;
    if (!_canBeCanceled && !force) return false;
    _owner->stopAllActions();
    _owner->setCurrentSkill(nullptr);
    _remainingCooldown = _cooldown;
    onCanceled();
    return true;
}

void BQSkill::levelUp()
{
    if (!BQUtils::getBool(_settings, "can_level_up", true)) return;
    upgradeToLevel(_level + 1);
    postOwnerInfoChanged();
}

void BQSkill::upgradeToLevel(int level)
{
    _level = level;
    loadLevelData();
}

void BQSkill::activateForOwnerLevel(int level)
{
    int reached = 0;
    for (const Value& entry : BQUtils::getValue(_settings, "activate_on_level").asValueVector()) {
        if (entry.asInt() <= level) ++reached;
    }
    if (reached > 0) upgradeToLevel(reached);
}

std::string BQSkill::getKey() const
{
    return BQUtils::getValue(_settings, "key").asString();
}

std::string BQSkill::getId() const
{
    return BQUtils::getValue(_settings, "id").asString();
}

void BQSkill::silence()
{
    if (_canBeSilenced) _isSilenced = true;
}

void BQSkill::postOwnerInfoChanged()
{
    if (_isMain && _owner->isInScene()) _owner->postInfoChanged();
}
