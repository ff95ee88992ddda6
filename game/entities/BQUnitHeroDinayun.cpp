/*
 * Surrounds a flying unit with thirteen small clouds kept in three sprite containers. init makes
 * the containers and createClouds fills them from a table, partly by timers, so a walk over the
 * clouds reaches only those that have arrived. The containers carry the fades and the flip, while
 * a cloud carries its own drift, its attack layers and a home position that is mirrored along with
 * it. playDeathAnimation sends the front and back clouds away and playRespawnEffect brings them
 * home again. If the containers could not be made, all three pointers are null and the cloud
 * effects do nothing.
 */
#include "game/entities/BQUnitHeroDinayun.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQCOHeroDinayunCloud.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"

#include <iterator>

using engine::Vec2;

namespace {

// delay counts in seconds from createClouds, so the rows need no order of time: the fourth comes
// at 0.5 s, after the fifth at 0.33 s. The first row is made at once and its delay is not read.
struct CloudRow {
    float delay;
    const char* part;
    Vec2 position;
    float scale;
};

// The clouds around the body, in the dragon's own coordinates before any flip; the first comes at once.
const CloudRow kClouds[] = {
    {0.0f, "front", Vec2(15, 50), 1.0f},    {0.066f, "front", Vec2(-18, 62), 0.76f},
    {0.15f, "front", Vec2(0, 68), 0.76f},   {0.5f, "front", Vec2(-9, 81), 0.63f},
    {0.33f, "front", Vec2(-38, 75), 0.63f}, {0.22f, "front", Vec2(-38, 87), 0.64f},
    {0.6f, "front", Vec2(-55, 87), 0.63f},  {0.133f, "back", Vec2(48, 60), 0.76f},
    {0.3f, "back", Vec2(56, 68), 0.63f},    {0.3f, "back", Vec2(35, 82), 0.84f},
    {0.33f, "death", Vec2(-10, 83), 0.63f}, {0.22f, "death", Vec2(8, 80), 0.84f},
    {0.11f, "death", Vec2(23, 88), 0.64f},
};
static_assert(std::size(kClouds) == 13, "thirteen clouds");

// Times in seconds. The death clouds are fully in at 0.6 + 0.033 = 0.633 s, just before the others
// start to leave at 0.66 s, so the body is not left bare between the two.
constexpr float kDeathDelay = 0.66f;
constexpr float kDeathDrift = 0.833f;
constexpr float kDeathDriftX = 10.0f;
constexpr float kDeathCloudsDelay = 0.6f;
constexpr float kDeathCloudsFade = 0.033f;
constexpr float kRespawnFade = 0.5f;
constexpr float kRespawnGlide = 0.833f;
constexpr int kAttackLayerRicochet = 1;
constexpr int kAttackLayer = 2;

// Skips children that are not clouds, and a null container, which lets chargeClouds and
// dischargeClouds run without a check of their own.
template <typename F>
void forEachCloud(engine::Sprite* container, F&& call)
{
    if (container == nullptr) return;
    for (engine::Node* child : container->getChildren()) {
        if (auto* cloud = dynamic_cast<BQCOHeroDinayunCloud*>(child)) call(cloud);
    }
}

} // namespace

bool BQUnitHeroDinayun::init(engine::ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    _frontClouds = engine::Sprite::create();
    _backClouds = engine::Sprite::create();
    _deathClouds = engine::Sprite::create();
    // All three containers or none: with the pointers cleared together the other methods need to
    // test only _frontClouds, and the unit goes on without clouds.
    if (_frontClouds == nullptr || _backClouds == nullptr || _deathClouds == nullptr) {
        _frontClouds = _backClouds = _deathClouds = nullptr;
        return true;
    }
    addChild(_frontClouds, 0);
    addChild(_backClouds, -1);
    addChild(_deathClouds, -1);
    // Needed because the fades run on the containers and not on single clouds.
    for (engine::Sprite* container : {_frontClouds, _backClouds, _deathClouds}) container->setCascadeOpacityEnabled(true);
    createClouds();
    return true;
}

void BQUnitHeroDinayun::createClouds()
{
    spawnCloud(kClouds[0].position, kClouds[0].scale, kClouds[0].part);
    // On the schedule node: stopping the dragon's own actions early must not lose the clouds still to come.
    engine::Node* timers = getScheduleNode() != nullptr ? getScheduleNode() : this;
    for (std::size_t i = 1; i < std::size(kClouds); ++i) {
        const CloudRow row = kClouds[i];
        timers->runAction(BQUtils::delayedCallback([this, row] { spawnCloud(row.position, row.scale, row.part); },
                                                   row.delay));
    }
    // A flip that came before the containers existed is taken over here. It is set on them
    // directly, since flipX would mirror the first cloud a second time after spawnCloud.
    if (isFlippedX()) {
        for (engine::Sprite* container : {_frontClouds, _backClouds, _deathClouds}) container->setFlippedX(true);
    }
    // Hidden until playDeathAnimation; its own clouds arrive only 0.11 to 0.33 s from now.
    _deathClouds->setOpacity(0);
}

