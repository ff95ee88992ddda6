// BQAchievementBanner: the background sprite of an earned achievement's banner; it tells its owner once,
// when it leaves the scene, that its screen slot is free again, however it leaves.
#pragma once

#include "engine/scene/Sprite.h"

#include <functional>
#include <string>

class BQAchievementBanner : public engine::Sprite {
public:
    // The banner showing that frame (an empty sprite, logged, when the cache lacks it); onLeave runs once
    // when it leaves the scene.
    static BQAchievementBanner* create(const std::string& frameName, std::function<void()> onLeave);

    void onExit() override;

protected:
    BQAchievementBanner() = default;
    bool init(const std::string& frameName, std::function<void()> onLeave);

private:
    std::function<void()> _onLeave;
};
