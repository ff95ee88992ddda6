/*
 * Plays the boss's defeat as a chain in which each stage schedules the next. The end of the camera
 * move sets off flashes, shake, explosions and the white layer together; the callback inside the
 * white layer's sequence swaps the boss for the ruins; that swap in turn times the two spoken
 * lines and the cage, and the cage times the boss's removal. The boss stays in the level, hidden,
 * until that last step, because its actions and its schedule node carry the remaining waits.
 * Explosions and smokes come from the settings, the main timing from the class constants.
 */
#include "game/skills/bosses/BQSkillUnitVovazaCutsceneEnd.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQActionBrightness.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

#include <tuple>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

const Vec2 BQSkillUnitVovazaCutsceneEnd::kCamera(512.0f, 230.0f);
const Vec2 BQSkillUnitVovazaCutsceneEnd::kTowerPosition(480.0f, 395.0f);
const Vec2 BQSkillUnitVovazaCutsceneEnd::kFallenPosition(480.0f, 428.0f);
const Vec2 BQSkillUnitVovazaCutsceneEnd::kCageDecalPosition(486.0f, 416.0f);
const Vec2 BQSkillUnitVovazaCutsceneEnd::kCagePosition(486.0f, 421.0f);

namespace {

const char* const kTowerFrame = "vovaza_tower_destroyed.png";
const char* const kFallenFrame = "vovaza_tower_destroyed_fallen.png";

// A level object of the configuration at the position in the layer; null, logged, when none is made.
BQCommonObject* placeObject(const ValueMap& config, const Vec2& position, engine::Node* layer, int zOrder)
{
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(config, position, nullptr, nullptr);
    if (object == nullptr || layer == nullptr) {
        engine::log("ERROR: vovaza_cutscene_end: no object of \"%s\" at %.0f,%.0f",
                    BQUtils::getValue(config, "key").asString().c_str(), position.x, position.y);
        return nullptr;
    }
    layer->addChild(object, zOrder);
    return object;
}

// Guards the .at("position") lookups of the explosion and smoke loops: an entry passes only when
// it is a map and its "position" is a map too.
bool hasPosition(const Value& entry)
{
    return entry.getType() == Value::Type::MAP && BQUtils::getValue(entry.asValueMap(), "position").getType() == Value::Type::MAP;
}

} // namespace

BQSkillUnitVovazaCutsceneEnd::~BQSkillUnitVovazaCutsceneEnd()
{
    // Gives back the reference taken in flashScreen().
    if (_white != nullptr) _white->release();
}

bool BQSkillUnitVovazaCutsceneEnd::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    // May be null here when the boss's taunt is created after this skill; start() looks again.
    _taunt = _owner != nullptr ? dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId)) : nullptr;
    return true;
}

void BQSkillUnitVovazaCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Has to come before the climax, whose flashes and delayed explosions are themselves actions
    // of the boss and would be stopped with the rest.
    _owner->stopAllActions();
    _owner->setEnabled(false);
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kCamera, [this] { climax(); });
}

void BQSkillUnitVovazaCutsceneEnd::climax()
{
    BQSkillTrace::record(this, "climax");
    engine::Vector<engine::FiniteTimeAction*> flash;
    // One flash is an instant jump to full brightness and a fade back over 0.124 s. The 22 repeats
    // last about 2.73 s, so the boss still flashes when the white layer first flickers at 2.27 s.
    flash.pushBack(BQActionBrightness::create(0.0f, 1.0f, 0.0f));
    flash.pushBack(BQActionBrightness::create(1.0f, 0.0f, kFlashFade));
    _owner->runAction(engine::Repeat::create(engine::Sequence::create(flash), kFlashes));
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->runAction(BQShake::create(kShakeTime, 0.0f, kShakeY));
    runExplosions();
    flashScreen();
}

void BQSkillUnitVovazaCutsceneEnd::runExplosions()
{
    for (const Value& entry : BQUtils::getValue(_settings, "explosions").asValueVector()) {
        if (!hasPosition(entry)) {
            engine::log("ERROR: skill %s: an explosion without \"position\"; left out", getId().c_str());
            continue;
        }
        const ValueMap& explosion = entry.asValueMap();
        runExplosion(BQUtils::getVec2(explosion.at("position").asValueMap()),
                     BQUtils::getValue(explosion, "delay").asFloat());
    }
}

void BQSkillUnitVovazaCutsceneEnd::runExplosion(const Vec2& position, float delay)
{
    // The position is captured by copy, since a delayed explosion runs after the caller's
    // reference has gone.
    auto explode = [this, position] {
        BQSkillTrace::record(this, "explosion");
        placeObject(BQUtils::getValue(_settings, "explosion_config").asValueMap(), position,
                    BQUtils::getGameplayLayer("top"), 0);
    };
    // No wait at all for a delay of 0: the first explosion goes off with the climax.
    if (delay <= 0.0f) {
        explode();
        return;
    }
    _owner->runAction(BQUtils::delayedCallback(bindCallback(explode), delay));
}

