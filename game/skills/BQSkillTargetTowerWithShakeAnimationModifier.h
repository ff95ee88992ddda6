// BQSkillTargetTowerWithShakeAnimationModifier: the tower modifier with a screen shake and three waves of
// effects falling across the screen.
#pragma once

#include "game/skills/BQSkillTargetTowerAnimationModifier.h"

class BQSkillTargetTowerWithShakeAnimationModifier : public BQSkillTargetTowerAnimationModifier {
public:
    // The animated start; then, on the owner's schedule node, the shake after "start_time" and three fx waves
    // 0.1, 0.2 and 0.24 s apart.
    void start() override;

    // The shake of the "shake" settings on the gameplay scene.
    void shakeScreen();
    // 5, 8, then 7 "fx" objects spread across the design width at random heights.
    void spawnShakeFxWave();
    int getWaveCount() const { return _waveCount; }
    // Objects in a wave of the index (from 0).
    static int waveSize(int waveIndex);

private:
    float _shakeStartTime = 0.0f;
    int _waveCount = 0;
};
