// BQUnitMegaBossDragon: the skeleton-animated mega boss; it levels up over time, is beaten in damage stages
// (stuns that take fifths of its health, spikes pinned on it, a damaged look) and breathes six flames.
#pragma once

#include "game/entities/BQUnit.h"

#include <string>

class BQExoSkeletonAttachPoint;

class BQUnitMegaBossDragon : public BQUnit {
public:
    // The six breath objects, then the body's animations and idle.
    void createAnimations() override;
    // The unit's step, then the timed level-ups of "level_cooldown".
    void fixedUpdate(float dt) override;
    using BQUnit::init;
    // The unit's init, then no corpse delay, the "boss" attach point and the level timer.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // The idle, and the breath fading in and looping.
    void playIdleAnimation() override;
    // The death, and the breath fading out.
    void playDeathAnimation() override;

    // Stages 0 and 1 stun it, pin their spikes and switch to the damaged look; the third advance kills it.
    void advanceDamageStage();
    // A fifth of the maximum health less (never the last one), and the three-part stun animation while it is
    // out of play.
    void stun();
    // Replaces the pair of spikes pinned on the "boss" point.
    void attachSpikes(const std::string& spriteFrame, float fadeInSeconds);
    // Each breath object fades out over 0.5 s.
    void fadeOutParts();

    BQExoSkeletonAttachPoint* getBossAttachPoint() const { return _bossAttachPoint; }
    void setBossAttachPoint(BQExoSkeletonAttachPoint* point) { _bossAttachPoint = point; }
    // Breaths by number, 1 to 6; null outside.
    BQGameObject* getBreath(int number) const;
    void setBreath(int number, BQGameObject* breath);

    int getDamageStage() const { return _damageStage; }
    int getHealthFifths() const { return _healthFifths; }
    engine::Sprite* getSpikeRight() const { return _spikeRight; }
    engine::Sprite* getSpikeLeft() const { return _spikeLeft; }
    static constexpr int kBreathCount = 6;

private:
    // One level more for the unit and its skills.
    void raiseLevel();

    // Children of the dragon (the attach point) or of the attach point (the spikes); not retained.
    BQExoSkeletonAttachPoint* _bossAttachPoint = nullptr;
    BQGameObject* _breaths[kBreathCount] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int _damageStage = 0;
    int _cooldownIndex = 0;
    float _levelTimer = 0.0f;
    // The timer stops for good when "level_cooldown" runs out.
    bool _levelTimerStopped = false;
    engine::Sprite* _spikeRight = nullptr;
    engine::Sprite* _spikeLeft = nullptr;
    int _healthFifths = 5;
};
