// BQComicOutro: the comic played over a won level whose comic entry has an "outro": the level darkens, the pages
// play, then either the ending credits roll and a further comic follows, or the screen fades to black and the
// door closes on the way back to the map.
#pragma once

#include "game/map/BQComic.h"

namespace engine {
class EventListenerCustom;
}

class BQComicOutro : public BQComic {
public:
    // Null on failure.
    static BQComicOutro* create(const engine::ValueMap& settings);

    bool init() override;
    bool init(const engine::ValueMap& settings) override;
    void endComic() override;

    bool isFinished() const { return _finished; }

protected:
    BQComicOutro() = default;

private:
    void rollCredits();
    // Fade to black, then the door back to the map.
    void leaveForMap();
    void onCreditsEnd();

    bool _finished = false;
    engine::Node* _credits = nullptr;
    engine::EventListenerCustom* _creditsListener = nullptr;
};
