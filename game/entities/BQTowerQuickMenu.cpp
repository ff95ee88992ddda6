// BQTower's side of the player's hand: the tap, the quick-menu actions and their gold, the tooltip texts and
// numbers, and the info panel's map.
#include "game/entities/BQTower.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTowerFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQQuickMenu.h"
#include "game/modifiers/BQModifier.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillTowerSwap.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The upgrade numbers are what isUpgradeActive is asked with, so they have to agree with the
// numbering in BQGameUpgrades.
constexpr int kTargetingSystemUpgrade = 1;
constexpr int kWarRationsUpgrade = 2;
constexpr int kSupremeArchitectsUpgrade = 5;
constexpr int kMerchantUpgrade = 7;
// Counted among the achievements, so it has nothing to do with the equal number of
// kMerchantUpgrade.
constexpr int kSoldTowersAchievement = 7;
constexpr float kSellRefundFraction = 0.7f;

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

// The entry of a type in the towers or units settings; empty when the type has none.
ValueMap settingsEntry(const ValueMap& settings, const std::string& type)
{
    // The entry is returned as a copy, so callers can keep it without holding on to the settings,
    // and a value that is not a map counts as no entry.
    const Value& entry = BQUtils::getValue(settings, type);
    return isMap(entry) ? entry.asValueMap() : ValueMap();
}

// The first skill map of a settings map's "skills" whose "main" is true; empty when none is.
ValueMap findMainSkill(const ValueMap& settings)
{
    for (const Value& skill : BQUtils::getValue(settings, "skills").asValueVector()) {
        if (isMap(skill) && BQUtils::getValue(skill.asValueMap(), "main").asBool()) return skill.asValueMap();
    }
    return ValueMap();
}

// Writes the "text" of one section ("title_text", "main_text", "bottom_text") of a tooltip map.
void setTooltipText(ValueMap& tooltip, const char* section, const std::string& text)
{
    // Indexing creates the section when the tooltip lacks it, and a value of another type is
    // replaced by a map, so the text always has a place to go. Other fields of an existing section
    // stay.
    Value& entry = tooltip[section];
    if (!isMap(entry)) entry = Value(ValueMap());
    entry.asValueMap()["text"] = Value(text);
}

} // namespace

// --- The tap ---

void BQTower::handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    // The checks run one after another and the first refusal ends the tap, so nothing is opened,
    // drawn or selected unless the tower, the tutorial, the touch position and the modifiers all
    // agree and the content has been created.
    if (!canBeTouched() || !_canBeSelected) return;
    if (!BQGameTutorial::getInstance()->canTouchTower(this)) return;
    if (touches.empty() || !isTouchInside(touches.front(), event, true, true, 0.0f)) return;
    if (!modifiersAllowTouch()) return;
    if (!_contentCreated) return;
    // Opened before the scene is looked up, so the menu does not depend on a scene; the range
    // drawing and the selection below do.
    if (BQUtils::hasValue(_settings, "quickmenu")) openQuickMenu();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Zero means there is no range to draw, and it is also the answer when there is no main skill,
    // so _mainSkill can be used without a check inside the branch. The tower is selected either
    // way.
    const int range = findUnitForCurrentSkill();
    if (range != 0) {
        if (_mainSkill->getKey() == "rally") {
            scene->showRallyRange(getBasePosition(), range);
        } else {
            scene->showRange(getBasePosition(), range);
        }
    }
    scene->selectObject(this);
}

// A cancelled touch is handled as a tap and passes through the same checks.
void BQTower::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    handleTouch(touches, event);
}

// Gives the range to draw for the main skill. For "range_on_unit" the range belongs to a unit, so
// the first unit named by "unit_key" is asked for its own main skill's range; with no such unit,
// or one without a main skill, the answer is 0.
int BQTower::findUnitForCurrentSkill()
{
    if (_mainSkill == nullptr) return 0;
    if (_mainSkill->getKey() != "range_on_unit") return _mainSkill->getRange();
    const std::string unitKey = BQUtils::getValue(_mainSkill->getSettings(), "unit_key").asString();
    for (BQUnit* unit : getUnits()) {
        if (unit->getName() != unitKey) continue;
        BQSkill* unitMain = unit->getMainSkill();
        return unitMain != nullptr ? unitMain->getRange() : 0;
    }
    return 0;
}

// --- Actions ---

