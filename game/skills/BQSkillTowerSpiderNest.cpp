/*
 * Runs a nest whose eggs go from empty to ready to hatched, and back to ready when the mother
 * spider lays them again. Each step of updateCustom may start a refresh of hatched eggs or hatch
 * all ready ones at a found enemy. _refreshing and _hatching hold back further steps until the
 * running sequence clears them. The per-egg lists share one index, which also selects the laying
 * animation, so they must grow together in createEgg.
 */
#include "game/skills/BQSkillTowerSpiderNest.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kMotherFile = "special_spider_tower_motherspider_animations.plist";
const char* const kEggSound = "level13_spideregg";
const char* const kSpiderKey = "babyspider";
// Indexed by egg number, so the order must match that of "egg_config".
const char* const kLayAnimations[] = {"layFrontLeft", "layFrontRight", "layBackLeft"};
constexpr float kFirstLayDelay = 1.0f;
constexpr float kFirstEggDelay = 0.667f;
constexpr float kHatchLock = 3.0f;
constexpr float kSpiderDelay = 0.6f;
constexpr int kRallySpread = 15;
// Laid by init; levelUp brings in eggs 0 and 1.
constexpr int kFirstEgg = 2;

// The object's animation, or no time when it has none, so a sequence round it still reaches its end.
engine::FiniteTimeAction* animateOf(BQGameObject* object, const std::string& name)
{
    if (engine::ActionInterval* animate = object->createAnimate(name)) return animate;
    return engine::DelayTime::create(0.0f);
}

} // namespace

BQSkillTowerSpiderNest::~BQSkillTowerSpiderNest() = default;

bool BQSkillTowerSpiderNest::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const engine::ValueVector& configs = BQUtils::getValue(_settings, "egg_config").asValueVector();
    int maps = 0;
    for (int i = 0; i < kEggCount && i < static_cast<int>(configs.size()); ++i) {
        // Only the first kEggCount entries count. A value of another type among them is a missing
        // egg place, while further entries are ignored.
        maps += configs[static_cast<std::size_t>(i)].getType() == Value::Type::MAP ? 1 : 0;
    }
    if (maps < kEggCount) {
        engine::log("ERROR: skill %s: \"egg_config\" needs %d maps, one per egg place; the nest has no eggs",
                    getId().c_str(), kEggCount);
        return false;
    }
    _eggRefreshCooldown = BQUtils::getValue(_settings, "egg_refresh_cooldown").asFloat();
    _refreshTimer = 0.0f;
    _refreshing = false;
    _hatching = false;

    _motherSpider = BQGameObject::create();
    if (_motherSpider == nullptr) return false;
    _motherSpider->loadAnimations(kMotherFile);
    _motherSpider->setAnchorPoint(Vec2(0.0f, 0.0f));
    _motherSpider->setVisible(false);
    _owner->addChild(_motherSpider);

    for (int i = 0; i < kEggCount; ++i) {
        if (!createEgg(configs[static_cast<std::size_t>(i)].asValueMap())) return false;
    }

    // The mother appears after 1 s and plays "spawn"; 0.667 s into her laying animation the egg
    // comes in. Spawn lasts as long as its longer branch, so she leaves only after both have run.
    _motherSpider->runAction(engine::Sequence::create(
        engine::DelayTime::create(kFirstLayDelay), engine::Show::create(), animateOf(_motherSpider, "spawn"),
        engine::Spawn::create(
            animateOf(_motherSpider, kLayAnimations[kFirstEgg]),
            engine::Sequence::create(engine::DelayTime::create(kFirstEggDelay),
                                     engine::CallFunc::create(bindCallback(
                                         [this] { playEggAnimation(kFirstEgg, "eggIn", kEggReady); })),
                                     nullptr),
            nullptr),
        animateOf(_motherSpider, "out"), engine::Hide::create(), nullptr));
    return true;
}

