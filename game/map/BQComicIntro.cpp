/*
 * Runs a comic ahead of a level and hands over to the level when it ends. Opening rests on the
 * base class's init; the first page is then built by a delayed callback, while a comic without
 * pages goes straight to its ending. The ending runs two action chains side by side: one on the
 * overlay, which covers the page and then drops it, and one on the comic itself, which waits for
 * that, fades, leaves the tree and starts the level.
 */
#include "game/map/BQComicIntro.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"

#include <new>

namespace {

constexpr float kFirstPageDelay = 1.0f;
// Shared by the overlay's fade and the comic's own wait, so the comic begins to fade just when the
// overlay is opaque.
constexpr float kEndFadeTime = 0.5f;
constexpr float kComicFadeOutTime = 1.0f;

} // namespace

BQComicIntro* BQComicIntro::create(const engine::ValueMap& settings)
{
    auto* comic = new (std::nothrow) BQComicIntro();
    if (comic == nullptr) return nullptr;
    if (!comic->init(settings)) {
        delete comic;
        return nullptr;
    }
    comic->autorelease();
    return comic;
}

bool BQComicIntro::init()
{
    return BQComic::init();
}

bool BQComicIntro::init(const engine::ValueMap& settings)
{
    if (!BQComic::init(settings)) return false;
    if (_pageCount == 0) {
        // Nothing to show: the level must still start.
        endComic();
        // Still a success: the ending's actions run on this node, so the caller must get it and
        // add it.
        return true;
    }
    runAction(BQUtils::delayedCallback([this] { createComicPage(); }, kFirstPageDelay));
    return true;
}

void BQComicIntro::endComic()
{
    BQComic::endComic();
    _pageChanging = true;
    if (_fadeOverlay != nullptr) {
        _fadeOverlay->setVisible(true);
        _fadeOverlay->setOpacity(0);
        _fadeOverlay->runAction(engine::Sequence::create(engine::FadeTo::create(kEndFadeTime, 255),
                                                         engine::CallFunc::create([this] {
                                                             if (_comicObject != nullptr) {
                                                                 _comicObject->removeFromParent();
                                                             }
                                                             _comicObject = nullptr;
                                                             // The sign and its label are forgotten together with
                                                             // the page, so no pointer to a removed node stays
                                                             // behind.
                                                             _continueSprite = nullptr;
                                                             _tapLabel = nullptr;
                                                         }),
                                                         nullptr));
    }
    // 0.5 seconds of waiting plus 1.0 of fading: the level starts about 1.5 seconds after the
    // comic ends.
    runAction(engine::Sequence::create(engine::DelayTime::create(kEndFadeTime),
                                       engine::FadeOut::create(kComicFadeOutTime),
                                       engine::CallFunc::create([this] {
                                           // Fetched before the removal; the level is started only
                                           // once the comic has left the tree.
                                           BQGameplayScene* scene = BQUtils::getGameplayScene();
                                           // Removal ends this very action: keep the comic to the frame's end.
                                           retain();
                                           removeFromParentAndCleanup(true);
                                           autorelease();
                                           if (scene != nullptr) scene->startLevel();
                                       }),
                                       nullptr));
}