int BQTower::getSellRefund(int goldSpent)
{
    // The fraction of a coin is dropped: 125 gold spent gives 87.5 and so refunds 87.
    return static_cast<int>(static_cast<float>(goldSpent) * kSellRefundFraction);
}

// Settles the gold first and then carries out the action, whose key names a tower type, a skill or
// a modifier depending on the type. An action type not listed here can still be charged, but does
// nothing more in this method, which leaves it to an override.
void BQTower::onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost)
{
    // A replacement takes the tower out of the level, which may drop its last reference while this call (and
    // an override that goes on after it) still works on it: it lives until the frame's pool is emptied.
    retain();
    autorelease();
    // Recorded before anything is done, so a crash during the action already carries the tower and
    // the action that led to it.
    BQUtils::setCrashReportValue("last_quickmenu_action_tower", getName());
    BQUtils::setCrashReportValue("last_quickmenu_action_key", actionKey);
    BQUtils::setCrashReportValue("last_quickmenu_action_type", actionType);

    // A tower whose gold is not its business neither charges nor refunds, so it spends nothing either.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Stays 0 when the tower leaves gold alone, so that replaceTower does not add to the spending
    // a price nobody paid.
    int charged = 0;
    if (!BQUtils::getValue(_settings, "dont_update_gold_on_quickmenu").asBool()) {
        // Any cost other than 0 is charged, whatever the action; the refund is reached only by a
        // sale that comes with a cost of 0.
        if (cost != 0) {
            charged = cost;
            if (scene != nullptr) scene->addGold(-cost);
        } else if (actionType == "sell_tower") {
            if (scene != nullptr) scene->addGold(getSellRefund(_goldSpent));
        }
    }

    if (actionType == "move_rally") {
        startRallyMove(actionKey);
    } else if (actionType == "sell_tower" || actionType == "upgrade_tower") {
        replaceTower(actionType, actionKey, charged);
    } else if (actionType == "upgrade_skill") {
        // Cleared before the upgrade, so the marks shown for the tooltip do not outlast the
        // purchase.
        if (scene != nullptr) scene->clearShowAffected();
        upgradeSkill(actionKey);
    } else if (actionType == "unblock_pay") {
        // The key names a modifier here; if the tower no longer has it, nothing happens.
        if (BQModifier* modifier = getModifier(actionKey)) modifier->customRemove();
    }
}

// Puts a new tower on this one's spot, for a sale as well as for an upgrade: in both cases
// actionKey is the type to build. The new tower is made, given its tag and spending, added to the
// scene and handed the soldiers and swap skills before this one leaves, because those steps still
// need this tower's state.
void BQTower::replaceTower(const std::string& actionType, const std::string& actionKey, int charged)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (actionType == "upgrade_tower") BQGameTutorial::getInstance()->onTowerBuilt();

    // The action type is part of the settings name, giving "fx_sell_tower" or "fx_upgrade_tower".
    const ValueMap effectSettings = BQGameSettings::getInstance()->getCommonSettings("fx_" + actionType, 1);
    BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(
        effectSettings, getEffectivePosition() + Vec2(0.0f, -10.0f), nullptr, nullptr);
    if (effect != nullptr && scene != nullptr) scene->addToEntities(effect, 0);

    const ValueMap settings = settingsEntry(BQGameSettings::getInstance()->towersSettings, actionKey);
    // A holder's own menu may offer a kind the player did not choose.
    if (scene != nullptr) loadTowerAssetsInPlay(actionKey);
    BQTower* next = BQTowerFactory::getInstance()->create(actionKey, settings, _terrainType, getBasePosition(),
                                                         _rallyPoint, getArmyType());
    // The tower in place has not been touched yet, so leaving here keeps it standing.
    if (next == nullptr) {
        engine::log("ERROR: BQTower::onQuickMenuAction: no tower \"%s\" to replace \"%s\"", actionKey.c_str(),
                    getName().c_str());
        return;
    }
    // The spot keeps its number (the holder entry's index), so what the level and its trace call the tower on
    // it does not change with the tower.
    next->setTag(getTag());
    // A holder starts the spending on the spot again.
    next->setGoldSpent(actionType == "sell_tower" || actionKey == "holder" ? 0 : charged + _goldSpent);
    if (scene != nullptr) scene->addTower(next);
    // Runs on the outgoing tower with the new one as its argument, so it has to come before
    // removeFromGame.
    setupSoldiers(next);
    // The loop walks a copy, so a skill that changes _swapSkills while being told of the
    // replacement cannot upset it.
    const std::vector<BQSkillTowerSwap*> swapSkills = _swapSkills;
    for (BQSkillTowerSwap* skill : swapSkills) skill->onTowerReplaced(next);
    removeFromGame();
    if (actionType == "sell_tower") BQGameAchievements::getInstance()->addProgress(kSoldTowersAchievement, 1);
}

