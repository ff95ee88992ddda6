// BQLayerEntities: the unit and tower lists by army, the range queries, area damage, spawning, objects by id.
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Keeps the level's units in an allied and an enemy list and its towers in a third, and answers
// searches over them, deals area damage and spawns new units. Queries take a copy of a list,
// filter it by state and by the caller's condition, and hand back units, towers or BQTarget
// objects. Units enter the lists through registerEntity, usually by way of addEntity, and must go
// through refreshUnitArmy when their army changes, since the side is read from the list and not
// from the unit. The spawn methods join both halves: they create a unit, place it on a path if
// needed and then list it.
constexpr float kTowerPickRange = 80.0f;

bool isCandidate(BQUnit* unit)
{
    // The common filter of the unit searches. Being alive isn't tested here, so a caller to whom
    // that matters must put it in its own condition.
    return unit->isActive() && !unit->isInPathMargin() && unit->canBeTargeted();
}

// The caller's required function is missing: a caller error, answered with nothing.
bool missing(bool isMissing, const char* query, const char* what)
{
    // Hands the test result back, so a query can log and leave in a single line.
    if (isMissing) engine::log("ERROR: BQLayerEntities::%s: %s == nullptr", query, what);
    return isMissing;
}

engine::Vector<BQTarget*> targetsOf(const std::vector<BQUnit*>& units)
{
    engine::Vector<BQTarget*> targets;
    for (BQUnit* unit : units) {
        // A unit for which no target can be created is left out, so the result may be shorter than
        // the input.
        if (BQTarget* target = BQTarget::create(unit)) targets.pushBack(target);
    }
    return targets;
}

// Whether a later unit takes the place of the kept one in a single-best search of type 1 (fewest nodes left)
// or any other type (most nodes left).
bool replacesKept(BQUnit* kept, BQUnit* later, int searchType)
{
    // A kept unit that is off the path gives way to any later one, and a later unit off the path
    // can't displace one that is on it.
    if (!kept->isOnPath()) return true;
    if (!later->isOnPath()) return false;
    // Strict comparisons let the earlier unit win a tie. With 12 nodes left on the kept unit and 9
    // on the later one, the search close to the exit switches and the opposite search doesn't.
    return searchType == BQLayerEntities::kSearchCloseToExit ? later->getRemainingNodes() < kept->getRemainingNodes()
                                                             : later->getRemainingNodes() > kept->getRemainingNodes();
}

// The sum divided by the count: multiplying by its inverse would round differently.
Vec2 meanOf(const Vec2& sum, int count)
{
    return Vec2(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
}

} // namespace

// --- Lists ---

engine::Vector<BQUnit*> BQLayerEntities::getUnits(int army) const
{
    if (army == BQArmy::kBoth) {
        // Both sides together are shuffled, so that a search which stops early doesn't favour the
        // allied units at the front.
        engine::Vector<BQUnit*> both = _alliedUnits;
        both.pushBack(_enemyUnits);
        BQUtils::shuffle(both);
        return both;
    }
    // The list is returned by value: callers can kill, move or remove units while looping over the
    // result without disturbing the loop.
    return BQArmy::isPlayerSide(army) ? _alliedUnits : _enemyUnits;
}

// Asking for no shuffle keeps list order for a single army only, since getUnits has already mixed
// the list for kBoth.
engine::Vector<BQUnit*> BQLayerEntities::queryList(int army, bool shuffle) const
{
    engine::Vector<BQUnit*> units = getUnits(army);
    if (shuffle) BQUtils::shuffle(units);
    return units;
}

void BQLayerEntities::addEntity(BQGameObject* object, engine::Node* parent)
{
    registerEntity(object);
    // An object that already has a parent stays where it is, and the parent argument is then
    // ignored. Without a parent argument the layer itself takes the object.
    if (object != nullptr && object->getParent() == nullptr) (parent != nullptr ? parent : this)->addChild(object);
}

