/*
 * Prepares the level, settings and animation file for projectile tests and gives them projectiles
 * to fire and find. SetUp and shownBulletAnimation walk one table with the same running frame
 * number, so a displayed frame can be traced back to its animation. shoot goes through make and
 * then adds the projectile to the scene's top layer, where bulletsInTop and objectsInTop look for
 * it.
 */
#include "tests/game/support/BulletBench.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

#include <cstdio>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace bqtest {

namespace {

struct BulletAnimation {
    const char* name;
    int frames;
};

// Order and counts fix the frame numbers: from 51 on, start takes 51 to 53, idle 54 and 55, travel
// 56 and 57, hit 58 and 59.
const BulletAnimation kBulletAnimations[] = {{"start", 3}, {"idle", 2}, {"travel", 2}, {"hit", 2}};

std::string benchFrame(int number)
{
    char name[32];
    std::snprintf(name, sizeof(name), "bench_%04d.png", number);
    return name;
}

} // namespace

void BulletBench::SetUp()
{
    SkillBench::SetUp();
    ValueMap animations;
    int frame = kStartFrame;
    for (const BulletAnimation& animation : kBulletAnimations) {
        // toIndex is the last frame itself, hence the minus one: idle begins at 54, has 2 frames
        // and ends at 55.
        animations[std::string("bullet_") + animation.name] =
            Value(ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(frame)}, {"toIndex", Value(frame + animation.frames - 1)}});
        frame += animation.frames;
    }
    writeAssetPlist(kAnimationFile, {{"animations", Value(animations)}});
    BQUtils::loadAnimationFile(kAnimationFile);
}

void BulletBench::writeLevelFiles()
{
    const ValueMap walker{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(1)}, {"hit_position", point(0, 10)}};
    writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"walker", Value(walker)}})}});
}

BQUnit* BulletBench::walker(int node)
{
    return scene()->spawnUnitOnPath(BQPathSpawn("walker", 0, 0, node).withoutSpawnSkill());
}

BQUnit* BulletBench::enemy(const Vec2& position, const ValueMap& extra)
{
    ValueMap settings{{"type", Value("grunt")},   {"army_type", Value(0)}, {"health", Value(100)},
                      {"walk_type", Value(2)},    {"hit_position", point(0, 10)}};
    // Extra entries replace defaults of the same key and leave the others, so an extra health of
    // 30 changes only the health.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return placeUnit(settings, position);
}

BQBullet* BulletBench::make(const ValueMap& settings, const Vec2& from, BQTarget* target, BQGameObject* source,
                            int level)
{
    return BQBulletFactory::getInstance()->create(settings, from, target, source, level);
}

BQBullet* BulletBench::shoot(const ValueMap& settings, const Vec2& from, BQUnit* unit, BQGameObject* source, int level)
{
    // Without a unit the target is the point the projectile starts from, so it has no distance to
    // cover.
    BQTarget* target = unit != nullptr ? BQTarget::create(unit) : BQTarget::create(from, false);
    BQBullet* bullet = make(settings, from, target, source, level);
    // When the factory gives no projectile, nothing is added and the caller gets null.
    if (bullet != nullptr) scene()->addToTop(bullet, 0);
    return bullet;
}

std::vector<BQBullet*> BulletBench::bulletsInTop() const
{
    std::vector<BQBullet*> bullets;
    for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
        if (auto* bullet = dynamic_cast<BQBullet*>(child)) bullets.push_back(bullet);
    }
    return bullets;
}

int BulletBench::objectsInTop(const std::string& name) const
{
    int count = 0;
    for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
        // Counts by exact name, whatever the child's type, so a projectile of that name counts as
        // well.
        if (child->getName() == name) ++count;
    }
    return count;
}

std::string BulletBench::shownBulletAnimation(BQBullet* bullet) const
{
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    int frame = kStartFrame;
    for (const BulletAnimation& animation : kBulletAnimations) {
        // The frame number is not reset between animations; it has to advance just as it did in
        // SetUp.
        for (int k = 0; k < animation.frames; ++k, ++frame) {
            if (bullet->isFrameDisplayed(cache->getSpriteFrameByName(benchFrame(frame)))) return animation.name;
        }
    }
    return std::string();
}

} // namespace bqtest
