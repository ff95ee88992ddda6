// BQSkillUltimateHeroTank ("ultimate_hero_tank"): a plane crosses the screen above the path node nearest the
// touched point, its shadow running along the ground, and drops one projectile onto the node.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

namespace engine {
class Sprite;
}
class BQGameObject;

class BQSkillUltimateHeroTank : public BQSkillUltimate {
public:
    static constexpr const char* kPlaneAnimations = "hero_tank_ultimate_plane_animations.plist";
    static constexpr const char* kShadowFrame = "hero_tank_ultimate_plane_shadow.png";
    // The shadow runs this far ahead of the plane.
    static constexpr float kShadowAhead = 15.0f;
    // The projectile leaves the plane this far below it.
    static constexpr float kDropBelow = 29.0f;
    // Pan bounds that begin further left than this mean a wide map: the flight keeps to its second screen.
    static constexpr float kWideMapLeft = -1000.0f;
    // The crossing's moves, replaced by the next use; the fly animation and earlier drops go on.
    static constexpr int kFlightTag = 0x7a4e;

    // The flight over the screen for a point, as the start reads it.
    struct Flight {
        engine::Vec2 start;
        engine::Vec2 end;
        bool rightToLeft = false;
        // Seconds from the start to the release; at once when not above 0.
        float releaseTime = 0.0f;
    };

    ~BQSkillUltimateHeroTank() override;
    // The base init; then the offsets, the plane (hidden, flying on the top layer) and its shadow on the decals.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The point snapped onto the path, the plane and its shadow across, the drop on the way.
    void startUltimate() override;
    // The flight of a crossing above the point over a design width, with pan bounds beginning at panLeft.
    Flight flightFor(const engine::Vec2& point, float designWidth, float panLeft, float duration) const;

    BQGameObject* getPlane() const { return _plane; }
    engine::Sprite* getShadow() const { return _shadow; }
    const engine::Vec2& getShadowOffset() const { return _shadowOffset; }

private:
    void dropBomb();

    int _offScreenOffset = 0;
    int _launchOffset = 0;
    int _planeHeight = 0;
    BQGameObject* _plane = nullptr;
    engine::Sprite* _shadow = nullptr;
    engine::Vec2 _shadowOffset;
};
