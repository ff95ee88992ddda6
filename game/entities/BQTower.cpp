/*
 * Runs a tower from its settings: init() places the node and either makes the content at once or
 * leaves that to a later createContent(), and removeFromGame() takes it all apart. In between,
 * fixed steps drive skills and modifiers, and a finished skill passes the turn to the next
 * shooter. The ground point and the shifted node position are kept apart; the decal, the holder
 * cache lookup and the searches round the tower use the ground point.
 */
#include "game/entities/BQTower.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTowerUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQTower::BQTower()
{
    _joinsFixedUpdate = true;
}

BQTower::~BQTower()
{
    _swapSkills.clear();
}

bool BQTower::init(ValueMap settings, bqTerrainType terrain, Vec2 position, Vec2 rallyPoint)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    _contentCreated = false;
    _canBeSelected = BQUtils::getBool(_settings, "can_be_selected", true);
    _modifierAffectSoldiers = BQUtils::getValue(_settings, "modifier_affect_soldiers").asBool();
    // The ground point has to be stored before the offset is added: at (100, 200) with an offset
    // of (0, 10) the base stays (100, 200) and the node moves to (100, 210). createDecal() and
    // findHolderCache() below read the base.
    setBasePosition(getPosition());
    setPosition(getPosition() + getPositionOffset());
    _rallyPoint = rallyPoint;
    _terrainType = terrain;
    const Value& quickMenu = BQUtils::getValue(_settings, "quickmenu");
    if (quickMenu.getType() != Value::Type::NONE) {
        const Value& offset = BQUtils::getValue(quickMenu.asValueMap(), "offset");
        setQuickMenuOffset(offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
    }
    _goldSpent = 0;
    _disableDecal = BQUtils::getValue(_settings, "disable_decal").asBool();
    createDecal();
    // With a "build" skill _contentCreated stays false here, so canAct() and isOperational()
    // answer false for now.
    if (getSkillByKey("build") == nullptr) createContent();
    findHolderCache();
    detectRallyAction();
    _touchListener = engine::EventListenerTouchAllAtOnce::create();
    _touchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches, engine::Event* event) {
        handleTouch(touches, event);
    };
    _touchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& touches, engine::Event* event) {
        onTouchesCancelled(touches, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    // Walks a copy, so that a skill changing the list in onOwnerReady() does not upset the loop.
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) skill->onOwnerReady();
    return true;
}

void BQTower::createContent()
{
    // Set first, so that canAct() already answers true while the shooters, soldiers and other
    // objects are made.
    _contentCreated = true;
    playIdleAnimation();
    createShooters();
    createSoldiers();
    createDecos();
    createUnits();
    playBuildTaunt();
}

void BQTower::createAnimations()
{
    const Value& frame = BQUtils::getValue(_settings, "single_frame");
    if (frame.getType() != Value::Type::NONE) {
        // playIdleAnimation() returns early for this kind, which keeps the single frame from being
        // replaced.
        _animationKind = kNoAnimation;
        setSpriteFrame(frame.asString());
        return;
    }
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
}

void BQTower::readCustomFills()
{
    // The defaults come first, so that an entry of the same name in "custom_fills" replaces them.
    setCustomFill("isHolder", 0);
    setCustomFill("canBeAffectedByDamage", 1);
    setCustomFill("canBeAffectedByRange", 1);
    for (const auto& fill : BQUtils::getValue(_settings, "custom_fills").asValueMap()) {
        setCustomFill(fill.first, fill.second.asBool() ? 1 : 0);
    }
}

void BQTower::fixedUpdate(float dt)
{
    if (_host != nullptr && !_host->canAct()) return;
    _deltaTime = dt;
    updateSkills();
    // A skill may have removed the tower during updateSkills(); its modifiers must not step after
    // that.
    if (!isRemoved()) updateModifiers();
}

void BQTower::cleanup()
{
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

void BQTower::onSkillFinished()
{
    playIdleAnimation();
    if (!_shooters.empty()) {
        // With three shooters the index goes 0, 1, 2, 0.
        _currentShooterIndex = _currentShooterIndex + 1 < static_cast<int>(_shooters.size()) ? _currentShooterIndex + 1 : 0;
    }
    // Looked up at each finish: the skill list may change under the tower.
    if (BQSkill* idleShooters = getSkillByKey("idle_shooters")) idleShooters->resetCooldown();
}

void BQTower::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    auto* soldier = dynamic_cast<BQUnit*>(object);
    // A notice about a soldier that is not flagged as removed leaves it on the list.
    if (soldier != nullptr && soldier->isRemoved()) _soldiers.eraseObject(soldier);
}

void BQTower::levelUpSkill(const std::string& id)
{
    BQGameObject::levelUpSkill(id);
    soldiersFindSkill(id);
}

// --- Soldiers ---

void BQTower::addSoldier(BQUnit* soldier)
{
    if (soldier != nullptr) _soldiers.pushBack(soldier);
}

void BQTower::removeSoldier(BQUnit* soldier)
{
    _soldiers.eraseObject(soldier);
}

