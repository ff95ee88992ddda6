// BQComicIntro: a level's intro comic: its first page comes a second after it opens, and when it ends it fades
// away and the level starts.
#pragma once

#include "game/map/BQComic.h"

class BQComicIntro : public BQComic {
public:
    // Null on failure.
    static BQComicIntro* create(const engine::ValueMap& settings);

    bool init() override;
    bool init(const engine::ValueMap& settings) override;
    void endComic() override;

protected:
    BQComicIntro() = default;
};
