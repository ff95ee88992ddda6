/*
 * Keeps the skill running behind a visible tip until stopWaiting is called. Init builds the tip
 * unseen, start fades and grows it in and then hands over to an endless pulse, and stopWaiting
 * fades it out and finishes the skill after the same 0.3 s.
 */
#include "game/skills/BQSkillWaitToSpawn.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

namespace {

constexpr float kFade = 0.3f;
constexpr float kPulse = 0.5f;
constexpr float kPulseScale = 0.93f;

} // namespace

bool BQSkillWaitToSpawn::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _tipSprite = BQGameObject::create();
    // Init still succeeds without a tip, and start then plays just the waiting animation.
    if (_tipSprite == nullptr || _owner == nullptr) return true;
    _tipSprite->setSpriteFrame(BQUtils::getValue(_settings, "tip").asString());
    _tipSprite->setOpacity(0);
    // The anchor is the lower right corner, so the picture reaches left and up from
    // "tip_position".
    _tipSprite->setAnchorPoint(engine::Vec2(1.0f, 0.0f));
    const engine::Value& at = BQUtils::getValue(_settings, "tip_position");
    if (at.getType() == engine::Value::Type::MAP) _tipSprite->setPosition(BQUtils::getVec2(at.asValueMap()));
    _owner->addChild(_tipSprite);
    return true;
}

void BQSkillWaitToSpawn::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    playAnimation(BQUtils::getValue(_settings, "animation"));
    if (_tipSprite == nullptr) return;
    _tipSprite->setScale(0.5f);
    _tipSprite->runAction(engine::Spawn::create(engine::FadeIn::create(kFade), engine::ScaleTo::create(kFade, 1.0f),
                                                nullptr));
    // The pulse waits for the growth to end, as two scale actions at once would both write the
    // tip's scale.
    _tipSprite->runAction(BQUtils::delayedCallback(bindCallback([this] { pulseTip(); }), kFade));
}

void BQSkillWaitToSpawn::pulseTip()
{
    if (_tipSprite == nullptr) return;
    // One beat takes a second, 0.5 s down to 0.93 and 0.5 s back to 1. It has no end of its own,
    // so it must be stopped from outside.
    _tipSprite->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(kPulse, kPulseScale), engine::ScaleTo::create(kPulse, 1.0f), nullptr)));
}

void BQSkillWaitToSpawn::playAnimation(const engine::Value& name)
{
    if (_owner == nullptr || name.getType() == engine::Value::Type::NONE) return;
    _owner->runAction(createOwnerAnimate(name.asString()));
}

void BQSkillWaitToSpawn::stopWaiting()
{
    if (_tipSprite == nullptr) return;
    BQGameObject* tip = _tipSprite;
    // The tip's clearing stops its own actions too: the finish runs beside it.
    tip->runAction(engine::Sequence::create(engine::FadeOut::create(kFade),
                                            engine::CallFunc::create([tip] { tip->stopAllActions(); }), nullptr));
    if (_owner == nullptr) return;
    // The schedule node is preferred for the timing, and the owner itself serves when it has none.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this] { finish(); }), kFade));
}