// Gives the menu the figures of an action: only the price for another tower, the full level data
// for a skill, and an empty map for other actions.
ValueMap BQTower::getQuickMenuActionInfo(const std::string& actionType, const std::string& actionKey)
{
    if (actionType == "upgrade_tower") {
        const ValueMap next = settingsEntry(BQGameSettings::getInstance()->towersSettings, actionKey);
        return ValueMap{{"cost", Value(BQUtils::getValue(next, "cost").asInt())}};
    }
    if (actionType == "upgrade_skill") return readLevelData(actionKey);
    return ValueMap();
}

// Reports a skill of the tower under the same five keys as readBoughtUpgradeData, so a caller can
// treat both kinds of upgrade alike. An id the tower has no skill for gives an empty map.
ValueMap BQTower::readLevelData(const std::string& skillId)
{
    BQSkill* skill = getSkill(skillId);
    if (skill == nullptr) return ValueMap();
    return ValueMap{{"cost", Value(skill->getCost())},
                    {"max_level", Value(skill->getMaxLevel())},
                    {"current_level", Value(skill->getLevel())},
                    {"init_level", Value(skill->getInitialLevel())},
                    {"sound", Value(skill->getUpgradeSound())}};
}

// Builds level data for an upgrade that is sold through another skill and has no skill object
// itself. Its figures come from the host skill's level settings under keys made from the name: for
// "inner_volatily" these are "cost_inner_volatily", "max_level_inner_volatily" and
// "upgrade_inner_volatily_sound". The caller keeps the count of levels bought and passes it in.
ValueMap BQTower::readBoughtUpgradeData(BQSkill* skill, const std::string& name, int bought)
{
    if (skill == nullptr) return ValueMap();
    const ValueMap& working = skill->getLevelSettings();
    // The price is that of the next level, so with none bought it is the entry for level 1.
    float cost = static_cast<float>(BQUtils::getIntForLevel(bought + 1, BQUtils::getValue(working, "cost_" + name)));
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (BQUtils::getBool(working, "merchant_sale", true) && upgrades->isUpgradeActive(kMerchantUpgrade)) {
        // Despite its name the percent is used as a fraction: 0.25 turns a price of 200 into 150.
        // A skill can opt out with "merchant_sale" set to false; without that key the sale
        // applies.
        cost -= cost * upgrades->getMerchantSalePercent();
    }
    return ValueMap{{"cost", Value(cost)},
                    {"max_level", Value(BQUtils::getValue(working, "max_level_" + name).asInt())},
                    {"current_level", Value(bought)},
                    {"init_level", Value(0)},
                    {"sound", Value(BQUtils::getValue(working, "upgrade_" + name + "_sound").asString())}};
}

// The plain case, where the id is that of a real skill. A tower that sells an upgrade without a
// skill overrides this together with readLevelData and getSkillUpgradeCount, as the three must
// agree on the level.
void BQTower::upgradeSkill(const std::string& skillId)
{
    levelUpSkill(skillId);
}

void BQTower::reshowRallyRange()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The old indicators go first, so the range drawn next replaces them; it is read again and so
    // reflects the main skill's current value.
    scene->hideIndicators();
    scene->showRallyRange(getBasePosition(), findUnitForCurrentSkill());
}

void BQTower::refreshChangePowerImage(bool violet)
{
    // References are held all the way down to the item, so the new image lands in the tower's own
    // settings and not in a copy. If the menu or its items have another shape, the method ends
    // without choosing an image.
    Value& quickMenu = _settings["quickmenu"];
    if (!isMap(quickMenu)) return;
    Value& items = quickMenu.asValueMap()["items"];
    if (items.getType() != Value::Type::VECTOR) return;
    for (Value& item : items.asValueVector()) {
        if (!isMap(item)) continue;
        ValueMap& fields = item.asValueMap();
        if (BQUtils::getValue(fields, "action_type").asString() != "change_power") continue;
        // Both pictures stay in the item under their own keys, so the choice can be switched back
        // and forth.
        fields["image"] = Value(BQUtils::getValue(fields, violet ? "image_violet" : "image_green").asString());
    }
}