void BQLayerEntities::registerEntity(BQGameObject* object)
{
    auto* unit = dynamic_cast<BQUnit*>(object);
    if (unit == nullptr) {
        engine::log("ERROR: BQLayerEntities::registerEntity: not a unit");
        return;
    }
    const int army = unit->getArmyType();
    if (army != BQArmy::kEnemy && army != BQArmy::kPlayer) {
        engine::log("BQLayerEntities::registerEntity: %s of army %d listed with the player's side",
                    unit->getName().c_str(), army);
    }
    engine::Vector<BQUnit*>& list = listOfArmy(army);
    // Registering a unit twice leaves one entry, so calling registerEntity and then addEntity for
    // the same unit does no harm.
    if (!list.contains(unit)) list.pushBack(unit);
}

void BQLayerEntities::removeEntity(BQGameObject* object)
{
    if (object == nullptr) return;
    // The lists may hold the last reference.
    object->retain();
    if (auto* unit = dynamic_cast<BQUnit*>(object)) {
        // Both lists are searched, because the unit's army may have changed since it was listed.
        _alliedUnits.eraseObject(unit);
        _enemyUnits.eraseObject(unit);
        // Clears the hero pointer along with the unit, so that it doesn't point to an object that
        // may be gone after the release below.
        if (unit == _hero) _hero = nullptr;
    }
    object->removeFromParentAndCleanup(true);
    object->release();
}

// Moves a unit to the list of its present army, so call it after the army type has changed. The
// unit must not be null.
void BQLayerEntities::refreshUnitArmy(BQUnit* unit)
{
    engine::Vector<BQUnit*>& now = listOfArmy(unit->getArmyType());
    // Comparing addresses works because listOfArmy gives a reference to one of the two member
    // lists, not a copy.
    engine::Vector<BQUnit*>& other = &now == &_alliedUnits ? _enemyUnits : _alliedUnits;
    // Erasing from the old list may drop the last reference before the new list takes its own, so
    // one is held across the move.
    unit->retain();
    other.eraseObject(unit);
    if (!now.contains(unit)) now.pushBack(unit);
    unit->release();
}

// Takes the unit out of the searches only. It stays in the scene and, unlike in removeEntity,
// _hero is left as it is.
void BQLayerEntities::unlistUnit(BQUnit* unit)
{
    if (unit == nullptr) return;
    unit->retain();
    _alliedUnits.eraseObject(unit);
    _enemyUnits.eraseObject(unit);
    unit->release();
}

void BQLayerEntities::addTower(BQTower* tower)
{
    if (tower == nullptr) return;
    _towers.pushBack(tower);
    if (tower->getParent() == nullptr) addChild(tower);
}

void BQLayerEntities::removeTower(BQTower* tower)
{
    if (tower == nullptr) return;
    // Held until the end, because the list and the parent may own the only other references.
    tower->retain();
    _towers.eraseObject(tower);
    tower->removeFromParentAndCleanup(true);
    tower->release();
}

BQTower* BQLayerEntities::getTowerOnHolder(int holderIndex) const
{
    // Holders are known by index and towers by base position, so the two are matched through the
    // holder's stored position. The match is exact, and a tower already marked as removed doesn't
    // occupy its holder.
    const auto holder = _holderPositions.find(holderIndex);
    if (holder == _holderPositions.end()) return nullptr;
    for (BQTower* tower : _towers) {
        if (!tower->isRemoved() && tower->getBasePosition() == holder->second) return tower;
    }
    return nullptr;
}

// --- Unit queries ---

