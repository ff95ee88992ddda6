// BQUIMapDizezuReward: one card of the level reward screen: dealt face down, it shakes, flashes white and
// turns into its reward's picture in a frame of the reward's colours, with a title and a subtitle.
#pragma once

#include "engine/foundation/Color.h"
#include "game/gameplay/BQGameObject.h"

#include <string>

namespace engine {
class Label;
class Sprite;
}

// One text of a card.
struct BQRewardText {
    std::string text;
    int fontSize = 25;
    std::string fontFile = "ObelixPro.ttf";
    engine::RGBByteColor color = engine::RGBByteColor(254, 254, 254);
};

// What a card shows once turned.
struct BQRewardInfo {
    std::string image;
    // The picture's rest scale.
    float scale = 1.0f;
    // The frame's light and dark parts are drawn in these.
    engine::RGBAFloatColor lightColor = engine::RGBAFloatColor(0.0f, 0.0f, 1.0f, 1.0f);
    engine::RGBAFloatColor darkColor = engine::RGBAFloatColor(1.0f, 0.0f, 0.0f, 1.0f);
    BQRewardText title;
    BQRewardText subtitle;
};

class BQUIMapDizezuReward : public BQGameObject {
public:
    // The card's back, hidden until dealt; null when it cannot be made.
    static BQUIMapDizezuReward* create(const BQRewardInfo& info);
    // Takes the parts the turn made off the screen.
    ~BQUIMapDizezuReward() override;

    // Fades in from a larger size and settles.
    void appear();
    // Shakes and whitens, then turns into the reward.
    void reveal();
    // The reward's picture, frame, glow and texts come; "on_reward_shown" once the picture has settled.
    void runIntroAction();
    // The picture and frame bounce away and the texts fade.
    void hideReward();

    const BQRewardInfo& getInfo() const { return _info; }
    engine::Sprite* getRewardImage() const { return _rewardImage; }
    engine::Sprite* getFrameSprite() const { return _frameSprite; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getSubtitleLabel() const { return _subtitleLabel; }

protected:
    BQUIMapDizezuReward() = default;
    bool initWithInfo(const BQRewardInfo& info);

private:
    // The light flash of the reveal's end, on the effects node.
    void burstLights();
    // A text of the card at that offset from it, wrapped at 220 points, transparent.
    engine::Label* createTextLabel(const BQRewardText& text, const engine::Vec2& offset, const engine::Vec2& anchor);
    // Adds a part beside the card and keeps it until the card goes.
    void addPart(engine::Node* part);

    // Parts beside the card on the screen, retained by the card.
    engine::Sprite* _rewardImage = nullptr;
    engine::Sprite* _frameSprite = nullptr;
    engine::Label* _titleLabel = nullptr;
    engine::Label* _subtitleLabel = nullptr;
    engine::Sprite* _lights = nullptr;
    engine::Node* _effectsNode = nullptr;
    BQRewardInfo _info;
};
