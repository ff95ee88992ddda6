// BQRange: a range circle on the map: one quarter frame mirrored into the four quarters of an ellipse, scaled
// to the range's width and height.
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <string>

class BQRange : public BQGameObject {
public:
    // A 276 x 276 circle of the look (frames prefix + "_circle.png"); null when the sprite cannot be made.
    static BQRange* create(const std::string& prefix);

    virtual bool init(const std::string& prefix);
    // Rebuilds the four quarters for a new look; the same look changes nothing.
    void setPrefix(const std::string& prefix);
    const std::string& getPrefix() const { return _prefix; }
    // At the map position, width x height, in the parent (added once; later shows only move and rescale).
    void show(const engine::Vec2& position, int width, int height, engine::Node* parent, const std::string& prefix);
    // Out of its parent without clean-up: its owner keeps it.
    void hide();

private:
    BQRange() = default;

    std::string _prefix;
};