engine::Vector<BQTarget*> BQLayerEntities::findUnits(int army, int maxCount, int searchType,
                                                     const UnitCondition& extraConditions) const
{
    if (missing(!extraConditions, "findUnits", "extraConditions")) return {};
    // Only the random search shuffles. For it, stopping at maxCount then amounts to a random
    // choice among the fitting units.
    const engine::Vector<BQUnit*> units = queryList(army, searchType == kSearchRandom);
    std::vector<BQUnit*> found;
    BQUnit* best = nullptr;
    for (BQUnit* unit : units) {
        if (!isCandidate(unit) || !extraConditions(unit)) continue;
        switch (searchType) {
        case kSearchNormal:
        case kSearchRandom:
            found.push_back(unit);
            // Here a maxCount of 0 means no limit, so the loop runs to the end and the whole list
            // is returned below.
            if (maxCount != 0 && static_cast<int>(found.size()) >= maxCount) return targetsOf(found);
            break;
        // The two health searches keep a single unit whatever maxCount says, and the earlier one
        // wins a tie.
        case kSearchMostFullHealth:
            if (best == nullptr || unit->getMaxHealth() > best->getMaxHealth()) best = unit;
            break;
        case kSearchMostHealth:
            if (best == nullptr || unit->getHealth() > best->getHealth()) best = unit;
            break;
        default:
            // One unit can be picked in a single pass. For any other count the units are collected
            // first and, if there are too many, sorted and cut below.
            if (maxCount != 1) {
                found.push_back(unit);
            } else if (best == nullptr || replacesKept(best, unit, searchType)) {
                best = unit;
            }
            break;
        }
    }
    // Set only by the searches that keep a single unit, and those leave the found list empty.
    if (best != nullptr) return targetsOf({best});
    // Sorting serves only to decide who is cut. If the units fit within maxCount, or it is 0, they
    // come back in list order and callers can't rely on them being ranked.
    if (searchType != kSearchNormal && searchType != kSearchRandom && maxCount > 0 &&
        static_cast<int>(found.size()) > maxCount) {
        // Units walking their path first, by nodes left; the others after them, in list order.
        const bool fewestFirst = searchType == kSearchCloseToExit;
        std::stable_sort(found.begin(), found.end(), [fewestFirst](BQUnit* a, BQUnit* b) {
            const bool aOnPath = a->getWalkType() == BQUnit::kPathWalker;
            const bool bOnPath = b->getWalkType() == BQUnit::kPathWalker;
            if (aOnPath != bOnPath) return aOnPath;
            // Two units off the path count as equal, which the sort needs for a consistent order
            // and which keeps them in list order. With maxCount 2 and path walkers A (9 nodes
            // left) and C (4 left) plus B off the path, the search close to the exit returns C,
            // then A.
            if (!aOnPath) return false;
            return fewestFirst ? a->getRemainingNodes() < b->getRemainingNodes()
                               : a->getRemainingNodes() > b->getRemainingNodes();
        });
        found.resize(static_cast<std::size_t>(maxCount));
    }
    return targetsOf(found);
}

bool BQLayerEntities::hasUnits(int army, int count, const UnitCondition& extraConditions) const
{
    if (missing(!extraConditions, "hasUnits", "extraConditions")) return false;
    int found = 0;
    for (BQUnit* unit : getUnits(army)) {
        if (!isCandidate(unit) || !extraConditions(unit)) continue;
        // Stops at the unit that reaches the count, so the condition may not be called for the
        // rest and shouldn't be used for side effects.
        if (++found == count) return true;
    }
    return false;
}

void BQLayerEntities::findUnitsAndRunMethod(int army, int count, const UnitCondition& method,
                                            const CountCallback& onFinished) const
{
    if (missing(!method, "findUnitsAndRunMethod", "method")) return;
    int counted = 0;
    for (BQUnit* unit : getUnits(army)) {
        if (!isCandidate(unit)) continue;
        // The method runs on each candidate, but only calls that return true count towards the
        // limit. As the counter is compared after it has grown, a count of 0 is not reached and
        // all candidates are visited.
        if (method(unit) && ++counted == count) break;
    }
    // Reports how many calls succeeded, even if that is 0. It isn't called when the method itself
    // is missing.
    if (onFinished) onFinished(counted);
}

