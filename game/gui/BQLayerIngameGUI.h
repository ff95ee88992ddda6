// BQLayerIngameGUI: the interface layer in map space, which pans and zooms with the level: the range
// circles of towers and units and their rally areas.
#pragma once

#include "engine/scene/Layer.h"

#include <string>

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

    BQRange* getRange() const { return _range; }
    BQRange* getSecondRange() const { return _secondRange; }
    BQRange* getRallyRange() const { return _rallyRange; }

private:
    BQLayerIngameGUI() = default;
    void showCircle(BQRange* circle, const engine::Vec2& position, int range, const std::string& prefix);

    BQRange* _range = nullptr;
    BQRange* _secondRange = nullptr;
    BQRange* _rallyRange = nullptr;
};
