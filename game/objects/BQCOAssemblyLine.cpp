/*
 * Runs an endless belt cycle as a chain of actions: nextRobot adds a robot and moves the belt,
 * press drops the hammer, and the end of the hammer starts nextRobot again. playOnce does not
 * interrupt this; it raises _alarmRequested, which nextRobot reads at the next turn to run
 * soundAlarm in place of a robot cycle. fixedUpdate counts the time since the cycle began in
 * _elapsed, from which playOnce works out how long the caller has to wait. The robots and masks
 * are only pictures.
 */
#include "game/objects/BQCOAssemblyLine.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/MathUtil.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kCycleChain = 0;
// "move" and "hammer" of the stage's art together: the alarm's action point falls this much after the
// cycle's pause.
constexpr float kMoveAndHammer = 1.633f;
constexpr const char* kMaskFrame = "Stage5_assembly_lineMask.png";
constexpr const char* kCoverFrame = "Stage5_assembly_lineMask2.png";
constexpr int kMostRobots = 3;

ValueMap soundOf(const char* id)
{
    return ValueMap{{"id", Value(id)}};
}

} // namespace

bool BQCOAssemblyLine::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _alarmRequested = false;
    _robots.clear();
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    // The fraction is cut off, so 2.9 becomes 2. The pause in nextRobot and the forecast in
    // playOnce both use this number and must go on sharing it.
    _robotDelay = engine::truncateSaturated<int>(BQUtils::getValue(_settings, "delay_robot").asFloat());
    readRobotKinds();

    _mask = engine::Sprite::create();
    if (_mask != nullptr) {
        _mask->setSpriteFrame(kMaskFrame);
        // Order 1 draws the mask over the robots, which are added at order 0.
        addChild(_mask, 1);
        _mask->setAnchorPoint(Vec2(0.5f, 0.0f));
        _mask->setPosition(Vec2(-47.3f, -49.3f));
    }
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    _frontCover = entities != nullptr ? BQGameObject::create() : nullptr;
    if (_frontCover != nullptr) {
        _frontCover->setSpriteFrame(kCoverFrame);
        entities->addChild(_frontCover);
        _frontCover->setAnchorPoint(Vec2(0.5f, 0.0f));
        // The cover is a child of the entities layer, not of the line, so its place is worked out
        // from the line's position once, here.
        _frontCover->setPosition(getPosition() + Vec2(81.0f, -67.0f));
    }
    nextRobot();
    return true;
}

void BQCOAssemblyLine::readRobotKinds()
{
    _robotNames.clear();
    _robotWeights.clear();
    const Value& kinds = BQUtils::getValue(_settings, "robot_probabilities");
    if (kinds.getType() == Value::Type::MAP) {
        // The settings map is hashed: byte order of the names decides who takes the chance no weight covers.
        std::vector<std::pair<std::string, float>> sorted;
        // Names are unique keys, so the sort is settled by name and the weights are not compared.
        for (const auto& entry : kinds.asValueMap()) sorted.emplace_back(entry.first, entry.second.asFloat());
        std::sort(sorted.begin(), sorted.end());
        for (const auto& entry : sorted) {
            _robotNames.push_back(entry.first);
            _robotWeights.push_back(entry.second);
        }
    }
    if (_robotNames.empty()) {
        engine::log("ERROR: BQCOAssemblyLine \"%s\": no \"robot_probabilities\": the belt runs without robots",
                    getKey().c_str());
    }
}