BQTarget* BQLayerEntities::findCrowdsOfUnits(int army, int count, bool findLargest,
                                             const UnitCondition& extraConditions,
                                             const CrowdCondition& candidateConditions, bool shuffle) const
{
    // One of the two conditions is enough. A missing extraConditions accepts any candidate as
    // centre, and a missing candidateConditions puts every other candidate in the crowd.
    if (missing(!extraConditions && !candidateConditions, "findCrowdsOfUnits",
                "extraConditions && extraConditionsCandidates")) {
        return nullptr;
    }
    const engine::Vector<BQUnit*> units = queryList(army, shuffle);
    BQTarget* result = nullptr;
    int bestSize = 0;
    for (BQUnit* centre : units) {
        if (!isCandidate(centre) || (extraConditions && !extraConditions(centre))) continue;
        // A single unit already makes the crowd, so the first fitting centre is returned, without
        // an average position being set.
        if (count == 1) return BQTarget::create(centre);
        // The centre counts as a member and its position goes into the mean. With a centre at (0,
        // 0) and members at (30, 0) and (60, 30), the sum is (90, 30) and the average position
        // (30, 10).
        int size = 1;
        Vec2 sum = centre->getPosition();
        for (BQUnit* other : units) {
            if (other == centre || !isCandidate(other)) continue;
            // Membership is judged from this centre's position, so the same unit may belong to the
            // crowds of several centres.
            if (candidateConditions && !candidateConditions(other, centre->getPosition())) continue;
            ++size;
            sum += other->getPosition();
            // Unless the largest crowd is wanted, the search ends as soon as one is big enough.
            // The average then covers just the members counted so far, not further units nearby.
            if (size == count && !findLargest) {
                BQTarget* target = BQTarget::create(centre);
                if (target != nullptr) target->setAveragePosition(meanOf(sum, count));
                return target;
            }
        }
        // The strict comparison keeps the first of several equally large crowds. bestSize is
        // raised only once a target exists, so a centre without one doesn't shut out smaller
        // crowds.
        if (size >= count && (result == nullptr || size > bestSize)) {
            if (BQTarget* target = BQTarget::create(centre)) {
                target->setAveragePosition(meanOf(sum, size));
                result = target;
                bestSize = size;
            }
        }
    }
    return result;
}

void BQLayerEntities::sortUnitsByMaxHealth(engine::Vector<BQUnit*>& units, bool ascending)
{
    std::stable_sort(units.begin(), units.end(), [ascending](BQUnit* a, BQUnit* b) {
        return ascending ? a->getMaxHealth() < b->getMaxHealth() : a->getMaxHealth() > b->getMaxHealth();
    });
}

// No state is tested, so units that are inactive, dead or can't be targeted are included if they
// carry the modifier.
engine::Vector<BQUnit*> BQLayerEntities::getUnitsWithModifier(int army, const std::string& modifierKey) const
{
    engine::Vector<BQUnit*> found;
    for (BQUnit* unit : getUnits(army)) {
        if (unit->hasModifierWithKey(modifierKey)) found.pushBack(unit);
    }
    return found;
}

BQUnit* BQLayerEntities::findUnitAtPosition(const Vec2& point, int army, float range) const
{
    // Returns the first match in list order, not the nearest. Unlike the searches built on
    // isCandidate it also accepts units in the path margin.
    for (BQUnit* unit : getUnits(army)) {
        if (unit->isActive() && unit->canBeTargeted() &&
            BQUtils::isInRangeBand(unit->getHitPosition(), point, 0.0f, range)) {
            return unit;
        }
    }
    return nullptr;
}

// --- Tower queries ---

engine::Vector<BQTower*> BQLayerEntities::operationalTowers(int army) const
{
    engine::Vector<BQTower*> towers;
    for (BQTower* tower : _towers) {
        if (tower->isOperational() && tower->getArmyType() == army) towers.pushBack(tower);
    }
    return towers;
}

engine::Vector<BQTower*> BQLayerEntities::findTowers(int army, int maxCount, bool shuffle,
                                                     const TowerCondition& extraConditions) const
{
    if (missing(!extraConditions, "findTowers", "extraConditions")) return {};
    engine::Vector<BQTower*> towers = _towers;
    // Shuffling before the filter makes the towers kept under maxCount a random choice.
    if (shuffle) BQUtils::shuffle(towers);
    engine::Vector<BQTower*> found;
    for (BQTower* tower : towers) {
        if (!tower->isOperational() || tower->getArmyType() != army || !extraConditions(tower)) continue;
        found.pushBack(tower);
        // The size is at least 1 here, so a maxCount of 0 doesn't match and all fitting towers are
        // returned.
        if (static_cast<int>(found.size()) == maxCount) break;
    }
    return found;
}

bool BQLayerEntities::hasTowers(int army, int count, const TowerCondition& extraConditions) const
{
    if (missing(!extraConditions, "hasTowers", "extraConditions")) return false;
    int found = 0;
    for (BQTower* tower : operationalTowers(army)) {
        if (extraConditions(tower) && ++found == count) return true;
    }
    return false;
}