void BQSkillUnitVovazaCutsceneEnd::flashScreen()
{
    engine::LayerColor* white = addWhiteLayer();
    if (white == nullptr) return;
    // Keeps the layer valid for getWhiteLayer() and the destructor even after the scene lets it
    // go. The new layer is retained before the old one is released, so the order holds even if
    // both are the same object.
    white->retain();
    if (_white != nullptr) _white->release();
    _white = white;
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(kWhiteDelay));
    // Each flicker takes 0.03 + 0.067 s, so the three end at 2.27 + 0.291 = 2.561 s; the opaque
    // hold then lasts until about 3.99 s after the climax.
    for (int flicker = 0; flicker < 3; ++flicker) {
        steps.pushBack(engine::FadeTo::create(0.0f, 255));
        steps.pushBack(engine::DelayTime::create(kFlickerOn));
        steps.pushBack(engine::FadeTo::create(0.0f, 0));
        steps.pushBack(engine::DelayTime::create(kFlickerOff));
    }
    steps.pushBack(engine::FadeTo::create(0.0f, 255));
    steps.pushBack(engine::DelayTime::create(kWhiteHold));
    // Placed between the hold and the fade so that the boss is exchanged for the ruins while the
    // screen is fully white; after the fade begins the swap would be seen.
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { addDestroyedTower(); })));
    steps.pushBack(engine::FadeOut::create(kWhiteFade));
    white->runAction(engine::Sequence::create(steps));
}

void BQSkillUnitVovazaCutsceneEnd::addDestroyedTower()
{
    BQSkillTrace::record(this, "tower destroyed");
    _owner->setVisible(false);
    if (engine::Node* decals = BQUtils::getGameplayLayer("decals")) {
        // The z orders leave -2 free between the tower at -3 and its fallen part at -1; the smokes
        // below use it and so are drawn between the two.
        for (const auto& [frame, position, zOrder] :
             {std::make_tuple(kTowerFrame, kTowerPosition, -3), std::make_tuple(kFallenFrame, kFallenPosition, -1)}) {
            if (engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame)) {
                sprite->setPosition(position);
                decals->addChild(sprite, zOrder);
            } else {
                engine::log("ERROR: skill %s: no sprite frame %s", getId().c_str(), frame);
            }
        }
        for (const Value& entry : BQUtils::getValue(_settings, "smokes").asValueVector()) {
            if (!hasPosition(entry)) {
                engine::log("ERROR: skill %s: a smoke without \"position\"; left out", getId().c_str());
                continue;
            }
            placeObject(BQUtils::getValue(_settings, "smoke_config").asValueMap(),
                        BQUtils::getVec2(entry.asValueMap().at("position").asValueMap()), decals, -2);
        }
    }
    BQSkillUnitTaunt* taunt = _taunt;
    // Both lines share this callback. It holds the taunt pointer by value, and without a taunt it
    // only leaves its trace.
    auto speak = [this, taunt] {
        BQSkillTrace::record(this, "taunt");
        if (taunt != nullptr) taunt->start();
    };
    _owner->runAction(BQUtils::delayedCallback(bindCallback(speak), kFirstTaunt));
    engine::Node* node = _owner->getScheduleNode();
    if (node == nullptr) return;
    // Two separate timelines, so the second line at 4.3 s and the cage at 5.8 s are both counted
    // from the moment the tower appears.
    runTimeline(node, {{kSecondTaunt, speak}});
    runTimeline(node, {{kCageDelay, [this] { dropTheCage(); }}});
}

void BQSkillUnitVovazaCutsceneEnd::dropTheCage()
{
    BQSkillTrace::record(this, "cage");
    BQGameObject* cage = dropCage(kCageDecalPosition, kCagePosition, -2);
    // The wait follows the cage's own "in" animation: one of 1.2 s gives a finish after 5.2 s.
    // Without a cage the landing counts as 0 and the finish comes after 4 s.
    const float landing = cage != nullptr ? animationOf(cage, "in")->getDuration() : 0.0f;
    runTimeline(_owner->getScheduleNode(), {{landing + kFinishAfterCage, [this] { finish(); }}});
}

// Does not call the base finish itself: the cutscene is closed by the boss's removal, so the
// removal has to stay the last step of the chain.
void BQSkillUnitVovazaCutsceneEnd::finish()
{
    BQSkillTrace::record(this, "boss removed");
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) unit->removeUnit(false);
}
