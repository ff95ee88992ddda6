// BQGameInfo: the panel at the bottom centre of the screen that describes the selected object (name, picture,
// description, health and up to four values), laid out per kind by the "bottom_info" settings.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/ui/Label.h"
#include "game/gameplay/BQGameObject.h"

#include <string>

namespace engine {
class ProgressTimer;
}

class BQGameInfo : public BQGameObject {
public:
    static constexpr int kSlots = 4;

    static BQGameInfo* create();

    // Hidden 100 points below its shown place, listening for the level's removals and for "on_info_changed".
    bool initEmpty() override;
    // Leaves the level's removal listeners.
    void cleanup() override;
    // The selected object leaving the level empties the panel without a deselect call.
    void onTargetRemoved(BQGameObject* object) override;

    // The panel slides in for an object and out for none; the previous object is deselected, the new one
    // selected (again, when it is the same) and described from its info map.
    void selectObject(BQGameObject* object);
    // Describes the selected object again; only a new selection lays the panel out and sets the name, the
    // picture and the description, the health and the values are always written.
    void refresh();

    BQGameObject* getSelectedObject() const { return _selectedObject; }
    const engine::Vec2& getShownPosition() const { return _shownPosition; }
    float getPanelScale() const { return _scale; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    engine::Label* getHealthLabel() const { return _healthLabel; }
    engine::ProgressTimer* getHealthBar() const { return _healthBar; }
    engine::Sprite* getImage() const { return _image; }
    engine::Sprite* getImageContent() const { return _imageContent; }
    engine::Label* getDataLabel(int slot) const { return _dataLabels.at(slot); }
    engine::Sprite* getDataIcon(int slot) const { return _dataIcons.at(slot); }

private:
    void buildNodes();
    void slideIn();
    void slideOut();
    void layoutForType(const engine::ValueMap& typeSettings, const engine::ValueMap& icons);
    void refreshHealth(const engine::ValueMap& info);
    void setDataValue(engine::Label* label, const std::string& key, const engine::Value& value, engine::Sprite* icon);
    // Sets the text only when it differs from the one shown.
    static void setLabelText(engine::Label* label, const std::string& text);
    engine::Vec2 settingsPoint(const char* key) const;

    engine::ValueMap _panelSettings;
    // Not retained: the panel hears of its removal from the level instead.
    BQGameObject* _selectedObject = nullptr;
    engine::Label* _healthLabel = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    engine::Vector<engine::Label*> _dataLabels;
    engine::Vector<engine::Sprite*> _dataIcons;
    engine::Sprite* _image = nullptr;
    engine::Sprite* _imageContent = nullptr;
    std::string _lastType;
    engine::ProgressTimer* _healthBar = nullptr;
    bool _fullRefreshPending = true;
    float _scale = 1.0f;
    engine::Vec2 _shownPosition;
    // The slots the last layout has positions for (fewer than its values only when the settings lack some).
    int _placedSlots = kSlots;
};
