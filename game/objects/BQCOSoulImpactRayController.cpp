/*
 * Plays one strike from creation to removal. init builds the ray and beam as children, places the
 * explosion and schedules onImpact, which deals area damage, sends spectres, shakes the scene and
 * fades the beam before the object removes itself. Area damage reports back to onUnitDamaged,
 * where kills are rewarded; spectre targets pass through isValidTarget. The explosion's settings
 * are kept in _explosionSettings because they drive the delay, the picture and the damage, even if
 * the picture could not be made.
 */
#include "game/objects/BQCOSoulImpactRayController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/gameplay/BQTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQPowerController.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kBeamPieces = 7;
constexpr float kBeamPieceHeight = 306.0f;
constexpr float kRayHeightScale = 400.0f;
constexpr const char* kRayFrame = "power_soul_impact_ray.png";
constexpr const char* kPowerKey = "power_soul_impact";

engine::ActionInterval* loop(engine::FiniteTimeAction* first, engine::FiniteTimeAction* second,
                             engine::FiniteTimeAction* third = nullptr)
{
    engine::Sequence* sequence = third != nullptr ? engine::Sequence::create(first, second, third, nullptr)
                                                  : engine::Sequence::createWithTwoActions(first, second);
    return engine::RepeatForever::create(sequence);
}

} // namespace

float BQCOSoulImpactRayController::impactDelay(const ValueMap& explosion)
{
    const float actionTime = BQUtils::getValue(explosion, "action_time").asFloat();
    // Both ends are excluded: 0.4 is used as it stands, while 0 and 1 both give 0.566.
    return actionTime > 0.0f && actionTime < 1.0f ? actionTime : kDefaultImpactDelay;
}

bool BQCOSoulImpactRayController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _cooldownReduce = BQUtils::getValue(_settings, "cooldown_reduce").asFloat();
    _spectreFilter = [this](BQUnit* unit) { return isValidTarget(unit); };
    const Value& animations = BQUtils::getValue(_settings, "animations");
    // Comes before createRay, whose beam pieces ask for the "run" animation.
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    createRay();
    const Value& explosion = BQUtils::getValue(_settings, "explosion");
    // When "explosion" is not a map the settings stay empty, and the impact is still scheduled.
    if (explosion.getType() == Value::Type::MAP) _explosionSettings = explosion.asValueMap();
    // A strike whose explosion cannot be shown still strikes.
    _explosion = placeEffect(_explosionSettings, getPosition(), BQUtils::getValue(_explosionSettings, "layer").asString(),
                             "BQCOSoulImpactRayController::init");
    if (_explosion != nullptr) _explosion->setScale(0.8f);
    runAction(BQUtils::delayedCallback([this] { onImpact(); }, impactDelay(_explosionSettings)));
    return true;
}

void BQCOSoulImpactRayController::createRay()
{
    _ray = BQGameObject::create();
    if (_ray != nullptr) {
        addChild(_ray);
        _ray->setCascadeOpacityEnabled(true);
        _ray->setSpriteFrame(kRayFrame);
        _ray->setScaleY(kRayHeightScale);
        // The beam rises from the point.
        _ray->setAnchorPoint(Vec2(0.5f, 0.0f));
        // ScaleTo sets both axes, so the height is repeated in each step and only the width
        // swings, through 0.5, 1.6 and 1.0 in 0.6 s.
        _ray->runAction(loop(engine::ScaleTo::create(0.2f, 0.5f, kRayHeightScale),
                             engine::ScaleTo::create(0.2f, 1.6f, kRayHeightScale),
                             engine::ScaleTo::create(0.2f, 1.0f, kRayHeightScale)));
        _ray->runAction(loop(engine::FadeTo::create(0.3f, 200), engine::FadeTo::create(0.3f, 255)));
        // A flicker on top of the pulse: 0.15 s shown, 0.033 s hidden.
        _ray->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::DelayTime::create(0.15f), engine::Hide::create(), engine::DelayTime::create(0.033f),
            engine::Show::create(), nullptr)));
    }
    _beam = BQGameObject::create();
    if (_beam == nullptr) return;
    addChild(_beam);
    // Lets the fade that onImpact runs on the container reach its pieces.
    _beam->setCascadeOpacityEnabled(true);
    for (int piece = 0; piece < kBeamPieces; ++piece) {
        BQGameObject* part = BQGameObject::create();
        if (part == nullptr) continue;
        part->setAnchorPoint(Vec2(0.5f, 0.0f));
        // Anchored at the bottom centre, the pieces stack upward at even steps: the first at 0,
        // the second at 306, the seventh at 1836.
        part->setPosition(Vec2(0.0f, kBeamPieceHeight * static_cast<float>(piece)));
        _beam->addChild(part);
        // Each piece needs an action of its own, since one action cannot run on several nodes;
        // without the animation nothing is run.
        if (engine::ActionInterval* run = createAnimate("run")) part->runAction(engine::RepeatForever::create(run));
    }
}