void BQTower::soldiersFindSkill(const std::string& skillId)
{
    const engine::Vector<BQUnit*> soldiers = _soldiers;
    for (BQUnit* soldier : soldiers) soldier->levelUpSkill(skillId);
}

void BQTower::removeAllSoldiers()
{
    // onTargetRemoved() may erase from _soldiers while the soldiers go, so the loop runs over a
    // copy and the list is cleared afterwards.
    const engine::Vector<BQUnit*> soldiers = _soldiers;
    for (BQUnit* soldier : soldiers) soldier->removeUnit(false);
    _soldiers.clear();
}

// --- Shooters ---

void BQTower::createShooters()
{
    // Appends without clearing the list, and a figure that cannot be made takes no slot: if the
    // second of three fails, the third gets index 1.
    for (const Value& entry : BQUtils::getValue(_settings, "shooters").asValueVector()) {
        const ValueMap& settings = entry.asValueMap();
        // A figure reads its part of the tower's settings: it shares that part rather than copying it.
        BQTowerUnit* shooter = BQTowerUnit::create(_settings.sharedPart(settings));
        if (shooter == nullptr) {
            engine::log("ERROR: BQTower::createShooters: a shooter of \"%s\" could not be made", getName().c_str());
            continue;
        }
        const Value& offset = BQUtils::getValue(settings, "position");
        shooter->setPosition(BQUtils::getOffsetFromAnchor(
            this, offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2()));
        addShooter(shooter);
    }
    _currentShooterIndex = 0;
}

void BQTower::addShooter(BQTowerUnit* shooter)
{
    if (shooter == nullptr) return;
    addChild(shooter);
    _shooters.pushBack(shooter);
}

BQTowerUnit* BQTower::getCurrentShooter() const
{
    // Also covers a tower without shooters, where index 0 is already past the end.
    if (_currentShooterIndex < 0 || _currentShooterIndex >= static_cast<int>(_shooters.size())) return nullptr;
    return _shooters.at(_currentShooterIndex);
}

Vec2 BQTower::getPositionOffset() const
{
    const Value& offset = BQUtils::getValue(_settings, "position_offset");
    return offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
}

void BQTower::playIdleAnimation()
{
    if (_animationKind == kNoAnimation) return;
    // Ends every action on the node, not just an earlier idle loop.
    stopAllActions();
    setAnimationFrame("idle", 0);
    if (engine::ActionInterval* idle = createAnimate("idle")) runAction(engine::RepeatForever::create(idle));
}

void BQTower::createDecal()
{
    _decal = nullptr;
    const Value& decal = BQUtils::getValue(_settings, "decal");
    if (decal.getType() != Value::Type::MAP || _disableDecal) return;
    const ValueMap& description = decal.asValueMap();
    std::string frame;
    // "frame_override" wins over "frame" and is used as written, without the terrain prefix; with
    // neither there is no decal.
    if (BQUtils::hasValue(description, "frame_override")) {
        frame = BQUtils::getValue(description, "frame_override").asString();
    } else if (BQUtils::hasValue(description, "frame")) {
        frame = getTerrainDecalFrame();
    } else {
        return;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* sprite = BQGameObject::create();
    if (scene == nullptr || sprite == nullptr) return;
    sprite->setSpriteFrame(frame);
    sprite->setPosition(getBasePosition());
    const Value& anchor = BQUtils::getValue(description, "anchor");
    if (anchor.getType() == Value::Type::MAP) sprite->setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
    // The decal hangs in the scene's layer, not under the tower, so it does not go with the
    // tower's node and removeFromGame() has to take it out.
    scene->addToDecals(sprite);
    _decal = sprite;
}

std::string BQTower::getTerrainDecalFrame() const
{
    static const char* const kPrefixes[] = {"terrain_cave_",      "terrain_ice_",    "terrain_zidadez_",
                                            "terrain_wasteland_", "terrain_granite_", "terrain_sapos_",
                                            "terrain_ice_",       "terrain_zidadez_", "terrain_wasteland_",
                                            "terrain_dino_"};
    // The bound 9 has to change with the table. Type 3 with the frame "a.png" gives
    // "terrain_wasteland_a.png"; outside 0 to 9 the frame name stands alone.
    const std::string prefix = _terrainType >= 0 && _terrainType <= 9 ? kPrefixes[_terrainType] : "";
    const ValueMap& decal = BQUtils::getValue(_settings, "decal").asValueMap();
    return prefix + BQUtils::getValue(decal, "frame").asString();
}

void BQTower::findHolderCache()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    _holderCache = entities != nullptr ? entities->getHolderCacheAt(getBasePosition()) : nullptr;
}

void BQTower::detectRallyAction()
{
    const ValueMap& quickMenu = BQUtils::getValue(_settings, "quickmenu").asValueMap();
    for (const Value& item : BQUtils::getValue(quickMenu, "items").asValueVector()) {
        if (BQUtils::getValue(item.asValueMap(), "action_type").asString() == "move_rally") {
            _rallyAction = true;
            return;
        }
    }
}

