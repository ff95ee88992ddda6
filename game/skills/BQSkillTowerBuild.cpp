/*
 * Carries a tower through construction on one timer. The check before the start marks the tower as
 * not operational, the start sets the animation, the timer and the optional bar going with the
 * same duration, and the finish creates the content, with the dummy flag keeping it from running
 * twice.
 */
#include "game/skills/BQSkillTowerBuild.h"

#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"

using engine::Value;
using engine::Vec2;

bool BQSkillTowerBuild::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _barBackground = nullptr;
    return true;
}

bool BQSkillTowerBuild::canExecute()
{
    // The check has a side effect: asking whether the skill can run already puts the tower out of
    // operation.
    if (_ownerTower != nullptr) _ownerTower->setOperational(false);
    return true;
}

void BQSkillTowerBuild::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    const std::string animation = BQUtils::getValue(_settings, "animation").asString();
    const float duration = BQUtils::getValue(_settings, "duration").asFloat();
    // Has to precede the loop and the end timer, since both run on the owner and would be cleared
    // with the rest.
    _owner->stopAllActions();
    _owner->setAnimationFrame(animation, 0);
    // A missing animation leaves the tower on its frame; an empty loop would never end a step.
    if (engine::ActionInterval* loop = _owner->createAnimate(animation)) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { finish(); }), duration));

    const Value& bar = BQUtils::getValue(_settings, "bar");
    if (bar.getType() != Value::Type::MAP) return;
    engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("buildbar_bg.png");
    engine::Sprite* fill = engine::Sprite::createWithSpriteFrameName("buildbar.png");
    // Without either sprite there is no bar, but construction still ends, as its timer is already
    // running.
    if (background == nullptr || fill == nullptr) return;
    fill->setScaleX(0.0f);
    fill->setAnchorPoint(Vec2(0.0f, 0.0f));
    fill->setPosition(Vec2(2.0f, 2.0f));
    // Same duration as the end timer, so the bar fills up just as the building completes.
    fill->runAction(engine::ScaleTo::create(duration, 1.0f, 1.0f));
    const Value& offset = BQUtils::getValue(bar.asValueMap(), "position");
    background->setPosition(BQUtils::getOffsetFromAnchor(
        _owner, offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2()));
    background->addChild(fill);
    _owner->addChild(background);
    _barBackground = background;
}

void BQSkillTowerBuild::finish()
{
    if (_owner == nullptr || _isDummy) return;
    // Set before the content is created, so a second call stops at the check above.
    _isDummy = true;
    if (_barBackground != nullptr) {
        _barBackground->removeFromParentAndCleanup(true);
        _barBackground = nullptr;
    }
    if (_ownerTower != nullptr) _ownerTower->createContent();
    _owner->setCurrentSkill(nullptr);
    BQSkill::finish();
}
