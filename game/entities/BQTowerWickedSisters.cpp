/*
 * Builds two special decorations and keeps one flag, _greenPower, in step with what they show, how
 * the sisters attack and what the menu item offers. A player's switch comes through
 * onQuickMenuAction, which flips the flag and then updates the rest from it. setGreenPower follows
 * the same path for a given power. applyPowerToSisters reaches just the soldiers listed at the
 * time of the call.
 */
#include "game/entities/BQTowerWickedSisters.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCOWickedSistersCauldron.h"
#include "game/objects/BQCOWickedSistersWitch.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kDecoZ = 1;

// One power of a sister's attack takes over, the other rests.
void setAttackActive(BQSkill* skill, bool active)
{
    // A sister may lack one of the powers; her other skill is still set.
    if (skill == nullptr) return;
    skill->setMain(active);
    skill->setDummy(!active);
}

} // namespace

bool BQTowerWickedSisters::init(ValueMap settings, bqTerrainType terrain, engine::Vec2 position, engine::Vec2 rallyPoint)
{
    if (!BQTower::init(std::move(settings), terrain, position, rallyPoint)) return false;
    _greenPower = true;
    return true;
}

void BQTowerWickedSisters::createDecos()
{
    BQGameObject::createDecos();
    // Either pointer may be null after a failure. The later dynamic_casts turn null, or an object
    // of another class, into a skipped step.
    _cauldron = createSpecialDeco("cauldron");
    _witch = createSpecialDeco("witch");
}

BQCommonObject* BQTowerWickedSisters::createSpecialDeco(const std::string& key)
{
    const ValueMap& specials = BQUtils::getValue(_settings, "decos_special").asValueMap();
    const ValueMap& settings = BQUtils::getValue(specials, key).asValueMap();
    const Value& position = BQUtils::getValue(settings, "position");
    // Without a position map the decoration sits at (0, 0), the tower's own origin, since it
    // becomes a child of the tower.
    const engine::Vec2 point = position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap())
                                                                     : engine::Vec2();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // With a gameplay scene the object is made through it; without one the factory is used
    // directly, so the tower can still get its decorations.
    BQCommonObject* object = scene != nullptr
                                 ? scene->addCommonObject(settings, point, nullptr, nullptr)
                                 : BQCommonObjectFactory::getInstance()->create(settings, point, nullptr, nullptr);
    if (object == nullptr) {
        engine::log("ERROR: BQTowerWickedSisters: \"%s\" could not make its \"%s\"", getName().c_str(), key.c_str());
        return nullptr;
    }
    addChild(object, kDecoZ);
    return object;
}

void BQTowerWickedSisters::applyPowerToSisters()
{
    for (BQUnit* sister : _soldiers) {
        BQSkill* violet = sister->getSkill("range_unit_violet");
        BQSkill* green = sister->getSkill("range_unit_green");
        setAttackActive(violet, !_greenPower);
        setAttackActive(green, _greenPower);
        // If the skill for the current power is missing, setMainSkill is not called and the sister
        // keeps the main skill she had.
        if (BQSkill* main = _greenPower ? green : violet) sister->setMainSkill(main);
    }
}

void BQTowerWickedSisters::refreshPowerButton()
{
    refreshChangePowerImage(_greenPower);
}

void BQTowerWickedSisters::onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost)
{
    BQTower::onQuickMenuAction(actionType, actionKey, cost);
    if (actionType == "change_power") {
        // Flipped before the steps below, which read the new value. From green, the flag turns
        // false: violet becomes main, green becomes a dummy, and the tooltip next offers
        // "_TO_GREEN".
        _greenPower = !_greenPower;
        // Neither call says which power comes next, unlike setGreenPower, which passes it on. The
        // decorations should therefore match the flag before the switch.
        if (auto* cauldron = dynamic_cast<BQCOWickedSistersCauldron*>(_cauldron)) cauldron->changeColour();
        if (auto* witch = dynamic_cast<BQCOWickedSistersWitch*>(_witch)) witch->changePower();
        applyPowerToSisters();
        refreshPowerButton();
    } else if (actionType == "upgrade_skill" && actionKey == "rally") {
        reshowRallyRange();
    }
}

void BQTowerWickedSisters::fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey,
                                                BQQuickMenu* menu, ValueMap& tooltip)
{
    BQTower::fillQuickMenuTooltip(actionType, actionKey, menu, tooltip);
    if (actionType == "change_power") showChangePowerTooltip(menu, tooltip, _greenPower ? "_TO_VIOLET" : "_TO_GREEN");
}

void BQTowerWickedSisters::setGreenPower(bool green)
{
    // Stored first, because applyPowerToSisters and refreshPowerButton take the power from the
    // flag and not from the argument.
    _greenPower = green;
    // Shown at once, without the change animations.
    if (auto* cauldron = dynamic_cast<BQCOWickedSistersCauldron*>(_cauldron)) {
        cauldron->setGreen(green);
        cauldron->applyColour();
    }
    // Green for the tower is poison for the witch, so the value passes through unchanged.
    if (auto* witch = dynamic_cast<BQCOWickedSistersWitch*>(_witch)) witch->setPoison(green);
    applyPowerToSisters();
    refreshPowerButton();
}
