// BQUIMapMenuBackground: the backdrop of the map's rooms: a tile band, two army silhouettes rising in and three
// bands of clouds drifting by one period every 100 s, squeezed vertically on screens that are not 4:3.
#pragma once

#include "engine/scene/Sprite.h"

#include <functional>

class BQUIMapMenuBackground : public engine::Sprite {
public:
    static constexpr float kDriftTime = 100.0f;
    static constexpr float kPartsFade = 0.15f;
    static constexpr float kTileFade = 0.383f;

    // Built and its intro started; null when it cannot be made.
    static BQUIMapMenuBackground* create();

    bool init() override;
    // (Re)plays the entrance of the tile, the armies and the clouds.
    void playIntro();
    // Fades everything out, then calls the callback; with removal the tile and then the backdrop itself leave.
    void hide(const std::function<void()>& callback, bool removal);

    float getVerticalScale() const { return _verticalScale; }
    engine::Sprite* getTile() const { return _tile; }
    engine::Node* getCloudsTop() const { return _cloudsTop; }
    engine::Node* getCloudsMiddle() const { return _cloudsMiddle; }
    engine::Node* getCloudsBottom() const { return _cloudsBottom; }
    engine::Sprite* getArmyBack() const { return _armyBack; }
    engine::Sprite* getArmyFront() const { return _armyFront; }

protected:
    BQUIMapMenuBackground() = default;

private:
    void createClouds();
    void showArmyBack();
    void fadeInClouds();
    void driftClouds();

    float _verticalScale = 1.0f;
    engine::Sprite* _tile = nullptr;
    engine::Node* _cloudsTop = nullptr;
    engine::Node* _cloudsMiddle = nullptr;
    engine::Node* _cloudsBottom = nullptr;
    engine::Sprite* _armyBack = nullptr;
    engine::Sprite* _armyFront = nullptr;
};