void BQUnitHeroDinayun::spawnCloud(Vec2 position, float scale, const std::string& part)
{
    if (_frontClouds == nullptr) return;
    BQCOHeroDinayunCloud* cloud = BQCOHeroDinayunCloud::create();
    if (cloud == nullptr) return;
    cloud->loadAnimations(kCloudAnimations);
    cloud->setPosition(position);
    cloud->setScale(scale);
    if (engine::ActionInterval* run = cloud->createAnimate("run")) cloud->runAction(engine::RepeatForever::create(run));
    cloud->setCascadeOpacityEnabled(true);
    engine::Sprite* container = part == "front" ? _frontClouds : part == "back" ? _backClouds : _deathClouds;
    container->addChild(cloud);
    cloud->setLayerVisible(kAttackLayerRicochet, false);
    cloud->setLayerVisible(kAttackLayer, false);
    if (isFlippedX()) {
        cloud->setPositionX(-cloud->getPositionX());
        cloud->flipX(true);
    }
    // Taken after the mirroring, so the respawn glide ends on the proper side: a table x of 15 is
    // stored as -15 when the dragon is flipped.
    cloud->setHomePosition(cloud->getPosition());
    cloud->setPart(part);
}

void BQUnitHeroDinayun::flipX(bool flipped)
{
    BQUnit::flipX(flipped);
    // The container's own flip tells which side the clouds are on. Without this test a second call
    // with the same value would negate each x again and put the clouds back on the wrong side.
    if (_frontClouds == nullptr || _frontClouds->isFlippedX() == flipped) return;
    for (engine::Sprite* container : {_frontClouds, _backClouds, _deathClouds}) {
        container->setFlippedX(flipped);
        forEachCloud(container, [](BQCOHeroDinayunCloud* cloud) {
            cloud->setPositionX(-cloud->getPositionX());
            cloud->setHomePosition(cloud->getPosition());
        });
    }
}

void BQUnitHeroDinayun::chargeClouds(bool ricochet)
{
    engine::Node* timers = getScheduleNode();
    // A new charge drops the pending discharge, so the time runs from the last one: charges at 0 s
    // and 1.5 s go dark at 3.5 s, not at 2 s.
    if (timers != nullptr) timers->stopActionByTag(kChargeTag);
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        forEachCloud(container, [ricochet](BQCOHeroDinayunCloud* cloud) {
            cloud->setLayerVisible(kAttackLayer, true);
            // Set in both cases, so a plain charge also clears the layer left on by a ricochet
            // shortly before.
            cloud->setLayerVisible(kAttackLayerRicochet, ricochet);
        });
    }
    // Without a timer node the layers stay lit until something calls dischargeClouds.
    if (timers == nullptr) return;
    engine::Action* discharge = BQUtils::delayedCallback([this] { dischargeClouds(); }, kChargeTime);
    discharge->setTag(kChargeTag);
    timers->runAction(discharge);
}

void BQUnitHeroDinayun::dischargeClouds()
{
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        forEachCloud(container, [](BQCOHeroDinayunCloud* cloud) {
            cloud->setLayerVisible(kAttackLayerRicochet, false);
            cloud->setLayerVisible(kAttackLayer, false);
        });
    }
}

void BQUnitHeroDinayun::playDeathAnimation()
{
    BQUnitFlying::playDeathAnimation();
    if (_frontClouds == nullptr) return;
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        if (BQFadeOut* fade = BQFadeOut::create(kDeathDrift)) {
            container->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kDeathDelay), fade));
        }
    }
    if (BQFadeIn* fade = BQFadeIn::create({}, kDeathCloudsFade)) {
        _deathClouds->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kDeathCloudsDelay), fade));
    }
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        forEachCloud(container, [](BQCOHeroDinayunCloud* cloud) {
            // A cloud on the centre line drifts left.
            const float dx = cloud->getPositionX() > 0.0f ? kDeathDriftX : -kDeathDriftX;
            // Ends at 0.66 + 0.833 = 1.493 s, together with the container's fade, so the jump to
            // the centre line is not seen. A cloud at (48, 60) drifts to (58, 60) and then waits
            // at (0, 60) for playRespawnEffect.
            cloud->runAction(engine::Sequence::create(
                engine::DelayTime::create(kDeathDelay), engine::MoveBy::create(kDeathDrift, Vec2(dx, 0)),
                engine::CallFunc::create([cloud] { cloud->setPositionX(0.0f); }), nullptr));
        });
    }
}

void BQUnitHeroDinayun::playRespawnEffect()
{
    if (_frontClouds == nullptr) return;
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        if (BQFadeIn* fade = BQFadeIn::create({}, kRespawnFade)) container->runAction(fade);
    }
    if (BQFadeOut* fade = BQFadeOut::create(kRespawnFade)) _deathClouds->runAction(fade);
    for (engine::Sprite* container : {_frontClouds, _backClouds}) {
        forEachCloud(container, [](BQCOHeroDinayunCloud* cloud) {
            // Goes from the centre line, where the death left the cloud, out to its home. The fade
            // is over after 0.5 s of the 0.833 s, so the clouds are seen sliding outwards.
            cloud->runAction(engine::MoveTo::create(kRespawnGlide, cloud->getHomePosition()));
        });
    }
}
