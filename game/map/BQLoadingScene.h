// BQLoadingScene: the scene between the places of the game: behind its door picture it unloads the asset groups
// of the scene left, fills the resources manager's loading queue with those of the scene to come, loads one
// entry per 0.01 s and then replaces itself with it.
#pragma once

#include "engine/foundation/Value.h"
#include "game/app/BQScene.h"

#include <memory>
#include <string>

class BQGameAssetListsKept;

namespace engine {
class ProgressTimer;
class Sprite;
}

class BQLoadingScene : public BQScene {
public:
    // Scene kinds, as origin and target.
    static constexpr int kNone = 0;
    static constexpr int kMainScreen = 1;
    static constexpr int kMap = 2;
    static constexpr int kLevel = 3;

    // Null when the scene cannot be initialised; hand it to the director's replaceScene (or runWithScene).
    // params: "level" (int) and "openDoor" (bool) for a level, "load_clouds" (bool) for the map;
    // "no_background", "custom_background" and "custom_background_key" choose the picture.
    static BQLoadingScene* create(int origin, int target, const engine::ValueMap& params);
    ~BQLoadingScene() override;

    // No cloud synchronisation while loading.
    void onEnterForeground() override {}
    // Both only remember the alert for the scene this one opens.
    void addCloudAlert() override { _cloudAlertPending = true; }
    void addVersionAlert() override { _versionAlertPending = true; }

    int getOrigin() const { return _origin; }
    int getTarget() const { return _target; }
    const engine::ValueMap& getParams() const { return _params; }
    engine::ProgressTimer* getProgressTimer() const { return _progressTimer; }
    engine::Sprite* getTopDoor() const { return _topDoor; }

    // One loading-queue entry: an asset list, and a top-level group of it ("asset_key"), or members of one
    // of its groups ("group" with "vector_keys" or "group_key").
    static engine::Value makeLoadEntry(const std::string& plist, const std::string& assetKey,
                                       const engine::ValueVector& vectorKeys, const std::string& groupKey,
                                       const std::string& group);

protected:
    BQLoadingScene();
    virtual bool init(int origin, int target, const engine::ValueMap& params);

private:
    void createDoors();
    void createCustomBackground();
    void start();
    void beginUnloading();
    void unloadNextEntry();
    void queueMapAssets();
    void prefetchQueuedPictures();
    void queueGroupMembers(const std::string& plist, const std::string& group);
    void beginLoading();
    void clearLoadQueue();
    void queueLevelAssets();
    void queueReinforcementAssets();
    void queueEndGameAssets();
    void loadNextEntry();
    void onLoadingFinished();
    // The scene of the target; on failure (logged) the map for a level, else the main screen.
    BQScene* makeTargetScene();
    // Runs the step on this scene after 0.01 s, so it pauses and ends with the scene.
    void after(void (BQLoadingScene::*step)());

    int _origin = kNone;
    int _target = kNone;
    engine::ValueMap _params;
    bool _cloudAlertPending = false;
    bool _versionAlertPending = false;
    engine::Sprite* _topDoor = nullptr;
    engine::Sprite* _bottomDoor = nullptr;
    engine::ProgressTimer* _progressTimer = nullptr;
    // From the start to the end of the loading: every entry of the queue names the same few asset lists.
    std::unique_ptr<BQGameAssetListsKept> _assetLists;
};
