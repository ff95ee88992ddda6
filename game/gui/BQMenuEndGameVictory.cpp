/*
 * Stages the won-level menus: shared sound, title, glow, minions and gems banner in the base
 * class, and a skeleton, position and lead figure per kind. The campaign kind goes on after the
 * gem count: createBanner reveals a flag prepared earlier, and stars are then pinned to its attach
 * points one by one. The heroic and iron kinds add no such step. Optional animations are gathered
 * into step lists, so a missing one shortens a sequence instead of breaking it.
 */
#include "game/gui/BQMenuEndGameVictory.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameplayScene.h"

#include <new>

namespace {

const engine::Vec2 kLeadPosition(0.0f, 112.0f);
// Added to the lead position, this puts the gems banner at (0, 75).
const engine::Vec2 kGemsBannerOffset(0.0f, -37.0f);
const engine::Vec2 kFlagPosition(0.0f, 92.0f);
constexpr float kStarsDelay = 0.8f;
constexpr float kStarInterval = 0.4f;

struct StarGlow {
    float rotation;
    engine::Vec2 position;
};
// Entry 0 belongs to star 1. The places are in the menu's coordinates, not the flag's, and the
// outer two mirror each other.
const StarGlow kStarGlows[] = {{9.0f, {-62.0f, -148.0f}}, {0.0f, {2.0f, -164.0f}}, {-9.0f, {62.0f, -148.0f}}};

// Plays the first animation once, then loops the second; a missing animation is skipped.
void playThenLoop(BQGameObject* object, const std::string& once, const std::string& loop, float delay)
{
    // A list rather than the null-terminated form, where a missing animation's null would cut off
    // the steps behind it.
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(delay));
    if (engine::ActionInterval* animate = object->createAnimate(once)) steps.pushBack(animate);
    // The name is copied into the callback, since the caller's string may be gone when it runs.
    // The loop is started as an action of its own because a repeat-forever action cannot be a step
    // of a sequence.
    steps.pushBack(engine::CallFunc::create([object, loop] {
        if (engine::ActionInterval* animate = object->createAnimate(loop)) {
            object->runAction(engine::RepeatForever::create(animate));
        }
    }));
    object->runAction(engine::Sequence::create(steps));
}

// Plays the animations once each, one after the other, after a zero wait.
void playInTurn(BQGameObject* object, std::initializer_list<const char*> names)
{
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Keeps the list from being empty when none of the animations is found.
    steps.pushBack(engine::DelayTime::create(0.0f));
    for (const char* name : names) {
        if (engine::ActionInterval* animate = object->createAnimate(name)) steps.pushBack(animate);
    }
    object->runAction(engine::Sequence::create(steps));
}

bool hasAttachPoint(BQExoSkeletonNode* skeleton, const std::string& name)
{
    // Without a skeleton, data or asset there is nothing to search, and the answer is no.
    if (skeleton == nullptr || skeleton->getData() == nullptr || skeleton->getData()->getAsset() == nullptr) return false;
    // One frame of one animation with the name is enough; a name that is absent costs a walk
    // through the whole asset.
    for (BQExoSkeletonAnimation* animation : skeleton->getData()->getAsset()->getAnimations()) {
        for (BQExoSkeletonAnimationFrame* frame : animation->frames) {
            for (const BQExoSkeletonAttachPointFrame& point : frame->attachPoints) {
                if (point.name == name) return true;
            }
        }
    }
    return false;
}

} // namespace

// --- What the victory kinds share ---

std::string BQMenuEndGameVictory::bannerText()
{
    return BQLocalization::translate("MENU_VICTORY_BANNER");
}

engine::Vec2 BQMenuEndGameVictory::getBannerLabelPosition()
{
    return getBannerCentre();
}

void BQMenuEndGameVictory::showMenu()
{
    BQGameSoundEngine::getInstance()->playSound("victory");
    BQMenuEndGame::showMenu();
}

