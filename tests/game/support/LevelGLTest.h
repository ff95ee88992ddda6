// Fixture of the game's tests on level entities: GameGLTest (entities are sprites), and a recording level
// scene that can be made the running scene.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/Vector.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "tests/game/support/GameGLTest.h"

#include <functional>
#include <string>
#include <vector>

class BQUnit;

namespace bqtest {

// The view's frame made narrower than 4:3 (1250 x 1000) for a case's scope; the bench's own frame comes back
// whatever the outcome.
class NarrowFrame {
public:
    NarrowFrame()
        : _view(engine::Director::getInstance()->getOpenGLView()),
          _frame(_view != nullptr ? _view->getFrameSize() : engine::Size())
    {
        if (_view != nullptr) _view->setFrameSize(1250.0f, 1000.0f);
    }
    ~NarrowFrame()
    {
        if (_view != nullptr) _view->setFrameSize(_frame.width, _frame.height);
    }
    NarrowFrame(const NarrowFrame&) = delete;
    NarrowFrame& operator=(const NarrowFrame&) = delete;
    // Whether the game now takes the frame as narrow (false without a view).
    bool isNarrow() const { return _view != nullptr && BQUtils::isNarrowerThan4by3(); }

private:
    engine::GLView* _view;
    engine::Size _frame;
};

// A settings point {"x", "y"}, as a map and as a value.
inline engine::ValueMap at(float x, float y)
{
    return engine::ValueMap{{"x", engine::Value(x)}, {"y", engine::Value(y)}};
}

inline engine::Value point(float x, float y)
{
    return engine::Value(at(x, y));
}

// A skill's entry in a unit's settings: the given entries with its key.
inline engine::ValueMap skill(const char* key, engine::ValueMap settings = {})
{
    settings["key"] = engine::Value(key);
    return settings;
}

// A scripted skill's entry: its key and id, of type 2 unless the entries give another.
inline engine::ValueMap skill(const std::string& key, const std::string& id, engine::ValueMap settings = {})
{
    settings["key"] = engine::Value(key);
    settings["id"] = engine::Value(id);
    if (settings.count("type") == 0) settings["type"] = engine::Value(2);
    return settings;
}

// A level scene that keeps its update lists, target listeners and registered entities as plain lists, tells
// listeners of removals as the gameplay scene does, and records quick-menu requests.
class TestLevelScene : public engine::Scene, public BQSceneServices {
public:
    static TestLevelScene* create();

    void addFrameUpdateObject(BQGameObject* object) override { frameList.pushBack(object); }
    void removeFrameUpdateObject(BQGameObject* object) override { frameList.eraseObject(object); }
    void addFixedUpdateObject(BQGameObject* object) override { fixedList.pushBack(object); }
    void removeFixedUpdateObject(BQGameObject* object) override { fixedList.eraseObject(object); }
    void addLateUpdateObject(BQGameObject* object) override { lateList.pushBack(object); }
    void removeLateUpdateObject(BQGameObject* object) override { lateList.eraseObject(object); }
    void addTargetListener(BQGameObject* object) override { listeners.pushBack(object); }
    void removeTargetListener(BQGameObject* object) override { listeners.eraseObject(object); }
    void notifyTargetRemoved(BQGameObject* object) override;
    void registerEntity(BQGameObject* object) override { entities.pushBack(object); }
    void removeEntity(BQGameObject* object) override;
    void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items) override;

    BQUnit* spawnUnitOnPath(const BQPathSpawn& spawn) override;
    BQUnit* spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex, int army,
                                const engine::Vec2& position, int walkDirection) override;
    void startNextWave() override;
    void disableWaveFlags() override { ++disableWaveFlagsCalls; }
    int getGemsPerWave() const override { return gemsPerWave; }

    // One spawn request; atPosition tells spawnUnitAtPosition from spawnUnitOnPath.
    struct Spawn {
        std::string key;
        int path = 0;
        int subPath = 0;
        int node = 0;
        int army = 0;
        int walkDirection = 0;
        bool startSpawnSkill = false;
        engine::Vec2 position;
        int gems = 0;
        bool noGold = false;
        std::string spawnSkillName;
        bool atPosition = false;
        // The step counter's value when it came.
        int step = 0;
    };
    std::vector<Spawn> spawns;
    // Set by the test as it steps, to stamp the spawns.
    int step = 0;
    // When set, the unit a spawn answers (placed and kept by the test); else spawns answer none.
    std::function<BQUnit*(const Spawn&)> makeUnit;
    // What startNextWave does besides counting (a test wires it to its wave manager).
    std::function<void()> onStartNextWave;
    int startNextWaveCalls = 0;
    int disableWaveFlagsCalls = 0;
    int gemsPerWave = 0;

    engine::Vector<BQGameObject*> frameList;
    engine::Vector<BQGameObject*> fixedList;
    engine::Vector<BQGameObject*> lateList;
    engine::Vector<BQGameObject*> listeners;
    engine::Vector<BQGameObject*> entities;
    std::vector<BQGameObject*> removed;
    BQGameObject* quickMenuOwner = nullptr;
    engine::Vec2 quickMenuPosition;
    engine::ValueMap quickMenuItems;
};

class LevelGLTest : public GameGLTest {
protected:
    // Makes a new recording level scene the director's running scene.
    TestLevelScene* runLevelScene();
    // Makes a new gameplay scene of the level in the game mode the running scene (replacing one that runs)
    // and runs the frame in which it enters, on a window of the frame size (set by the first call).
    BQGameplayScene* runGameplayScene(int level, int gameMode = 0,
                                      const engine::Size& frame = engine::Size(1024, 768));
    // Makes the scene the running one (replacing one that runs) on a window of the frame size (set by the
    // first call) and runs the frame in which it enters.
    void runScene(engine::Scene* scene, const engine::Size& frame = engine::Size(1024, 768));
    // A tap (down, then up) of one finger through the window's view at a screen point (y up).
    static void tapScreen(const engine::Vec2& point);
    // The back key pressed and released.
    static void pressBack();

private:
    void attachView(const engine::Size& frame);
};

} // namespace bqtest
