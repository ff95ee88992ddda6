// The notification parchments: a new enemy (BQNotificationTooltip), an unlocked special, the three gameplay
// tips and the hero hint, each a BQNotificationTooltipBase with its own texts and pictures.
#pragma once

#include "game/gui/BQNotificationTooltipBase.h"

#include <string>

// A new enemy: its portrait and the texts of its "notification" settings.
class BQNotificationTooltip : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltip* create(const std::string& enemyType);
    virtual bool initWithKey(const std::string& enemyType);
    engine::Sprite* getPortrait() const { return _portrait; }

private:
    engine::Sprite* _portrait = nullptr;
};

// A special power just unlocked: its portrait and the texts of the power's "notification" settings.
class BQNotificationTooltipSpecial : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltipSpecial* create(const std::string& powerKey);
    virtual bool initWithKey(const std::string& powerKey);
    engine::Sprite* getPortrait() const { return _portrait; }

private:
    engine::Sprite* _portrait = nullptr;
};

class BQNotificationTooltipTip1 : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltipTip1* create();
    bool init() override;

private:
    engine::Sprite* _pictureB = nullptr;
    engine::Sprite* _pictureC = nullptr;
    engine::Sprite* _pictureA = nullptr;
};

// The warhammer guard: a picture with its name plate and a comment, a corner picture and a bottom text. Null
// without its tooltip settings.
class BQNotificationTooltipTip2 : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltipTip2* create();
    bool init() override;
    engine::Sprite* getPictureMain() const { return _picture1; }
    engine::Sprite* getPictureSide() const { return _picture2; }
    engine::Label* getBottomLabel() const { return _bottomLabel; }

private:
    engine::Sprite* _picture1 = nullptr;
    engine::Sprite* _picture2 = nullptr;
    engine::Label* _bottomLabel = nullptr;
};

class BQNotificationTooltipTip3 : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltipTip3* create();
    bool init() override;

private:
    engine::Sprite* _picture1 = nullptr;
    engine::Sprite* _picture2 = nullptr;
    engine::Label* _bottomLabel = nullptr;
};

// The hero hint: two pictures, two speech bubbles and a comment.
class BQNotificationTooltipHero : public BQNotificationTooltipBase {
public:
    static BQNotificationTooltipHero* create();
    // Its fonts with their letters, for a level that will show it.
    static void prepareFonts(BQLevelFonts& fonts);
    bool init() override;

private:
    engine::Sprite* _pictureB = nullptr;
    engine::Sprite* _pictureA = nullptr;
    engine::Label* _comment = nullptr;
};
