/*
 * Plays a comic page by page, each page a skeleton object whose frames run in sequence and end
 * with a continue sign. The init with settings registers the comic with the gameplay scene, claims
 * touches and changes the music, but shows no page: createComicPage has to be called for the first
 * one. After that touches drive it: one during the frames skips to the finished page, a later one
 * fades to the next page, and one on the last page ends the comic. _framesPlaying, _pageChanging
 * and _pageIndex decide which of these a touch does.
 */
#include "game/map/BQComic.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/app/MusicFade.h"
#include "game/gameplay/BQExoSkeletonAttachPointLabel.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/SWCoverLayer.h"

using engine::Vec2;

namespace {

// In the page object's coordinates, so the sign is scaled and removed with its page.
const Vec2 kContinueAt(360.0f, -255.0f);
// The sign starts this far below its place and climbs to it, from y -275 to -255.
const Vec2 kContinueRise(0.0f, 20.0f);
constexpr float kContinueInTime = 0.35f;
constexpr float kPageFadeTime = 0.5f;
constexpr float kAfterFramesDelay = 1.0f;
constexpr float kMusicFadeTime = 1.0f;
constexpr float kMusicFadeVolume = 0.05f;

// Placed by its centre, so that its lower left corner falls on the parent's origin: 1024 by 768
// sits at (512, 384).
engine::Sprite* blackRectangle(const engine::Size& size)
{
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite == nullptr) return nullptr;
    sprite->setTextureRect(engine::Rect(0.0f, 0.0f, size.width, size.height));
    sprite->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    sprite->setColor(engine::RGBByteColor(0, 0, 0));
    return sprite;
}

} // namespace

// A bare node without settings, touches, backgrounds or music.
bool BQComic::init()
{
    return engine::Node::init();
}

bool BQComic::init(const engine::ValueMap& settings)
{
    if (!engine::Node::init()) return false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->setComic(this);
    // Kept for the comic's whole life, since each page is read from it only when its turn comes.
    _settings = settings;
    SWCoverLayer::addUnder(this);

    auto* touches = engine::EventListenerTouchOneByOne::create();
    // While the comic is up, a touch it claims does not reach the listeners beneath it.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size frame = view != nullptr ? view->getFrameSize() : engine::Size(1024.0f, 768.0f);
    _blackBackground = blackRectangle(frame);
    // Pages join later at the same z of 0 and so draw over this; the overlay at 1 stays above
    // both.
    if (_blackBackground != nullptr) addChild(_blackBackground, 0);
    _fadeOverlay = blackRectangle(frame);
    if (_fadeOverlay != nullptr) {
        _fadeOverlay->setOpacity(0);
        addChild(_fadeOverlay, 1);
    }
    setCascadeOpacityEnabled(true);

    _pageIndex = 0;
    const engine::Value& pages = BQUtils::getValue(_settings, "pages");
    // Anything but a list counts as no pages, and createComicPage then returns before making an
    // object.
    _pageCount = pages.getType() == engine::Value::Type::VECTOR ? static_cast<int>(pages.asValueVector().size()) : 0;
    if (_pageCount == 0) engine::log("ERROR: BQComic: the comic has no pages");
    _framesPlayed = 0;
    _pageChanging = false;

    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    const engine::Value& music = BQUtils::getValue(_settings, "music");
    // With no track named, or with music muted, whatever is playing is left alone.
    if (music.getType() == engine::Value::Type::STRING && !sound->isMusicMuted()) {
        // Read before the fade starts, so the new track gets the volume from before it and not the
        // lowered one.
        const float volume = sound->getMusicVolume();
        const std::string name = music.asString();
        runAction(engine::Sequence::create(MusicFade::create(kMusicFadeTime, kMusicFadeVolume),
                                           engine::CallFunc::create([volume, name] {
                                               BQGameSoundEngine* engineSound = BQGameSoundEngine::getInstance();
                                               // Looked up once the fade is over rather than
                                               // captured in init, as the scene may have changed in
                                               // that second.
                                               if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
                                                   scene->stopMusic();
                                               } else {
                                                   engineSound->stopMusic();
                                               }
                                               // Only after the old track has stopped; sooner, it
                                               // would be heard jumping back to full volume.
                                               engineSound->setMusicVolume(volume);
                                               engineSound->playSound(name);
                                           }),
                                           nullptr));
    }
    return true;
}

