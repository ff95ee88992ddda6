/*
 * Builds a static picture from sprite children placed relative to the wall's own position, using a
 * local helper that logs and skips a frame it cannot load.
 */
#include "game/objects/BQCOWall.h"

#include "engine/foundation/Log.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kTile = "Stage16_wall_tile.png";
constexpr const char* kFlag = "Stage16_flag.png";
constexpr const char* kBalcony = "Stage16_circular_balcony.png";
constexpr int kColumnTiles = 20;
constexpr float kTileStep = 53.0f;

} // namespace

bool BQCOWall::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    auto add = [this](const char* frame, float x, float y) {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
        if (sprite == nullptr) {
            engine::log("BQCOWall: no frame %s", frame);
            return;
        }
        sprite->setPosition(Vec2(x, y));
        // All share z-order 0, so the order of the calls decides what covers what; the balcony,
        // added last, lies on top.
        addChild(sprite, 0);
    };
    for (float y : {-242.0f, -295.0f, -530.0f, -583.0f}) add(kTile, 19.0f, y);
    for (float y : {-70.0f, -140.0f, -660.0f, -730.0f}) add(kFlag, 84.0f, y);
    // Runs downwards from 0 to -1007, which is 19 steps of 53.
    for (int tile = 0; tile < kColumnTiles; ++tile) add(kTile, 0.0f, -kTileStep * static_cast<float>(tile));
    add(kBalcony, 60.0f, -365.0f);
    return true;
}