void BQMenuEndGameVictory::createGlow()
{
    // Sprite and burst are both placed in the banner's coordinates, so without a banner there is
    // nothing to add them to.
    if (_banner == nullptr) return;
    if (engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("victory_screen_glow.png")) {
        glow->setPosition(engine::Vec2(270.0f, 90.0f));
        glow->setOpacity(0);
        glow->setScale(0.76f);
        _banner->addChild(glow, 2);
        // Scale and opacity run side by side and end together at 0.763 s: growth takes 0.6 s, the
        // flash 0.2 s up to 150 and 0.4 s down to 0. The sprite then stays in place, invisible.
        glow->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.163f),
                                                               engine::ScaleTo::create(0.6f, 1.0f)));
        glow->runAction(engine::Sequence::create(engine::DelayTime::create(0.163f), engine::FadeTo::create(0.2f, 150),
                                                 engine::FadeTo::create(0.4f, 0), nullptr));
    }
    BQGameObject* burst = createSkeletonObject();
    if (burst == nullptr) return;
    burst->setPosition(engine::Vec2(270.0f, 200.0f));
    burst->setVisible(false);
    _banner->addChild(burst, 1);
    // Show and hide frame the effect, so the burst is seen only while it plays. If the animation
    // is missing, the two follow each other directly.
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(0.157f));
    steps.pushBack(engine::Show::create());
    if (engine::ActionInterval* animate = burst->createShiftedAnimate("victory_effect", 0)) steps.pushBack(animate);
    steps.pushBack(engine::Hide::create());
    burst->runAction(engine::Sequence::create(steps));
}

void BQMenuEndGameVictory::doBannerLabelIntroAnimation(engine::Label* label, float scale)
{
    label->setVisible(false);
    // Replaces the scale set by showMenu as the starting point. For a final scale of 0.8 the title
    // appears at 0.84, reaches 0.944 at 0.29 s, holds for 0.03 s and is back at 0.8 at 0.45 s.
    label->setScale(scale * 1.05f);
    label->runAction(engine::Sequence::create(engine::DelayTime::create(0.16f), engine::Show::create(),
                                             engine::ScaleTo::create(0.13f, scale * 1.18f),
                                             engine::DelayTime::create(0.03f), engine::ScaleTo::create(0.13f, scale),
                                             nullptr));
}

void BQMenuEndGameVictory::startVictoryCharacters(BQGameObject* lead)
{
    // Scheduled on the menu, whether or not there is a lead. The gem count and the buttons follow
    // from this call, so a kind that leaves it out has to call createGemsBanner itself.
    runAction(BQUtils::delayedCallback([this] { createGemsBanner(kLeadPosition + kGemsBannerOffset); }, 0.1f));
    for (const char* minion : {"run_minion1", "run_minion2"}) {
        BQGameObject* object = createSkeletonObject();
        if (object == nullptr) continue;
        // The minions share the lead's origin, because their places come from the skeleton; with
        // no lead the usual position is used.
        object->setPosition(lead != nullptr ? lead->getPosition() : kLeadPosition);
        addChild(object, -1);
        // For the first minion this plays "run_minion1_appearence" once and then loops
        // "run_minion1".
        playThenLoop(object, std::string(minion) + "_appearence", minion, 0.0f);
    }
}

// --- Campaign ---

bool BQMenuEndGameCampaign::initEmpty()
{
    // The name may be set after the base call, since skeleton objects are first made when showMenu
    // runs, after the cover's fade.
    if (!BQMenuEndGameVictory::initEmpty()) return false;
    _skeletonName = "victory_screen";
    return true;
}

void BQMenuEndGameCampaign::startCustomAnimation()
{
    BQGameObject* lead = createSkeletonObject();
    if (lead != nullptr) {
        lead->setPosition(kLeadPosition);
        addChild(lead, -1);
        // The lead waits 0.4 s, while the minions started below come in at once.
        playThenLoop(lead, "run_dizezu_appearence", "run_dizezu", 0.4f);
    }
    startVictoryCharacters(lead);
    // Made now but kept hidden until createBanner. Being added before the gems banner, which comes
    // 0.1 s later at the same z, it is drawn behind it.
    _flag = createSkeletonObject();
    if (_flag == nullptr) return;
    _flag->setPosition(kFlagPosition);
    _flag->setVisible(false);
    addChild(_flag, -1);
}

