// BQCOHeroDinayunCloud: one storm cloud around the storm-dragon hero. Front clouds shed soft puffs behind them
// while the dragon flies.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

#include <string>

class BQCOHeroDinayunCloud : public BQGameObject {
public:
    // Joins the level's fixed-step list when it enters the level.
    BQCOHeroDinayunCloud() { _joinsFixedUpdate = true; }
    static BQCOHeroDinayunCloud* create();

    // A front cloud of a moving dragon puffs every 0.5 to 1 s.
    void fixedUpdate(float dt) override;

    virtual engine::Vec2 getHomePosition() const { return _homePosition; }
    virtual void setHomePosition(const engine::Vec2& position) { _homePosition = position; }
    virtual std::string getPart() const { return _part; }
    virtual void setPart(const std::string& part) { _part = part; }
    float getPuffTimer() const { return _puffTimer; }

    static constexpr const char* kPuffFrame = "hero_storm_dragon_cloud_particle_steady.png";

private:
    void puff();

    float _puffTimer = 0.0f;
    engine::Vec2 _homePosition;
    std::string _part;
};
