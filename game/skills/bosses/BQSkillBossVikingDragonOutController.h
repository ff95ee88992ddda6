// BQSkillBossVikingDragonOutController ("boss_viking_dragon_out_controller"): the scene between the two stages of
// the viking fight. The rider says his lines, jumps off his flying dragon, which flies out of the level, and
// blows his horn; the dragon camouflage cracks and shatters, the ice dragon fades in with the rider set on it,
// rises and speaks, the cannons are set against it, and at the end the ice dragon's attacks wake up.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

#include <string>

class BQSkillUnitTaunt;
class BQUnit;
class BQUnitBossViking;
class BQUnitMegaBossDragon;

class BQSkillBossVikingDragonOutController : public BQSkillCutscene {
public:
    static const engine::Vec2 kCamera;
    static constexpr float kCameraTime = 1.5f;
    static constexpr float kZoomTime = 1.5f;
    static constexpr float kAfterLines = 3.0f;
    static constexpr float kDropDelay = 0.333f;
    static constexpr float kDropTime = 0.033f;
    static const engine::Vec2 kDrop;
    static constexpr float kFlyAwayTime = 2.5f;
    static const engine::Vec2 kFlyAway;
    static constexpr float kAfterHorn = 1.0f;
    static constexpr float kTrembleStep = 0.033f;
    static constexpr float kTrembleTime = 2.0f;
    static const engine::Vec2 kIceDragonPlace;
    static const engine::Vec2 kRiderOnIceDragon;
    static constexpr int kIceDragonZOrder = -3;
    static constexpr float kFadeTime = 0.5f;
    static constexpr float kRiseDelay = 1.0f;
    static constexpr float kRiseTime = 1.0f;
    static const engine::Vec2 kRise;
    static constexpr float kLineTime = 5.0f;
    static constexpr float kCannonsTime = 5.0f;

    // Out of line: the held figures' types are known only there.
    BQSkillBossVikingDragonOutController();
    ~BQSkillBossVikingDragonOutController() override;

    // The base init, then the listener that sends the dragon away once the rider is off it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Only on a level that holds the dragon camouflage: the rider's skills are his wherever he flies.
    bool canExecute() override;
    // Steps 1 to 3: spawning stops, the rider out of play, its taunt asleep, the camera, the lines.
    void start() override;
    // The taunt's lines back, the rider in play, the second stage's skills awake and the ice dragon's waves
    // launched, its dummies targetable, this scene asleep for good, then the base finish.
    void finish() override;

    // The text key said alone by the rider's taunt, with its speaking animation.
    void sayTaunt(const std::string& text);

    bool isDragonGone() const { return _dragonGone; }
    // The ice dragon while it is in the level.
    BQUnitMegaBossDragon* getIceDragon();

private:
    BQUnit* rider() const;
    // Each step of the script, in order.
    void jumpOff();
    void onFlying();
    void blowHorn();
    void tremble();
    void breakOut();
    void rise();
    void dragonLine();
    void setUpCannons();
    // The skill of the key on the object, its dummy flag set; false, logged, when it has none.
    bool setSkillAsleep(BQGameObject* object, const char* key, bool asleep);

    bool _dragonGone = false;
    BQSkillUnitTaunt* _taunt = nullptr;
    BQHeldObject<BQUnitBossViking> _dragon;
    BQHeldObject<BQUnitMegaBossDragon> _iceDragon;
    BQHeldObject<BQGameObject> _camouflage;
};