void BQMenuEndGameCampaign::createBanner()
{
    BQGameSoundEngine::getInstance()->playSound("victory_flag");
    // Called at the end of the gem count. The sound and the stars' timer do not depend on the
    // flag; playAnimationStar checks for it again.
    if (_flag != nullptr) {
        _flag->setVisible(true);
        if (engine::ActionInterval* animate = _flag->createAnimate("run_flag")) _flag->runAction(animate);
    }
    // The buttons come 0.1 s after the count, so they are already there when the first star lands.
    runAction(BQUtils::delayedCallback([this] { playAnimationStars(); }, kStarsDelay));
}

void BQMenuEndGameCampaign::playAnimationStars()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a scene one star is shown.
    const int stars = scene != nullptr ? scene->getStarsForLives() : 1;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // The first star is outside the loop, so it plays whatever the number is. With three stars
    // they start at 0, 0.4 and 0.8 s.
    steps.pushBack(engine::CallFunc::create([this] { playAnimationStar(1); }));
    for (int index = 2; index <= stars; ++index) {
        steps.pushBack(engine::DelayTime::create(kStarInterval));
        // The index is copied; a reference would see the loop's later values or a variable that is
        // gone.
        steps.pushBack(engine::CallFunc::create([this, index] { playAnimationStar(index); }));
    }
    runAction(engine::Sequence::create(steps));
}

void BQMenuEndGameCampaign::playAnimationStar(int index)
{
    // The range protects the table lookup below, which uses index - 1 on three entries. Higher
    // numbers from playAnimationStars are dropped here.
    if (_flag == nullptr || index < 1 || index > 3) return;
    const std::string point = "star" + BQUtils::toString(index);
    BQMenuVictoryStar* star = BQMenuVictoryStar::create(_flag->getExoSkeletonNode(), point);
    // Only this star is skipped; the steps for the following ones are already in the menu's
    // sequence.
    if (star == nullptr) {
        engine::log("ERROR: BQMenuEndGameCampaign: the flag of %s has no point %s, star skipped",
                    _skeletonName.c_str(), point.c_str());
        return;
    }
    // The third star has a sound of its own; the first two share one.
    BQGameSoundEngine::getInstance()->playSound(index == 3 ? "victory_stars_3" : "victory_stars");
    if (engine::ActionInterval* animate = star->createAnimate("victoryStar" + BQUtils::toString(index))) {
        star->runAction(animate);
    }
    _flag->addChild(star);

    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("victory_screen_star_glow.png");
    if (glow == nullptr) return;
    const StarGlow& place = kStarGlows[index - 1];
    glow->setVisible(false);
    glow->setScale(0.5f);
    glow->setRotation(place.rotation);
    glow->setPosition(place.position);
    // Added to the menu rather than the flag, so the flag's animation does not move it.
    addChild(glow, 0);
    // Growth and fade start together after 0.03 s and last 0.5 s each, so the glow is gone as it
    // reaches 1.05.
    glow->runAction(engine::Sequence::create(engine::DelayTime::create(0.03f), engine::Show::create(),
                                             engine::ScaleTo::create(0.5f, 1.05f), nullptr));
    glow->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.03f), engine::FadeOut::create(0.5f)));
}

// --- Heroic and iron ---

bool BQMenuEndGameHeroic::initEmpty()
{
    if (!BQMenuEndGameVictory::initEmpty()) return false;
    _skeletonName = "victory_screen_heroic";
    return true;
}

engine::Vec2 BQMenuEndGameHeroic::getMenuPosition()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const float offset = BQUtils::isIPhoneWithSafeArea() ? 5.0f : 0.0f;
    // With a window height of 640 and a factor of 1.2, y is 320 + 6 = 326 with the safe area and
    // 320 without.
    return engine::Vec2(window.width / 2.0f, window.height / 2.0f + BQUtils::getWideScreenScale() * offset);
}

