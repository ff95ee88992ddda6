// The level-object bench: the skill bench (a running level stepped one fixed step per frame, recorded
// sounds, achievements), with bench content for level objects (animations of known lengths, decal frames,
// commons templates, a unit) and helpers to make and place level objects from inline settings, watch them
// go, tap, and look at the level's target listeners.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "tests/game/support/SkillBench.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BQCommonObject;
class BQTarget;
class BQUnit;

namespace engine {
class Node;
class SpriteFrame;
}

namespace bqtest {

class ObjectBench : public SkillBench {
public:
    // An "animations" description of sprite animations: each (name, cached animation) pair.
    static engine::Value animations(const std::vector<std::pair<std::string, std::string>>& items);
    // "run" playing "bench_run", the usual one.
    static engine::Value runAnimation();
    // Marks of the id that last 30 s and do no harm: a burn of 0 for units, a damage factor for towers.
    static engine::ValueMap unitMark(const char* id);
    static engine::ValueMap towerMark(const char* id);
    // 0xRRGGBBAA of the bench frame "bench_digit_<digit>.png".
    static std::uint32_t digitColor(int digit);
    static constexpr std::uint32_t kCoinColor = 0xF0C020FF;

protected:
    // The bench's cached animations, in frames of 0.033 s: "bench_run" lasts 1 s, "bench_short" 0.5 s.
    // Its own sprite frames: "bench_spark.png", "bench_crater.png", "bench_blood_a.png", "bench_blood_b.png",
    // "bench_coin.png" and the digits "bench_digit_0.png" to "bench_digit_9.png" (8 x 8 each). The pops'
    // font "ObelixPro.ttf" is a copy of DejaVu Sans.
    // Its commons templates: "bench_crater" (a crater decal for the decals layer: 1 s, then a 0.5 s fade) and
    // "bench_flash" (a "fx_with_animation" playing "bench_short"). Its units: "grunt", and "walker" which walks
    // its path at 60 points a second.
    void SetUp() override;
    void writeLevelFiles() override;

    static engine::SpriteFrame* frame(const std::string& name);

    // A level object made through the registry at the position (no target, no owner unless given).
    BQCommonObject* make(const engine::ValueMap& settings, const engine::Vec2& position = engine::Vec2(200, 150),
                         BQTarget* target = nullptr, BQUnit* owner = nullptr);
    // Made (with the target, when given) and placed on the gameplay layer its settings' "layer" names
    // (discarded without one).
    BQCommonObject* place(const engine::ValueMap& settings, const engine::Vec2& position = engine::Vec2(200, 150),
                          BQTarget* target = nullptr);
    // An enemy standing still at the position with that health (the extra settings laid over), in the entities
    // layer and its army's list; null (a test failure) when none is made.
    BQUnit* placeStandingUnit(const engine::Vec2& position, int health, const engine::ValueMap& extra = {});
    // Steps frame by frame until the object has left its parent: the number of frames stepped, or -1 when
    // it is still placed after maxFrames. The object is kept alive while watched.
    int framesUntilRemoved(BQCommonObject* object, int maxFrames);
    // A tap (down, then up) at a point of the map content layer.
    void tap(const engine::Vec2& mapPoint);
    // Fingers 1, 2, ... pressed (down) or lifted at points of the map content layer, all in one event.
    void fingers(bool down, const std::vector<engine::Vec2>& mapPoints);

    bool isListener(const BQGameObject* object) const;
    std::size_t listenerCount() const;
    // The level objects among the layer's children.
    static std::vector<BQCommonObject*> objectsIn(engine::Node* layer);
    // The units among the entities layer's children.
    std::vector<BQUnit*> units() const;

    // An audio id the recording engine handed out and was not asked to stop.
    bool isPlaying(int audioId) const;
};

} // namespace bqtest
