// Fixture of the level-object tests: a running gameplay scene stepped in fixed steps, bench content (frames,
// animations of known lengths, commons templates, a unit, a sound table), and helpers to make and place level
// objects from inline settings, step, tap, and look at the scene's listeners, live sounds and achievements.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/LevelGLTest.h"

#include <cstddef>
#include <string>
#include <vector>

class BQCommonObject;
class BQTarget;
class BQUnit;

namespace bqtest {

class ObjectBench : public LevelGLTest {
public:
    // An "animations" description of sprite animations: each (name, cached animation) pair.
    static engine::Value animations(const std::vector<std::pair<std::string, std::string>>& items);
    // "run" playing "bench_run", the usual one.
    static engine::Value runAnimation();

protected:
    // One frame of the bench: the gameplay scene's fixed step.
    static constexpr float kFrame = BQGameplayScene::kFixedStep;
    // The bench's cached animations, in frames of 1/30 s: "bench_run" lasts 1 s, "bench_short" 0.5 s.
    // Its sprite frames: "bench_dot.png", "bench_crater.png", "bench_blood_a.png", "bench_blood_b.png".
    // Its commons templates: "bench_crater" (a crater decal for the decals layer: 1 s, then a 0.5 s fade)
    // and "bench_flash" (a "fx_with_animation" playing "bench_short"). Its unit: "grunt". Its sounds: "hum"
    // (4 s) and "blip".

    void SetUp() override;
    void TearDown() override;

    BQGameplayScene* scene() const { return _scene; }

    // A level object made through the registry at the position (no target, no owner unless given).
    BQCommonObject* make(const engine::ValueMap& settings, const engine::Vec2& position = engine::Vec2(200, 150),
                         BQTarget* target = nullptr, BQUnit* owner = nullptr);
    // Made and placed on the gameplay layer its settings' "layer" names (discarded without one).
    BQCommonObject* place(const engine::ValueMap& settings, const engine::Vec2& position = engine::Vec2(200, 150));
    // Frames of kFrame through the director's main loop.
    void step(int frames);
    // Steps frame by frame until the object has left its parent: the number of frames stepped, or -1 when
    // it is still placed after maxFrames. The object is kept alive while watched.
    int framesUntilRemoved(BQCommonObject* object, int maxFrames);
    // A tap (down, then up) at a point of the map content layer.
    void tap(const engine::Vec2& mapPoint);

    bool isListener(const BQGameObject* object) const;
    std::size_t listenerCount() const;
    // The level objects among the layer's children.
    static std::vector<BQCommonObject*> objectsIn(engine::Node* layer);
    // The units among the entities layer's children.
    std::vector<BQUnit*> units() const;

    // Live effect sounds of the audio engine; whether one audio id still plays.
    static std::size_t liveSounds();
    static bool isPlaying(int audioId);
    int achievementQuantity(const std::string& id) const;

private:
    void writeBenchContent();

    BQGameplayScene* _scene = nullptr;
};

} // namespace bqtest