void BQMenuEndGameHeroic::startCustomAnimation()
{
    BQGameObject* fist = createSkeletonObject();
    if (fist != nullptr) {
        fist->setPosition(kLeadPosition);
        addChild(fist, -1);
        // Fist and ribbons are separate objects with the same skeleton, so that their animations
        // can play at the same time.
        playInTurn(fist, {"run_fist_appearence"});
    }
    if (BQGameObject* ribbons = createSkeletonObject()) {
        ribbons->setPosition(kLeadPosition);
        addChild(ribbons, -1);
        playInTurn(ribbons, {"run_ribbons_front_appearence"});
    }
    // May be null; the minions then use the lead position directly.
    startVictoryCharacters(fist);
}

bool BQMenuEndGameIron::initEmpty()
{
    if (!BQMenuEndGameVictory::initEmpty()) return false;
    _skeletonName = "victory_screen_iron";
    return true;
}

engine::Vec2 BQMenuEndGameIron::getMenuPosition()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // The exact centre: neither the safe area nor the wide-screen factor moves this kind.
    return engine::Vec2(window.width / 2.0f, window.height / 2.0f);
}

void BQMenuEndGameIron::startCustomAnimation()
{
    BQGameObject* fist = createSkeletonObject();
    if (fist != nullptr) {
        fist->setPosition(kLeadPosition);
        addChild(fist, -1);
        // The shine follows the appearance once; nothing is looped here, unlike the campaign's
        // lead.
        playInTurn(fist, {"run_fist_appearence", "run_fist_shine"});
    }
    if (BQGameObject* ribbon = createSkeletonObject()) {
        ribbon->setPosition(kLeadPosition);
        addChild(ribbon, -1);
        playInTurn(ribbon, {"run_ribbon_front"});
    }
    startVictoryCharacters(fist);
}

// --- Stars ---

BQMenuVictoryStar* BQMenuVictoryStar::create(BQExoSkeletonNode* skeleton, const std::string& pointName)
{
    auto* star = new (std::nothrow) BQMenuVictoryStar();
    if (star == nullptr) return nullptr;
    // Until autorelease is called the object belongs to this function, so a failed init has to
    // delete it here. On success the caller must add it to a parent to keep it.
    if (!star->init(skeleton, pointName)) {
        delete star;
        return nullptr;
    }
    star->autorelease();
    return star;
}

bool BQMenuVictoryStar::init(BQExoSkeletonNode* skeleton, const std::string& pointName)
{
    // A star on a point the flag never has would sit at the flag's origin.
    if (!hasAttachPoint(skeleton, pointName)) return false;
    if (!BQExoSkeletonAttachPoint::init(skeleton, pointName)) return false;
    // playAnimationStar asks the star for its animation right after creation, so they have to be
    // loaded here.
    loadAnimations("victory_screen_star_animations.plist");
    // About one frame at 60 frames per second. The star has no parent during init; by the time
    // this fires playAnimationStar has added it to the flag, and its position can be converted.
    runAction(BQUtils::delayedCallback([this] { createParticles(); }, 0.01667f));
    return true;
}

void BQMenuVictoryStar::createParticles()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* particles = BQGameObject::create();
    if (scene == nullptr || particles == nullptr) return;
    particles->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // The particles go into the GUI layer, not under the flag, so the star's position is first
    // taken out of its parent's coordinates.
    particles->setPosition(getParent() != nullptr ? getParent()->convertToWorldSpace(getPosition()) : getPosition());
    particles->loadAnimations("victory_screen_star_particles_animations.plist");
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::ActionInterval* animate = particles->createAnimate("run")) steps.pushBack(animate);
    // The last step in either case: the particles remove themselves after their run, or straight
    // away if the animation is missing.
    steps.pushBack(engine::RemoveSelf::create(true));
    particles->runAction(engine::Sequence::create(steps));
    scene->addToGUI(particles, 1);
    _particles = particles;
}
