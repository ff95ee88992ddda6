/*
 * Runs a screen-wide attack from three independent groups of timed actions: modifier pulses, a
 * coloured flash and a rain of projectiles. init builds the flash layer and its particles once and
 * keeps them for later casts, while startUltimate schedules the rest on the owner's schedule node.
 * The pulses do the unit search and the projectiles aim at grid points, so neither depends on the
 * other or on the touched point.
 */
#include "game/skills/heroes/BQSkillUltimateHeroBeresad.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <limits>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Where each projectile starts, from its target.
const Vec2 kFallFrom(-500.0f, 900.0f);
constexpr int kFlashOpacity = 60;
constexpr float kFlashDelay = 0.8f;
constexpr float kFlashFade = 0.5f;
constexpr int kFlashes = 3;

// The callers' action list ends at the first nullptr, so a missing animation would cut off the
// Hide that follows it. The empty delay keeps the sequence whole.
engine::FiniteTimeAction* animateOrNothing(BQGameObject* object, const char* name)
{
    engine::ActionInterval* animate = object->createAnimate(name);
    return animate != nullptr ? static_cast<engine::FiniteTimeAction*>(animate) : engine::DelayTime::create(0.0f);
}

} // namespace

// Pairs with the two retain calls in init. Either pointer is still null when init returned early.
BQSkillUltimateHeroBeresad::~BQSkillUltimateHeroBeresad()
{
    if (_particles != nullptr) _particles->release();
    if (_flashLayer != nullptr) _flashLayer->release();
}

bool BQSkillUltimateHeroBeresad::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUltimate::init(owner, std::move(settings))) return false;
    _maxTargets = std::numeric_limits<int>::max();
    _modifier = BQUtils::getValue(_settings, "modifier");

    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* top = BQUtils::getGameplayLayer("top");
    // Without a scene or top layer the skill still counts as initialised and goes without its
    // flash; flashScreen checks both pointers for this reason.
    if (scene == nullptr || top == nullptr) return true;
    const engine::Size background = scene->getBackgroundSize();
    _flashLayer = engine::LayerColor::create(engine::RGBAByteColor(31, 254, 0, 0), background.width, background.height);
    if (_flashLayer == nullptr) return true;
    _flashLayer->retain();
    _flashLayer->setOpacity(0);
    _flashLayer->setAnchorPoint(Vec2(0.0f, 0.0f));
    _flashLayer->setPosition(Vec2(0.0f, 0.0f));
    // Order 2 puts the flash above the projectiles, which join the same layer at order 0.
    top->addChild(_flashLayer, 2);

    _particles = BQGameObject::create();
    if (_particles == nullptr) return true;
    _particles->retain();
    _particles->createExoSkeleton("hero_beresad_ultimate_particles");
    const engine::Size design = designSize();
    _particles->setPosition(Vec2(design.width / 2.0f, design.height / 2.0f));
    _particles->setVisible(false);
    _flashLayer->addChild(_particles);
    return true;
}

void BQSkillUltimateHeroBeresad::loadLevelData()
{
    BQSkillUltimate::loadLevelData();
    // Set again after the base load, so the search stays unlimited whatever limit that load leaves
    // behind.
    _maxTargets = std::numeric_limits<int>::max();
}

void BQSkillUltimateHeroBeresad::startUltimate()
{
    if (_owner == nullptr) return;
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // Builds a new action at each call, because one action object cannot stand in the sequence
    // three times. The pulses come 1.1, 2.1 and 3.1 seconds after the start.
    auto pulse = [this] { return engine::CallFunc::create(bindCallback([this] { applyModifierPulse(); })); };
    node->runAction(engine::Sequence::create(engine::DelayTime::create(kFirstPulse), pulse(),
                                             engine::DelayTime::create(kPulseSpacing), pulse(),
                                             engine::DelayTime::create(kPulseSpacing), pulse(), nullptr));
    flashScreen();

    engine::Vector<engine::FiniteTimeAction*> rain;
    for (int round = 0; round < kRounds; ++round) {
        for (int column = 0; column < kColumns; ++column) {
            for (int row = 0; row < kRows; ++row) {
                for (int k = 0; k < kPerCell; ++k) {
                    const Vec2 target = getGridTarget(column, row);
                    // Targets and waits are all drawn now, at the cast. Round 0 fires between 0
                    // and 1 second and round 1 between 0.5 and 2.5 seconds, so the two rounds
                    // overlap.
                    rain.pushBack(getBulletAction(0.5f * static_cast<float>(round),
                                                  1.5f * static_cast<float>(round) + 1.0f, target + kFallFrom, target));
                }
            }
        }
    }
    // Spawn starts the 64 entries together; the wait inside each one spreads them out.
    node->runAction(engine::Spawn::create(rain));
}

