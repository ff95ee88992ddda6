// BQMapUILayer: the interface floating over the campaign map: the heads-up plate top left, the options button top
// right, and a bottom row of five buttons to the meta-game screens, each with its alert badge or bobbing "new"
// tooltip. The rows and the plate slide in and out as the map hands the player control; the upgrades screen is
// kept between visits.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>
#include <vector>

class BQUIMapButtonAlert;
class BQUIMapHUD;
class BQUIMapUpgrades;
class BQUITooltip;

namespace engine {
namespace ui {
class Button;
}
}

class BQMapUILayer : public engine::Layer {
public:
    // Null when the layer cannot be made.
    static BQMapUILayer* create();
    ~BQMapUILayer() override;
    bool init() override;
    // Posts "refresh_achievement_alert".
    void onEnterTransitionDidFinish() override;

    void createBottomButtons();
    BQUIMapButtonAlert* createAlertForButton(engine::ui::Button* button, const engine::Vec2& position,
                                             const std::string& event,
                                             const std::function<void(BQUIMapButtonAlert*)>& refresh);
    BQUITooltip* createNewAlertForButton(engine::ui::Button* button, const std::string& textKey,
                                         const std::string& event);
    engine::ui::Button* createMapButton(const std::string& frame, const std::string& titleKey,
                                        const std::string& fontPath, int fontSize, const engine::RGBByteColor& titleColor,
                                        const engine::Vec2& position, const engine::ui::Widget::TouchCallback& callback,
                                        const engine::Vec2& titlePosition, const engine::RGBAByteColor& outlineColor);
    // Shows the "new" tooltips of a new hero or tower; never hides them.
    void refreshNewItemTooltips();
    // All bottom titles at 17 points, or all at 14 when one of them is 140 points wide or more.
    void fitButtonTitles();
    void refreshHeroesButton();
    void refreshHudStars();

    void showButtons();
    void hideButtons();
    void hideButtonsInstantly();
    void showHud();
    void hideHud();
    void hideHudInstantly();
    void hideUpgradesAlert();
    void hideHeroesAlert();
    // What a room button does once it has made its screen: adds it at z 4 as the map's open menu. A screen that
    // could not be made (null) opens nothing and leaves the map as it was, its buttons alive.
    void openScreen(engine::Node* screen, const char* name);

    // A button or the plate of the interface: its name, its node and how far its row or the plate is now slid
    // away from where it stands once in.
    struct InterfacePiece {
        std::string name;
        engine::Node* node = nullptr;
        engine::Vec2 slide;
    };
    std::vector<InterfacePiece> getInterfacePieces() const;
    // The screen boxes of the buttons and the plate where they stand once slid in, whether they are in now or not.
    std::vector<engine::Rect> getInterfaceBoxes() const;

    BQUIMapHUD* getHud() const { return _hud; }
    bool isHudShown() const { return _hudShown; }
    bool areButtonsShown() const { return _buttonsShown; }
    engine::Node* getBottomRow() const { return _bottomRow; }
    engine::Node* getTopRow() const { return _topRow; }
    engine::ui::Button* getHeroesButton() const { return _heroesButton; }
    engine::ui::Button* getTowersButton() const { return _towersButton; }
    engine::ui::Button* getUpgradesButton() const { return _upgradesButton; }
    engine::ui::Button* getShopButton() const { return _shopButton; }
    engine::ui::Button* getAchievementsButton() const { return _achievementsButton; }
    engine::ui::Button* getOptionsButton() const { return _optionsButton; }
    BQUIMapButtonAlert* getHeroesBadge() const { return _heroesBadge; }
    BQUIMapButtonAlert* getUpgradesBadge() const { return _upgradesBadge; }
    BQUIMapButtonAlert* getShopBadge() const { return _shopBadge; }
    BQUIMapButtonAlert* getAchievementsBadge() const { return _achievementsBadge; }
    BQUITooltip* getNewHeroTooltip() const { return _newHeroTooltip; }
    BQUITooltip* getNewTowerTooltip() const { return _newTowerTooltip; }
    BQUIMapUpgrades* getUpgradesScreen() const { return _upgradesScreen; }

protected:
    BQMapUILayer() = default;

private:
    // The buttons' callbacks: the press feedback always, the action only while no menu is open.
    engine::ui::Widget::TouchCallback mapButtonTouch(void (BQMapUILayer::*action)());
    void onOptionsButton();
    void onHeroesButton();
    void onTowersButton();
    void onUpgradesButton();
    void onShopButton();
    void onAchievementsButton();
    void onLanguageChange();
    void slideRow(engine::Node* row, const engine::Vec2& to, float seconds, bool easeIn);
    void slideHud(const engine::Vec2& to, float seconds, bool easeIn);

    BQUIMapHUD* _hud = nullptr;
    bool _hudShown = false;
    engine::ui::Button* _upgradesButton = nullptr;
    engine::ui::Button* _heroesButton = nullptr;
    engine::ui::Button* _towersButton = nullptr;
    engine::ui::Button* _shopButton = nullptr;
    engine::ui::Button* _achievementsButton = nullptr;
    engine::ui::Button* _optionsButton = nullptr;
    BQUIMapButtonAlert* _upgradesBadge = nullptr;
    BQUIMapButtonAlert* _heroesBadge = nullptr;
    BQUIMapButtonAlert* _shopBadge = nullptr;
    BQUIMapButtonAlert* _achievementsBadge = nullptr;
    BQUITooltip* _newHeroTooltip = nullptr;
    BQUITooltip* _newTowerTooltip = nullptr;
    engine::Node* _bottomRow = nullptr;
    engine::Node* _topRow = nullptr;
    bool _buttonsShown = false;
    BQUIMapUpgrades* _upgradesScreen = nullptr;
    engine::Vec2 _hudHome;
};
