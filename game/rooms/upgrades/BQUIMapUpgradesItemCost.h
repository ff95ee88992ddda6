// BQUIMapUpgradesItemCost: the price box of an upgrade on the upgrades screen: its points in green while the
// upgrade can be had, grey otherwise.
#pragma once

#include "engine/scene/Sprite.h"

namespace engine {
class Label;
}

class BQUIMapUpgradesItemCost : public engine::Sprite {
public:
    // Null when the box cannot be made.
    static BQUIMapUpgradesItemCost* create();
    bool init() override;

    // Shows the cost as "%i".
    void setCost(int cost);
    void showAvailable();
    void showUnavailable();

    int getCost() const { return _cost; }
    engine::Label* getCostLabel() const { return _costLabel; }

protected:
    BQUIMapUpgradesItemCost() = default;

private:
    int _cost = 0;
    engine::Label* _costLabel = nullptr;
};
