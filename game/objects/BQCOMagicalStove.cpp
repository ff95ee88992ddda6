/*
 * Runs a cycle of cooldown, ready and shot as timed actions on the stove itself, with taps
 * accepted only in the ready phase. Each change of phase calls stopAllActions before it starts its
 * own animation, so no loop or timer of the previous phase lives on. During a shot absorbUnit
 * raises _absorbed once per enemy it takes, and payCoins later turns that count into coins and
 * clears it.
 */
#include "game/objects/BQCOMagicalStove.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kRangeFrame = "taoist_stove_range.png";
constexpr const char* kCoinAnimations = "taoist_stove_coin_animations.plist";
constexpr const char* kSoulFx = "fx_magical_stove_soul";
constexpr float kCoinsDelay = 1.0f;

} // namespace

bool BQCOMagicalStove::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _absorbed = 0;
    setTouchEnabled(false);
    startCooldown();
    return true;
}

void BQCOMagicalStove::startCooldown()
{
    setTouchEnabled(false);
    // Has to come before loopStep and the new timer, or it would stop those too. It also ends a
    // soul launch still waiting on the stove, so "proyectile_action_time" must run out before
    // "shoot" does for the soul to fly.
    stopAllActions();
    loopStep("cooldown");
    // Whole seconds: the fraction of the setting is dropped.
    const float seconds = std::trunc(BQUtils::getValue(_settings, "cooldown").asFloat());
    runAction(BQUtils::delayedCallback([this] { becomeReady(); }, seconds));
}

void BQCOMagicalStove::becomeReady()
{
    setTouchEnabled(true);
    stopAllActions();
    loopStep("ready");
    BQCommonObjectTrace::record(this, "ready");
}

void BQCOMagicalStove::onTouch()
{
    showRange();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // A tap with nobody to absorb leaves here, before taps go off, so the stove stays ready and no
    // cooldown is spent.
    if (scene == nullptr || !scene->hasUnits(0, 1, [this](BQUnit* unit) { return isValidTarget(unit); })) return;
    BQCommonObjectTrace::record(this, "shoot");
    setTouchEnabled(false);
    stopAllActions();
    runAction(BQUtils::sequenceWithCallback(animateStep("shoot"), [this] { startCooldown(); }));
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        BQUtils::spawnCommonObject(fx.asValueMap(), _level, getPosition() + pointSetting("fx_offset"), false);
    }
    scene->findUnitsAndRunMethod(0, BQUtils::getValue(_settings, "max_targets").asInt(),
                                 [this](BQUnit* unit) { return absorbUnit(unit); }, nullptr);
    // Started through getScheduleNode() and not on the stove, whose own actions are all stopped by
    // the startCooldown that follows "shoot"; a short "shoot" would otherwise cancel the payout.
    getScheduleNode()->runAction(BQUtils::delayedCallback([this] { payCoins(); }, kCoinsDelay));
    playSounds(ValueMap{{"id", Value("level23_magicstove_hit")}});
    playSounds(ValueMap{{"id", Value("level23_magicstove_absortion")}, {"delay", Value(0.2f)}});
}

bool BQCOMagicalStove::isValidTarget(BQUnit* unit) const
{
    if (unit == nullptr || unit->isDead() || unit->isBoss() || unit->isImmortal()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), const_cast<BQCOMagicalStove*>(this)->getPosition(),
                                  0.0f, range);
}

bool BQCOMagicalStove::absorbUnit(BQUnit* unit)
{
    // Refused units leave before their gold, the count or a soul is touched; null is refused here
    // as well.
    if (!isValidTarget(unit)) return false;
    // The gold has to be changed before explode() below, which ends the unit. The product is cut
    // to a whole number: 15 gold at a factor of 1.5 gives 22.5, so 22.
    unit->setGold(static_cast<int>(BQUtils::getValue(_settings, "gold_factor").asFloat() * static_cast<float>(unit->getGold())));
    ++_absorbed;
    // Copied now and captured by value, because the soul starts later, when the unit may no longer
    // exist.
    const Vec2 start = unit->getHitPosition();
    runAction(BQUtils::delayedCallback([this, start] { shootSoul(start); },
                                       BQUtils::getValue(_settings, "proyectile_action_time").asFloat()));
    unit->explode(kSoulFx, nullptr);
    return true;
}

void BQCOMagicalStove::shootSoul(const Vec2& start)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& description = BQUtils::getValue(_settings, "proyectile");
    // Leaving here costs only the picture of the soul: the enemy was already counted in
    // absorbUnit, so its coin is still paid.
    if (scene == nullptr || description.getType() != Value::Type::MAP) return;
    BQTarget* target = BQTarget::create(getPosition() + pointSetting("proyectile_destination"), false);
    BQBullet* soul = BQBulletFactory::getInstance()->create(description.asValueMap(), start, target, this, _level);
    if (soul == nullptr) {
        engine::log("ERROR: BQCOMagicalStove: no soul from its \"proyectile\"");
        return;
    }
    scene->addToTop(soul, 0);
}

void BQCOMagicalStove::payCoins()
{
    if (_absorbed == 0) return;
    const float spacing = BQUtils::getValue(_settings, "coin_delay").asFloat();
    const Vec2 offset = pointSetting("fx_coin_offset");
    // Each coin waits on its own timer: with three absorbed and a "coin_delay" of 0.2 they start
    // at 0, 0.2 and 0.4 s. The actions run on the coin, so a change of phase on the stove does not
    // stop them, and RemoveSelf takes the coin away after "run".
    for (int index = 0; index < _absorbed; ++index) {
        BQGameObject* coin = BQGameObject::create();
        coin->loadAnimations(kCoinAnimations);
        coin->setAnchorPoint(Vec2(0.5f, 0.0f));
        coin->setPosition(offset);
        addChild(coin);
        coin->runAction(engine::Sequence::create(
            engine::DelayTime::create(static_cast<float>(index) * spacing), engine::CallFunc::create([this] {
                BQCommonObjectTrace::record(this, "coin");
                playSounds(ValueMap{{"id", Value("level23_magicstove_coins")}});
            }),
            BQUtils::createAnimateStep(coin, "run", getKey()), engine::RemoveSelf::create(true), nullptr));
    }
    _absorbed = 0;
}

void BQCOMagicalStove::showRange()
{
    flashRange(kRangeFrame);
}
