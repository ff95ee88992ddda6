/*
 * Sets up a game object from a settings map and looks after the movement, units, skills and
 * animations it holds. The settings are kept twice, as a pristine and a working version that begin
 * on one shared map. They are put in place first, since nearly every later step of initShared
 * reads from them, and the skills are created last. Movement calls are passed on to a movement
 * that may be absent, and a change of shown values is announced only while the object is selected.
 */
#include "game/gameplay/BQGameObject.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/Animation.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQMovement.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQMovementFactory.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQTouchTarget.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kSupremeArchitectsUpgrade = 5;
constexpr int kOneManArmyUpgrade = 34;

// Positions in _touchInsets, so the order must match whatever reads that array.
enum TouchSide { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

} // namespace

BQGameObject* BQGameObject::create()
{
    return createEmptyInstance<BQGameObject>();
}

BQGameObject* BQGameObject::create(const ValueMap& settings, const Vec2& position)
{
    return createBasicInstance<BQGameObject>(settings, position);
}

BQGameObject::BQGameObject() = default;

BQGameObject::~BQGameObject()
{
    // A skill kept alive by an action elsewhere must not reach back into this object.
    for (BQSkill* skill : _skills) skill->detachFromOwner();
    // Gives back the reference taken in setMovement.
    if (_movement != nullptr) _movement->release();
    for (BQUnit* unit : _units) {
        // An owned unit another list still holds must not reach back into this object.
        if (unit->getHost() == this) unit->setHost(nullptr);
        unit->release();
    }
    for (auto& animation : _spriteAnimations) animation.second->release();
}

bool BQGameObject::initEmpty()
{
    if (!engine::Sprite::init()) return false;
    // Without settings there is no schedule node, movement or skill, only the sprite, a zero
    // height and the animations.
    _height = 0.0f;
    createAnimations();
    return true;
}

bool BQGameObject::init(ValueMap settings, Vec2 position)
{
    // The map is moved into shared ownership so that both ways of initialising run through the
    // same set-up.
    return initShared(std::make_shared<const ValueMap>(std::move(settings)), position);
}

bool BQGameObject::initShared(std::shared_ptr<const ValueMap> settings, Vec2 position)
{
    if (!engine::Sprite::init()) return false;
    // The pristine settings take a copy of the pointer before the working ones take it by move; in
    // the reverse order they would receive null.
    _pristineSettings.share(settings);
    _settings.share(std::move(settings));
    _updatePriority = BQUtils::getValue(_settings, "update_priority").asInt();

    engine::Node* scheduleNode = engine::Node::create();
    _scheduleNode = scheduleNode;
    addChild(scheduleNode);

    const Value& type = BQUtils::getValue(_settings, "type");
    // An absent key leaves the name, and below it the tag, as they were.
    if (type.getType() != Value::Type::NONE) setName(type.asString());
    const Value& tag = BQUtils::getValue(_settings, "tag");
    if (tag.getType() != Value::Type::NONE) setTag(tag.asInt());

    setPosition(position);
    // At this call the settings, name, tag and position are in place, but the movement, animations
    // and skills are not.
    onSettingsAssigned();

    const Value& moveType = BQUtils::getValue(_settings, "move_type");
    if (moveType.getType() != Value::Type::NONE) {
        setMovement(BQMovementFactory::getInstance()->create(this, moveType.asValueMap()));
    } else {
        // Clears any movement from an earlier initialisation, which the movement calls further
        // down treat as a case of its own.
        setMovement(nullptr);
    }
    readCustomFills();
    _canBeMoved = BQUtils::getValue(_settings, "can_be_moved").asBool();
    _armyType = BQUtils::getInt(_settings, "army_type", 1);
    // Indexing alone creates an entry for each event, so the three keys exist before createSkills
    // runs.
    for (const char* event : {"on_wave", "on_no_more_enemies", "on_level_start"}) _levelEventSkills[event];
    _height = BQUtils::getValue(_settings, "y_position_adjust").asFloat();
    const Value& anchor = BQUtils::getValue(_settings, "anchor");
    if (anchor.getType() != Value::Type::NONE) setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
    createAnimations();
    readDamageMultiplier();
    readTouchOffset();
    _modifiersExcludes = BQUtils::getValue(_settings, "modifiers_excludes").asValueVector();
    _modifierSize = BQUtils::getValue(_settings, "modifier_size").asInt();
    const Value& modifierPosition = BQUtils::getValue(_settings, "modifier_position");
    _modifierPosition = modifierPosition.getType() != Value::Type::NONE ? BQUtils::getVec2(modifierPosition.asValueMap()) : Vec2();
    _skillsUpgrades = BQUtils::getValue(_settings, "skills_upgrades").asInt();
    // The skill pointers are cleared before createSkills, because clearing them afterwards would
    // wipe any skill it picks.
    _currentSkill = nullptr;
    _enabled = true;
    _mainSkill = nullptr;
    if (_selected) postInfoChanged();
    createSkills();
    return true;
}

