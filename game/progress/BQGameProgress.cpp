#include "game/progress/BQGameProgress.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/progress/BQGameSave.h"

namespace {

BQGameProgress* s_instance = nullptr;

// Shadow archers, orc dens, rocket riders and infernal acolytes: the towers every new game starts with.
const int kDefaultTowers[] = {0, 1, 2, 3};
constexpr int kFirstHero = 0;

} // namespace

BQGameProgress* BQGameProgress::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameProgress();
    return s_instance;
}

void BQGameProgress::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameProgress::BQGameProgress()
{
    _unlockedTowers.insert(std::begin(kDefaultTowers), std::end(kDefaultTowers));
    _unlockedHeroes.insert(kFirstHero);
}

void BQGameProgress::addGems(int amount)
{
    _gems += amount;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("on_gems_change");
    events->dispatchCustomEvent("refresh_shop_alert");
    BQGameSave::getInstance()->setSaveRequested(true);
}
