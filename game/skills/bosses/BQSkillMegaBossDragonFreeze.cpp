/*
 * Covers parts of the map with moving breath objects. start() plays the animation and schedules
 * the action, and execAction() chooses the sides. For a chosen side takeSide() fills _breathPoints
 * and _angle, and volley() reads them at once to schedule twelve breathe() calls. Scheduled steps
 * carry the cast number they were made under and do nothing once _cast has moved on.
 */
#include "game/skills/bosses/BQSkillMegaBossDragonFreeze.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdio>
#include <string>
#include <tuple>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

bool BQSkillMegaBossDragonFreeze::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const Value& breath = BQUtils::getValue(_settings, "breath");
    // A copy, because execAction() writes the level into it; a "breath" that is no map leaves it
    // empty.
    _breathSettings = breath.getType() == Value::Type::MAP ? breath.asValueMap() : ValueMap();
    return true;
}

void BQSkillMegaBossDragonFreeze::loadLevelData()
{
    BQSkill::loadLevelData();
    if (_level > kTopLevel) {
        engine::log("ERROR: skill %s: level %d above %d breathes as level %d", getId().c_str(), _level, kTopLevel,
                    kTopLevel);
    }
    // From the top level on the three flags are set here and execAction() leaves them alone; below
    // it they are drawn anew at each cast.
    if (_level >= kTopLevel) _left = _right = _middle = true;
}

void BQSkillMegaBossDragonFreeze::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    if (auto* dragon = dynamic_cast<BQUnitMegaBossDragon*>(_owner)) dragon->fadeOutParts();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("fire"),
                                               engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
    // On the schedule node: the idle that follows a short "fire" stops the dragon's own actions.
    engine::Node* runner = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // A new number for this cast. If it is 4 and the cast is cancelled, _cast becomes 5 and the
    // steps still waiting with 4 drop out.
    const int cast = ++_cast;
    runner->runAction(BQUtils::delayedCallback(bindCallback([this, cast] {
                                                   if (cast == _cast) act();
                                               }),
                                               kActionDelay));
}

void BQSkillMegaBossDragonFreeze::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    // The breaths take the unit's level, not the level of this skill, which decides only the
    // sides.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) _breathSettings["level"] = Value(unit->getLevel());
    if (_level < kTopLevel) {
        // Cleared first, so that exactly one side is on after the draw and nothing is left from
        // the last cast.
        _left = _right = _middle = false;
        (BQUtils::randomSign() > 0 ? _left : _right) = true;
    }
    bool breathed = false;
    // The order matters for the closing volley, which repeats the last side taken: at level 3 that
    // is the middle, or the right if the middle's list is too short. The middle has its own points
    // under "center" but shares the right side's 45 degrees.
    for (const auto& [on, side, angle] : {std::make_tuple(_left, "left", kLeftAngle),
                                          std::make_tuple(_right, "right", kRightAngle),
                                          std::make_tuple(_middle, "center", kRightAngle)}) {
        if (!on || !takeSide(side, angle)) continue;
        breathed = true;
        volley();
    }
    // The shake runs on the scene and carries no cast number, so cancelling the cast after this
    // point does not stop it.
    if (BQShake* shake = BQShake::create(kShakeTime, kShakeStrength, 0.0f)) {
        scene->runAction(engine::Sequence::create(engine::DelayTime::create(kShakeDelay), shake, nullptr));
    }
    // Again on the last side breathed: a side left out changed neither the points nor the angle.
    if (breathed) volley();
}

bool BQSkillMegaBossDragonFreeze::takeSide(const char* side, float angle)
{
    const Value& positions = BQUtils::getValue(_settings, "breath_positions");
    // One arm is a temporary, so the conditional makes a Value of its own, and binding it to the
    // const reference keeps it alive to the end of the method.
    const Value& list =
        positions.getType() == Value::Type::MAP ? BQUtils::getValue(positions.asValueMap(), side) : Value();
    const ValueVector points = list.getType() == Value::Type::VECTOR ? list.asValueVector() : ValueVector();
    if (static_cast<int>(points.size()) < kBreathsPerBurst) {
        // A burst draws three distinct points: a shorter list would be drawn past its end.
        engine::log("ERROR: skill %s: \"breath_positions\" \"%s\" has %d points, fewer than %d: side left out",
                    getId().c_str(), side, static_cast<int>(points.size()), kBreathsPerBurst);
        return false;
    }
    BQSkillTrace::record(this, (std::string("volley ") + side).c_str());
    // Stored only after the length check, so a rejected side leaves the points and angle of the
    // side before it in place.
    _breathPoints = points;
    _angle = angle;
    return true;
}

void BQSkillMegaBossDragonFreeze::volley()
{
    engine::Node* runner = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // Copied for the callbacks: the next side overwrites _angle before the breaths of this one are
    // due.
    const float angle = _angle;
    const int cast = _cast;
    for (int burst = 1; burst <= kBursts; ++burst) {
        // A fresh copy for each burst. Drawn points are erased from it, so a burst does not use an
        // entry twice, but a later burst may. With three points the draws are from 0..2, 0..1 and
        // 0..0.
        ValueVector left = _breathPoints;
        for (int k = 1; k <= kBreathsPerBurst; ++k) {
            const int index = BQUtils::randomInt(0, static_cast<int>(left.size()) - 1);
            const ValueMap point = left[static_cast<std::size_t>(index)].asValueMap();
            left.erase(left.begin() + index);
            // Burst 1 comes at 0.38, 0.46 and 0.54 s, burst 2 starts at 0.68 s and the last breath
            // of burst 4 is due at 1.2 + 0.24 = 1.44 s after the volley was scheduled.
            runner->runAction(BQUtils::delayedCallback(bindCallback([this, point, angle, cast] {
                                                           if (cast == _cast) breathe(point, angle);
                                                       }),
                                                       kBurstInterval * burst + kBreathInterval * k));
        }
    }
}

void BQSkillMegaBossDragonFreeze::breathe(const ValueMap& point, float angle)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const Vec2 position = BQUtils::getVec2(BQUtils::getValue(point, "pos").asValueMap());
    BQCommonObject* breath = BQCommonObjectFactory::getInstance()->create(_breathSettings, position, nullptr, nullptr);
    if (breath == nullptr) return;
    char event[48];
    std::snprintf(event, sizeof(event), "breath %.0f,%.0f", position.x, position.y);
    BQSkillTrace::record(this, event);
    breath->setRotation(angle);
    scene->addToTop(breath, 0);
    // "move_by" is an offset from "pos", not a target, and is covered in 0.633 s.
    breath->runAction(engine::MoveBy::create(kBreathMove, BQUtils::getVec2(BQUtils::getValue(point, "move_by").asValueMap())));
}
