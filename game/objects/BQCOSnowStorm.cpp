/*
 * Runs a timed storm as a chain of delayed callbacks on the object itself: init pauses the level's
 * snow and waits, startStorm puts up the particles and tint and schedules both the hits and
 * endStorm, and endStorm leads to finishStorm, which takes everything down. The hits choose their
 * targets when they fire, not when they are scheduled. _particles and _tint hold references of
 * their own, given back in finishStorm or, if the storm is destroyed earlier, in the destructor.
 */
#include "game/objects/BQCOSnowStorm.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQParticleFactory.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kPreRunStep = 1.0f / 60.0f;

// Expects the value under the key to be a map; both callers check that first.
std::string modifierId(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(BQUtils::getValue(settings, key).asValueMap(), "id").asString();
}

} // namespace

BQCOSnowStorm::~BQCOSnowStorm()
{
    // Still set here only if finishStorm has not run, since it clears both pointers after
    // releasing them.
    if (_particles != nullptr) _particles->release();
    if (_tint != nullptr) _tint->release();
}

bool BQCOSnowStorm::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // Checked on the parameter, before it is moved into the common init; startStorm later reads
    // "snow" with at() and counts on its being there.
    if (BQUtils::getValue(settings, "snow").getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOSnowStorm \"%s\": a storm needs a \"snow\" map",
                    BQUtils::getValue(settings, "key").asString().c_str());
        return false;
    }
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _army = BQUtils::getValue(_settings, "army").asInt();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::ParticleSystemQuad* snow = scene != nullptr ? scene->getSnowParticles() : nullptr;
    // Snow that is already paused is left alone and not marked, so endStorm resumes only what this
    // storm paused.
    if (snow != nullptr && !snow->isPaused()) {
        snow->pauseEmissions();
        _levelSnowPaused = true;
    }
    runAction(BQUtils::delayedCallback([this] { startStorm(); },
                                       BQUtils::getValue(_settings, "delay_tranistion").asFloat()));
    return true;
}

void BQCOSnowStorm::startStorm()
{
    BQCommonObjectTrace::record(this, "storm");
    playSounds(ValueMap{{"id", Value("level10_icestorm")}});
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        _particles = BQParticleFactory::createParticleSystem(_settings.at("snow").asValueMap());
        if (_particles != nullptr) {
            _particles->retain();
            scene->addToTop(_particles, 1);
            // One long update would emit a single burst; small steps fill the sky as a storm would.
            for (float run = 0.0f; run < kParticlePreRun - kPreRunStep / 2.0f; run += kPreRunStep) {
                // Stopping half a step short of 5 s keeps float rounding from adding a step: 299
                // steps reach about 4.983, below the limit of 4.992, and 300 reach about 5, so 300
                // updates run.
                _particles->update(kPreRunStep);
            }
        }
        const engine::Size size = scene->getBackgroundSize();
        _tint = engine::LayerColor::create(engine::RGBAByteColor(210, 250, 255, 0), size.width, size.height);
        if (_tint != nullptr) {
            _tint->retain();
            // Starts clear, then climbs to 150 in 0.8 s and swings between 150 and 100, so the
            // tint does not appear at full strength at once.
            _tint->setOpacity(0);
            _tint->setPosition(Vec2(0.0f, 0.0f));
            _tint->setAnchorPoint(Vec2(0.0f, 0.0f));
            scene->addToTop(_tint, 2);
            _tint->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
                engine::FadeTo::create(0.8f, 150), engine::FadeTo::create(0.8f, 100))));
        }
    }
    const float transition = BQUtils::getValue(_settings, "delay_tranistion").asFloat();
    // endStorm waits one more transition before finishStorm, so that time is taken off here: a
    // duration of 10 with a transition of 2 ends after 8 and finishes 10 s after startStorm.
    runAction(BQUtils::delayedCallback([this] { endStorm(); },
                                       BQUtils::getValue(_settings, "duration").asFloat() - transition));
    const float window = BQUtils::getValue(_settings, "time_add_modifier").asFloat();
    if (BQUtils::hasValue(_settings, "units_amount")) {
        for (int hit = 0; hit < _settings.at("units_amount").asInt(); ++hit) {
            // Each hit draws its own moment between 0 and the window, so hits are scattered and
            // may come in any order.
            runAction(BQUtils::delayedCallback([this] { freezeUnit(); }, BQUtils::randomUniform(0.0f, window)));
        }
    }
    if (BQUtils::hasValue(_settings, "towers_amount")) {
        for (int hit = 0; hit < _settings.at("towers_amount").asInt(); ++hit) {
            runAction(BQUtils::delayedCallback([this] { freezeTower(); }, BQUtils::randomUniform(0.0f, window)));
        }
    }
}

void BQCOSnowStorm::freezeUnit()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& modifier = BQUtils::getValue(_settings, "modifier_units");
    if (scene == nullptr || modifier.getType() != Value::Type::MAP) return;
    const std::string id = modifierId(_settings, "modifier_units");
    // Units already carrying the modifier are filtered out, so a later hit goes to a fresh unit;
    // when none is left the hit is lost.
    const engine::Vector<BQTarget*> found =
        scene->findUnits(_army, 1, 2, [&id](BQUnit* unit) { return !unit->hasModifier(id); });
    if (found.empty() || found.front()->getUnit() == nullptr) return;
    BQModifierFactory::getInstance()->applyModifiers(found.front()->getUnit(), modifier, _level, false, _army);
}

void BQCOSnowStorm::freezeTower()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& modifier = BQUtils::getValue(_settings, "modifier_towers");
    if (scene == nullptr || modifier.getType() != Value::Type::MAP) return;
    const std::string id = modifierId(_settings, "modifier_towers");
    const engine::Vector<BQTower*> found = scene->findTowers(_army, 1, true, [this, &id](BQTower* tower) {
        return !BQUtils::isExcludedByName(BQUtils::getValue(_settings, "excludes_towers_targets"),
                                          BQUtils::getValue(_settings, "include_towers_targets"), tower->getName()) &&
               !tower->hasModifier(id);
    });
    if (found.empty()) return;
    BQModifierFactory::getInstance()->applyModifiers(found.front(), modifier, _level, false, _army);
}

void BQCOSnowStorm::endStorm()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::ParticleSystemQuad* snow = scene != nullptr ? scene->getSnowParticles() : nullptr;
    if (snow != nullptr && _levelSnowPaused) snow->resumeEmissions();
    runAction(BQUtils::delayedCallback([this] { finishStorm(); },
                                       BQUtils::getValue(_settings, "delay_tranistion").asFloat()));
}

void BQCOSnowStorm::finishStorm()
{
    if (_particles != nullptr) {
        _particles->stopSystem();
        _particles->removeFromParentAndCleanup(true);
        _particles->release();
        _particles = nullptr;
    }
    if (_tint != nullptr) {
        // The pulse is stopped first, or it would fight the fade over the opacity. The layer holds
        // the tint through the fade, so the storm can give up its own reference at once.
        _tint->stopAllActions();
        _tint->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kFinishFade),
                                                                engine::RemoveSelf::create()));
        _tint->release();
        _tint = nullptr;
    }
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kFinishFade),
                                                     engine::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
}
