/*
 * Plays one reward card from its back to its picture and away again. appear() shows the back,
 * reveal() shakes and whitens it, runIntroAction() hides it and brings in the picture, frame and
 * texts, and hideReward() sends these off. The new parts stand beside the card in its parent,
 * because children of a hidden card would be hidden too; so the card needs a parent before
 * reveal(). reveal() also makes the effects node on which the later light effects hang. The card
 * holds references to its lasting parts until its destructor takes them off the screen.
 */
#include "game/map/BQUIMapDizezuReward.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQActionBrightness.h"
#include "game/gameplay/BQRewardShake.h"
#include "game/map/BQUIUtils.h"

#include <new>

namespace {

const char* const kColorMaskShader = "bqShaderColorMask";
constexpr float kAppearTime = 0.27f;
constexpr float kShakeTime = 1.1f;
// The whitening ends at 0.067 + 1.167 = 1.234 s and the turn at 1.067 + 0.167 = 1.234 s, so the
// light burst and the change to the picture fall together. Change one pair of times and the other
// must follow.
constexpr float kBrightnessDelay = 0.067f;
constexpr float kBrightnessTime = 1.167f;
constexpr float kTurnDelay = 1.067f;
constexpr float kTurnTime = 0.167f;
// The picture and frame start this much larger and shrink to rest.
constexpr float kIntroScale = 1.3f;
constexpr float kIntroTime = 0.267f;
constexpr float kLightsTurnTime = 30.0f;

engine::Vec3 rgb(const engine::RGBAFloatColor& color)
{
    return engine::Vec3(color.r, color.g, color.b);
}

// The bounce away of a picture at its rest scale.
engine::FiniteTimeAction* bounceAway(float scale)
{
    // Sizes are relative to the rest scale: a picture resting at 0.65 swells to 0.702 and shrinks
    // to 0.585. Both branches last 0.267 s, so the hiding comes just as the fade ends.
    return engine::Spawn::createWithTwoActions(
        engine::Sequence::create(engine::ScaleTo::create(0.067f, 1.08f * scale), engine::ScaleTo::create(0.2f, 0.9f * scale),
                                 engine::Hide::create(), nullptr),
        engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.067f), engine::FadeOut::create(0.2f)));
}

} // namespace

BQUIMapDizezuReward* BQUIMapDizezuReward::create(const BQRewardInfo& info)
{
    auto* card = new (std::nothrow) BQUIMapDizezuReward();
    if (card == nullptr) return nullptr;
    if (!card->initWithInfo(info)) {
        delete card;
        return nullptr;
    }
    card->autorelease();
    return card;
}

bool BQUIMapDizezuReward::initWithInfo(const BQRewardInfo& info)
{
    if (!initEmpty()) return false;
    setSpriteFrame("map_reward_cover.png");
    setVisible(false);
    // The card keeps its own copy, since the picture, colours and texts are needed only later, at
    // the turn.
    _info = info;
    return true;
}

// Gives back the references held on the parts. Each part leaves its parent first and is released
// after, so it stays alive during the removal. Parts that were never made are null and skipped, as
// for a card that goes before its turn.
BQUIMapDizezuReward::~BQUIMapDizezuReward()
{
    for (engine::Node* part : {static_cast<engine::Node*>(_rewardImage), static_cast<engine::Node*>(_frameSprite),
                               static_cast<engine::Node*>(_titleLabel), static_cast<engine::Node*>(_subtitleLabel),
                               static_cast<engine::Node*>(_lights), _effectsNode}) {
        if (part == nullptr) continue;
        part->removeFromParentAndCleanup(true);
        part->release();
    }
}

void BQUIMapDizezuReward::addPart(engine::Node* part)
{
    // Matches the release in the destructor, so it is taken even when the card has no parent; the
    // part is then kept but not drawn.
    part->retain();
    if (getParent() != nullptr) getParent()->addChild(part);
}

