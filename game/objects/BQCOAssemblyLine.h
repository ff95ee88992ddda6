// BQCOAssemblyLine: a robot factory's conveyor belt that carries robots of random kinds under a press, one
// per cycle, and on request runs an alarm scene in which its gate opens: the spawner controller times its
// spawns by that scene.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/objects/BQCommonObject.h"

#include <string>
#include <vector>

namespace engine {
class Sprite;
}

class BQCOAssemblyLine : public BQCommonObject {
public:
    BQCOAssemblyLine() { _joinsFixedUpdate = true; }

    // The common init, then its animations, "delay_robot" in whole seconds, the robot kinds of
    // "robot_probabilities" in byte order of their names, the press mask, the front cover in the entities
    // layer and the first robot cycle. False only when the common init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Asks for the alarm scene at the end of the current cycle; answers the seconds until its action point:
    // "action_time" + the robot delay + 1.633 - the time the cycle has run. The parameters are not read.
    float playOnce(const engine::ValueMap& params) override;
    // The game-object step, then the cycle's time counts on.
    void fixedUpdate(float step) override;

    // One robot cycle (or the alarm scene when one is asked for): a new robot, the belt's move, the pause
    // and the press.
    void nextRobot();
    void press();
    // The alarm scene: the light, the gate open for "delay_open", closed; then robot cycles again.
    void soundAlarm();
    // Every robot steps 28 points along the belt; a fourth one pushes the oldest off.
    void advanceRobots();
    // "Stage5_robot_variety_<name>.png" of a kind drawn by the weights.
    std::string randomRobotFrame();

    // Oldest first; children of the line.
    const engine::Vector<engine::Sprite*>& getRobots() const { return _robots; }
    engine::Sprite* getMask() const { return _mask; }
    // Null outside a level.
    BQGameObject* getFrontCover() const { return _frontCover; }
    int getRobotDelay() const { return _robotDelay; }
    const std::vector<std::string>& getRobotNames() const { return _robotNames; }
    bool isAlarmRequested() const { return _alarmRequested; }
    float getElapsed() const { return _elapsed; }

private:
    void readRobotKinds();

    engine::Vector<engine::Sprite*> _robots;
    engine::Sprite* _mask = nullptr;
    BQGameObject* _frontCover = nullptr;
    bool _alarmRequested = false;
    int _robotDelay = 0;
    std::vector<std::string> _robotNames;
    std::vector<float> _robotWeights;
    float _elapsed = 0.0f;
};
