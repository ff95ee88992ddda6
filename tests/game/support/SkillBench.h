// The skill bench: a running gameplay scene with one path of three sub-paths and four holders, frames of
// exactly one fixed step, a seeded random source, a sound engine and a trace that record what the skills
// ask, and helpers that place entities from inline settings and step frames.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillTrace.h"
#include "tests/game/support/LevelGLTest.h"

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace engine {
class SpriteFrame;
}

class BQLayerEntities;
class BQTower;
class BQUnit;

namespace bqtest {

// A sound engine that plays nothing and keeps what it was asked, in order.
class RecordingSoundEngine : public BQGameSoundEngine {
public:
    // Made the game's sound engine (dropped with the game's singletons).
    static RecordingSoundEngine* install();

    // Each play gets the next audio id, from 1.
    int playSound(const std::string& name) override;
    void stopSound(int audioID) override;
    void setSoundVolume(int audioID, float volume) override { volumes.emplace_back(audioID, volume); }
    void stopMusic() override { ++musicStops; }

    std::vector<std::string> played;
    std::vector<int> stopped;
    // Each volume set, with its audio id.
    std::vector<std::pair<int, float>> volumes;
    int musicStops = 0;

private:
    int _nextId = 1;
};

// A level object that takes part in the fixed steps.
class BenchLevelObject : public BQCommonObject {
public:
    BenchLevelObject() { _joinsFixedUpdate = true; }
};

class SkillBench : public LevelGLTest {
protected:
    static constexpr float kFrame = BQGameplayScene::kFixedStep;
    static constexpr int kPathNodes = 100;
    static constexpr float kNodeSpacing = 7.0f;
    // The level the bench scene plays.
    static constexpr int kLevel = 1;

    void SetUp() override;
    void TearDown() override;
    // Files a derived bench adds before the level starts (the settings files are read once, then).
    virtual void writeLevelFiles() {}

    BQGameplayScene* scene() const { return _scene; }
    BQLayerEntities* entities() const;
    RecordingSoundEngine& sounds() const { return *_sounds; }

    // The path runs left to right: sub-path 0 on y = 384, sub-paths 1 and 2 at 12 points above and below.
    engine::Vec2 pathNode(int subPath, int node) const;
    const std::vector<engine::Vec2>& holders() const { return _holders; }

    // An animation of that many frames of its own (0.033 s each), cached under the name.
    void addAnimation(const std::string& name, int frames);
    // The name of the bench animation whose frame the object shows, or "".
    std::string shownAnimation(BQGameObject* object) const;
    // Steps the frames and notes each change of the animation the object shows.
    std::vector<std::string> stepWatchingAnimations(BQGameObject* object, int frames);
    // The settings with a sprite animation of each name (as cached by addAnimation).
    static engine::ValueMap withAnimations(engine::ValueMap settings, const std::vector<std::string>& names);
    // One "skills" entry: the skill settings.
    static engine::ValueMap withSkills(engine::ValueMap settings, const engine::ValueVector& skills);

    // A unit of the level at the position, in the entities layer and its army's list; a tower's unit when
    // one is given.
    BQUnit* placeUnit(const engine::ValueMap& settings, const engine::Vec2& position, int level = 1,
                      BQTower* tower = nullptr);
    // A tower of the settings (its "type", else "bench_tower", over the towers' "default_config") built on
    // the holder, its rally point 60 points below, in the level's tower list.
    BQTower* placeTower(const engine::ValueMap& settings, int holder);
    // A stepped level object at the position, in the entities layer.
    BQCommonObject* placeObject(const engine::ValueMap& settings, const engine::Vec2& position);
    // A unit of the key through the unit registry (its class and "units_settings" entry), in the entities layer
    // and its army's list; null (a test failure) when none is made.
    BQUnit* spawnUnit(const std::string& key, const engine::Vec2& position, int army = 0, int level = 1);
    // The level objects in the gameplay layer whose settings carry "bench_mark" = mark, in child order.
    static std::vector<BQCommonObject*> markedObjects(const std::string& layer, const std::string& mark);

    // The director's frames, each exactly one fixed step long.
    void stepFrames(int frames);
    // Frames until the condition holds, at most the limit; the frames stepped, or -1.
    int stepUntil(const std::function<bool()>& condition, int limit);

    // Trace lines "<frame> <owner>#<tag> <skill> <event>" since the bench started, and the events of one
    // skill id alone.
    std::vector<std::string> traceLines() const;
    std::vector<std::string> traceEvents(const std::string& skillId) const;
    // How often one skill id traced the event.
    int traceCount(const std::string& skillId, const std::string& event) const;
    const std::vector<BQSkillTraceEntry>& trace() const { return _trace; }
    void clearTrace() { _trace.clear(); }
    // The bench's clock counts frames from the end of its set-up, or from its last restart.
    void restartClock();
    // The clock's frame of each trace event of the skill id that begins with the text.
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const;

    // An achievement's progress in the game's store (the bench defines a few with room to count).
    static int achievementProgress(const std::string& id);
    static const char* const kAchievementA;
    static const char* const kAchievementB;

    // The meta-game upgrades the bench defines: targeting system (range x 1.1), merchant (10 % off), the
    // heroes' shield protection (0.5), brutal magic (a doubling chance of 1) and war rations (20 % more health); bigger
    // bombs widen by 1.25.
    static void setUpgradeActive(int index, bool active);

private:
    void writeBenchData() const;
    void buildLevel();

    BQGameplayScene* _scene = nullptr;
    RecordingSoundEngine* _sounds = nullptr;
    std::vector<engine::Vec2> _holders;
    int _nextSheetFrame = 1;
    // The frames are the sheet's own, kept by the sprite-frame cache.
    std::vector<std::pair<engine::SpriteFrame*, std::string>> _animationOfFrame;
    std::vector<BQSkillTraceEntry> _trace;
    unsigned int _clockStart = 0;
};

// Each frame within one of the expected one, in order; and frames as text for a failure message.
bool nearFrames(const std::vector<int>& frames, const std::vector<int>& expected);
std::string showFrames(const std::vector<int>& frames);

} // namespace bqtest
