/*
 * Plays the lost level's version of the end menu through the hooks that BQMenuEndGame calls. Once
 * the banner has grown, startCustomAnimation adds the hand, two skeleton characters and the gems
 * banner, and with the last it hands control back to the base for the gem count and the buttons.
 * Meanwhile the demon keeps itself going: tremble and blink schedule each other through callbacks
 * on its own node.
 */
#include "game/gui/BQMenuDefeat.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"

namespace {

const engine::Vec2 kBackPosition(0.0f, 70.0f);
const engine::Vec2 kGemsBannerOffset(0.0f, -20.0f);

} // namespace

bool BQMenuDefeat::initEmpty()
{
    // The base only schedules showMenu behind the cover's fade, so a skeleton name set after this
    // call is still in place before createSkeletonObject first reads it.
    if (!BQMenuEndGame::initEmpty()) return false;
    _skeletonName = "defeat_screen";
    return true;
}

void BQMenuDefeat::showMenu()
{
    BQGameSoundEngine::getInstance()->playSound("defeat");
    BQMenuEndGame::showMenu();
}

engine::Vec2 BQMenuDefeat::getMenuPosition()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // With a window height of 640 and a factor of 1.2, y is 1.2 x (320 + 50) = 444 with the safe
    // area and 384 without.
    const float offset = BQUtils::isIPhoneWithSafeArea() ? 50.0f : 0.0f;
    // The factor scales the whole height, not only the safe-area offset.
    return engine::Vec2(window.width / 2.0f, BQUtils::getWideScreenScale() * (window.height / 2.0f + offset));
}

std::string BQMenuDefeat::bannerText()
{
    return BQLocalization::translate("MENU_DEFEAT_BANNER");
}

engine::Vec2 BQMenuDefeat::getBannerLabelPosition()
{
    return getBannerCentre();
}

void BQMenuDefeat::doBannerLabelIntroAnimation(engine::Label* label, float scale)
{
    label->setVisible(false);
    // Pop and fade run side by side after the wait: for a final scale of 0.8 the title grows to
    // 0.944 and is back at 0.8 after 0.34 s, while the fade is done after 0.16 s.
    label->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.133f), engine::Show::create(),
        engine::CallFunc::create([label] { label->setOpacity(140); }),
        engine::Spawn::createWithTwoActions(
            engine::Sequence::createWithTwoActions(engine::ScaleTo::create(0.17f, scale * 1.18f),
                                                   engine::ScaleTo::create(0.17f, scale)),
            engine::FadeTo::create(0.16f, 255)),
        nullptr));
}

void BQMenuDefeat::startCustomAnimation()
{
    if (_banner != nullptr) {
        // A child of the banner, so it follows the banner's own growth. Its height overshoots from
        // 0.6 to 0.95 and settles at 0.91.
        if (engine::Sprite* hand = engine::Sprite::createWithSpriteFrameName("defeat_screen_hand.png")) {
            hand->setPosition(engine::Vec2(210.0f, 146.0f));
            hand->setScale(0.9f, 0.6f);
            hand->setOpacity(84);
            _banner->addChild(hand);
            hand->runAction(engine::FadeTo::create(0.1f, 255));
            hand->runAction(engine::Sequence::createWithTwoActions(engine::ScaleTo::create(0.17f, 0.91f, 0.95f),
                                                                   engine::ScaleTo::create(0.17f, 0.91f, 0.91f)));
        }
    }
    _back = createSkeletonObject();
    if (_back != nullptr) {
        _back->setPosition(kBackPosition);
        // z -2 lies behind the demon at -1, and both lie behind the banner at 0.
        addChild(_back, -2);
    }
    _demon = createSkeletonObject();
    if (_demon != nullptr) {
        _demon->setPosition(kBackPosition);
        addChild(_demon, -1);
        engine::ActionInterval* appear = _demon->createAnimate("run_demon_appearence");
        engine::CallFunc* tremble = engine::CallFunc::create([this] { playAnimationDemonTremble(); });
        // Without an appearance animation the trembling starts at once, so the demon's cycle
        // begins either way.
        _demon->runAction(appear != nullptr ? static_cast<engine::Action*>(engine::Sequence::createWithTwoActions(appear, tremble))
                                            : static_cast<engine::Action*>(tremble));
    }
    if (_back != nullptr) {
        BQGameObject* back = _back;
        engine::ActionInterval* appear = _back->createAnimate("run_appearence");
        engine::CallFunc* loop = engine::CallFunc::create([back] {
            if (engine::ActionInterval* animate = back->createAnimate("run_dizezu")) {
                back->runAction(engine::RepeatForever::create(animate));
            }
        });
        _back->runAction(appear != nullptr ? static_cast<engine::Action*>(engine::Sequence::createWithTwoActions(appear, loop))
                                           : static_cast<engine::Action*>(loop));
    }
    // Lands at (0, 50). This call also starts the gem count, whose end brings the buttons.
    createGemsBanner(kBackPosition + kGemsBannerOffset);
}

void BQMenuDefeat::playAnimationDemonTremble()
{
    if (_demon == nullptr) return;
    // A repeat-forever animate does not end by itself and would play on beside the new one.
    _demon->stopAllActions();
    if (engine::ActionInterval* animate = _demon->createAnimate("run_tremble")) {
        _demon->runAction(engine::RepeatForever::create(animate));
    }
    // Drawn from the presentation stream, so the level's own draws stay as they were.
    const int seconds = BQUtils::randomInt(3, 5, BQRandom::Stream::Presentation);
    // Runs beside the endless trembling on the same node, so the blink's stopAllActions ends both.
    _demon->runAction(BQUtils::delayedCallback([this] { playAnimationDemonBlink(); }, static_cast<float>(seconds)));
}

void BQMenuDefeat::playAnimationDemonBlink()
{
    if (_demon == nullptr) return;
    _demon->stopAllActions();
    engine::CallFunc* tremble = engine::CallFunc::create([this] { playAnimationDemonTremble(); });
    engine::ActionInterval* blink = _demon->createAnimate("run_blink");
    _demon->runAction(blink != nullptr ? static_cast<engine::Action*>(engine::Sequence::createWithTwoActions(blink, tremble))
                                       : static_cast<engine::Action*>(tremble));
}