void BQLayerEntities::findTowersAndRunMethod(int army, int count, const Vec2& nearPoint,
                                             const TowerCondition& method, bool shuffle) const
{
    if (missing(!method, "findTowersAndRunMethod", "method")) return;
    engine::Vector<BQTower*> towers = _towers;
    // Vec2() stands for no point, and the towers then keep list order. The origin itself can't be
    // asked for as a point.
    if (!(nearPoint == Vec2())) {
        std::stable_sort(towers.begin(), towers.end(), [&nearPoint](BQTower* a, BQTower* b) {
            return nearPoint.distance(a->getEffectivePosition()) < nearPoint.distance(b->getEffectivePosition());
        });
    }
    // Runs after the sort, so a caller that wants the nearest towers first must not ask for a
    // shuffle.
    if (shuffle) BQUtils::shuffle(towers);
    int counted = 0;
    for (BQTower* tower : towers) {
        if (!tower->isOperational() || tower->getArmyType() != army) continue;
        // Only successful calls count, as in findUnitsAndRunMethod, and a count of 0 lets the
        // method run on all the towers that fit.
        if (method(tower) && ++counted == count) return;
    }
}

BQTower* BQLayerEntities::findTowerAtPosition(const Vec2& point) const
{
    for (BQTower* tower : _towers) {
        // The first operational tower within 80 of the point is taken, of either army, even if a
        // later one is closer.
        if (tower->isOperational() && BQUtils::isInRangeBand(tower->getPosition(), point, 0.0f, kTowerPickRange)) {
            return tower;
        }
    }
    return nullptr;
}

// --- Damage and armies ---

void BQLayerEntities::doAreaDamage(const Vec2& center, int range, int damageMin, int damageMax, int damageType,
                                   int army, bool explodeKills, const Value& modifier, int maxTargets,
                                   int armorPenetration, BQUnit* excludedUnit, bool includeFlying,
                                   const DamageCallback& onDamaged, int modifierLevel)
{
    // Counts the units affected, for maxTargets. Since getUnits gives a copy, units that die or
    // change sides from the damage don't upset the loop.
    int hit = 0;
    for (BQUnit* unit : getUnits(army)) {
        if (unit == excludedUnit || !unit->isActive() || !unit->canBeTargeted() || unit->isDead()) continue;
        if (unit->isFlying() && !includeFlying) continue;
        if (!BQUtils::isInRange(unit->getFloorPosition(), range, center)) continue;
        // With damageMax at 0 or below no damage is dealt, which allows an area effect that
        // applies only a modifier.
        if (damageMax > 0) {
            // Rolled anew for each unit, so units in the same blast may take different damage.
            const int damage = BQUtils::randomInt(damageMin, damageMax);
            // Bosses take the plain damage route even when the attack makes its victims explode.
            if (explodeKills && !unit->isBoss()) {
                unit->explodeWithDefaultFx(damage, damageType, armorPenetration, onDamaged);
            } else {
                unit->receiveDamage(damage, damageType, armorPenetration, onDamaged);
            }
        }
        if (modifier.getType() != Value::Type::NONE) {
            BQModifierFactory::getInstance()->applyModifiers(unit, modifier, modifierLevel, false, BQArmy::kNoSource);
        }
        // A negative maxTargets means no limit. With 3, the method returns after the third unit in
        // range, whether it took damage, a modifier or both.
        if (maxTargets >= 0 && ++hit >= maxTargets) return;
    }
}

void BQLayerEntities::killArmy(int army, bool includeSwapped)
{
    engine::Vector<BQUnit*> units = getUnits(army);
    // Units carrying the swap_army modifier are listed on the opposite side, so they are fetched
    // from there. For kBoth they are already in the copy.
    if (includeSwapped && army != BQArmy::kBoth) units.pushBack(getUnitsWithModifier(getOppositeArmy(army), "swap_army"));
    for (BQUnit* unit : units) {
        // Tested at each unit's turn, so one that died as a result of an earlier death isn't
        // killed twice.
        if (!unit->isDead()) unit->die(true, true, true, false);
    }
}

bool BQLayerEntities::hasLivingEnemies() const
{
    // Looks from the end of the list, where new units are added, and stops at the first one alive.
    return std::any_of(_enemyUnits.rbegin(), _enemyUnits.rend(), [](BQUnit* unit) { return !unit->isDead(); });
}

