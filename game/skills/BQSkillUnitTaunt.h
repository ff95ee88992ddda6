// BQSkillUnitTaunt ("taunt"): a character taunts the player: each execution shows one of its lines in a speech
// bubble beside it, hidden again when the skill ends; the lines switch to a battle set with the first wave.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <string>

class BQLevelFonts;

class BQUITooltip;

class BQSkillUnitTaunt : public BQSkillUnitAnimation {
public:
    // At the level's load: the letters of the skill's bubble and of every line it may say drawn into the fonts
    // they use, so that the boss's first spawn and first taunt draw none in a step.
    static void prepareFonts(const engine::ValueMap& skill, BQLevelFonts& fonts);

    ~BQSkillUnitTaunt() override;

    // The animation base's init; the bubble, hidden in the top layer; the lines of "text"; a listener that
    // takes "text_battle" when the first wave starts.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The bubble goes after "taunt_remove_delay" (at once without it), then the animation base's finish.
    void finish() override;
    // Shows the bubble with the next line (or a random other one), kept on screen, its arrow at the speaker.
    void execAction() override;
    // Only hides the bubble.
    void onCanceled() override;
    // A bubble left showing would outlive its speaker.
    void onOwnerRemoved() override;

    virtual int getTextIndex() const { return _textIndex; }
    virtual void setTextIndex(int index) { _textIndex = index; }
    virtual int getTextCount() const { return _textCount; }
    virtual void setTextCount(int count) { _textCount = count; }
    // Translated lines; a copy.
    virtual engine::ValueVector getTexts() const { return _texts; }
    virtual void setTexts(const engine::ValueVector& texts) { _texts = texts; }

    // "position" when given, else the owner's position plus "position_unit_offset".
    engine::Vec2 getTooltipPosition();
    // The translations of the keys become the lines; the next line shown is the first.
    void setTauntTexts(const engine::ValueVector& keys);
    // Only the right edge: a bubble past the design width moves left by the overflow plus a margin.
    void keepTooltipOnScreen();
    void hideTooltip();
    void setTooltipArrowOffset(const engine::Vec2& offset) { _arrowOffset = offset; }

    BQUITooltip* getBubble() const { return _bubble; }
    // The key of the line shown last; empty before the first.
    const std::string& getShownKey() const { return _shownKey; }

    static constexpr int kBubbleZOrder = 3;
    static constexpr float kScreenMargin = 20.0f;

private:
    void onNextWave(int wave);

    BQUITooltip* _bubble = nullptr;
    engine::ValueMap _mainTextSettings;
    engine::Vec2 _bubbleSize;
    engine::Vec2 _arrowOffset;
    bool _checkBounds = true;
    int _textIndex = -1;
    int _textCount = 0;
    engine::ValueVector _texts;
    // The keys of the lines, for the trace.
    engine::ValueVector _textKeys;
    std::string _shownKey;
};