void BQComic::createComicPage()
{
    if (_pageIndex >= _pageCount) return;
    _comicObject = BQGameObject::create();
    if (_comicObject == nullptr) return;
    // All pages use the same skeleton and differ only in which of its animations they play.
    _comicObject->createExoSkeleton(BQUtils::getValue(_settings, "animations_key").asString());
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size design = view != nullptr ? view->getDesignResolutionSize() : engine::Size(1024.0f, 768.0f);
    _comicObject->setPosition(Vec2(design.width / 2.0f, design.height / 2.0f));
    _comicObject->setCascadeOpacityEnabled(true);
    addChild(_comicObject, 0);

    const engine::ValueMap& page = _settings.at("pages").asValueVector()[_pageIndex].asValueMap();
    const int frames = BQUtils::getValue(page, "cant_frames").asInt();
    const engine::Value& delayValue = BQUtils::getValue(page, "frame_delay");
    const engine::ValueVector delays =
        delayValue.getType() == engine::Value::Type::VECTOR ? delayValue.asValueVector() : engine::ValueVector();
    if (static_cast<int>(delays.size()) < frames) {
        engine::log("ERROR: BQComic: page %d has %zu delays for %d frames; the missing ones are 0", _pageIndex + 1,
                    delays.size(), frames);
    }
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Each frame waits for its delay and then plays. Frame numbers run on across pages: after a
    // first page of 3 frames, the second starts at "frame4". A frame without an animation leaves
    // just its delay.
    for (int i = 0; i < frames; ++i) {
        const float delay = i < static_cast<int>(delays.size()) ? delays[i].asFloat() : 0.0f;
        steps.pushBack(engine::DelayTime::create(delay));
        const std::string name = "frame" + BQUtils::toString(_framesPlayed + i + 1);
        if (engine::ActionInterval* animate = _comicObject->createAnimate(name)) steps.pushBack(animate);
    }
    steps.pushBack(engine::DelayTime::create(kAfterFramesDelay));
    steps.pushBack(engine::CallFunc::create([this] { onFramesShown(); }));
    // Run on the page object, so stopping that object's actions also cancels the pending
    // onFramesShown.
    _comicObject->runAction(engine::Sequence::create(steps));
    // Advanced by the full count at once, so the next page's frame names stay right even when this
    // page is skipped.
    _framesPlayed += frames;
    _framesPlaying = true;

    const engine::Value& texts = BQUtils::getValue(page, "text");
    if (texts.getType() == engine::Value::Type::VECTOR) addTexts(texts.asValueVector());
    _comicObject->setScale(BQUtils::getWideScreenScale());
}

// Entries that are not maps are skipped, and a missing "content_size" gives a size of 0 by 0. The
// labels are children of the page object and go with it.
void BQComic::addTexts(const engine::ValueVector& texts)
{
    for (const engine::Value& entry : texts) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        const engine::ValueMap& text = entry.asValueMap();
        const engine::Value& box = BQUtils::getValue(text, "content_size");
        engine::Size size(0.0f, 0.0f);
        if (box.getType() == engine::Value::Type::MAP) {
            size = engine::Size(BQUtils::getValue(box.asValueMap(), "width").asInt(),
                                BQUtils::getValue(box.asValueMap(), "height").asInt());
        }
        const engine::Value& color = BQUtils::getValue(text, "color");
        BQExoSkeletonAttachPointLabel* label = BQExoSkeletonAttachPointLabel::create(
            BQLocalization::translate(BQUtils::getValue(text, "id").asString(), ""),
            BQUtils::getColor3B(color.getType() == engine::Value::Type::MAP ? color.asValueMap() : engine::ValueMap()),
            "Comic_Book.ttf", BQUtils::getValue(text, "size").asInt(), Vec2(0.5f, 0.5f),
            _comicObject->getExoSkeletonNode(), BQUtils::getValue(text, "attachPointName").asString(), size);
        if (label != nullptr) _comicObject->addChild(label);
    }
}

// Puts the sign at its final place, fully visible. A skipping touch leaves it so, while
// onFramesShown then lowers it and lets it rise.
void BQComic::showContinue()
{
    if (_comicObject == nullptr) return;
    // A sign still rising is replaced, never doubled.
    if (_continueSprite != nullptr) _continueSprite->removeFromParentAndCleanup(true);
    _continueSprite = engine::Sprite::createWithSpriteFrameName("comicContinue.png");
    if (_continueSprite == nullptr) {
        engine::log("ERROR: BQComic: no frame comicContinue.png");
        _tapLabel = nullptr;
        return;
    }
    // Lets the tap label fade in together with the sign.
    _continueSprite->setCascadeOpacityEnabled(true);
    _continueSprite->setPosition(kContinueAt);
    _comicObject->addChild(_continueSprite);
    createTapLabel();
}

