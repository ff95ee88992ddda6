// BQUIMapOptions: the map's settings popup: a parchment scroll over a dark cover with the game settings
// (difficulty, music, effects), the account row (language, support, cloud save, achievements, clear progress,
// credits) and the outside links; the map quietens its music while it is open.
#pragma once

#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine {
class Label;
namespace ui {
class Button;
class Scale9Sprite;
}
}
class SWCoverLayer;

class BQUIMapOptions : public engine::Sprite {
public:
    static constexpr const char* kName = "map_menu_options";

    // Null on failure.
    static BQUIMapOptions* create();
    bool init() override;
    // Saves what is due, gives the map its interface back and leaves; from then on the buttons are inert.
    void hide();
    // The sign-in's modal waiting overlay in the map interface layer, until "on_gamecenter_authenticated".
    void showWaitingOverlay();
    // Greyed and inert.
    void disableCloudButton();
    void refreshTexts();
    void refreshHeader();
    void refreshMusicButton();
    void refreshFxButton();
    void refreshCloudButton();
    // Progress reset, then the game reloads into the title.
    void onClearProgressConfirmed();

    // Where the reachability probe goes: $BQ7_REACHABILITY_URL, else "reachability_url" of the bridge metadata.
    static std::string getReachabilityUrl();

    engine::ui::Scale9Sprite* getScroll() const { return _scroll; }
    SWCoverLayer* getCover() const { return _cover; }
    engine::Node* getWaitingOverlay() const { return _waitingOverlay; }
    float getRememberedMusicVolume() const { return _musicVolume; }
    bool isClosing() const { return _closing; }
    float getRowTwoHeight() const { return _rowTwo; }
    // By name: "close", "more_games", "facebook", "twitter", "music", "sfx", "language", "support", "cloud",
    // "difficulty", "credits", "achievements", "clear_progress", "instagram", "discord", "privacy".
    engine::ui::Button* getButton(const std::string& name) const;
    // By its text key ("GENERAL_OPTIONS", "GENERAL_OPTIONS_MUSIC", ...).
    engine::Label* getCaption(const std::string& key) const;

protected:
    BQUIMapOptions() = default;

private:
    void requestConnectionCheck();
    engine::ui::Button* addButton(const std::string& name, const std::string& image, const engine::Vec2& position,
                                  const std::function<void()>& action);
    engine::ui::Widget::TouchCallback touch(const std::function<void()>& action);
    void addTags();
    void playShowAnimation();
    void addCaption(const std::string& key, const engine::Vec2& position);
    void onMusicButton();
    void onClearProgressButton();
    void onCreditsButton();
    void openLink(const std::string& metadataKey);

    engine::ui::Scale9Sprite* _scroll = nullptr;
    engine::ui::Scale9Sprite* _header = nullptr;
    SWCoverLayer* _cover = nullptr;
    engine::ui::Button* _difficultyButton = nullptr;
    engine::Label* _title = nullptr;
    engine::Node* _waitingOverlay = nullptr;
    float _musicVolume = 0.0f;
    float _rowTwo = 268.0f;
    bool _privacyAccepted = false;
    bool _closing = false;
};