void BQTower::playBuildTaunt()
{
    const Value& taunt = BQUtils::getValue(_settings, "build_taunt");
    if (taunt.getType() != Value::Type::NONE) BQGameSoundEngine::getInstance()->playSound(taunt.asString());
}

void BQTower::removeFromGame()
{
    // The tower list may hold the last reference while the tower leaves it.
    retain();
    cleanUpBeforeRemoval();
    // Raised before the skills are cancelled and the soldiers go, so that code run by those steps
    // already sees the tower as removed.
    setRemoved(true);
    cancelAllSkills(true);
    if (_decal != nullptr && _decal->getParent() != nullptr) _decal->removeFromParentAndCleanup(true);
    _decal = nullptr;
    removeAllSoldiers();
    // A soldier off the list for a while (waiting to walk out to its stand-in) goes too: left, it would come
    // back later for a tower that is gone.
    removeSpawnedObjects();
    removeAllModifiers();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // Announced before the tower is taken off the tower list; without a gameplay scene the
        // node is just detached.
        scene->notifyTargetRemoved(this);
        scene->removeTower(this);
    } else {
        removeFromParentAndCleanup(true);
    }
    release();
}

// --- Swap skills ---

void BQTower::addSwapSkill(BQSkillTowerSwap* skill)
{
    if (skill != nullptr) _swapSkills.push_back(skill);
}

// --- Path points near the spot ---

namespace {

// The empty list is static because a reference is returned: a local one would be gone by the time
// the caller reads it.
const std::vector<Vec2>& holderPoints(const BQHolderCache* cache)
{
    // A tower off every holder spot has no points rather than no cache to read.
    static const std::vector<Vec2> none;
    return cache != nullptr ? cache->getNodes() : none;
}

bool isNear(const Vec2& a, const Vec2& b, float squaredDistance)
{
    // Comparing squares saves the square root, and the limit itself counts as near: points 3 and 4
    // apart on the axes give 25, near for a limit of 25 but not for 24.
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy <= squaredDistance;
}

} // namespace

BQTarget* BQTower::createTargetAtRandomHolderPoint()
{
    const std::vector<Vec2>& points = holderPoints(_holderCache);
    // Has to come before the draw, whose upper bound would be -1 for an empty list.
    if (points.empty()) return nullptr;
    const int index = BQUtils::randomInt(0, static_cast<int>(points.size()) - 1);
    return BQTarget::create(points[static_cast<std::size_t>(index)], false);
}

bool BQTower::isNearHolderPoint(const Vec2& point, float squaredDistance) const
{
    const std::vector<Vec2>& points = holderPoints(_holderCache);
    // Sub-path 0 holds every third node, so of seven nodes those at 0, 3 and 6 are tested.
    for (std::size_t i = 0; i < points.size(); i += 3) {
        if (isNear(points[i], point, squaredDistance)) return true;
    }
    return false;
}

bool BQTower::isNearAnyHolderPoint(const Vec2& point, float squaredDistance) const
{
    for (const Vec2& candidate : holderPoints(_holderCache)) {
        if (isNear(candidate, point, squaredDistance)) return true;
    }
    return false;
}

std::vector<Vec2> BQTower::pointsAroundNearHolder(int count, int radius1, int radius2, float squaredDistance) const
{
    std::vector<Vec2> result;
    if (count <= 0) return result;
    // Whole degrees: 7 directions give a step of 51, the last at 306, which leaves 54 back to the
    // start. More than 360 directions give a step of 0, and all share one angle.
    const int step = 360 / count;
    int angle = 0;
    for (int i = 0; i < count; ++i, angle += step) {
        const int radius = BQUtils::randomSign() > 0 ? radius2 : radius1;
        const Vec2 point = BQUtils::getPointOnRangeEllipse(angle, radius, getBasePosition());
        // Points that fail are left out, so the result can be shorter than count and its indices
        // do not stand for directions.
        if (isNearHolderPoint(point, squaredDistance)) result.push_back(point);
    }
    return result;
}

std::vector<Vec2> BQTower::pointsTowardsHolderPoints(int count, int radius, int probeRadius, float squaredDistance,
                                                     float spread) const
{
    std::vector<Vec2> result;
    if (count <= 0) return result;
    const int step = 360 / count;
    int angle = 0;
    for (int i = 0; i < count; ++i, angle += step) {
        // From 12 the probes are 12, 7 and 2. Zero is not probed, so a probeRadius of 0 or less
        // yields no points.
        for (int probe = probeRadius; probe > 0; probe -= 5) {
            if (!isNearAnyHolderPoint(BQUtils::getPointOnRangeEllipse(angle, probe, getBasePosition()), squaredDistance)) {
                continue;
            }
            // The probe settles just whether the direction counts; the point lies at radius, not
            // at the probe's distance. A radius of 80 less a shrink of 3.5 is 76.5, cut to 76.
            const float shrink = BQUtils::randomUniform(0.0f, spread);
            result.push_back(BQUtils::getPointOnRangeEllipse(angle, static_cast<int>(static_cast<float>(radius) - shrink),
                                                             getBasePosition()));
            // One hit is enough, so a direction adds at most one point.
            break;
        }
    }
    return result;
}
