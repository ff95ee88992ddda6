/*
 * Builds the price box as a sprite with a container behind it and a number label on top, and
 * switches it between two looks. Setting the cost and choosing the look are independent: the box
 * never compares the cost with the player's points, and the upgrade item picks the look whenever
 * it refreshes its state.
 */
#include "game/rooms/upgrades/BQUIMapUpgradesItemCost.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/ui/Label.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomSprites.h"

#include <cstdio>
#include <new>

namespace {

const engine::RGBAByteColor kAvailable(158, 255, 0, 255);
const engine::RGBAByteColor kUnavailable(155, 145, 130, 255);

} // namespace

BQUIMapUpgradesItemCost* BQUIMapUpgradesItemCost::create()
{
    auto* box = new (std::nothrow) BQUIMapUpgradesItemCost();
    if (box == nullptr) return nullptr;
    if (!box->init()) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool BQUIMapUpgradesItemCost::init()
{
    if (!engine::Sprite::init()) return false;
    BQUIMapRoomSprites::setFrame(this, "upgrade_price_box.png", "BQUIMapUpgradesItemCost");
    setCascadeOpacityEnabled(true);
    engine::Sprite* container = BQUIMapRoomSprites::sprite("upgrade_price_box_container.png", this,
                                                           engine::Vec2(), -1, "BQUIMapUpgradesItemCost");
    container->setAnchorPoint(engine::Vec2());
    container->setCascadeOpacityEnabled(true);
    _costLabel = BQUIUtils::createLabel("1", "fonts/Comic_Book.ttf", 16, engine::RGBByteColor(158, 255, 0),
                                        engine::Vec2(26.0f, 24.0f), engine::Size::ZERO, engine::Vec2(0.0f, 1.0f));
    // A missing label does not fail init; the other methods test for it, and the box then just has
    // no number.
    if (_costLabel != nullptr) {
        _costLabel->setCascadeOpacityEnabled(true);
        addChild(_costLabel);
    }
    return true;
}

void BQUIMapUpgradesItemCost::setCost(int cost)
{
    _cost = cost;
    if (_costLabel == nullptr) return;
    // The longest int, -2147483648, takes 11 characters plus the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", cost);
    _costLabel->setString(text);
}

void BQUIMapUpgradesItemCost::showAvailable()
{
    if (auto* state = engine::GLProgramState::getOrCreateWithGLProgramName(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)) {
        setGLProgramState(state);
    }
    if (_costLabel != nullptr) _costLabel->setTextColor(kAvailable);
}

// The grey program is set on the box's own sprite; the label is a separate node, so it gets its
// grey through the text colour.
void BQUIMapUpgradesItemCost::showUnavailable()
{
    if (auto* state = engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE)) {
        setGLProgramState(state);
    }
    if (_costLabel != nullptr) _costLabel->setTextColor(kUnavailable);
}