void BQTower::showChangePowerTooltip(BQQuickMenu* menu, ValueMap& tooltip, const std::string& suffix)
{
    if (tooltip.empty()) return;
    // The suffix goes between the key and the ending: a "tooltip_key" of "POWER" with the suffix
    // "_A" gives "POWER_A_TITLE" and "POWER_A_DESCRIPTION".
    const std::string stem = BQUtils::getValue(tooltip, "tooltip_key").asString() + suffix;
    setTooltipText(tooltip, "title_text", stem + "_TITLE");
    setTooltipText(tooltip, "main_text", stem + "_DESCRIPTION");
    if (menu != nullptr) menu->showTooltip(tooltip, ValueVector(4, Value("")));
}

// --- Tooltips ---

void BQTower::fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey, BQQuickMenu* menu,
                                   ValueMap& tooltip)
{
    // Four slots in a fixed order: damage, cooldown, armor and health. Empty texts stand in for
    // whatever the action has no figure for.
    ValueVector values(4, Value(""));
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (actionType == "upgrade_tower") {
        const ValueMap next = settingsEntry(BQGameSettings::getInstance()->towersSettings, actionKey);
        // A type without skills ends the method here, so not even the tooltip is shown.
        if (!BQUtils::hasValue(next, "skills")) return;
        const ValueMap main = findMainSkill(next);
        if (!main.empty()) {
            // A new tower is previewed at level 1. If its skills hold no main one, the tooltip
            // still appears, with no range and empty figures.
            showRangePreview(main, 1);
            // A "unit_key" in the tooltip means the soldiers' figures are shown in place of the
            // tower's own.
            values = BQUtils::hasValue(tooltip, "unit_key")
                         ? getSoldierUpgradeStats(BQUtils::getValue(tooltip, "unit_key").asString())
                         : getUpgradeStats(main, getArchitectsFactor(next));
        }
    } else if (actionType == "sell_tower") {
        const ValueMap& mainText = BQUtils::getValue(tooltip, "main_text").asValueMap();
        std::string text = BQLocalization::translate(BQUtils::getValue(mainText, "text").asString(), "");
        // The text is translated here because the amount has to be put into the final sentence.
        // Only the first "%i" is replaced, and a text without one is left as it is.
        const std::size_t mark = text.find("%i");
        if (mark != std::string::npos) text.replace(mark, 2, std::to_string(getSellRefund(_goldSpent)));
        setTooltipText(tooltip, "main_text", text);
    } else if (actionType == "upgrade_skill" && !tooltip.empty()) {
        const std::string key = BQUtils::getValue(tooltip, "tooltip_key").asString();
        const int bought = getSkillUpgradeCount(actionKey);
        // Texts are numbered by the level on offer: with none bought the title key ends in
        // "_TITLE_1".
        const std::string number = std::to_string(bought + 1);
        setTooltipText(tooltip, "title_text", key + "_TITLE_" + number);
        setTooltipText(tooltip, "main_text", key + "_DESCRIPTION_" + number);
        setTooltipText(tooltip, "bottom_text",
                       BQUtils::getValue(tooltip, "without_bottom_text").asBool() ? "" : key + "_BOTTOM_TEXT");
        if (BQUtils::getValue(tooltip, "show_range").asBool()) {
            // The range shown is that of the main skill after the purchase. Level 1 is what a new
            // tower starts with, so the first purchase previews level 2, hence two more than the
            // count bought.
            showRangePreview(findMainSkill(settingsEntry(BQGameSettings::getInstance()->towersSettings, getName())),
                             bought + 2);
        }
        // Done even when the new item shows nothing affected, so marks from an item looked at
        // before do not remain.
        if (scene != nullptr) scene->clearShowAffected();
        if (BQUtils::getValue(tooltip, "show_affected").asBool()) {
            if (BQSkill* skill = getSkill(actionKey)) skill->refreshAura();
        }
    }
    if (!tooltip.empty() && menu != nullptr) menu->showTooltip(tooltip, values);
}

void BQTower::showRangePreview(const ValueMap& skill, int level)
{
    const std::string key = BQUtils::getValue(skill, "key").asString();
    const int radius = key == "range_on_unit"
                           ? getUnitRange(BQUtils::getValue(skill, "unit_key").asString())
                           : static_cast<int>(getTargetingFactor(skill) *
                                              static_cast<float>(BQUtils::getIntForLevel(level, BQUtils::getValue(skill, "range"))));
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->showRangeOfKind(getBasePosition(), radius, key == "rally" ? "rally" : "range");
    }
}

