/*
 * Plays a comic over a finished level and then chooses the way out. The ending reads the comic's
 * settings: without credits, or without a playable comic to follow them, the screen fades to black
 * and a closing door leads to the map. Otherwise the credits are laid over the scene, and a custom
 * event reports their end, upon which a second comic of this same class is created from the
 * level's "credits" entry. That comic ends through the same choice, with its own settings.
 */
#include "game/map/BQComicOutro.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"

#include <new>

namespace {

constexpr float kDarkenTime = 1.0f;
// Half a second longer than the darkening, so the first page comes onto a background that is
// already fully black.
constexpr float kFirstPageDelay = 1.5f;
constexpr float kEndFadeTime = 0.5f;
constexpr float kEndWait = 0.5f;
constexpr int kComicZ = 10;

// The comic played after the credits, from the level's comic entry; empty when it has no pages.
engine::ValueMap creditsComic(BQGameplayScene* scene)
{
    if (scene == nullptr) return {};
    // Kept in a named variable because the references below point into it; the return hands out a
    // copy.
    const engine::ValueMap entry = scene->getComicSettings();
    const engine::Value& credits = BQUtils::getValue(entry, "credits");
    // The kind is checked before the value is read as a map, so an entry of another kind counts as
    // no comic.
    if (credits.getType() != engine::Value::Type::MAP) return {};
    const engine::Value& pages = BQUtils::getValue(credits.asValueMap(), "pages");
    if (pages.getType() != engine::Value::Type::VECTOR || pages.asValueVector().empty()) return {};
    return credits.asValueMap();
}

} // namespace

BQComicOutro* BQComicOutro::create(const engine::ValueMap& settings)
{
    auto* comic = new (std::nothrow) BQComicOutro();
    if (comic == nullptr) return nullptr;
    if (!comic->init(settings)) {
        delete comic;
        return nullptr;
    }
    comic->autorelease();
    return comic;
}

bool BQComicOutro::init()
{
    return BQComic::init();
}

bool BQComicOutro::init(const engine::ValueMap& settings)
{
    if (!BQComic::init(settings)) return false;
    if (_blackBackground != nullptr) {
        // Starts clear so that the level stays visible and darkens gradually.
        _blackBackground->setOpacity(0);
        _blackBackground->runAction(engine::FadeIn::create(kDarkenTime));
    }
    runAction(BQUtils::delayedCallback(
        [this] {
            // Without pages there is nothing to tap through: the level would stay dark for ever.
            if (_pageCount == 0) {
                endComic();
            } else {
                createComicPage();
            }
        },
        kFirstPageDelay));
    return true;
}

void BQComicOutro::endComic()
{
    BQComic::endComic();
    if (!BQUtils::getValue(_settings, "show_credits").asBool()) {
        leaveForMap();
        return;
    }
    // Credits without a comic after them would leave their black cover for ever.
    if (creditsComic(BQUtils::getGameplayScene()).empty()) {
        engine::log("ERROR: BQComicOutro: the level's comics have no playable \"credits\" comic; back to the map");
        leaveForMap();
        return;
    }
    rollCredits();
}

void BQComicOutro::rollCredits()
{
    _pageChanging = true;
    // The page goes before the credits come, and the pointers to its sign and label are cleared
    // with it.
    if (_comicObject != nullptr) _comicObject->removeFromParent();
    _comicObject = nullptr;
    _continueSprite = nullptr;
    _tapLabel = nullptr;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUIMapOptionsCredits* credits = BQUIMapOptionsCredits::create(true);
    if (scene == nullptr || credits == nullptr) {
        engine::log("ERROR: BQComicOutro: no ending credits; back to the map");
        leaveForMap();
        return;
    }
    scene->addChild(credits, kComicZ);
    // Remembered because the credits are a child of the scene, not of this comic: onCreditsEnd has
    // to remove them itself.
    _credits = credits;
    _creditsListener =
        engine::EventListenerCustom::create("bq_credits_end", [this](engine::EventCustom*) { onCreditsEnd(); });
    // Scene graph priority ties the listener to this node, so it does not outlive the comic whose
    // pointer the callback holds.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_creditsListener, this);
}

void BQComicOutro::onCreditsEnd()
{
    // Only its own credits: a later comic's credits end is that comic's.
    if (_creditsListener != nullptr) getEventDispatcher()->removeEventListener(_creditsListener);
    _creditsListener = nullptr;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The ended credits wait for their comic to take them away.
    if (_credits != nullptr) _credits->removeFromParentAndCleanup(true);
    _credits = nullptr;
    // Looked up afresh: the check in endComic kept no copy of the entry.
    const engine::ValueMap next = creditsComic(scene);
    if (scene == nullptr || next.empty()) return;
    // The new comic is added to the scene directly, and this one is not removed here.
    if (BQComicOutro* comic = BQComicOutro::create(next)) scene->addChild(comic, kComicZ);
}

void BQComicOutro::leaveForMap()
{
    // True from the start of the fade, not from its end, and set on the way to the map only, not
    // when the credits roll.
    _finished = true;
    _pageChanging = true;
    if (_fadeOverlay == nullptr) return;
    _fadeOverlay->setVisible(true);
    _fadeOverlay->setOpacity(0);
    // Half a second of fading and half a second of black: the door appears after 1.0 second, and
    // 0.56 seconds later it has shut and asks for the loading scene.
    _fadeOverlay->runAction(engine::Sequence::create(
        engine::FadeIn::create(kEndFadeTime), engine::DelayTime::create(kEndWait), engine::CallFunc::create([this] {
            if (_comicObject != nullptr) _comicObject->removeFromParent();
            _comicObject = nullptr;
            _continueSprite = nullptr;
            _tapLabel = nullptr;
            BQGameplayScene* scene = BQUtils::getGameplayScene();
            if (scene == nullptr) return;
            // Naming the level as origin makes the loading scene unload the level's queued assets
            // before it loads the map's; the two flags mean closing, and at once.
            if (BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kLevel, BQLoadingScene::kMap,
                                                              scene->getLevelParams(), true, true)) {
                scene->addChild(door, kComicZ);
            }
        }),
        nullptr));
}