int BQLayerEntities::getOppositeArmy(int army)
{
    return BQArmy::getOpposite(army);
}

int BQLayerEntities::getTargetArmy(int army, int relation)
{
    // Relation 2 gives both armies and 1 the caller's own; any other value gives the opposite
    // army.
    if (relation == 2) return BQArmy::kBoth;
    return relation == 1 ? army : getOppositeArmy(army);
}

// --- Spawning ---

void BQLayerEntities::startSpawnSkill(BQUnit* unit, const std::string& id)
{
    // The unit spawn skill is the one kind registered under "spawn".
    BQSkill* skill = unit->getSkill(id);
    // An unknown id or a skill of another kind is passed over silently, so callers may pass a name
    // the unit doesn't have.
    if (skill != nullptr && skill->getKey() == "spawn") skill->start();
}

BQUnit* BQLayerEntities::spawnUnit(const std::string& key, int army, const Vec2& position, bool startSpawn,
                                   int walkDirection, const std::string& spawnSkillName, int level)
{
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, position, nullptr, army, 0, walkDirection, level);
    if (unit == nullptr) {
        engine::log("ERROR: BQLayerEntities::spawnUnit: no unit %s", key.c_str());
        return nullptr;
    }
    // The unit is listed and in the scene before its spawn skill starts.
    addEntity(unit, nullptr);
    if (startSpawn) startSpawnSkill(unit, spawnSkillName);
    return unit;
}

// Builds a unit on a path but doesn't list it or add it to the scene; the caller must pass it to
// addEntity.
BQUnit* BQLayerEntities::createUnitOnPath(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex,
                                          int army, const Vec2& position, int gems, int walkDirection)
{
    const std::shared_ptr<BQPath> path = getPath(pathIndex);
    const std::shared_ptr<BQPath::Nodes> nodes =
        path != nullptr && subPathIndex >= 0 && subPathIndex < path->getSubpathCount() ? path->getSubpath(subPathIndex)
                                                                                       : nullptr;
    const int count = nodes != nullptr ? static_cast<int>(nodes->size()) : 0;
    // Checked before the factory is called, so a bad position creates no unit. A bad path index
    // leaves two log lines, one from getPath and one from here.
    if (nodes == nullptr || nodeIndex < 0 || nodeIndex >= count) {
        engine::log("ERROR: BQLayerEntities: no path position (%d, %d, %d) for %s", pathIndex, subPathIndex,
                    nodeIndex, key.c_str());
        return nullptr;
    }
    // Vec2() means no position of its own, and the unit then starts on the node.
    const Vec2 start = position == Vec2() ? (*nodes)[static_cast<std::size_t>(nodeIndex)] : position;
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, start, nullptr, army, gems, walkDirection, 1);
    if (unit == nullptr) {
        engine::log("ERROR: BQLayerEntities: no unit %s", key.c_str());
        return nullptr;
    }
    bqDataPath data;
    data.pathIndex = pathIndex;
    data.subPathIndex = subPathIndex;
    // The unit stands on its node already, so its path data names the next one, held at the last:
    // on 40 nodes, a start at 5 gives 6 and a start at 39 stays 39.
    data.nodeIndex = std::min(nodeIndex + 1, count - 1);
    unit->setPositionwithData(data);
    unit->updatePathMarginFlag();
    updatePathSegments(unit);
    return unit;
}

BQUnit* BQLayerEntities::spawnUnitOnPath(const BQPathSpawn& spawn)
{
    BQUnit* unit = createUnitOnPath(spawn.key, spawn.pathIndex, spawn.subPathIndex, spawn.nodeIndex, spawn.army,
                                    spawn.position, spawn.gems, spawn.walkDirection);
    if (unit == nullptr) return nullptr;
    if (spawn.noGold) unit->setGold(0);
    // The skill starts before the unit is listed, the other way round from spawnUnit.
    if (spawn.startSpawnSkill) startSpawnSkill(unit, spawn.spawnSkillName);
    addEntity(unit, nullptr);
    return unit;
}

