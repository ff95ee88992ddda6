// BQSkillBossStealGold ("boss_dwarf_steal"): the boss jumps onto the heads-up display and takes gold from the
// player's counter a few times in a row, then jumps back down. Enough taps on it while it steals knock it off
// early; the taps of earlier thefts still count. Like a cutscene it plays to its end: no modifier reaches the
// boss from the jump up to the landing, and on the display nothing on the field aims at it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQGameHud;

class BQSkillBossStealGold : public BQSkill {
public:
    // Where the boss sits on the display, where the loss and the coin glow show, and the gold label's colours.
    static const engine::Vec2 kSeat;
    static const engine::Vec2 kLossPosition;
    static const engine::Vec2 kGlowPosition;
    static constexpr const char* kGlowFrame = "boss_dwarf_coins_glow.png";
    static constexpr float kTakeTime = 0.233f;
    static constexpr float kPause = 0.266f;

    // The base init; "loops", "touchs", the counts cleared and the owner's place as home.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions while the player has at least "min_gold".
    bool canExecute() override;
    // The base start; "up", a pause, "jump", then the hop onto the display. The boss takes no modifier until
    // the theft ends.
    void start() override;
    // The boss takes modifiers again, then the base finish.
    void finish() override;
    // A theft cut off by its owner's death or removal lets go of the boss too.
    void onCanceled() override;
    void onOwnerRemoved() override;
    // The next theft loop, or the jump down after the last.
    void execAction() override;
    // While stealing, a tap counts; enough of them make the running loop the last.
    void onOwnerTouched() override;

    int getTaps() const { return _taps; }
    int getLoopsDone() const { return _loopsDone; }
    bool isStealing() const { return _stealing; }
    bool isKnockedOff() const { return _knockedOff; }
    const engine::Vec2& getHome() const { return _home; }

private:
    // Onto the display from the field, or back home from the display.
    void hop();
    // The gold taken, 0.233 s into a loop's "steal".
    void take();
    void jumpDown();
    BQGameHud* hud() const;

    int _loops = 0;
    int _loopsDone = 0;
    int _tapsNeeded = 0;
    int _taps = 0;
    engine::Vec2 _home;
    bool _stealing = false;
    bool _knockedOff = false;
    BQUntouchableHold _untouchable;
    // The boss's own targetable flag, kept while it sits on the display.
    bool _wasTargetable = true;
};
