/*
 * Draws two counters side by side on one sprite frame and keeps them in step with the player's
 * progress. create() hands out an autoreleased plate once init() has found the frame and made both
 * labels. init() fills the labels through the refresh methods. After that the gem count renews
 * itself on a custom event, while the star count changes only when refreshStars() is called.
 */
#include "game/map/BQUIMapHUD.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"

#include <new>
#include <string>

namespace {

const char* const kFrame = "map_dizezuHUD.png";
// Used as it is, whatever the language.
const char* const kFont = "fonts/Comic_Book.ttf";
constexpr int kFontSize = 20;
const engine::RGBByteColor kTextColour(255, 252, 224);
constexpr float kStarsX = 51.0f;
constexpr float kGemsX = 191.0f;

} // namespace

BQUIMapHUD* BQUIMapHUD::create()
{
    auto* hud = new (std::nothrow) BQUIMapHUD();
    if (hud == nullptr) return nullptr;
    if (!hud->init()) {
        delete hud;
        return nullptr;
    }
    hud->autorelease();
    return hud;
}

bool BQUIMapHUD::init()
{
    if (!engine::Sprite::init()) return false;
    setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kFrame);
    if (frame == nullptr) {
        engine::log("ERROR: BQUIMapHUD: no frame %s", kFrame);
        return false;
    }
    setSpriteFrame(frame);
    const float middle = getContentSize().height / 2.0f;
    // The texts given here are placeholders: the refresh calls below replace them before init()
    // returns. The anchor at the left centre keeps the start of a number fixed, so longer values
    // grow to the right.
    _starsLabel = BQUIUtils::createLabel("10", kFont, kFontSize, kTextColour, engine::Vec2(kStarsX, middle),
                                         engine::Size(0.0f, 0.0f), engine::Vec2(0.0f, 0.5f));
    _gemsLabel = BQUIUtils::createLabel("25555", kFont, kFontSize, kTextColour, engine::Vec2(kGemsX, middle),
                                        engine::Size(0.0f, 0.0f), engine::Vec2(0.0f, 0.5f));
    if (_starsLabel == nullptr || _gemsLabel == nullptr) {
        engine::log("ERROR: BQUIMapHUD: no labels");
        return false;
    }
    addChild(_starsLabel);
    refreshStars();
    addChild(_gemsLabel);
    refreshGems();
    // Registering the listener against this node ties it to the node's life, so the captured this
    // is not used after the plate is gone.
    auto* gems = engine::EventListenerCustom::create("on_gems_change", [this](engine::EventCustom*) { refreshGems(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(gems, this);
    return true;
}

void BQUIMapHUD::refreshStars()
{
    const BQGameCampaign* campaign = BQGameCampaign::getInstance();
    _starsLabel->setString(std::to_string(campaign->getTotalStars()) + "/" + std::to_string(campaign->getMaxStars()));
}

void BQUIMapHUD::refreshGems()
{
    _gemsLabel->setString(std::to_string(BQGameProgress::getInstance()->getGems()));
}
