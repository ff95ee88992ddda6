// BQCOPathSegmentDecoAnim: a path decoration that loops "idle" while its segment is empty and the animation
// "animation_name" names while units are inside, always exactly one loop at a time.
#pragma once

#include "game/objects/BQCOPathSegmentDeco.h"

#include <string>

class BQCOPathSegmentDecoAnim : public BQCOPathSegmentDeco {
public:
    // The decoration's init, then "idle" looping.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void activate() override;
    void deactivate() override;

private:
    // Whatever ran stops; the named animation loops instead.
    void loop(const std::string& name);
};