// Looks in the units settings for the first main skill of one of the two kinds accepted below and
// gives its level 1 range with the targeting factor applied. Main skills of other kinds are passed
// over, and a unit with no match gives 0.
int BQTower::getUnitRange(const std::string& unitType)
{
    const ValueMap unit = settingsEntry(BQGameSettings::getInstance()->unitsSettings, unitType);
    for (const Value& value : BQUtils::getValue(unit, "skills").asValueVector()) {
        const ValueMap& skill = value.asValueMap();
        if (!BQUtils::getValue(skill, "main").asBool()) continue;
        const std::string key = BQUtils::getValue(skill, "key").asString();
        if (key != "range_unit" && key != "shaolin_move_to_target") continue;
        return static_cast<int>(getTargetingFactor(skill) *
                                static_cast<float>(BQUtils::getIntForLevel(1, BQUtils::getValue(skill, "range"))));
    }
    return 0;
}

// The map must ask for the bonus through "targeting_system" and the player must have the upgrade;
// if either is lacking, the factor is 1 and multiplying by it changes nothing.
float BQTower::getTargetingFactor(const ValueMap& map)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (BQUtils::getValue(map, "targeting_system").asBool() && upgrades->isUpgradeActive(kTargetingSystemUpgrade)) {
        return upgrades->getGoblinTargetingSystemIncreaseRange();
    }
    return 1.0f;
}

// Takes the tower's or unit's entry, not a skill's, since that is where callers look for
// "supreme_architects_system". The result multiplies damage, so 1 means no bonus.
float BQTower::getArchitectsFactor(const ValueMap& map)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (BQUtils::getValue(map, "supreme_architects_system").asBool() &&
        upgrades->isUpgradeActive(kSupremeArchitectsUpgrade)) {
        return upgrades->getSupremeArchitectsIncrement();
    }
    return 1.0f;
}

ValueVector BQTower::getUpgradeStats(const ValueMap& skill, float factor)
{
    const Value& projectile = BQUtils::getValue(skill, "proyectile");
    // Damage is read from the projectile when the skill has one and from the skill itself
    // otherwise. The last two slots, armor and health, stay empty for a tower.
    return ValueVector{isMap(projectile) ? getDamageText(projectile.asValueMap(), factor) : getDamageText(skill, factor),
                       getCooldownText(skill), Value(""), Value("")};
}

// Fills all four slots from a unit's settings. Damage and cooldown come from the first main skill
// that qualifies, so the order of "skills" matters; if none does, those two stay empty while armor
// and health are still given.
ValueVector BQTower::getSoldierUpgradeStats(const std::string& unitType)
{
    const ValueMap unit = settingsEntry(BQGameSettings::getInstance()->unitsSettings, unitType);
    const float factor = getArchitectsFactor(unit);
    Value damage("");
    Value cooldown("");
    for (const Value& value : BQUtils::getValue(unit, "skills").asValueVector()) {
        const ValueMap& skill = value.asValueMap();
        if (!BQUtils::getValue(skill, "main").asBool()) continue;
        const std::string key = BQUtils::getValue(skill, "key").asString();
        if (key == "melee" || key == "shaolin_move_to_target") {
            damage = getDamageText(skill, factor);
            cooldown = getCooldownText(skill);
            break;
        }
        const Value& projectile = BQUtils::getValue(skill, "proyectile");
        // A ranged skill counts only if its projectile is a map, since the damage is read from
        // there; a melee one was already handled above with its own damage.
        if (key != "range_unit" || !isMap(projectile)) continue;
        // The green power of a soldier that has not got it yet says nothing.
        if (BQUtils::getValue(skill, "id").asString() == "range_unit_green" && !_soldiers.empty()) {
            // Only the first soldier is asked. With no soldiers, or when the first lacks this
            // skill, the loop goes on to use the skill's figures.
            BQSkill* green = _soldiers.at(0)->getSkill("range_unit_green");
            if (green != nullptr && green->isDummy()) continue;
        }
        damage = getDamageText(projectile.asValueMap(), factor);
        cooldown = getCooldownText(skill);
        break;
    }
    return ValueVector{damage, cooldown, getArmorText(unit), getSoldierHealthValue(unit)};
}

