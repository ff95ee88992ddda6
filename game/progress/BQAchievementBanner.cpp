#include "game/progress/BQAchievementBanner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/SpriteFrameCache.h"

#include <new>

BQAchievementBanner* BQAchievementBanner::create(const std::string& frameName, std::function<void()> onLeave)
{
    auto* banner = new (std::nothrow) BQAchievementBanner();
    if (banner != nullptr && banner->init(frameName, std::move(onLeave))) {
        banner->autorelease();
        return banner;
    }
    delete banner;
    return nullptr;
}

bool BQAchievementBanner::init(const std::string& frameName, std::function<void()> onLeave)
{
    _onLeave = std::move(onLeave);
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName) != nullptr) {
        return initWithSpriteFrameName(frameName);
    }
    // The texts and the icon still tell the player what was earned.
    engine::log("ERROR: BQAchievementBanner: no sprite frame \"%s\"", frameName.c_str());
    return engine::Sprite::init();
}

void BQAchievementBanner::onExit()
{
    // Leaving early (the level restarted or ended) frees the slot as surely as the banner's last action.
    if (_onLeave) {
        std::function<void()> onLeave = std::move(_onLeave);
        _onLeave = nullptr;
        onLeave();
    }
    engine::Sprite::onExit();
}
