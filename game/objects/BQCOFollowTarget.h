// BQCOFollowTarget: a floating follower fixed to a point of its target unit: it bobs, shoots at the unit every
// cooldown, may mark the unit as followed, and fades out after its duration or once the unit is gone.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/objects/BQCommonObject.h"

#include <string>

class BQGameObject;

class BQCOFollowTarget : public BQCommonObject {
public:
    static constexpr int kTravelTag = 1;
    static constexpr float kFirstShot = 0.5f;
    static constexpr float kFadeIn = 0.3f;
    static constexpr float kFadeOut = 0.5f;

    BQCOFollowTarget() { _joinsFixedUpdate = true; }

    // The common init, the level read again, the target marked, the visual travelling and bobbing, a fade-in.
    // Without a target it fades out at once.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Counts down the duration, follows the target, ends or shoots.
    void fixedUpdate(float dt) override;

    void bob();
    void onFadedOut();
    void resumeTravel();
    void fireProjectile();

    bool isEnding() const { return _ending; }
    bool isShooting() const { return _shooting; }
    float getDuration() const { return _duration; }
    BQGameObject* getVisual() const { return _visual; }

private:
    bool isTargetAlive() const;
    void followTarget();
    void startEnding();

    bool _ending = false;
    bool _shooting = false;
    engine::Vec2 _shootOffset;
    std::string _travelType;
    engine::Vec2 _travelOffset;
    float _shotTimer = kFirstShot;
    float _cooldown = 0.0f;
    float _duration = 0.0f;
    float _actionTime = 0.0f;
    BQGameObject* _visual = nullptr;
};
