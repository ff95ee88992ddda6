// BQQuickMenu: the ring of up to six buttons that opens around a tower, a holder or another level object
// (its owner) and through which the player builds, upgrades and sells towers, buys skill levels, moves a
// rally point, switches a power or pays to clear a spot; every rule comes from the owner's quick-menu
// operations, the menu only shows the items, their tooltip and a ghost of the tower an upgrade builds.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQQuickMenuItem.h"

#include <string>

class BQUITooltip;

class BQQuickMenu : public BQGameObject {
public:
    static constexpr int kItemCount = 6;

    // Null when the menu cannot be made; it joins the level's late-update list when it enters the scene.
    static BQQuickMenu* create();

    BQQuickMenu();
    ~BQQuickMenu() override;

    // The ring with its six hidden items, listening for objects that leave the level; invisible.
    bool init() override;
    // Stops listening for removed objects.
    void cleanup() override;
    // While it has an owner, every item follows what the player can afford.
    void lateUpdate(float dt) override;
    // The owner leaving the level closes the menu.
    void onTargetRemoved(BQGameObject* object) override;

    // Opens (or opens again, elsewhere) for the owner at the position in level coordinates with the owner's
    // quick-menu settings ("items": entry i sets item i up; items beyond the sixth are ignored).
    void show(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& settings);
    // Closes, animated: tooltip, ghost and (unless a rally move asked to keep them) indicators go.
    void hide();
    // From the open animation until a hide starts; items ignore touches otherwise.
    bool isOpen() const { return _open; }

    // An item's chosen action goes to the owner; an upgrade or sale drops the owner before the menu closes.
    void onItemAction(const std::string& actionType, const std::string& actionKey, bool close, int cost);
    // The owner completes the item's tooltip settings and shows them through showTooltip.
    void fillTooltip(const std::string& actionType, const std::string& actionKey, engine::ValueMap& settings);
    // The quick-menu tooltip beside the ring with the texts and up to four display values.
    void showTooltip(const engine::ValueMap& settings, const engine::ValueVector& values);
    // The tower an "upgrade_tower" item builds, drawn over the owner, which is hidden meanwhile.
    void showGhost(const engine::ValueMap& itemSettings);
    void resetItems();
    void dimOtherItems(BQQuickMenuItem* item);
    // The item at the ring position glows; every other is locked.
    void focusItem(int ringPosition);
    // Every visible item but those whose "action_key" is the key is hidden.
    void hideItemsExcept(const std::string& actionKey);

    // Level with the ring, beside its outermost visible item on the side of the screen's centre, at least
    // minimum from the ring's centre.
    engine::Vec2 getTooltipPosition(float gap, float minimum) const;
    // Asks the camera to bring a ring that opens too near a screen edge back inside the margin.
    void keepOnScreen();

    BQGameObject* getOwner() const { return _owner; }
    const engine::Vector<BQQuickMenuItem*>& getItems() const { return _items; }
    BQUITooltip* getTooltip() const { return _tooltip; }
    BQGameObject* getGhost() const { return _ghost; }
    float getMenuScale() const { return _menuScale; }
    bool hidesIndicatorsOnClose() const { return _hideIndicatorsOnClose; }
    // The tooltip is on screen, with the settings and values it was last given.
    bool isTooltipShown() const;
    const engine::ValueMap& getTooltipItem() const { return _tooltipSettings; }
    const engine::ValueVector& getTooltipArguments() const { return _tooltipValues; }

private:
    // The end of the closing animation.
    void onHidden();
    // The ghost goes; the owner it stood in for shows again when asked.
    void removeGhost(bool showOwner);

    BQGameObject* _owner = nullptr;
    bool _hideIndicatorsOnClose = false;
    engine::Vector<BQQuickMenuItem*> _items;
    // Retained: it lives in the entities layer.
    BQGameObject* _ghost = nullptr;
    // Retained: it lives in the in-game interface layer.
    BQUITooltip* _tooltip = nullptr;
    float _menuScale = 1.0f;
    bool _open = false;
    engine::ValueMap _tooltipSettings;
    engine::ValueVector _tooltipValues;
};
