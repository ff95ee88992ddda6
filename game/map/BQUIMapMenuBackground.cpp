/*
 * Builds a layered backdrop and animates it in, along and out. init() assembles the tile, the
 * clouds and the two armies, then starts playIntro(), which raises the front army at once, the
 * back army a moment later, and fades the clouds in while they drift. The drift restarts itself
 * until hide() stops it. hide() fades the layers, reports through its callback and can remove the
 * whole node. Vertical places are multiplied by one scale taken in init(), so that has to be set
 * before the intro runs.
 */
#include "game/map/BQUIMapMenuBackground.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <new>

namespace {

constexpr float kRise = 0.1166f;
constexpr float kSettle = 0.066f;
constexpr float kEaseRate = 2.0f;
constexpr float kArmyBackDelay = 0.033f;
// The drift moves each band by exactly one period of its pattern.
constexpr float kPeriod = 1024.0f;
constexpr float kMiddlePeriod = 1324.0f;
constexpr float kTopY = 766.0f;
constexpr float kMiddleY = 620.0f;
constexpr float kBottomY = 483.0f;

struct Cloud {
    const char* frame;
    float x;
    float y;
};

// The second half of each table repeats the first half one period further right. In the top band
// -913 + 1024 = 111 and -493 + 1024 = 531; in the middle band -1251 + 1324 = 73. A changed x needs
// the same change in its twin, or the clouds jump when the drift restarts.
const Cloud kTop[] = {{"background_cloud2.png", -913, 0}, {"background_cloud1.png", -493, -19},
                      {"background_cloud2.png", -80, 0},  {"background_cloud2.png", 111, 0},
                      {"background_cloud1.png", 531, -19}, {"background_cloud2.png", 944, 0}};
const Cloud kMiddle[] = {{"background_cloud1.png", -1251, 0}, {"background_cloud2.png", -790, -12},
                         {"background_cloud1.png", -371, 0},  {"background_cloud1.png", 73, 0},
                         {"background_cloud2.png", 534, -12}, {"background_cloud1.png", 953, 0}};
const Cloud kBottom[] = {{"background_cloud3.png", -783, 0}, {"background_cloud3.png", -270, 0},
                         {"background_cloud3.png", 241, 0},  {"background_cloud3.png", 754, 0}};

engine::Sprite* framed(const char* frame)
{
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite != nullptr) sprite->setSpriteFrame(frame);
    return sprite;
}

template <size_t N>
engine::Node* band(engine::Node* parent, const Cloud (&clouds)[N])
{
    engine::Node* node = engine::Node::create();
    // Lets a fade run on the band alone and still reach its clouds.
    node->setCascadeOpacityEnabled(true);
    parent->addChild(node);
    for (const Cloud& cloud : clouds) {
        if (engine::Sprite* sprite = framed(cloud.frame)) {
            node->addChild(sprite);
            sprite->setPosition(engine::Vec2(cloud.x, cloud.y));
        }
    }
    return node;
}

// Both at once, eased out: the rise to the scale and the place; then the settle to scale 1.
engine::Action* rise(float scale, const engine::Vec2& place)
{
    // The first step overshoots and the second corrects it: the front army grows from 0.4 to 1.03
    // in 0.1166 s, then shrinks to 1 in 0.066 s, staying at the place it reached.
    return engine::Sequence::create(
        engine::Spawn::create(engine::EaseOut::create(engine::ScaleTo::create(kRise, scale), kEaseRate),
                              engine::EaseOut::create(engine::MoveTo::create(kRise, place), kEaseRate), nullptr),
        engine::ScaleTo::create(kSettle, 1.0f), nullptr);
}

} // namespace

BQUIMapMenuBackground* BQUIMapMenuBackground::create()
{
    auto* background = new (std::nothrow) BQUIMapMenuBackground();
    if (background == nullptr) return nullptr;
    if (!background->init()) {
        delete background;
        return nullptr;
    }
    background->autorelease();
    return background;
}

bool BQUIMapMenuBackground::init()
{
    if (!engine::Sprite::init()) return false;
    // The backdrop is squeezed by the narrow-screen scale: 1 on 4:3, 0.75 on 16:9.
    _verticalScale = BQUtils::getNarrowScreenScale();
    _tile = framed("background_tile.png");
    if (_tile == nullptr) return false;
    _tile->setScaleX(2048.0f);
    // With the anchor in the lower left corner, both scales stretch the tile to the right and
    // upwards from the backdrop's origin.
    _tile->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    addChild(_tile);
    // The order of the addChild calls is the drawing order: tile, clouds, back army, front army.
    createClouds();
    _armyBack = framed("background_army_back.png");
    _armyFront = framed("background_army_front.png");
    if (_armyBack == nullptr || _armyFront == nullptr) return false;
    addChild(_armyBack);
    // Hidden until showArmyBack() places it; otherwise it would stand at full size in the corner
    // during the delay.
    _armyBack->setVisible(false);
    addChild(_armyFront);
    _tile->setScaleY(_verticalScale);
    playIntro();
    return true;
}

