// BQLayerIngameGUI: the interface layer in map space, which pans and zooms with the level: the range
// circles of towers and units and their rally areas, and the quick menu of the object it is open for.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Layer.h"

#include <string>

class BQGameObject;
class BQRange;

class BQLayerIngameGUI : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerIngameGUI)
    ~BQLayerIngameGUI() override;

    // The layer and its three circles ("range", a second "range", "rally"), kept out of the tree until shown.
    bool init() override;

    // Circles range wide and int(range x 0.7) high at the map position.
    void showRange(const engine::Vec2& position, int range);
    void showSecondRange(const engine::Vec2& position, int range, const std::string& prefix);
    void showRallyRange(const engine::Vec2& position, int range);
    void hideRanges();

    // The quick menu opens for the owner (not retained: closed when the owner leaves the level) at the
    // position with the items; opening it again replaces the one open.
    void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items);
    void hideQuickMenu();
    // Every item but the one of the key is hidden.
    void hideQuickMenuItem(const std::string& keepKey);
    BQGameObject* getQuickMenuOwner() const { return _quickMenuOwner; }
    const engine::Vec2& getQuickMenuPosition() const { return _quickMenuPosition; }
    const engine::ValueMap& getQuickMenuItems() const { return _quickMenuItems; }
    const std::string& getQuickMenuOnlyItem() const { return _quickMenuOnlyItem; }

    BQRange* getRange() const { return _range; }
    BQRange* getSecondRange() const { return _secondRange; }
    BQRange* getRallyRange() const { return _rallyRange; }

private:
    BQLayerIngameGUI() = default;
    void showCircle(BQRange* circle, const engine::Vec2& position, int range, const std::string& prefix);

    BQRange* _range = nullptr;
    BQRange* _secondRange = nullptr;
    BQRange* _rallyRange = nullptr;
    BQGameObject* _quickMenuOwner = nullptr;
    engine::Vec2 _quickMenuPosition;
    engine::ValueMap _quickMenuItems;
    std::string _quickMenuOnlyItem;
};
