// BQUIMapDizezuRewardScreen: the rewards of a level won for the first time, dealt as cards over a dark
// cover on the map; building it applies the rewards, and a tap once every card is shown closes it and posts
// "on_rewards_closed".
#pragma once

#include "engine/foundation/Vector.h"
#include "game/map/BQUIMapDizezuReward.h"
#include "game/map/BQUIMapMenu.h"

#include <string>

class SWCoverLayer;

namespace engine {
class Label;
}

class BQUIMapDizezuRewardScreen : public BQUIMapMenu {
public:
    static constexpr float kCardSpacing = 270.0f;
    static constexpr float kDealDelay = 0.7f;

    // Null when the screen cannot be made.
    static BQUIMapDizezuRewardScreen* create(int level);

    // Deals the cards one after the other, then turns them.
    void showRewardIcons();
    // Closes the screen once every card is shown.
    void onCoverTouch() override;

    const engine::Vector<BQUIMapDizezuReward*>& getRewards() const { return _rewards; }
    // The node the cards and their parts stand on: scaled down about the screen's middle when the row would be
    // wider than the screen.
    engine::Node* getRow() const { return _row; }
    SWCoverLayer* getRewardCover() const { return _cover; }
    engine::Label* getTapLabel() const { return _tapLabel; }
    bool isReadyToClose() const { return _readyToClose; }

protected:
    BQUIMapDizezuRewardScreen() = default;
    bool init(int level);

private:
    // One card per reward of the level's entry, in the table's order; the rewards' events posted.
    void createRewards(int level);
    void addReward(const BQRewardInfo& info);
    // A tower's or hero's card from its config; false (logged) when the config lacks what the card needs.
    bool addUnlockReward(const std::string& key, bool tower);
    void layoutRewards();
    // The widest part of a card: its turned frame, or the text block under it.
    static float getCardWidth();
    void onRewardShown();

    engine::Vector<BQUIMapDizezuReward*> _rewards;
    engine::Node* _row = nullptr;
    SWCoverLayer* _cover = nullptr;
    bool _readyToClose = false;
    int _shownCount = 0;
    engine::Label* _tapLabel = nullptr;
};
