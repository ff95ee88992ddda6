// BQComic: a full-screen comic over the level: pages drawn by one skeleton, each revealing its frames one after
// another with speech texts on the skeleton's points, a sign asking for a tap between pages, and its own music.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Node.h"

namespace engine {
class Event;
class Label;
class Sprite;
class Touch;
}

class BQGameObject;

class BQComic : public engine::Node {
public:
    bool init() override;
    // Registers with the level, covers the screen, claims every touch and starts the music; false when the
    // node cannot be made.
    virtual bool init(const engine::ValueMap& settings);
    // Every touch is claimed: nothing under the comic can be touched.
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    // Shows the whole page, turns it, or ends the comic after the last one.
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // The level hears that no comic shows any more.
    virtual void endComic();

    // Builds the page of the page index and starts revealing its frames.
    void createComicPage();

    bool isFramesPlaying() const { return _framesPlaying; }
    bool isPageChanging() const { return _pageChanging; }
    int getPageIndex() const { return _pageIndex; }
    int getPageCount() const { return _pageCount; }
    int getFramesPlayed() const { return _framesPlayed; }
    BQGameObject* getComicObject() const { return _comicObject; }
    engine::Sprite* getContinueSprite() const { return _continueSprite; }
    engine::Sprite* getFadeOverlay() const { return _fadeOverlay; }
    engine::Sprite* getBlackBackground() const { return _blackBackground; }
    engine::Label* getTapLabel() const { return _tapLabel; }

protected:
    BQComic() = default;

    // The continue sign at its place on the page, with its tap text.
    void showContinue();
    void createTapLabel();
    // The page's frames are all shown: the sign rises in, then taps turn the page.
    void onFramesShown();
    void addTexts(const engine::ValueVector& texts);
    void changePage();

    bool _framesPlaying = false;
    BQGameObject* _comicObject = nullptr;
    int _pageIndex = 0;
    int _pageCount = 0;
    int _framesPlayed = 0;
    bool _pageChanging = false;
    engine::ValueMap _settings;
    engine::Sprite* _fadeOverlay = nullptr;
    engine::Sprite* _blackBackground = nullptr;
    engine::Sprite* _continueSprite = nullptr;
    engine::Label* _tapLabel = nullptr;
};
