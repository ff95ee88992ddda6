// BQQuickMenuItemPriceBox: the price tag under a quick-menu item, yellow while the action can be paid, grey
// while it cannot.
#pragma once

#include "engine/scene/Sprite.h"

namespace engine {
class Label;
}

class BQQuickMenuItemPriceBox : public engine::Sprite {
public:
    // Null when the sprite cannot be made.
    static BQQuickMenuItemPriceBox* create();
    ~BQQuickMenuItemPriceBox() override = default;

    // The tag frame and its price label.
    bool init() override;

    // Stored and shown as a whole number.
    void setPrice(int price);
    int getPrice() const { return _price; }
    void setEnabledLook();
    void setDisabledLook();

    engine::Label* getPriceLabel() const { return _priceLabel; }

private:
    BQQuickMenuItemPriceBox() = default;

    int _price = 0;
    engine::Label* _priceLabel = nullptr;
};