void BQCOAssemblyLine::nextRobot()
{
    // The request is honoured only between cycles, so the robot under the press is finished first.
    if (_alarmRequested) {
        soundAlarm();
        return;
    }
    playSounds(soundOf("level5_conveyorbelt"));
    // Restarted together with the belt's move, because playOnce subtracts it from the length of
    // the whole cycle.
    _elapsed = 0.0f;
    if (_mask != nullptr) _mask->setVisible(true);
    if (!_robotNames.empty()) {
        engine::Sprite* robot = engine::Sprite::create();
        if (robot != nullptr) {
            robot->setSpriteFrame(randomRobotFrame());
            robot->setFlippedX(true);
            addChild(robot, 0);
            robot->setPosition(Vec2(-33.0f, -11.0f));
            _robots.pushBack(robot);
        }
    }
    advanceRobots();
    runAction(engine::Sequence::create(animateStep("move"),
                                       engine::DelayTime::create(static_cast<float>(_robotDelay)),
                                       engine::CallFunc::create([this] { press(); }), nullptr));
}

void BQCOAssemblyLine::press()
{
    playSounds(soundOf("level5_pneumaticpress"));
    if (_mask != nullptr) _mask->setVisible(false);
    // A cycle of no time (no pause, no animations) turns once per frame, not for ever within one.
    runAction(engine::Sequence::create(
        animateStep("hammer"), engine::CallFunc::create([this] { restartChain(kCycleChain, [this] { nextRobot(); }); }),
        nullptr));
}

void BQCOAssemblyLine::soundAlarm()
{
    playSounds(soundOf("level5_robotfactoryalarm"));
    // The moment spawns are timed by: a run's trace shows it.
    BQCommonObjectTrace::record(this, "alarm");
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(animateStep("light"));
    steps.pushBack(animateStep("open"));
    steps.pushBack(engine::DelayTime::create(BQUtils::getValue(_settings, "delay_open").asFloat()));
    steps.pushBack(animateStep("close"));
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kCycleChain, [this] { nextRobot(); }); }));
    runAction(engine::Sequence::create(steps));
    // Cleared as the scene starts: several requests before it give one scene, while a request made
    // during it is kept and gives another.
    _alarmRequested = false;
}

void BQCOAssemblyLine::advanceRobots()
{
    for (engine::Sprite* robot : _robots) {
        const Vec2 from = robot->getPosition();
        // All three targets are measured from the same start: the robot runs 28 forward, slips
        // back to 23 and settles at 28. The steps take 0.6 s together; a cycle shorter than that
        // would measure the next start from a robot still moving.
        robot->runAction(engine::Sequence::create(engine::MoveTo::create(0.3f, from + Vec2(28.0f, -1.0f)),
                                                  engine::MoveTo::create(0.2f, from + Vec2(23.0f, -1.0f)),
                                                  engine::MoveTo::create(0.1f, from + Vec2(28.0f, -1.0f)), nullptr));
    }
    // A robot enters at x -33 and its steps end at -5, 23 and 51; on the fourth advance it is
    // dropped. At most one robot joins per cycle and this check follows at once, so the list
    // cannot grow past 4.
    if (static_cast<int>(_robots.size()) == kMostRobots + 1) {
        engine::Sprite* oldest = _robots.front();
        oldest->removeFromParentAndCleanup(true);
        _robots.erase(0);
    }
}

std::string BQCOAssemblyLine::randomRobotFrame()
{
    if (_robotNames.empty()) return std::string();
    // The robots only change the picture.
    const int index = BQUtils::randomIndexByWeight(_robotWeights, BQRandom::Stream::Presentation);
    return "Stage5_robot_variety_" + _robotNames[static_cast<std::size_t>(index)] + ".png";
}

float BQCOAssemblyLine::playOnce(const ValueMap& /*params*/)
{
    _alarmRequested = true;
    // The rest of the cycle plus the time into the scene: with an action time of 0.5, a robot
    // delay of 2 and 1 second elapsed, the answer is 0.5 + 2 + 1.633 - 1 = 3.133.
    return BQUtils::getValue(_settings, "action_time").asFloat() + static_cast<float>(_robotDelay) + kMoveAndHammer -
           _elapsed;
}

void BQCOAssemblyLine::fixedUpdate(float step)
{
    BQGameObject::fixedUpdate(step);
    _elapsed += step;
}
