// BQCOLordsOfAferlifeController: the script of the lords of the afterlife's stage. The lords float as two
// heads above a statue, speak an intro, circle each other through the waves and now and then taunt the
// player; once the trigger wave is cleared they speak a last time, dissolve and come as two enemy lords on
// the roads sharing one boss bar. The second lord's death kills every enemy and, when asked, wins the level.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class EventCustom;
class Sprite;
}

class BQHealthBarBoss;
class BQSkillUnitTaunt;
struct bqDataPath;

class BQCOLordsOfAferlifeController : public BQCommonObject {
public:
    // The fixed layout of the heads and the statue, and the script's times.
    static const engine::Vec2 kHolder1;
    static const engine::Vec2 kHolder2;
    static const engine::Vec2 kMask;
    static const engine::Vec2 kCameraPoint;
    static constexpr float kArcTime = 2.7f;
    static constexpr float kHideDelay = 0.033f;
    static constexpr float kLineTime = 3.0f;
    static constexpr float kHeadsSwapX = 500.0f;
    static constexpr float kWatchRetry = 1.0f;
    static constexpr int kHeadRunTag = 1;

    ~BQCOLordsOfAferlifeController() override;

    // The common init, then the heads at home bobbing above the statue's mask (decals layer), the four taunt
    // skills by id (a missing one logged), the wave listener and the intro. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The lords' handlers are dropped: nothing reports to a controller that has left.
    void cleanup() override;
    // The common answer; a lord that leaves without dying is forgotten and the bar shows the other.
    void onTargetRemoved(BQGameObject* object) override;

    virtual bool isTauntBattlePending() const { return _tauntBattlePending; }
    virtual void setTauntBattlePending(bool pending) { _tauntBattlePending = pending; }
    bool isBossFightPending() const { return _bossFightPending; }
    void setBossFightPending(bool pending) { _bossFightPending = pending; }

    // The interface hidden under a cover (shared with any cutscene running), then back with the wave flags.
    void hideInterface();
    void showInterface();
    // Frames the statue when the view needs it (design height below 768 or zoomed in), then the callback:
    // 2 s later when fast, else 4 s; when the camera stays, 1.2 s later.
    void moveCamera(const engine::Vec2& point, const std::function<void()>& callback, bool fast);

    // The interface goes; the blue lord and then the violet one speak; the interface comes back and the
    // heads start circling.
    void intro();
    // One circling step: a pending boss fight, else a pending taunt battle, else the heads swap sides.
    void moveLords();
    // Arms the next battle after "cooldown_taunt"; one lord, drawn at random, speaks for 3 s.
    void initTauntBattle();
    // The interface goes, both lords say their "text_end" lines, then the summoning.
    void initBossFight();
    // Until the current wave has spawned everything and no enemy lives (retried every second), then the
    // boss fight is pending.
    void checkWaveCleared();
    // The heads flash and glow, the two effects show at the spawn points, the lords come "spawn_delay" later.
    void summonLords();
    // The heads fade, the two lords come on the roads with their shared bar, the next wave starts and the
    // interface is back "show_wave_flags_delay" later. Without a lord the interface is back at once.
    void spawnLords(const bqDataPath& first, const bqDataPath& second, int side);
    // From the second death on: every enemy dies, the spawners stop, and with "win_level_delay" the waves stop
    // and the level is won that much later.
    void onLordDeath(BQUnit* lord);
    // The shared bar's value: the sum of the lords' health still held; its maximum: the total at spawn.
    void updateHealthBar();
    void updateHealthBarMax();

    // The first wave at or after "trigger_wave" arms the boss fight: it holds the level's victory until the lords
    // have come, or the controller leaves.
    void onNextWave(engine::EventCustom* event);
    bool isHoldingVictory() const { return _holdingVictory; }

    BQGameObject* getHeadHolder(int index) const { return index == 0 ? _holder1 : _holder2; }
    BQGameObject* getHead(int index) const { return index == 0 ? _head1 : _head2; }
    BQGameObject* getHeadEffect(int index) const { return index == 0 ? _effect1 : _effect2; }
    BQUnit* getLord(int index) const { return index == 0 ? _lord1 : _lord2; }
    BQHealthBarBoss* getHealthBar() const { return _bar; }
    int getLordsKilled() const { return _lordsKilled; }
    int getTotalMaxHealth() const { return _totalMaxHealth; }
    // The taunt that the lord on that side speaks with now (by head 1's side), or null.
    BQSkillUnitTaunt* getSpeaker(bool left) const;

private:
    BQGameObject* makeHead(const engine::Vec2& home, const char* animations, bool flipped, BQGameObject*& head);
    BQSkillUnitTaunt* findTaunt(const char* id) const;
    // The sequence of the waits and calls on the schedule node.
    void runSteps(const std::vector<std::pair<float, std::function<void()>>>& steps);
    void speak(bool left);
    void hideLine(bool left);
    void giveTexts(BQSkillUnitTaunt* taunt, const char* key);
    BQUnit* spawnLord(const std::string& key, const bqDataPath& where);
    void forgetLord(BQGameObject* lord);
    void releaseVictory();

    BQGameObject* _holder1 = nullptr;
    BQGameObject* _holder2 = nullptr;
    BQGameObject* _head1 = nullptr;
    BQGameObject* _head2 = nullptr;
    BQGameObject* _effect1 = nullptr;
    BQGameObject* _effect2 = nullptr;
    int _lordsKilled = 0;
    bool _bossFightPending = false;
    bool _fightArmed = false;
    bool _holdingVictory = false;
    bool _tauntBattlePending = false;
    bool _tauntFromLeft = false;
    BQSkillUnitTaunt* _tauntLeftViolet = nullptr;
    BQSkillUnitTaunt* _tauntRightViolet = nullptr;
    BQSkillUnitTaunt* _tauntLeftBlue = nullptr;
    BQSkillUnitTaunt* _tauntRightBlue = nullptr;
    float _tauntCooldown = 0.0f;
    // Retained while shown.
    BQHealthBarBoss* _bar = nullptr;
    BQUnit* _lord1 = nullptr;
    BQUnit* _lord2 = nullptr;
    int _totalMaxHealth = 0;
    bool _interfaceHidden = false;
};