void BQGameObject::readDamageMultiplier()
{
    // Starting again from 1 keeps an earlier bonus from lingering when neither upgrade applies.
    _damageMultiplier = 1.0f;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    bool changed = false;
    if (BQUtils::getValue(_settings, "supreme_architects_system").asBool() &&
        upgrades->isUpgradeActive(kSupremeArchitectsUpgrade)) {
        _damageMultiplier = upgrades->getSupremeArchitectsIncrement();
        changed = true;
    }
    if (BQUtils::getValue(_settings, "is_hero").asBool() && upgrades->isUpgradeActive(kOneManArmyUpgrade)) {
        // Replaces the value above instead of multiplying with it: if the two were 1.2 and 1.5, a
        // hero qualifying for both would end with 1.5, not 1.8.
        _damageMultiplier = upgrades->getOneManArmyMultiplier();
        changed = true;
    }
    if (changed && _selected) postInfoChanged();
}

void BQGameObject::readTouchOffset()
{
    const Value& offset = BQUtils::getValue(_settings, "touch_offset");
    // A map sets sides separately and a plain value sets all four alike; with no entry the insets
    // stay untouched. A map holding only width, with left 4 and right 6, leaves up and down as
    // they were.
    if (offset.getType() == Value::Type::MAP) {
        const ValueMap& sides = offset.asValueMap();
        const Value& width = BQUtils::getValue(sides, "width");
        if (width.getType() != Value::Type::NONE) {
            // Once width is given, a side missing from it is still written, with the float reading
            // of an absent value.
            _touchInsets[kLeft] = BQUtils::getValue(width.asValueMap(), "left").asFloat();
            _touchInsets[kRight] = BQUtils::getValue(width.asValueMap(), "right").asFloat();
        }
        const Value& height = BQUtils::getValue(sides, "height");
        if (height.getType() != Value::Type::NONE) {
            _touchInsets[kUp] = BQUtils::getValue(height.asValueMap(), "up").asFloat();
            _touchInsets[kDown] = BQUtils::getValue(height.asValueMap(), "down").asFloat();
        }
    } else if (offset.getType() != Value::Type::NONE) {
        for (float& inset : _touchInsets) inset = offset.asFloat();
    }
}

void BQGameObject::setMovement(BQMovement* movement)
{
    if (movement == _movement) return;
    // The new movement is retained before the old one is released, so an old one that holds the
    // last reference to the new cannot destroy it in between.
    if (movement != nullptr) movement->retain();
    if (_movement != nullptr) _movement->release();
    _movement = movement;
}

void BQGameObject::setInfo(const Value& info)
{
    // The working settings take their own copy first, so they are never left the last holder of the shared map:
    // what was read from it stays valid through their first change.
    if (_settings.isShared()) _settings.edit();
    // Only the pristine settings receive the new info; the working ones keep the value they had.
    _pristineSettings["info"] = info;
}

void BQGameObject::setDamageMultiplier(float multiplier)
{
    _damageMultiplier = multiplier;
    if (_selected) postInfoChanged();
}

void BQGameObject::postInfoChanged()
{
    engine::EventDispatcher* events = getEventDispatcher();
    // A node without a dispatcher of its own falls back to the director's, so the event is still
    // sent.
    if (events == nullptr) events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("on_info_changed", this);
}

Vec2 BQGameObject::getModifierOffset()
{
    return BQUtils::getOffsetFromAnchor(this, _modifierPosition);
}

bool BQGameObject::matchesCustomFill(const std::string& key, int value) const
{
    const auto fill = _customFills.find(key);
    // A key with no fill matches nothing, not even the value 0.
    return fill != _customFills.end() && fill->second == value;
}

bool BQGameObject::canBeTouched()
{
    // While a touch target of some kind is active, touches are not meant for the object itself.
    return BQTouchTarget::getInstance()->getKind() == BQTouchTarget::kNone;
}

void BQGameObject::removeFromScene()
{
    // The parent may hold the last reference, so a caller should not use the object afterwards
    // unless it has retained it.
    removeFromParentAndCleanup(true);
}

void BQGameObject::moveTowards(const Vec2& point, float targetHeight)
{
    if (_movement != nullptr) _movement->moveTowards(point, targetHeight);
}

bool BQGameObject::hasArrived(const Vec2& point)
{
    // Without a movement the object never counts as having arrived at a point.
    return _movement != nullptr && _movement->hasArrived(point, snapsToMoveTarget());
}

bool BQGameObject::isAtMoveTarget()
{
    // Here a missing movement answers true, the opposite of hasArrived: an object that cannot move
    // has no target left to reach, so code waiting for it does not wait forever.
    return _movement == nullptr || _movement->isAtTarget();
}
