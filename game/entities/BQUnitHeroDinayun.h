// BQUnitHeroDinayun: the storm-dragon hero, a hovering unit wrapped in small storm clouds in three layers
// (front, back, and the death clouds that show only once it has fallen). Its attacks light the clouds up.
#pragma once

#include "game/entities/BQUnitFlying.h"

#include <string>

namespace engine {
class Sprite;
}

class BQUnitHeroDinayun : public BQUnitFlying {
public:
    using BQUnit::init;
    // The three cloud containers, then the clouds over the first 0.6 s.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // The containers follow the flip and every cloud is mirrored about the dragon's centre.
    void flipX(bool flipped) override;
    // The clouds drift apart and fade while the death clouds gather.
    void playDeathAnimation() override;
    // The clouds fade in and glide home; the death clouds fade away.
    void playRespawnEffect() override;

    // One cloud into the container of its part ("front", "back", anything else the death clouds).
    void spawnCloud(engine::Vec2 position, float scale, const std::string& part);
    // The attack layers of the front and back clouds on for two seconds; layer 1 only for a ricochet.
    void chargeClouds(bool ricochet);
    void dischargeClouds();

    engine::Sprite* getFrontClouds() const { return _frontClouds; }
    engine::Sprite* getBackClouds() const { return _backClouds; }
    engine::Sprite* getDeathClouds() const { return _deathClouds; }

    static constexpr const char* kCloudAnimations = "hero_storm_dragon_cloud_animations.plist";
    static constexpr int kChargeTag = 777;
    static constexpr float kChargeTime = 2.0f;

private:
    void createClouds();

    engine::Sprite* _frontClouds = nullptr;
    engine::Sprite* _backClouds = nullptr;
    engine::Sprite* _deathClouds = nullptr;
};