void BQUIMapMenuBackground::createClouds()
{
    _cloudsTop = band(this, kTop);
    _cloudsMiddle = band(this, kMiddle);
    _cloudsBottom = band(this, kBottom);
}

void BQUIMapMenuBackground::playIntro()
{
    _tile->setOpacity(255);
    _tile->setVisible(true);
    _armyFront->setPosition(engine::Vec2(512.0f, 375.0f * _verticalScale));
    _armyFront->setScale(0.4f);
    _armyFront->setOpacity(255);
    _armyFront->setVisible(true);
    _armyFront->runAction(rise(1.03f, engine::Vec2(512.0f, 398.0f * _verticalScale)));
    runAction(BQUtils::delayedCallback([this] { showArmyBack(); }, kArmyBackDelay));
    fadeInClouds();
}

void BQUIMapMenuBackground::showArmyBack()
{
    _armyBack->setPosition(engine::Vec2(512.0f, 393.0f * _verticalScale));
    _armyBack->setScale(0.3f);
    _armyBack->setOpacity(255);
    _armyBack->setVisible(true);
    _armyBack->runAction(rise(1.02f, engine::Vec2(512.0f, 408.0f * _verticalScale)));
}

void BQUIMapMenuBackground::fadeInClouds()
{
    for (engine::Node* clouds : {_cloudsTop, _cloudsMiddle, _cloudsBottom}) {
        clouds->setOpacity(0);
        clouds->setVisible(true);
        clouds->runAction(engine::FadeIn::create(kPartsFade));
    }
    driftClouds();
}

void BQUIMapMenuBackground::driftClouds()
{
    const float top = kTopY * _verticalScale;
    const float middle = kMiddleY * _verticalScale;
    const float bottom = kBottomY * _verticalScale;
    _cloudsTop->setPosition(engine::Vec2(0.0f, top));
    _cloudsMiddle->setPosition(engine::Vec2(0.0f, middle));
    _cloudsBottom->setPosition(engine::Vec2(0.0f, bottom));
    _cloudsTop->runAction(engine::MoveTo::create(kDriftTime, engine::Vec2(kPeriod, top)));
    _cloudsMiddle->runAction(engine::MoveTo::create(kDriftTime, engine::Vec2(kMiddlePeriod, middle)));
    // The bands travel for the same time, so one callback on the bottom band restarts all three.
    // Each has then moved by exactly one period, and putting it back to x = 0 shows the same
    // picture. The middle band covers 1324 points in the time the others cover 1024, so it drifts
    // faster.
    _cloudsBottom->runAction(engine::Sequence::create(engine::MoveTo::create(kDriftTime, engine::Vec2(kPeriod, bottom)),
                                                      engine::CallFunc::create([this] { driftClouds(); }), nullptr));
}

void BQUIMapMenuBackground::hide(const std::function<void()>& callback, bool removal)
{
    // Stops the drift, whose callback would start new moves, and a fade-in that may still be
    // running and would work against the fade-out.
    for (engine::Node* clouds : {_cloudsTop, _cloudsMiddle, _cloudsBottom}) clouds->stopAllActions();
    for (engine::Node* part : {static_cast<engine::Node*>(_armyFront), static_cast<engine::Node*>(_armyBack),
                               _cloudsTop, _cloudsMiddle, _cloudsBottom}) {
        part->runAction(engine::Sequence::create(engine::FadeOut::create(kPartsFade), engine::Hide::create(), nullptr));
    }
    _tile->runAction(engine::Sequence::create(engine::FadeOut::create(kTileFade), engine::Hide::create(), nullptr));
    // Run by the backdrop itself, so it may leave its parent with the tile's fade: an emptied backdrop kept in the
    // interface layer after every room would pile up there.
    engine::Vector<engine::FiniteTimeAction*> steps;
    // The tile's fade is the longer one, 0.383 s against 0.15 s, so the callback comes when the
    // other parts are already hidden.
    steps.pushBack(engine::DelayTime::create(kTileFade));
    steps.pushBack(engine::CallFunc::create([callback] {
        if (callback) callback();
    }));
    // Removal comes after the callback, so the backdrop is still in its parent while the callback
    // runs. Without removal the parts stay hidden, and playIntro() can show them again.
    if (removal) steps.pushBack(engine::RemoveSelf::create(true));
    runAction(engine::Sequence::create(steps));
}
