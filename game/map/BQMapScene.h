// BQMapScene: the campaign map scene, between levels: the map with one flag per open level, the interface
// layer above it, and the menu that is open over it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQScene.h"

class BQGameObject;
class PanZoomLayer;
class BQMapFlagsLayer;
class BQMapUILayer;
class BQUIMapHUD;
class SWCoverLayer;

namespace engine {
class Sprite;
}
class BQUIMapAlert;

class BQMapScene : public BQScene {
public:
    // With loadClouds the map arrives behind the clouds transition. Null when the scene cannot be made.
    static BQMapScene* create(bool loadClouds);
    // The running scene when it is the map; null otherwise.
    static BQMapScene* getRunning();

    // Set while a room screen (tower room, hero room, gem store) is open on the map: going to the background
    // then keeps the cloud copy's merged state.
    bool getRoomWasOpened() const { return _roomWasOpened; }
    void setRoomWasOpened(bool opened) { _roomWasOpened = opened; }

    // True while a menu, room or briefing is open over the map; flags and buttons act only while it is false.
    bool isMenuOpen() const { return _menuOpen; }
    void setMenuOpen(bool open) { _menuOpen = open; }
    engine::Node* getCurrentMenu() const { return _currentMenu; }
    void setCurrentMenu(engine::Node* menu) { _currentMenu = menu; }
    // The open quit question, which the back key closes first.
    BQUIMapAlert* getCurrentAlert() const { return _currentAlert; }
    void setCurrentAlert(BQUIMapAlert* alert) { _currentAlert = alert; }
    // The back key: closes the open alert, else the open menu, else asks whether to quit.
    void onBackKey();

    bool isLoadingClouds() const { return _loadClouds; }
    // The map layer: the map picture and everything placed on it, in map points from its lower-left corner.
    engine::Node* getMapNode() const { return _map; }
    // The camera over the map layer: pans with a finger, zooms between 0.7 and 1.0.
    PanZoomLayer* getPanZoomLayer() const { return _panZoom; }
    // The view shows the map point in the middle of the design size at that zoom, kept inside the map; once the
    // flags are made, it is moved a few frames later the least that keeps them clear of the interface's buttons,
    // the point still well in.
    void centerMapOn(const engine::Vec2& point, float zoom);
    // Whether every flag the view shows lies wholly on the screen and clear of the interface's buttons.
    bool areFlagsClearOfInterface() const;
    // The region of "zoom_areas" that the view goes to when the first level waiting is this one.
    static const char* getZoomRegion(int level);
    BQMapUILayer* getUILayer() const { return _uiLayer; }
    void addChildToUILayer(engine::Node* node, int zOrder);
    // The map's child of that name as a game object; null when there is none.
    BQGameObject* getMapObjectByName(const std::string& name) const;
    // The level's flag, from its flag settings, on the flags layer.
    void addFlagForLevel(int level);
    // Road roadIndex opens towards the level.
    void unlockMapRoad(int roadIndex, int level);
    BQMapFlagsLayer* getFlagsLayer() const { return _flagsLayer; }
    // The heads-up plate with the stars and gems; null when it could not be made.
    BQUIMapHUD* getHud() const;
    // While the touch cover stands, nothing on the map takes a touch; a delayed call removes it.
    void addTouchCover();
    void enableTouchWithDelay(float seconds);
    SWCoverLayer* getTouchCover() const { return _touchCover; }
    // The first play's start hand and circle; null until shown.
    BQGameObject* getStartHand() const { return _hand; }
    engine::Sprite* getStartCircle() const { return _startCircle; }
    // The interface's buttons and heads-up display slide in, or out.
    void showMapInterface();
    void hideMapInterface();
    // The heads-up display's star counter is rewritten.
    void refreshHudStars();
    // The rooms hide their button's badge when they close.
    void hideUpgradesButtonAlert();
    void hideHeroButtonAlert();
    // The level's briefing as the open menu, with the interface slid out.
    void openStageBriefing(int level);
    // The store's rating prompt, or the game's own question where there is none.
    void askForUserRating();

    // Pause the map and show the notice; the version alert only once.
    void addCloudAlert() override;
    void addVersionAlert() override;

    void onEnterTransitionDidFinish() override;

protected:
    BQMapScene() { cloudAlertAllowed = true; }
    virtual bool init(bool loadClouds);
    // Repairs the statuses, builds the flags and gives touch back as the start needs.
    void triggerMapStart();
    // The first play's hand 100 points above the level's flag and the pulsing circle on it.
    void showStartHand(int level);
    // The campaign's and heroes' achievements earned before this map, caught up without banners.
    void checkCampaignAchievements();

private:
    // An alert over the map: the menu flag set and the interface out at once.
    void showAlert(engine::Node* alert);
    // The map layer with its picture and particles, the camera over it, the interface and the edge shadows.
    bool createMap(const engine::ValueMap& settings);
    // One decoration per "decos" entry, at its "position", named by its "type".
    void createDecos(const engine::ValueMap& settings);
    void createParticles(const engine::ValueMap& settings);
    void createShadowBorders();
    // The "position" of the level's flag; false (logged) when its settings have none.
    bool getFlagPosition(int level, engine::Vec2& point) const;
    // The flag's position, or the map's middle (logged) when the flag has none.
    engine::Vec2 getFlagPositionOrMiddle(int level) const;
    // The view on the region of the first level waiting, at the regions' zoom; false (logged) when either
    // is missing from "zoom_areas".
    bool centerMapOnRegion(int level);
    // The design size's rectangle from the origin.
    engine::Rect getScreenRect() const;
    // How far the map point is on the screen from its nearest edge (negative off it).
    float getInsetOnScreen(const engine::Vec2& point) const;
    // The view moved the least, if at all, to make the flags clear of the buttons (logged when no move does).
    void keepFlagsClearOfInterface(const engine::Vec2& point);

    bool _roomWasOpened = false;
    bool _menuOpen = false;
    bool _loadClouds = false;
    // A cloud copy was adopted and its notice is on the way: the map start waits for the player's answer.
    bool _cloudAlertComing = false;
    engine::Node* _currentMenu = nullptr;
    BQUIMapAlert* _currentAlert = nullptr;
    engine::Node* _map = nullptr;
    PanZoomLayer* _panZoom = nullptr;
    engine::ValueMap _zoomAreas;
    BQMapUILayer* _uiLayer = nullptr;
    BQMapFlagsLayer* _flagsLayer = nullptr;
    SWCoverLayer* _touchCover = nullptr;
    BQGameObject* _hand = nullptr;
    engine::Sprite* _startCircle = nullptr;
};