// Adds one entry to each per-egg list. Egg numbers index them all, so a new list must be filled
// here too.
bool BQSkillTowerSpiderNest::createEgg(const ValueMap& config)
{
    BQGameObject* egg = BQGameObject::create();
    if (egg == nullptr) return false;
    egg->loadAnimations(
        BQUtils::getValue(BQUtils::getValue(config, "animations").asValueMap(), "animations_file").asString());
    egg->setAnchorPoint(BQUtils::getVec2(BQUtils::getValue(config, "anchor").asValueMap()));
    // The egg goes into the level's entities and not under the tower, so its position is the
    // tower's plus the offset, and onOwnerRemoved has to take it away.
    egg->setPosition(_owner->getPosition() + BQUtils::getVec2(BQUtils::getValue(config, "position_offset").asValueMap()));
    if (BQUtils::hasValue(config, "y_position_adjust")) {
        egg->setHeight(BQUtils::getValue(config, "y_position_adjust").asFloat());
    }
    egg->setVisible(false);
    if (engine::ActionInterval* idle = egg->createAnimate("idleClosed")) egg->runAction(idle);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToEntities(egg, 0);
    _eggs.pushBack(egg);
    _eggStatus.push_back(kEggEmpty);
    _spawnOffsets.push_back(BQUtils::getVec2(BQUtils::getValue(config, "spawn_position_offset").asValueMap()));
    _respawnDelays.push_back(BQUtils::getValue(config, "respawn_delay").asFloat());
    // A placeholder, so that hatch has an entry to replace and the loop over targets meets no
    // null.
    BQTarget* empty = BQTarget::create(Vec2(), false);
    if (empty == nullptr) return false;
    _eggTargets.pushBack(empty);
    return true;
}

// --- Eggs ---

void BQSkillTowerSpiderNest::playEggAnimation(int egg, const std::string& animation, SpiderNestEggStatus status)
{
    if (egg < 0 || egg >= static_cast<int>(_eggs.size())) return;
    BQGameSoundEngine::getInstance()->playSound(kEggSound);
    BQSkillTrace::record(this, ("egg " + std::to_string(egg) + " " + animation).c_str());
    BQGameObject* node = _eggs.at(static_cast<std::size_t>(egg));
    node->setVisible(true);
    // The status changes only when the animation ends, so an egg coming in for the first time
    // cannot hatch half laid. Stopping the node's actions before then drops this change as well.
    auto done = engine::CallFunc::create(bindCallback([this, egg, status] {
        _eggStatus[static_cast<std::size_t>(egg)] = status;
    }));
    node->runAction(engine::Sequence::create(animateOf(node, animation), done, nullptr));
}

bool BQSkillTowerSpiderNest::anyEgg(SpiderNestEggStatus status) const
{
    for (int value : _eggStatus) {
        if (value == status) return true;
    }
    return false;
}

void BQSkillTowerSpiderNest::levelUp()
{
    BQSkill::levelUp();
    // Reaching level 2 brings in egg 0 and reaching level 3 egg 1, beside the egg laid by init.
    playEggAnimation(_level == 2 ? 0 : 1, "eggIn", kEggReady);
}

// --- The step ---

bool BQSkillTowerSpiderNest::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerSpiderNest::updateCustom()
{
    // Counts on during a refresh and during the hatch lock. Since hatch sets it to zero, the
    // refresh cooldown is measured from the last hatching.
    _refreshTimer += getDeltaTime();
    if (_refreshing || _hatching) return;
    if (_refreshTimer >= _eggRefreshCooldown && anyEgg(kEggHatched)) {
        _refreshing = true;
        BQSkillTrace::record(this, "refresh");
        _motherSpider->runAction(engine::Sequence::create(
            engine::Show::create(), animateOf(_motherSpider, "spawn"),
            engine::CallFunc::create(bindCallback([this] { tryToRespawnEggs(); })), nullptr));
    }
    // The egg test comes first, so a nest with nothing to hatch skips the search.
    if (!anyEgg(kEggReady) || !findTargets()) return;
    // A search for one target leaves its result in the fixed target, a wider search in the list.
    BQTarget* target = getMaxTargets() == 1 ? getFixedTarget() : (getTargets().empty() ? nullptr : getTargets().front());
    if (target != nullptr) hatch(target);
}

// Opens every ready egg at the same target. Each gets its own random wait, so the spiders come out
// between 0.6 and 1.6 s later and not all at once.
void BQSkillTowerSpiderNest::hatch(BQTarget* target)
{
    _hatching = true;
    _refreshTimer = 0.0f;
    std::vector<int> ready;
    for (int i = 0; i < kEggCount; ++i) {
        if (_eggStatus[static_cast<std::size_t>(i)] == kEggReady) ready.push_back(i);
    }
    while (!ready.empty()) {
        const int pick = BQUtils::randomInt(0, static_cast<int>(ready.size()) - 1);
        const int egg = ready[static_cast<std::size_t>(pick)];
        ready.erase(ready.begin() + pick);
        _eggTargets.replace(static_cast<std::size_t>(egg), target);
        // Marked at once, before the shell has opened, so the egg counts as used from this moment.
        _eggStatus[static_cast<std::size_t>(egg)] = kEggHatched;
        BQSkillTrace::record(this, ("hatch " + std::to_string(egg)).c_str());
        BQGameObject* node = _eggs.at(static_cast<std::size_t>(egg));
        // An egg still being laid would turn ready again when its laying ends: the open shell stays open.
        node->stopAllActions();
        engine::FiniteTimeAction* spider = engine::Sequence::create(
            engine::DelayTime::create(kSpiderDelay),
            engine::CallFunc::create(bindCallback([this, egg] { spawnSpider(egg); })), nullptr);
        node->runAction(engine::Sequence::create(engine::DelayTime::create(BQUtils::randomUniform(0.0f, 1.0f)),
                                                 engine::Spawn::create(animateOf(node, "spawn"), spider, nullptr),
                                                 nullptr));
    }
    engine::Node* timer = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // Apart from init, this callback is where _hatching becomes false; if the action were lost,
    // updateCustom would keep returning early.
    timer->runAction(engine::Sequence::create(engine::DelayTime::create(kHatchLock),
                                              engine::CallFunc::create(bindCallback([this] { _hatching = false; })),
                                              nullptr));
}

