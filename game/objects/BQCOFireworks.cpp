/*
 * Turns one tap into a timed show with an achievement check at its end. onTouch marks the launcher
 * fired and starts the "run" script together with the rocket timers; appear follows when the
 * script ends, plays the explosion and calls checkAllFired. Launchers find one another through
 * scene ids and ask for the fired flag, so the flag has to be set before the check runs.
 */
#include "game/objects/BQCOFireworks.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCharacterScript.h"
#include "game/objects/BQFireworksProyectile.h"
#include "game/progress/BQGameAchievements.h"

#include <cmath>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The delay runs in seconds from the tap, the offset starts at the launcher, and the travel starts
// at the rocket, not at the launcher.
struct Rocket {
    float delay;
    Vec2 offset;
    Vec2 travel;
    const char* colour;
};

const Rocket kRockets[] = {
    {0.666f, Vec2(0.0f, 30.0f), Vec2(0.0f, 800.0f), "red"},
    {0.833f, Vec2(7.0f, 30.0f), Vec2(50.0f, 800.0f), "red"},
    {0.9f, Vec2(-5.0f, 30.0f), Vec2(-15.0f, 800.0f), "blue"},
    {0.966f, Vec2(0.0f, 30.0f), Vec2(-25.0f, 800.0f), "red"},
    {1.033f, Vec2(0.0f, 30.0f), Vec2(0.0f, 800.0f), "yellow"},
};
constexpr float kRocketSpeed = 400.0f;
constexpr int kLaunchersInCheck = 8;

} // namespace

BQCOFireworks::~BQCOFireworks() = default;

bool BQCOFireworks::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _fired = false;
    BQCharacterScript::showStill(this, "idle");
    return true;
}

void BQCOFireworks::onTouch()
{
    setFired(true);
    // Has to come before the rocket timers below, which are actions of this node and would be
    // stopped with the rest.
    stopAllActions();
    setTouchEnabled(false);
    BQCharacterScript(this).animate("run").call([this] { appear(); }).run();
    for (const Rocket& rocket : kRockets) {
        const Vec2 offset = rocket.offset;
        const Vec2 travel = rocket.travel;
        const std::string colour = rocket.colour;
        runAction(BQUtils::delayedCallback([this, offset, travel, colour] { launchProyectile(offset, travel, colour); },
                                           rocket.delay));
    }
    BQCharacterScript::playSound(this, "level23_fireworks_launch", 0.5f);
}

void BQCOFireworks::launchProyectile(Vec2 offset, Vec2 travel, std::string colour)
{
    const Value& settings = BQUtils::getValue(_settings, "proyectile");
    if (settings.getType() != Value::Type::MAP ||
        BQUtils::getValue(settings.asValueMap(), "particle").getType() != Value::Type::MAP) {
        // Static, so the message appears once for all launchers and not once for each of the five
        // rockets.
        static bool noted = false;
        if (!noted) engine::log("BQCOFireworks: no \"proyectile\" with a \"particle\": no rockets");
        noted = true;
        return;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQFireworksProyectile* rocket = BQFireworksProyectile::create(settings.asValueMap(), getPosition() + offset);
    if (scene == nullptr || rocket == nullptr) return;
    // A colour other than "red" or "blue" falls through to the last frame, which is how "yellow"
    // gets its art.
    const char* frame = colour == "red"    ? "achievement_fireworks_proyectile_0003.png"
                        : colour == "blue" ? "achievement_fireworks_proyectile_0001.png"
                                           : "achievement_fireworks_proyectile_0002.png";
    if (engine::SpriteFrame* art = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame)) {
        rocket->setSpriteFrame(art);
    }
    scene->addToTop(rocket, 0);
    const Vec2 target = rocket->getPosition() + travel;
    // Aimed from the launcher, not from the rocket.
    const float angle = std::atan2(target.y - getPositionY(), target.x - getPositionX());
    // The angle is turned from radians to degrees with its sign flipped, then shifted by half a
    // turn. The first rocket, offset (0, 30) and travel (0, 800), is aimed along (0, 830): 90
    // degrees becomes -90 + 180 = 90.
    rocket->setRotation(angle * -57.29578f + 180.0f);
    // The time follows from the distance, so rockets share one speed: a travel of (0, 800) takes
    // 800 / 400 = 2 seconds.
    const float flight = rocket->getPosition().distance(target) / kRocketSpeed;
    rocket->runAction(engine::Sequence::create(engine::MoveTo::create(flight, target), engine::RemoveSelf::create(true),
                                               nullptr));
}

void BQCOFireworks::appear()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* explosion = BQGameObject::create();
    if (scene != nullptr && explosion != nullptr) {
        explosion->createExoSkeleton("china_achievement_fireworks.plist");
        // A fixed point of the stage, whichever launcher was fired.
        explosion->setPosition(Vec2(750.0f, 384.0f));
        scene->addToTop(explosion, 0);
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (engine::ActionInterval* anim = explosion->createAnimate("anim")) steps.pushBack(anim);
        // Added even when there is no animation, so the explosion node does not stay behind.
        steps.pushBack(engine::RemoveSelf::create(true));
        explosion->runAction(engine::Sequence::create(steps));
    }
    checkAllFired();
    BQCharacterScript::playSound(this, "level23_fireworks_explode");
}

void BQCOFireworks::checkAllFired()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    bool allFired = true;
    for (int i = 1; i <= kLaunchersInCheck && allFired; ++i) {
        const std::string id = "fireworks_" + std::to_string(i);
        engine::Node* found = scene->getObjectById(id);
        // The first missing number ends the scan with the answer so far: with 1 to 3 placed, those
        // three decide.
        if (found == nullptr) break;
        // This launcher was marked fired in onTouch and needs no asking.
        if (found == this) continue;
        auto* launcher = dynamic_cast<BQCOFireworks*>(found);
        if (launcher == nullptr) {
            // Only launchers answer whether they fired: another kind under the id ends the scan there.
            engine::log("BQCOFireworks: \"%s\" is no fireworks launcher: the check stops there", id.c_str());
            break;
        }
        allFired = launcher->isFired();
    }
    if (!allFired) return;
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    const std::string name = BQUtils::getValue(_settings, "achievement_on_touch").asString();
    const int index = achievements->getAchievementIndex(name);
    if (index < 0) {
        engine::log("BQCOFireworks: unknown achievement \"%s\": nothing counted", name.c_str());
        return;
    }
    const int level = scene->getLevel();
    // The flag is set at the tap but the check comes later, so two launchers tapped close together
    // can both find all fired. A level already among the conditions ends the second check here.
    for (const Value& counted : achievements->getConditions(index)) {
        if (counted.asInt() == level) return;
    }
    achievements->addCondition(index, Value(level));
    achievements->addProgress(index, 1);
}
