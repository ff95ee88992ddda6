/*
 * Dresses the base tower with small idling figures and sells one upgrade that exists as no skill
 * of its own. After the base init, init builds the mages and the gem from the tower's settings,
 * hidden if the tower has a "build" skill, and createContent shows them later. The three skill
 * overrides answer for "inner_volatily" with a counter kept here and hand other ids to the base.
 * Buying a level edits the level settings of the "range_locked" skill, which therefore has to
 * exist on the tower.
 */
#include "game/entities/BQTowerDarkArmyBlazingWatcher.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;

namespace {

// Ids are compared with this exact spelling, and readBoughtUpgradeData appends it to "cost_" and
// "max_level_" to find the settings, so it must change together with the content.
const char* const kInnerVolatility = "inner_volatily";
constexpr int kMageZ = 1;
constexpr int kGemZ = 2;

// A figure of the tower from its settings, standing at its "position", looping "idle".
BQGameObject* createIdlingFigure(const ValueMap& settings)
{
    const Value& position = BQUtils::getValue(settings, "position");
    // A "position" that is missing or not a map places the figure at a default Vec2 instead of
    // failing.
    BQGameObject* figure = BQGameObject::create(
        settings, position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : engine::Vec2());
    if (figure == nullptr) return nullptr;
    if (engine::ActionInterval* idle = figure->createAnimate("idle")) figure->runAction(engine::RepeatForever::create(idle));
    return figure;
}

} // namespace

BQTowerDarkArmyBlazingWatcher::~BQTowerDarkArmyBlazingWatcher()
{
    _mages.clear();
}

bool BQTowerDarkArmyBlazingWatcher::init(ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
                                         engine::Vec2 rallyPoint)
{
    if (!BQTower::init(std::move(settings), terrain, position, rallyPoint)) return false;
    createMages();
    createGem();
    return true;
}

void BQTowerDarkArmyBlazingWatcher::createMages()
{
    const Value& list = BQUtils::getValue(_settings, "mages");
    if (list.getType() != Value::Type::VECTOR) return;
    const bool building = hasSkill("build");
    engine::Vector<BQGameObject*> mages;
    for (const Value& entry : list.asValueVector()) {
        BQGameObject* mage = createIdlingFigure(entry.asValueMap());
        // An entry whose figure cannot be made is skipped, so _mages may be shorter than the
        // "mages" list and its indexes need not match it.
        if (mage == nullptr) continue;
        if (building) mage->setVisible(false);
        addChild(mage, kMageZ);
        mages.pushBack(mage);
    }
    setMages(mages);
}

void BQTowerDarkArmyBlazingWatcher::createGem()
{
    BQGameObject* gem = createIdlingFigure(BQUtils::getValue(_settings, "gem").asValueMap());
    // Stored before the check, so a failed gem leaves _gem null, which createContent tests.
    setGem(gem);
    if (gem == nullptr) {
        engine::log("ERROR: BQTowerDarkArmyBlazingWatcher: \"%s\" could not make its \"gem\"", getName().c_str());
        return;
    }
    if (hasSkill("build")) gem->setVisible(false);
    addChild(gem, kGemZ);
}

void BQTowerDarkArmyBlazingWatcher::createContent()
{
    BQTower::createContent();
    if (_gem == nullptr) return;
    _gem->setVisible(true);
    for (BQGameObject* mage : _mages) mage->setVisible(true);
}

int BQTowerDarkArmyBlazingWatcher::getSkillUpgradeCount(const std::string& id)
{
    return id == kInnerVolatility ? _innerVolatilityLevel : BQTower::getSkillUpgradeCount(id);
}

ValueMap BQTowerDarkArmyBlazingWatcher::readLevelData(const std::string& skillId)
{
    if (skillId != kInnerVolatility) return BQTower::readLevelData(skillId);
    return readBoughtUpgradeData(getSkill("range_locked"), kInnerVolatility, _innerVolatilityLevel);
}

void BQTowerDarkArmyBlazingWatcher::upgradeSkill(const std::string& skillId)
{
    if (skillId != kInnerVolatility) {
        BQTower::upgradeSkill(skillId);
        return;
    }
    // Raised first, because the object picked below is the one for the new level: the first
    // purchase reads level 1.
    ++_innerVolatilityLevel;
    BQSkill* beam = getSkill("range_locked");
    // One branch is a temporary, so the conditional yields a map of its own, which this reference
    // keeps alive for as long as objects is used.
    const ValueMap& config = beam != nullptr ? BQUtils::getValue(beam->getSettings(), "proyectile").asValueMap()
                                             : ValueMap();
    const Value& objects = BQUtils::getValue(config, "object_on_death_disabled");
    if (objects.getType() != Value::Type::MAP && objects.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQTowerDarkArmyBlazingWatcher: \"%s\" has no \"range_locked\" with "
                    "\"object_on_death_disabled\"",
                    getName().c_str());
        return;
    }
    // Works on a copy of the level settings, adds only "object_on_death" to its "proyectile", and
    // then assigns the whole copy back.
    ValueMap work = beam->getLevelSettings();
    Value& projectile = work["proyectile"];
    if (projectile.getType() != Value::Type::MAP) projectile = Value(ValueMap());
    projectile.asValueMap()["object_on_death"] = Value(BQUtils::getMapForLevel(_innerVolatilityLevel, objects));
    beam->getLevelSettings() = work;
}