// Runs well after hatch, so the scene, the tower and the target's state are looked up afresh. The
// spider comes out even if the target has died meanwhile.
void BQSkillTowerSpiderNest::spawnSpider(int egg)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQTower* tower = _ownerTower;
    if (scene == nullptr || tower == nullptr) return;
    BQUnit* spider = BQUnitFactory::getInstance()->createUnit(
        kSpiderKey, tower->getPosition() + _spawnOffsets[static_cast<std::size_t>(egg)], tower, tower->getArmyType(), 0,
        0, 1);
    if (spider == nullptr) return;
    BQTarget* target = _eggTargets.at(static_cast<std::size_t>(egg));
    const int dx = BQUtils::randomInt(-kRallySpread, kRallySpread);
    const int dy = BQUtils::randomInt(-kRallySpread, kRallySpread);
    // Up to 15 units off the target's centre on each axis, so spiders sent to the same enemy do
    // not all head for one point.
    spider->setMoveTarget(target->getCenterPosition() + Vec2(static_cast<float>(dx), static_cast<float>(dy)));
    scene->addEntity(spider, nullptr);
    BQSkillTrace::recordOn(this, "spider", target->getUnit());
    // With the target dead the spider just keeps its move target and has no opponent yet.
    if (target->isAlive()) spider->engageOpponent(target->getUnit());
}

// Lays one egg per call, lowest number first, and calls itself when that laying is over. With eggs
// 0 and 2 hatched, the first call lays 0, the second lays 2, and the third finds none and sends
// the mother away.
void BQSkillTowerSpiderNest::tryToRespawnEggs()
{
    int egg = -1;
    for (int i = 0; i < kEggCount && egg < 0; ++i) {
        if (_eggStatus[static_cast<std::size_t>(i)] == kEggHatched) egg = i;
    }
    _motherSpider->stopAllActions();
    if (egg < 0) {
        // _refreshing stays set until "out" has played, so a new refresh cannot start while she is
        // leaving.
        _motherSpider->runAction(engine::Sequence::create(
            animateOf(_motherSpider, "out"), engine::CallFunc::create(bindCallback([this] { _refreshing = false; })),
            engine::Hide::create(), nullptr));
        return;
    }
    // Set before the egg is seen again, or the next call would choose the same egg. _refreshing
    // keeps updateCustom from hatching it while the mother is still at work.
    _eggStatus[static_cast<std::size_t>(egg)] = kEggReady;
    BQSkillTrace::record(this, ("lay " + std::to_string(egg)).c_str());
    // The next call waits for the longer of the laying animation and the egg's respawn delay, so
    // each egg has begun to come in before the next is chosen.
    _motherSpider->runAction(engine::Sequence::create(
        engine::Spawn::create(
            animateOf(_motherSpider, kLayAnimations[egg]),
            engine::Sequence::create(
                engine::DelayTime::create(_respawnDelays[static_cast<std::size_t>(egg)]),
                engine::CallFunc::create(bindCallback([this, egg] { playEggAnimation(egg, "eggIn", kEggReady); })),
                nullptr),
            nullptr),
        engine::CallFunc::create(bindCallback([this] { tryToRespawnEggs(); })), nullptr));
}

// --- Leaving ---

void BQSkillTowerSpiderNest::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    // The eggs' targets are kept apart from the base's search results, so they must be told too; a
    // spider still waiting to come out reads its target later.
    for (BQTarget* target : _eggTargets) target->onUnitRemoved(object);
}

void BQSkillTowerSpiderNest::onOwnerRemoved()
{
    // The eggs are not the tower's children and would stay on the map. The cleanup also stops
    // their actions, and with them the spiders still due; the mother spider is a child of the
    // tower and needs no step here.
    for (BQGameObject* egg : _eggs) egg->removeFromParentAndCleanup(true);
}
