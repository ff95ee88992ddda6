/*
 * Shows a price on a tag sprite and switches the tag between two looks, in each of which the frame
 * and the label colour change together while the stored price stays as it is. setPrice and the
 * look setters use the label without a null check, so they need an init that succeeded, which
 * create sees to.
 */
#include "game/gui/BQQuickMenuItemPriceBox.h"

#include "engine/ui/Label.h"
#include "game/map/BQUIUtils.h"

#include <new>
#include <string>

namespace {

const engine::RGBByteColor kEnabledColor(255, 224, 0);
const engine::RGBByteColor kDisabledColor(155, 145, 130);

} // namespace

BQQuickMenuItemPriceBox* BQQuickMenuItemPriceBox::create()
{
    auto* box = new (std::nothrow) BQQuickMenuItemPriceBox();
    if (box == nullptr) return nullptr;
    if (!box->init()) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool BQQuickMenuItemPriceBox::init()
{
    if (!engine::Sprite::init()) return false;
    setSpriteFrame("price_tag.png");
    // The text "70" stands only until the first setPrice; _price is 0 until then.
    _priceLabel = BQUIUtils::createAlignedLabel("70", "fonts/Comic_Book.ttf", 14.0f, kEnabledColor,
                                                engine::Vec2(19.0f, 13.0f), engine::Size(), engine::Vec2(0.5f, 0.5f),
                                                engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    if (_priceLabel == nullptr) return false;
    addChild(_priceLabel);
    return true;
}

void BQQuickMenuItemPriceBox::setPrice(int price)
{
    _price = price;
    _priceLabel->setString(std::to_string(price));
}

void BQQuickMenuItemPriceBox::setEnabledLook()
{
    setSpriteFrame("price_tag.png");
    _priceLabel->setTextColor(engine::RGBAByteColor(kEnabledColor, 255));
}

void BQQuickMenuItemPriceBox::setDisabledLook()
{
    setSpriteFrame("price_tag_disabled.png");
    _priceLabel->setTextColor(engine::RGBAByteColor(kDisabledColor, 255));
}
