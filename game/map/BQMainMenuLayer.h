// BQMainMenuLayer: the title screen: a layered, animated picture of the game's world with the start button
// and three side buttons (more games, news, privacy policy); it opens the news panel and hands the start over
// to the main screen.
#pragma once

#include "engine/scene/Layer.h"

#include <string>

class BQMainMenuNewsView;
namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
}
}

class BQMainMenuLayer : public engine::Layer {
public:
    static constexpr const char* kLanguageEvent = "on_language_change";

    // Null on failure.
    static BQMainMenuLayer* create();
    bool init() override;

    virtual BQMainMenuNewsView* getNewsView() const { return _newsView; }
    virtual void setNewsView(BQMainMenuNewsView* view) { _newsView = view; }
    virtual const std::string& getPendingAnalyticsEvent() const { return _pendingAnalyticsEvent; }
    virtual void setPendingAnalyticsEvent(const std::string& name) { _pendingAnalyticsEvent = name; }

    // The zoom into the picture; with showButtons the side buttons follow.
    void playIntro(bool showButtons);
    // Brings the side buttons in after 1.25 s after the intro, else after 0.25 s.
    void showButtons(bool afterIntro);
    void disableStartButton();
    // The news button has arrived: the forced news panel, or the badge and the bobbing when there is news.
    void newsButtonAnimCallback();

    void onStartButton();
    void onMoreGamesButton();
    void onNewsButton();
    void onPrivacyButton();

    engine::ui::Button* getStartButton() const { return _startButton; }
    engine::ui::Button* getMoreGamesButton() const { return _moreGamesButton; }
    engine::ui::Button* getNewsButton() const { return _newsButton; }
    engine::ui::Button* getPrivacyButton() const { return _privacyButton; }
    engine::Label* getPrivacyLabel() const { return _privacyLabel; }
    engine::Label* getMoreGamesLabel() const { return _moreGamesLabel; }
    engine::Label* getNewsLabel() const { return _newsLabel; }
    engine::Sprite* getNewsAlert() const { return _newsAlert; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getStartLabel() const { return _startLabel; }
    engine::Sprite* getLogo() const { return _logo; }
    bool isRemoteConfigApplied() const { return _remoteConfigApplied; }
    // The privacy dialog applied the remote values already: Start does not apply them again.
    void setRemoteConfigApplied(bool applied) { _remoteConfigApplied = applied; }

protected:
    BQMainMenuLayer() = default;

private:
    void buildPicture(const engine::Size& window);
    void buildSideButtons(const engine::Size& window);
    void refreshStartLabel();
    void refreshTitle();
    void createParticles();
    void wiggleMoreGames();
    void bobNewsButton();
    void playExitAnimation();
    void applyRemoteConfigOnce();
    engine::Label* createSideLabel(const std::string& key, const engine::Vec2& position, bool highlight);

    BQMainMenuNewsView* _newsView = nullptr;
    std::string _pendingAnalyticsEvent;
    engine::Label* _startLabel = nullptr;
    engine::Label* _startLabelHighlight = nullptr;
    engine::Label* _titleLabel = nullptr;
    engine::Node* _root = nullptr;
    engine::Sprite* _sky = nullptr;
    engine::Sprite* _floor = nullptr;
    engine::Node* _gargoyles = nullptr;
    engine::Node* _zeppelins = nullptr;
    engine::Node* _towersBack = nullptr;
    engine::Node* _rocketeer = nullptr;
    engine::Node* _units = nullptr;
    engine::Node* _arrows = nullptr;
    engine::Sprite* _emberLord = nullptr;
    engine::Sprite* _shadowArcher = nullptr;
    engine::Sprite* _logo = nullptr;
    engine::ui::Button* _startButton = nullptr;
    bool _remoteConfigApplied = false;
    engine::ui::Button* _moreGamesButton = nullptr;
    engine::Label* _moreGamesLabel = nullptr;
    engine::ui::Button* _newsButton = nullptr;
    engine::Label* _newsLabel = nullptr;
    engine::Sprite* _newsAlert = nullptr;
    engine::ui::Button* _privacyButton = nullptr;
    engine::Label* _privacyLabel = nullptr;
};