// The fade and the scaling run side by side. The scale goes from 1.324 down to 0.962, over the
// mark to 1.018 and to rest at 1, which takes 0.27 + 0.1 + 0.1 = 0.47 s.
void BQUIMapDizezuReward::appear()
{
    setVisible(true);
    setOpacity(0);
    runAction(engine::FadeTo::create(kAppearTime, 255));
    setScale(1.324f);
    runAction(engine::Sequence::create(engine::ScaleTo::create(kAppearTime, 0.962f), engine::ScaleTo::create(0.1f, 1.018f),
                                       engine::ScaleTo::create(0.1f, 1.0f), nullptr));
}

void BQUIMapDizezuReward::reveal()
{
    // Added before the picture and the frame at the same z, so the lights on it are drawn beneath
    // them.
    if (_effectsNode == nullptr) {
        _effectsNode = engine::Node::create();
        _effectsNode->setScaleX(0.6f);
        _effectsNode->setScaleY(0.85f);
        _effectsNode->setPosition(getPosition());
        addPart(_effectsNode);
    }
    if (BQRewardShake* shake = BQRewardShake::create(kShakeTime)) runAction(shake);
    runAction(engine::Sequence::create(engine::DelayTime::create(kBrightnessDelay),
                                       BQActionBrightness::create(0.0f, 1.0f, kBrightnessTime),
                                       engine::CallFunc::create([this] { burstLights(); }), nullptr));
    runAction(engine::Sequence::create(engine::DelayTime::create(kTurnDelay), engine::ScaleTo::create(kTurnTime, 1.1f),
                                       engine::CallFunc::create([this] { runIntroAction(); }), nullptr));
}

void BQUIMapDizezuReward::burstLights()
{
    engine::Sprite* burst = engine::Sprite::createWithSpriteFrameName("map_reward_lights.png");
    if (burst == nullptr || _effectsNode == nullptr) return;
    _effectsNode->addChild(burst);
    // The growth takes 0.33 s, while the fade starts at 0.165 s and the burst removes itself at
    // 0.365 s, when it has stopped growing.
    burst->runAction(engine::EaseOut::create(engine::ScaleTo::create(0.33f, 1.7f), 2.0f));
    burst->runAction(engine::Sequence::create(engine::DelayTime::create(0.165f), engine::FadeOut::create(0.2f),
                                              engine::RemoveSelf::create(), nullptr));
}

