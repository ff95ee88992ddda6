/*
 * Drops one projectile near the hero at a start of the skill. A random offset is drawn first and
 * used for both ends of the fall, and the projectile fades in on its way down.
 */
#include "game/skills/heroes/BQSkillHeroMurglunPassive.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::Vec2;

Vec2 BQSkillHeroMurglunPassive::drawImpactOffset() const
{
    const float width = BQUtils::getValue(_settings, "width").asFloat();
    const float heightOffset = BQUtils::getValue(_settings, "height_offset").asFloat();
    // A random factor gives the size and a random sign the side, separately for the two axes:
    // width 100 with r1 0.25 and s1 -1 puts x at -25.
    const float r1 = BQUtils::random01();
    const float r2 = BQUtils::random01();
    const float s1 = static_cast<float>(BQUtils::randomSign());
    const float s2 = static_cast<float>(BQUtils::randomSign());
    return Vec2(width * r1 * s1, heightOffset * r2 * s2);
}

void BQSkillHeroMurglunPassive::start()
{
    if (_owner == nullptr) return;
    // Set ahead of the checks below, so a start that drops nothing still waits out a full
    // cooldown.
    _remainingCooldown = getEffectiveCooldown();
    const Vec2 offset = drawImpactOffset();
    const Vec2 position = _owner->getPosition();
    const Value& config = BQUtils::getValue(_settings, "proyectile");
    engine::Node* top = BQUtils::getGameplayLayer("top");
    if (config.getType() != Value::Type::MAP || top == nullptr) return;
    const float height = BQUtils::getValue(_settings, "height").asFloat();
    // Both ends share offset.x, so the fall is vertical: with height 600 and offset (-25, 10) it
    // starts at (-25, 600) from the hero and ends at (-25, 10).
    BQBullet* bullet = BQBulletFactory::getInstance()->create(config.asValueMap(), position + Vec2(offset.x, height),
                                                              BQTarget::create(position + offset, false), _owner, _level);
    if (bullet == nullptr) return;
    BQSkillTrace::record(this, "drop");
    top->addChild(bullet, 0);
    bullet->setOpacity(0);
    engine::Node* node = bullet->getScheduleNode() != nullptr ? bullet->getScheduleNode() : bullet;
    node->runAction(engine::TargetedAction::create(bullet, engine::FadeIn::create(kFadeIn)));
}