BQUnit* BQLayerEntities::spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex,
                                             int army, const Vec2& position, int walkDirection)
{
    // Passes Vec2() so that the unit is first set up on the node, then moves it. The unit keeps
    // the path data of that node while standing at a position that may lie off the path.
    BQUnit* unit = createUnitOnPath(key, pathIndex, subPathIndex, nodeIndex, army, Vec2(), 0, walkDirection);
    if (unit == nullptr) return nullptr;
    unit->setPosition(position);
    startSpawnSkill(unit, "spawn");
    // Runs in addition to the spawn skill, if the unit has an entry skill; startOrQueueSkill lets
    // it wait its turn.
    if (BQSkill* entry = unit->getSpawnEntrySkill()) unit->startOrQueueSkill(entry);
    addEntity(unit, nullptr);
    return unit;
}

BQUnit* BQLayerEntities::spawnHero(const std::string& heroKey, int army)
{
    Vec2 position = _heroPosition;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // On the tutorial level the hero starts 103 further along x once the tutorial has been viewed.
    // Without a gameplay scene the stored position is used unchanged.
    if (scene != nullptr && scene->isTutorialLevel() && BQGameSave::getInstance()->isTutorialViewed()) {
        position += Vec2(103.0f, 0.0f);
    }
    BQUnit* hero = BQUnitFactory::getInstance()->createUnit(heroKey, position, nullptr, army, 0, 0, 1);
    if (hero == nullptr) {
        engine::log("ERROR: BQLayerEntities::spawnHero: no hero %s", heroKey.c_str());
        return nullptr;
    }
    // Set only after the unit exists, so a failed spawn keeps the previous hero. A hero already in
    // place is replaced in the pointer but not removed from the lists or the scene.
    _hero = hero;
    addEntity(hero, nullptr);
    return hero;
}

void BQLayerEntities::updatePathSegments(BQUnit* unit)
{
    _pathSegmentController.checkUnit(unit);
}

engine::Vector<BQCommonObject*> BQLayerEntities::createTutorialEnemyGlows()
{
    engine::Vector<BQCommonObject*> glows;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const engine::Vector<BQUnit*> enemies = _enemyUnits;
    for (BQUnit* enemy : enemies) {
        if (enemy->isDead()) continue;
        const ValueMap settings = BQGameSettings::getInstance()->getCommonSettings("tutorial_enemy_glow", 1);
        BQCommonObject* glow =
            BQCommonObjectFactory::getInstance()->create(settings, enemy->getPosition(), nullptr, nullptr);
        if (glow == nullptr) continue;
        // Glows go to the scene's decals, or to this layer when there is no gameplay scene.
        if (scene != nullptr) {
            scene->addToDecals(glow);
        } else {
            addChild(glow);
        }
        // The result holds just the glows that were made, so it can be shorter than the number of
        // living enemies and its indices don't match the enemy list.
        glows.pushBack(glow);
    }
    return glows;
}

// --- Objects by id, hero level ---

void BQLayerEntities::registerObjectId(const std::string& id, engine::Node* object)
{
    if (object == nullptr) return;
    // Taken before the old entry is released: registering the same object again under its id could
    // otherwise destroy it in between.
    object->retain();
    auto entry = _objectsById.find(id);
    if (entry != _objectsById.end()) {
        // An id names one object at a time, so a second registration replaces the first and gives
        // back its reference.
        entry->second->release();
        entry->second = object;
    } else {
        _objectsById.emplace(id, object);
    }
}

engine::Node* BQLayerEntities::getObjectById(const std::string& id) const
{
    const auto entry = _objectsById.find(id);
    // The pointer is lent. The map holds the reference, so a caller that keeps the object past a
    // new registration of the id or the end of the layer must retain it.
    return entry != _objectsById.end() ? entry->second : nullptr;
}

float BQLayerEntities::getHeroLevelFactor(int heroLevel) const
{
    // Equal levels need no table, so the lookups below get a difference of at least 1. With stage
    // level 5, hero level 3 asks getMultiplierBottom(2) and hero level 8 asks getMultiplierTop(3).
    if (heroLevel == _heroStageLevel) return 1.0f;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    return heroLevel < _heroStageLevel ? heroes->getMultiplierBottom(_heroStageLevel - heroLevel)
                                       : heroes->getMultiplierTop(heroLevel - _heroStageLevel);
}
