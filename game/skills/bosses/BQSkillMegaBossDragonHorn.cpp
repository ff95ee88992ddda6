/*
 * Fires decorative shots upward and then creates the object that makes the rain. start() plays the
 * animation and schedules fireVolley(), which takes the count from shotCount(), turns it into
 * point indices through pattern() and calls fireShot() for each. Shots and rain read the same
 * "rain_controller" settings. As the volley is delayed, it checks the cast number before it fires.
 */
#include "game/skills/bosses/BQSkillMegaBossDragonHorn.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kShotFrame = "mega_boss_dragon_proyectile.png";

} // namespace

bool BQSkillMegaBossDragonHorn::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Seven points from left to right, mirrored about x = 487: 350 and 624 both lie 137 away from
    // it. The three left of the middle are flipped and turned to 270 degrees, the others stand at
    // 90.
    _shotPoints = {{Vec2(350, 514), 270.0f, true},  {Vec2(387, 544), 270.0f, true}, {Vec2(423, 585), 270.0f, true},
                   {Vec2(487, 619), 90.0f, false},  {Vec2(551, 585), 90.0f, false}, {Vec2(587, 544), 90.0f, false},
                   {Vec2(624, 514), 90.0f, false}};
    // Entry n - 1 holds the point indices for n shots, spread evenly about the middle point 3.
    // Even counts leave the middle out: four shots use 1, 2, 4 and 5. The indices must stay within
    // _shotPoints, since shotPoint() does not check them.
    _patterns = {{3}, {2, 4}, {2, 3, 4}, {1, 2, 4, 5}, {1, 2, 3, 4, 5}, {0, 1, 2, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}};
    return true;
}

void BQSkillMegaBossDragonHorn::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    if (auto* dragon = dynamic_cast<BQUnitMegaBossDragon*>(_owner)) dragon->fadeOutParts();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("shoot"),
                                               engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
    // On the schedule node: the idle that follows a short "shoot" stops the dragon's own actions.
    engine::Node* runner = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // Taken after the animation is started and compared when the delay is over, so a cancel or a
    // newer cast in those 0.6 s drops this volley.
    const int cast = ++_cast;
    runner->runAction(BQUtils::delayedCallback(bindCallback([this, cast] {
                                                   if (cast == _cast) fireVolley();
                                               }),
                                               kVolleyDelay));
}

int BQSkillMegaBossDragonHorn::shotCount() const
{
    const Value& rain = BQUtils::getValue(_settings, "rain_controller");
    const Value& counts =
        rain.getType() == Value::Type::MAP ? BQUtils::getValue(rain.asValueMap(), "max_effects") : Value();
    // Levels below 1 are looked up as level 1.
    const int count = BQUtils::getIntForLevel(std::max(1, _level), counts);
    if (count < 1 || count > kShotPointCount) {
        engine::log("ERROR: skill %s: \"max_effects\" %d at level %d is outside 1..%d: kept within", getId().c_str(),
                    count, _level, kShotPointCount);
    }
    // A count of 9 becomes 7 and a count of 0 becomes 1, so there is always a pattern for the
    // result.
    return std::clamp(count, 1, kShotPointCount);
}

const std::vector<int>& BQSkillMegaBossDragonHorn::pattern(int shots) const
{
    return _patterns[static_cast<std::size_t>(std::clamp(shots, 1, kShotPointCount) - 1)];
}

void BQSkillMegaBossDragonHorn::fireVolley()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int shots = shotCount();
    BQSkillTrace::record(this, ("volley " + std::to_string(shots)).c_str());
    for (int index : pattern(shots)) fireShot(shotPoint(index));
    const Value& rain = BQUtils::getValue(_settings, "rain_controller");
    // The shots are already on their way here, so bad rain settings cost only the rain.
    if (rain.getType() != Value::Type::MAP) {
        engine::log("ERROR: skill %s: no \"rain_controller\": no rain", getId().c_str());
        return;
    }
    // A copy, so that adding the level does not change the skill's own settings.
    ValueMap settings = rain.asValueMap();
    settings["level"] = Value(_level);
    if (BQCommonObject* made = BQCommonObjectFactory::getInstance()->create(settings, Vec2(), nullptr, nullptr)) {
        scene->addToEntities(made, 0);
    }
}

void BQSkillMegaBossDragonHorn::fireShot(const ShotPoint& point)
{
    // Not tested for null here: fireVolley(), the one caller, has already returned if there is no
    // scene.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (engine::Sprite* shot = engine::Sprite::createWithSpriteFrameName(kShotFrame)) {
        shot->setPosition(point.position);
        shot->setRotation(point.angle);
        shot->setFlippedX(point.flipped);
        scene->addToDecals(shot, kShotZOrder);
        // The shot climbs 400 in 0.3 s, from 514 to 914 for the lowest points, then takes itself
        // off the decals, so nobody needs to keep track of it.
        shot->runAction(engine::Sequence::create(engine::MoveBy::create(kShotTime, Vec2(0.0f, kShotRise)),
                                                 engine::RemoveSelf::create(), nullptr));
    } else {
        engine::log("ERROR: skill %s: no sprite frame %s", getId().c_str(), kShotFrame);
    }
    const Value& smoke = BQUtils::getValue(_settings, "smoke");
    // The smoke is optional: without a "smoke" map the shot flies with no puff and nothing is
    // logged.
    if (smoke.getType() != Value::Type::MAP) return;
    const Vec2 at = point.position + Vec2(0.0f, kSmokeRise);
    if (BQCommonObject* puff = BQCommonObjectFactory::getInstance()->create(smoke.asValueMap(), at, nullptr, nullptr)) {
        scene->addToDecals(puff, kShotZOrder);
    }
}