void BQUIMapDizezuReward::runIntroAction()
{
    // Hiding the back does not stop its actions or lose its position; the fallback for a missing
    // picture still runs its delay on the card.
    setVisible(false);
    BQGameSoundEngine::getInstance()->playSound("rewardcards_reveal_single");
    const engine::Vec2 place = getPosition();
    _lights = engine::Sprite::createWithSpriteFrameName("map_reward_lights.png");
    if (_lights != nullptr && _effectsNode != nullptr) {
        // The lights hang on the effects node and so do not pass through addPart(); this is the
        // reference the destructor releases.
        _lights->retain();
        _lights->setOpacity(0);
        _effectsNode->addChild(_lights);
        _lights->runAction(engine::FadeIn::create(0.33f));
        _lights->runAction(engine::RepeatForever::create(engine::RotateBy::create(kLightsTurnTime, 360.0f)));
    }
    _rewardImage = engine::Sprite::createWithSpriteFrameName(_info.image);
    if (_rewardImage != nullptr) {
        // Starts 1.3 times too large: a rest scale of 0.65 begins at 0.845 and is reached after
        // 0.267 s.
        _rewardImage->setScale(_info.scale * kIntroScale);
        _rewardImage->setPosition(place);
        addPart(_rewardImage);
        // The event names no card; the reward screen just counts how many have arrived.
        _rewardImage->runAction(engine::Sequence::createWithTwoActions(
            engine::EaseIn::create(engine::ScaleTo::create(kIntroTime, _info.scale), 2.0f),
            engine::CallFunc::create([] {
                engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_reward_shown");
            })));
    } else {
        // Without its picture the card still counts as shown, or the screen could never close.
        engine::log("ERROR: BQUIMapDizezuReward: no frame \"%s\" for the reward", _info.image.c_str());
        runAction(BQUtils::delayedCallback(
            [] { engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_reward_shown"); },
            kIntroTime));
    }
    _frameSprite = engine::Sprite::createWithSpriteFrameName("map_reward_frame.png");
    if (_frameSprite != nullptr) {
        engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(kColorMaskShader);
        // Every frame gets a state of its own, because the colours are stored in it and differ
        // from card to card. Without the shader the frame is still shown, but not in the reward's
        // colours.
        if (engine::GLProgramState* state = program != nullptr ? engine::GLProgramState::create(program) : nullptr) {
            _frameSprite->setGLProgramState(state);
            state->setUniformVec3("colorLight", rgb(_info.lightColor));
            state->setUniformVec3("colorDark", rgb(_info.darkColor));
        } else {
            engine::log("ERROR: BQUIMapDizezuReward: shader %s is not registered", kColorMaskShader);
        }
        _frameSprite->setPosition(place);
        _frameSprite->setScale(kIntroScale);
        addPart(_frameSprite);
        _frameSprite->runAction(engine::EaseIn::create(engine::ScaleTo::create(kIntroTime, 1.0f), 2.0f));
    }
    // Not retained and not stored: the glow removes itself after its 0.3 s fade, so the destructor
    // has nothing to do for it.
    if (engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("map_reward_glow.png")) {
        glow->setPosition(place);
        glow->setScale(0.8f);
        if (getParent() != nullptr) getParent()->addChild(glow);
        glow->runAction(engine::ScaleTo::create(0.33f, 1.0f));
        glow->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(0.3f), engine::RemoveSelf::create()));
    }
    // The title is anchored at its bottom and the subtitle at its top, so extra lines grow away
    // from the picture.
    _titleLabel = createTextLabel(_info.title, engine::Vec2(0.0f, 145.0f), engine::Vec2(0.5f, 0.0f));
    _subtitleLabel = createTextLabel(_info.subtitle, engine::Vec2(0.0f, -140.0f), engine::Vec2(0.5f, 1.0f));
}

engine::Label* BQUIMapDizezuReward::createTextLabel(const BQRewardText& text, const engine::Vec2& offset,
                                                    const engine::Vec2& anchor)
{
    // The height of 0 leaves the label free to grow by as many lines as the wrapped text needs.
    engine::Label* label = BQUIUtils::createAlignedLabel(
        text.text, BQLocalization::getFontPath(text.fontFile), text.fontSize, text.color, getPosition() + offset,
        engine::Size(220.0f, 0.0f), anchor, engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (label == nullptr) return nullptr;
    label->enableOutline(engine::RGBAByteColor(35, 35, 35, 255), 2);
    label->setOpacity(0);
    addPart(label);
    label->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.1f), engine::FadeIn::create(0.2f)));
    return label;
}

void BQUIMapDizezuReward::hideReward()
{
    if (_rewardImage != nullptr) {
        // Drops an intro that is still running, whose scaling would work against the bounce.
        _rewardImage->stopAllActions();
        _rewardImage->runAction(bounceAway(_info.scale));
    }
    if (_frameSprite != nullptr) _frameSprite->runAction(bounceAway(1.0f));
    for (engine::Label* label : {_subtitleLabel, _titleLabel}) {
        if (label != nullptr) label->runAction(engine::FadeOut::create(0.2f));
    }
    if (_effectsNode != nullptr) {
        // Hiding the node takes the turning lights on it away as well, without touching their own
        // actions.
        _effectsNode->runAction(
            engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.067f), engine::Hide::create()));
    }
}