void BQCOSoulImpactRayController::onImpact()
{
    BQCommonObjectTrace::record(this, "impact");
    const Value& sound = BQUtils::getValue(_settings, "sound_impact");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // Damage precedes the spectres, so units it has already killed fail isValidTarget and draw no
    // spectre.
    doDamage();
    launchSpectres();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (BQShake* shake = BQShake::create(0.1333f, 2.0f, 0.0f)) scene->runAction(shake);
    }
    for (BQGameObject* visual : {_ray, _beam}) {
        if (visual == nullptr) continue;
        // The fade takes 0.766 s, within the 0.8 s after which the controller removes itself and
        // its children, so it can run to its end.
        visual->runAction(engine::Sequence::createWithTwoActions(
            engine::EaseOut::create(engine::FadeOut::create(0.766f), 3.0f), engine::RemoveSelf::create()));
    }
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kRemovalAfterImpact),
                                                     engine::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
}

void BQCOSoulImpactRayController::doDamage()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const ValueMap& explosion = _explosionSettings;
    // Aims at the army getTargetArmy gives for this object's own, the same as findSpectreTargets,
    // and hands over onUnitDamaged as the callback that looks for kills.
    scene->doAreaDamage(getPosition(), BQUtils::getValue(explosion, "area").asInt(),
                        BQUtils::getValue(explosion, "damage_min").asInt(),
                        BQUtils::getValue(explosion, "damage_max").asInt(),
                        BQUtils::getValue(explosion, "damage_type").asInt(),
                        BQGameplayScene::getTargetArmy(getArmyType(), 0), false, BQUtils::getValue(explosion, "modifiers"),
                        -1, 0, nullptr, true, [this](BQUnit* unit, int damage) { onUnitDamaged(unit, damage); }, 1);
}

void BQCOSoulImpactRayController::onUnitDamaged(BQUnit* unit, int /*damage*/)
{
    // Survivors earn nothing; only a unit dead by the time of the call counts as a kill.
    if (unit == nullptr || !unit->isDead()) return;
    // Placed before the cooldown test, so a strike without "cooldown_reduce" still counts kills
    // for achievements.
    addAchievementProgressFromSettings("achievements_on_kill");
    if (_cooldownReduce <= 0.0f) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    BQPowerController* powers = gui != nullptr ? gui->getPowerController() : nullptr;
    if (powers == nullptr) {
        engine::log("BQCOSoulImpactRayController: a kill but no power controller: no cooldown taken off");
        return;
    }
    // The cast drops fractions, so 2.9 asks for 2; each kill makes its own call, and three kills
    // would ask for 6 in all.
    powers->reduceCooldown(kPowerKey, static_cast<int>(_cooldownReduce));
}

void BQCOSoulImpactRayController::launchSpectres()
{
    // A missing "max_spectres" switches spectres off.
    if (!BQUtils::hasValue(_settings, "max_spectres")) return;
    const engine::Vector<BQTarget*> targets = findSpectreTargets();
    // Leaves before the sound, so nothing is heard when no spectre flies.
    if (targets.empty()) return;
    const Value& sound = BQUtils::getValue(_settings, "sound_spectres");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    for (BQTarget* target : targets) fireProjectile(target);
}

engine::Vector<BQTarget*> BQCOSoulImpactRayController::findSpectreTargets()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return {};
    return scene->findUnits(BQGameplayScene::getTargetArmy(getArmyType(), 0),
                            BQUtils::getValue(_settings, "max_spectres").asInt(), 0, _spectreFilter);
}

bool BQCOSoulImpactRayController::isValidTarget(BQUnit* unit)
{
    if (unit == nullptr || unit->isDead()) return false;
    // Distance is taken from the unit's floor position to the strike point, with both limits read
    // as whole numbers.
    return BQUtils::isInRangeBand(unit->getFloorPosition(), getPosition(),
                                  static_cast<float>(BQUtils::getValue(_settings, "range_min").asInt()),
                                  static_cast<float>(BQUtils::getValue(_settings, "range").asInt()));
}

void BQCOSoulImpactRayController::fireProjectile(BQTarget* target)
{
    // Recorded before the projectile is looked up, so the trace shows the chosen target even if no
    // bullet is made.
    BQCommonObjectTrace::recordAt(this, "spectre", target->getFloorPosition());
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (projectile.getType() != Value::Type::MAP) return;
    BQBullet* bullet = BQBulletFactory::getInstance()->create(projectile.asValueMap(), getPosition(), target, nullptr, _level);
    if (bullet == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}