void BQSkillUltimateHeroBeresad::flashScreen()
{
    playSounds(ValueMap{{"id", Value("hero_beresad_hellfire_firerain")}});
    if (_flashLayer == nullptr) return;
    _flashLayer->setOpacity(0);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(kFlashDelay));
    if (_particles != nullptr) {
        BQGameObject* particles = _particles;
        // The callback only starts the animation on the particles themselves, so the fades below
        // do not wait for it. With the first delay of 0.8 and three fades up and down of 0.5 each,
        // the flash lasts 3.8 seconds.
        steps.pushBack(engine::CallFunc::create([particles] {
            particles->runAction(engine::Sequence::create(engine::Show::create(), animateOrNothing(particles, "run"),
                                                          engine::Hide::create(), nullptr));
        }));
    }
    for (int k = 0; k < kFlashes; ++k) {
        steps.pushBack(engine::FadeTo::create(kFlashFade, kFlashOpacity));
        steps.pushBack(engine::FadeTo::create(kFlashFade, 0));
    }
    _flashLayer->runAction(engine::Sequence::create(steps));
}

// Shifts by the whole margin instead of clamping to it, which keeps the scatter between targets.
// At a design height of 768, y 48 becomes 98 and y 700 becomes 550, while y 618 is exactly 150
// from the top and stays.
float BQSkillUltimateHeroBeresad::marginCorrected(float y, float designHeight)
{
    if (y < kBottomMargin) return y + kBottomMargin;
    if (designHeight - y < kTopMargin) return y - kTopMargin;
    return y;
}

Vec2 BQSkillUltimateHeroBeresad::getGridTarget(int column, int row)
{
    // The jitter is a quarter of the cell each way, so neighbouring cells never share a target
    // before the margin shift. Column 3 is centred at 128 + 3 x 256 = 896 and gives x from 832 to
    // 960.
    const float x = kGridX + kCellWidth * static_cast<float>(column) + static_cast<float>(BQUtils::randomInt(-kJitterX, kJitterX));
    const float y = kGridY + kCellHeight * static_cast<float>(row) + static_cast<float>(BQUtils::randomInt(-kJitterY, kJitterY));
    // At a height of 768 the top row, 624 to 720 before the shift, is pulled down as a whole to
    // 474 to 570.
    return Vec2(x, marginCorrected(y, designSize().height));
}

engine::FiniteTimeAction* BQSkillUltimateHeroBeresad::getBulletAction(float minDelay, float maxDelay, const Vec2& start,
                                                                     const Vec2& target)
{
    // start and target are captured by value because the callback runs long after this method
    // returns. The settings and the layer are looked up when it fires, and a missing one drops
    // just this projectile.
    auto fire = bindCallback([this, start, target] {
        const Value& config = BQUtils::getValue(_settings, "proyectile");
        engine::Node* top = BQUtils::getGameplayLayer("top");
        if (config.getType() != Value::Type::MAP || top == nullptr) return;
        // Level + 1 like every per-level value of an ultimate.
        BQBullet* bullet = BQBulletFactory::getInstance()->create(config.asValueMap(), start,
                                                                  BQTarget::create(target, false), _owner, listLevel());
        if (bullet == nullptr) return;
        BQSkillTrace::record(this, "fire");
        top->addChild(bullet, 0);
    });
    return engine::Sequence::createWithTwoActions(engine::DelayTime::create(BQUtils::randomUniform(minDelay, maxDelay)),
                                                  engine::CallFunc::create(fire));
}

void BQSkillUltimateHeroBeresad::applyModifierPulse()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "pulse");
    if (!findTargets()) return;
    // Looping over a copy means that a change to _targets while modifiers are applied cannot
    // disturb the loop. The search is repeated at each pulse, so a unit that arrives between two
    // pulses is reached by the later one.
    const engine::Vector<BQTarget*> targets = _targets;
    for (BQTarget* target : targets) {
        BQUnit* unit = target->getUnit();
        if (unit == nullptr) continue;
        BQSkillTrace::recordOn(this, "pulse", unit);
        BQModifierFactory::getInstance()->applyModifiers(unit, _modifier, listLevel(), false, _owner->getArmyType());
    }
}