// Finds the damage in the first place that has it: a single "damage", a "damage_min" with
// "damage_max", a modifier map, or the "damage_over_time" entry of a modifier list. With none of
// these the text is "0".
Value BQTower::getDamageText(const ValueMap& map, float factor)
{
    // Takes the level 1 value and drops the fraction after scaling. Each end of a span is scaled
    // alone, so 10 and 15 with a factor of 1.5 become "15-22".
    const auto scaled = [factor](const Value& value) {
        return static_cast<int>(static_cast<float>(BQUtils::getIntForLevel(1, value)) * factor);
    };
    if (BQUtils::hasValue(map, "damage")) return Value(std::to_string(scaled(map.at("damage"))));
    if (BQUtils::hasValue(map, "damage_min")) {
        return Value(std::to_string(scaled(map.at("damage_min"))) + "-" +
                     std::to_string(scaled(BQUtils::getValue(map, "damage_max"))));
    }
    const Value& modifier = BQUtils::getValue(map, "modifier");
    if (isMap(modifier)) return Value(std::to_string(scaled(BQUtils::getValue(modifier.asValueMap(), "damage"))));
    if (modifier.getType() == Value::Type::VECTOR) {
        for (const Value& entry : modifier.asValueVector()) {
            const ValueMap& fields = entry.asValueMap();
            if (BQUtils::getValue(fields, "key").asString() == "damage_over_time") {
                return Value(std::to_string(scaled(BQUtils::getValue(fields, "damage"))));
            }
        }
    }
    return Value("0");
}

Value BQTower::getCooldownText(const ValueMap& map)
{
    // The text is the key getCooldownKey returns for the level 1 cooldown, not the number of
    // seconds itself.
    return Value(BQUtils::getCooldownKey(BQUtils::getFloatForLevel(1, BQUtils::getValue(map, "cooldown"))));
}

Value BQTower::getArmorText(const ValueMap& map)
{
    return Value(BQUtils::getArmorKey(BQUtils::getIntForLevel(1, BQUtils::getValue(map, "armor"))));
}

// Unlike the other three figures this is a number, not a text. It adds the bonus to the level 1
// health, so it matches what the player's upgrades would give; a unit without "health" gives 0.
Value BQTower::getSoldierHealthValue(const ValueMap& map)
{
    if (!BQUtils::hasValue(map, "health")) return Value(0);
    const int health = BQUtils::getIntForLevel(1, map.at("health"));
    return Value(health + getSoldierHealthBonus(health));
}

int BQTower::getSoldierHealthBonus(int health)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (!upgrades->isUpgradeActive(kWarRationsUpgrade)) return 0;
    // Here the upgrade's value is a true percentage, hence the division: 10 on a health of 155
    // gives 15.5, cut to 15, for a total of 170.
    return static_cast<int>(upgrades->getWarRationsIncreaseHealth() * static_cast<float>(health) / 100.0f);
}

// --- The info panel ---

ValueMap BQTower::getInfo()
{
    ValueMap result;
    // Read from _pristineSettings because _settings is changed during play, for example by
    // refreshChangePowerImage.
    const Value& infoValue = BQUtils::getValue(_pristineSettings, "info");
    const ValueMap info = isMap(infoValue) ? infoValue.asValueMap() : ValueMap();
    const std::string unitName = BQUtils::getValue(info, "merge_unit_info").asString();
    const std::string soldierName = BQUtils::getValue(info, "merge_soldier_info").asString();
    if (_mainSkill != nullptr) result = _mainSkill->getInfo();
    const engine::Vector<BQUnit*> units = getUnits();
    // Soldiers are tried only when no unit name is given or the tower has no units. If there are
    // units but none has the name, the result keeps just the main skill's info.
    if (!unitName.empty() && !units.empty()) {
        for (BQUnit* unit : units) {
            if (unit->getName() != unitName) continue;
            result = BQUtils::mergeValueMap(unit->getInfo(), result);
            break;
        }
    } else if (!soldierName.empty()) {
        for (BQUnit* soldier : _soldiers) {
            // Soldiers already removed are passed over, so the panel takes its figures from one
            // still in the game.
            if (soldier->getName() != soldierName || soldier->isRemoved()) continue;
            result = BQUtils::mergeValueMap(soldier->getInfo(), result);
            break;
        }
    }
    // Set after the merges, so the tower's own "info" map stands under this key even if a skill or
    // unit brought one.
    if (!info.empty()) result["basic_info"] = Value(info);
    return result;
}
