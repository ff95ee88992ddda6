/*
 * Makes the breakable parts of a stage and rewards the player once all of them are gone. init
 * creates each part from the settings, gives it a pointer back to this controller and counts it.
 * Each part calls onPartBroken when its flight ends, and the call that brings the broken count
 * level with the made count plays the finale: achievements, sound, eyes and a modifier for the
 * towers. applyModifierToTower is the filter and the action run on each tower found.
 */
#include "game/objects/BQCOBlackburnController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCOBlackburnPart.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kEyesAnimations = "stage_28_eyes_animations.plist";
const Vec2 kEyes(507.0f, 724.0f);
constexpr float kEyesFade = 1.0f;

} // namespace

bool BQCOBlackburnController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _partsBroken = 0;
    _partsMade = 0;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Outside a level no parts are made, but the controller itself is still valid.
    if (scene == nullptr) return true;
    for (const Value& entry : BQUtils::getValue(_settings, "parts").asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& part = entry.asValueMap();
        const Value& place = BQUtils::getValue(part, "position");
        // A part without a "position" map is placed at the zero point.
        const Vec2 at = place.getType() == Value::Type::MAP ? BQUtils::getVec2(place.asValueMap()) : Vec2();
        auto* made = dynamic_cast<BQCOBlackburnPart*>(scene->addCommonObject(part, at, nullptr, nullptr));
        if (made == nullptr) {
            // The finale counts the parts made, so one that failed cannot hold it back for ever.
            engine::log("ERROR: BQCOBlackburnController: a part that is no \"blackburn_part\" is left out");
            continue;
        }
        // Set only after the part has been made and added, so a part cannot use its controller
        // during its own init.
        made->setController(this);
        ++_partsMade;
    }
    return true;
}

void BQCOBlackburnController::onPartBroken()
{
    ++_partsBroken;
    // The test runs only when a part reports, so with no parts made there is no finale. With 3
    // made, the third report starts it.
    if (_partsBroken != _partsMade) return;
    BQCommonObjectTrace::record(this, "finale");
    addAchievementProgressFromSettings("achievements_on_touch");
    const Value& sound = BQUtils::getValue(_settings, "sound_eyes");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The eyes take their time from the modifier's own "duration", which keeps the two in step.
    const float duration = BQUtils::getValue(BQUtils::getValue(_settings, "modifier").asValueMap(), "duration").asFloat();
    BQGameObject* eyes = BQGameObject::create();
    eyes->loadAnimations(kEyesAnimations);
    eyes->setPosition(kEyes);
    scene->addToDecals(eyes);
    // Two sequences run side by side on the eyes: this one plays "init" and then the loop, the
    // next one limits their life. The loop has no end of its own, so the removal must not be
    // chained behind it.
    eyes->runAction(engine::Sequence::create(BQUtils::createAnimateStep(eyes, "init", getKey()),
                                             engine::CallFunc::create([eyes] {
                                                 engine::ActionInterval* loop = eyes->createAnimate("loop");
                                                 // A missing or zero-length loop is not repeated; the
                                                 // eyes then stay as "init" left them.
                                                 if (loop != nullptr && loop->getDuration() > 0.0f) {
                                                     eyes->runAction(engine::RepeatForever::create(loop));
                                                 }
                                             }),
                                             nullptr));
    // With a duration of 5 the eyes watch for 5 seconds, fade for 1 and are removed at 6.
    eyes->runAction(engine::Sequence::create(engine::DelayTime::create(duration), engine::FadeOut::create(kEyesFade),
                                             engine::RemoveSelf::create(true), nullptr));
    scene->findTowersAndRunMethod(1, 0, getPosition(), [this](BQTower* tower) { return applyModifierToTower(tower); },
                                  false);
}

bool BQCOBlackburnController::applyModifierToTower(BQTower* tower)
{
    if (tower == nullptr) return false;
    const Value& fills = BQUtils::getValue(_settings, "custom_fills");
    if (fills.getType() == Value::Type::MAP) {
        for (const auto& fill : fills.asValueMap()) {
            // Every pair has to match, so the first mismatch rules the tower out. A true entry is
            // compared as 1, a false one as 0.
            if (!tower->matchesCustomFill(fill.first, fill.second.asBool() ? 1 : 0)) return false;
        }
    }
    BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                     BQArmy::kNoSource);
    return true;
}
