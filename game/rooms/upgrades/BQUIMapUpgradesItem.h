// BQUIMapUpgradesItem: one upgrade on the upgrades screen: its picture with border and price box, the branch
// lines to what it depends on, whether it can be bought (dependencies, free points, excluding upgrades), and its
// tooltip; a first tap selects it, a second buys it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Sprite.h"

#include <string>
#include <vector>

class BQUIMapUpgrades;
class BQUIMapUpgradesItemCost;
class BQUITooltip;

namespace engine {
class Event;
class EventListenerCustom;
class Touch;
}

class BQUIMapUpgradesItem : public engine::Sprite {
public:
    // Tooltips stay inside this band of the screen (y).
    static constexpr float kTooltipBottom = 183.0f;
    static constexpr float kTooltipTop = 655.0f;

    // Null when the item cannot be made; a parent index of -1 for a tree's top entry.
    static BQUIMapUpgradesItem* create(BQUIMapUpgrades* screen, const engine::ValueMap& entry, int parentIndex,
                                       const engine::ValueMap& ui, engine::Node* group);
    ~BQUIMapUpgradesItem() override;
    bool initWithConfiguration(BQUIMapUpgrades* screen, const engine::ValueMap& entry, int parentIndex,
                               const engine::ValueMap& ui, engine::Node* group);

    // Bought, purchasable or locked again from the stores, and the look that goes with it.
    void refreshState();
    void select();
    void deselect(bool animated);
    // Activates the upgrade with its effect; the screen refreshes.
    void buy();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    bool isSelected() const { return _selected; }
    bool isPurchasable() const { return _purchasable; }
    int getUpgradeIndex() const { return _upgradeIndex; }
    int getCost() const { return _cost; }
    const std::string& getUpgradeType() const { return _upgradeType; }
    const std::vector<int>& getDependencies() const { return _dependencies; }
    BQUIMapUpgradesItemCost* getCostBox() const { return _costBox; }
    engine::Sprite* getBoughtIcon() const { return _boughtIcon; }
    engine::Sprite* getDisabledIcon() const { return _disabledIcon; }
    engine::Sprite* getBorderIcon() const { return _borderIcon; }
    engine::Sprite* getSelectedFrame() const { return _selectedFrame; }
    engine::Sprite* getPurchasableFrame() const { return _purchasableFrame; }
    const std::vector<engine::Sprite*>& getLitBranches() const { return _litBranches; }
    BQUITooltip* getTooltip() const { return _tooltip; }

protected:
    BQUIMapUpgradesItem() = default;

private:
    void createBranches();
    void createBranch(const engine::ValueMap& branch);
    void showSelectedFrame(bool visible);
    void showPurchasableFrame(bool visible);
    void showTooltip();
    void playBuyEffect();
    bool dependenciesMet() const;
    bool isTouchInside(engine::Touch* touch) const;
    engine::Sprite* icon(const char* key, bool visible, int z = 0);
    std::string uiFrame(const char* key) const;
    void dropTooltip();

    bool _selected = false;
    BQUIMapUpgrades* _screen = nullptr;
    engine::Node* _group = nullptr;
    engine::ValueMap _entry;
    engine::ValueMap _ui;
    std::string _upgradeType;
    int _upgradeIndex = 0;
    int _cost = 0;
    bool _purchasable = false;
    BQUIMapUpgradesItemCost* _costBox = nullptr;
    std::vector<int> _conditionals;
    std::vector<int> _dependencies;
    bool _onlyOneDependency = false;
    engine::Sprite* _selectedFrame = nullptr;
    engine::Sprite* _boughtIcon = nullptr;
    engine::Sprite* _purchasableFrame = nullptr;
    engine::Sprite* _borderIcon = nullptr;
    engine::Sprite* _disabledIcon = nullptr;
    std::vector<engine::Sprite*> _litBranches;
    std::vector<std::string> _branchDependencies;
    BQUITooltip* _tooltip = nullptr;
    // Heard while the screen is off the map too, so a closed screen's tooltips follow the language.
    engine::EventListenerCustom* _languageListener = nullptr;
};