void BQComic::createTapLabel()
{
    if (_tapLabel != nullptr) _tapLabel->removeFromParentAndCleanup(true);
    _tapLabel = engine::Label::createWithTTF(BQLocalization::translate("COMIC_TAP"),
                                             BQLocalization::getFontPath("Comic_Book.ttf"), 18.0f,
                                             engine::Size(180.0f, 35.0f), engine::TextHAlignment::CENTER,
                                             engine::TextVAlignment::CENTER);
    if (_tapLabel == nullptr) return;
    // A long translation is made smaller to stay within the 180 by 35 box.
    _tapLabel->setOverflow(engine::Label::Overflow::SHRINK);
    _tapLabel->setPosition(Vec2(115.0f, 26.0f));
    _tapLabel->setRotation(-2.5f);
    _tapLabel->setColor(engine::RGBByteColor(0, 0, 0));
    _tapLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _continueSprite->addChild(_tapLabel, 1);
}

void BQComic::onFramesShown()
{
    showContinue();
    if (_continueSprite == nullptr) {
        // With no sign there is no rise to wait for, so the next touch may already turn the page.
        _framesPlaying = false;
        return;
    }
    _continueSprite->setPosition(kContinueAt - kContinueRise);
    _continueSprite->setOpacity(0);
    _continueSprite->runAction(engine::FadeTo::create(kContinueInTime, 255));
    // _framesPlaying stays true until the rise ends, so a touch during these 0.35 s still counts
    // as a skip and does not turn the page.
    _continueSprite->runAction(engine::Sequence::create(
        engine::EaseOut::create(engine::MoveBy::create(kContinueInTime, kContinueRise), 2.0f),
        engine::CallFunc::create([this] { _framesPlaying = false; }), nullptr));
}

bool BQComic::onTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/)
{
    // Claiming the touch is what brings its onTouchEnded and keeps it from the listeners below.
    return true;
}

void BQComic::onTouchEnded(engine::Touch* /*touch*/, engine::Event* /*event*/)
{
    // Touches during the fade are dropped; otherwise a second one would start another page change
    // and skip a page.
    if (_comicObject == nullptr || _pageChanging) return;
    if (_framesPlaying) {
        _framesPlaying = false;
        // Ends the remaining frames and the call to onFramesShown, which would otherwise bring up
        // the sign a second time.
        _comicObject->stopAllActions();
        // Page animations are numbered from 1, so index 0 plays "page1".
        if (engine::ActionInterval* page = _comicObject->createAnimate("page" + BQUtils::toString(_pageIndex + 1))) {
            _comicObject->runAction(page);
        }
        showContinue();
        return;
    }
    // With 3 pages, index 2 is the last and the touch ends the comic.
    if (_pageIndex >= _pageCount - 1) {
        endComic();
        return;
    }
    changePage();
}

void BQComic::changePage()
{
    _pageChanging = true;
    if (_fadeOverlay != nullptr) {
        // The previous page change left the overlay hidden.
        _fadeOverlay->setVisible(true);
        _fadeOverlay->runAction(engine::FadeTo::create(kPageFadeTime, 255));
    }
    // On the comic, not the page: the page is removed inside it.
    runAction(engine::Sequence::create(engine::DelayTime::create(kPageFadeTime), engine::CallFunc::create([this] {
        // The sign and its label are children of the page and go with it, so their pointers are
        // cleared in the same step.
        if (_comicObject != nullptr) _comicObject->removeFromParentAndCleanup(true);
        _comicObject = nullptr;
        _continueSprite = nullptr;
        _tapLabel = nullptr;
        if (_fadeOverlay != nullptr) {
            _fadeOverlay->setOpacity(0);
            _fadeOverlay->setVisible(false);
        }
        _pageChanging = false;
        // Must come before createComicPage, which reads the page at this index.
        ++_pageIndex;
        createComicPage();
    }), nullptr));
}

// Gives up the comic's place in the scene, and only if it still holds it, so another comic
// registered since then is not cleared.
void BQComic::endComic()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && scene->getComic() == this) scene->setComic(nullptr);
}
