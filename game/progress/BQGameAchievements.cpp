/*
 * Counts the player's progress towards each achievement, marks it earned when its quantity is
 * reached, and announces and pays for it. The fixed identifier table gives each achievement its
 * index, and the definitions and progress records read from the settings are filed under that
 * index. Progress calls arrive by index, by identifier or by a list, end in addProgress(int, int),
 * and from there go through earn, which saves, reports and may build a banner on the level's
 * scene. Saving shares the records instead of copying them, so every change gets its record from
 * the non-const record(). Banners can outlive the store, which is why the count of banners on
 * screen is guarded by a generation number.
 */
#include "game/progress/BQGameAchievements.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQAchievementBanner.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQSharedRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Made by the first getInstance and gone after destroyInstance; the next getInstance then builds a
// new store from the settings. No lock guards it.
BQGameAchievements* s_instance = nullptr;
// Tells a banner still on screen which store it belongs to, so it never frees a later store's slot.
unsigned s_generation = 0;

// The fixed identifiers, by index.
const char* const kIdentifiers[] = {
    "BQ7_ACHIEVEMENT_VERUK_MAX", "BQ7_ACHIEVEMENT_ASRA_MAX", "BQ7_ACHIEVEMENT_OLOCH_MAX",
    "BQ7_ACHIEVEMENT_BUILD_TOWERS_EASY", "BQ7_ACHIEVEMENT_CALL_EARLY_WAVES",
    "BQ7_ACHIEVEMENT_KILL_ENEMIES_WITH_DIZEZU_POWERS", "BQ7_ACHIEVEMENT_SPAWN_REINFORCEMENTS",
    "BQ7_ACHIEVEMENT_SELL_TOWERS", "BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY", "BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM",
    "BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD", "BQ7_ACHIEVEMENT_HEROIC", "BQ7_ACHIEVEMENT_IRON",
    "BQ7_ACHIEVEMENT_ORCSDEN", "BQ7_ACHIEVEMENT_BONEFLINGERS", "BQ7_ACHIEVEMENT_ROCKETRIDERS",
    "BQ7_ACHIEVEMENT_SPIRITMAUSOLEUM", "BQ7_ACHIEVEMENT_DARKKNIGHTS", "BQ7_ACHIEVEMENT_MELTINGFURNACE",
    "BQ7_ACHIEVEMENT_GOBLIRANGS", "BQ7_ACHIEVEMENT_ELITEHARASSERS", "BQ7_ACHIEVEMENT_ORCSHAMAN",
    "BQ7_ACHIEVEMENT_INFERNALDEN", "BQ7_ACHIEVEMENT_SHADOWARCHERS", "BQ7_ACHIEVEMENT_BILBO_DOOR",
    "BQ7_ACHIEVEMENT_FEELS_GOOD_TO_BE_BACK", "BQ7_ACHIEVEMENT_MINE_CART_CARNAGE", "BQ7_ACHIEVEMENT_MOLE",
    "BQ7_ACHIEVEMENT_CURSE_ME_KILTS", "BQ7_ACHIEVEMENT_T800", "BQ7_ACHIEVEMENT_GOLLUM", "BQ7_ACHIEVEMENT_BARNY",
    "BQ7_ACHIEVEMENT_DESTROY_MINE_CARTS", "BQ7_ACHIEVEMENT_MOUSETHON", "BQ7_ACHIEVEMENT_KILL_DWARF_ENGINEERS",
    "BQ7_ACHIEVEMENT_DWARVES_KINGDOM_FULL", "BQ7_ACHIEVEMENT_DEFEAT_DWARF_KING", "BQ7_ACHIEVEMENT_GLYPTODON",
    "BQ7_ACHIEVEMENT_OLAF", "BQ7_ACHIEVEMENT_MADAGASCAR", "BQ7_ACHIEVEMENT_HODOR", "BQ7_ACHIEVEMENT_BONEHART",
    "BQ7_ACHIEVEMENT_BLACKBROTHER", "BQ7_ACHIEVEMENT_TROLL", "BQ7_ACHIEVEMENT_WINTERLORD",
    "BQ7_ACHIEVEMENT_JOKULL", "BQ7_ACHIEVEMENT_ICESCULPTOR", "BQ7_ACHIEVEMENT_HORN", "BQ7_ACHIEVEMENT_SPIDERS",
    "BQ7_ACHIEVEMENT_PUMPKIN", "BQ7_ACHIEVEMENT_GROOT", "BQ7_ACHIEVEMENT_GUMMY_BEARS",
    "BQ7_ACHIEVEMENT_DARK_SIDE", "BQ7_ACHIEVEMENT_ZIDADEZ", "BQ7_ACHIEVEMENT_KING",
    "BQ7_ACHIEVEMENT_MERCENARIES", "BQ7_ACHIEVEMENT_FARMER_JOE", "BQ7_ACHIEVEMENT_KERMIT",
    "BQ7_ACHIEVEMENT_HYPNOTOAD", "BQ7_ACHIEVEMENT_FROGGER", "BQ7_ACHIEVEMENT_POLYX",
    "BQ7_ACHIEVEMENT_FIND_THE_CAPT", "BQ7_ACHIEVEMENT_THE_THING", "BQ7_ACHIEVEMENT_WINTER_QUEEN",
    "BQ7_ACHIEVEMENT_SKIYETI", "BQ7_ACHIEVEMENT_SLENDERMAN", "BQ7_ACHIEVEMENT_THE_GILLMAN",
    "BQ7_ACHIEVEMENT_BLACKBURN_RETURNS", "BQ7_ACHIEVEMENT_SHAOLIN_MASTER", "BQ7_ACHIEVEMENT_SON_OF_FIRE",
    "BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR", "BQ7_ACHIEVEMENT_INCREDIBLES", "BQ7_ACHIEVEMENT_DEMOGORGON",
    "BQ7_ACHIEVEMENT_GOOD_DINOSAUR", "BQ7_ACHIEVEMENT_APEX_PREDATOR",
};
// The array takes its length from its initializers, while the constructor loops up to kCount; an
// identifier added to one without the other would stop the build here. The position in the table
// is the achievement's index, so a new identifier goes at the end if the existing indices are to
// stay.
static_assert(sizeof(kIdentifiers) / sizeof(kIdentifiers[0]) == BQGameAchievements::kCount,
              "the game has 75 achievements");

// Banners show only over a running level.
constexpr const char* kGameplaySceneName = "gameplay_scene";
constexpr int kBannerZOrder = 10;
const char* const kBannerFont = "Comic_Book.ttf";
// Used both to draw the name and to prepare its font, so the prepared size is the drawn one.
constexpr float kNameSize = 14.0f;
constexpr float kDescriptionSize = 12.0f;
// The one line a name has to fit. prepareBannerFonts measures against the same box, so a change
// here reaches both the banner and its preparation.
const engine::Size kNameBox(205.0f, 20.0f);

// A record of an achievement nobody has touched. It carries its own identifier because saveDataOf
// takes the save's key from the record and not from the index.
ValueMap freshRecord(const std::string& id)
{
    return ValueMap{{"id", Value(id)},
                    {"earned", Value(false)},
                    {"award_collected", Value(false)},
                    {"quantity_current", Value(0)},
                    {"conditions", Value(ValueVector())}};
}

// A single identifier, or each identifier of a list.
template <typename Action>
void forEachId(const Value& ids, Action action)
{
    // Any value that is not a list is read as one identifier through its string form. An
    // identifier that stands twice in a list is acted on twice.
    if (ids.getType() == Value::Type::VECTOR) {
        for (const Value& id : ids.asValueVector()) action(id.asString());
    } else {
        action(ids.asString());
    }
}

// Common to both texts of the banner. The anchor is the top left corner, so the position is where
// the text begins and a longer text grows to the right and down.
engine::Label* bannerLabel(const std::string& text, float size, const engine::RGBByteColor& color,
                           const engine::Size& box, const Vec2& position)
{
    engine::Label* label = engine::Label::createWithTTF(text, BQLocalization::getFontPath(kBannerFont), size, box,
                                                        engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    // The caller gets the null on and has to leave the text out.
    if (label == nullptr) return nullptr;
    label->setTextColor(engine::RGBAByteColor(color.r, color.g, color.b, 255));
    label->setPosition(position);
    label->setAnchorPoint(Vec2(0.0f, 1.0f));
    return label;
}

// The name shrinks into its line: a long one is drawn at a smaller size, with an atlas of its own.
engine::Label* bannerName(const std::string& id)
{
    // The text key is the identifier with a suffix: "BQ7_ACHIEVEMENT_IRON" is looked up as
    // "BQ7_ACHIEVEMENT_IRON_NAME".
    engine::Label* name = bannerLabel(BQLocalization::translate(id + "_NAME"), kNameSize,
                                      engine::RGBByteColor(247, 234, 34), kNameBox, Vec2(80.0f, 67.0f));
    // With another overflow mode the preparation in prepareBannerFonts, which reads the shrunk
    // size from a label made here, would no longer match what is drawn.
    if (name != nullptr) name->setOverflow(engine::Label::Overflow::SHRINK);
    return name;
}

engine::Label* bannerDescription(const std::string& id)
{
    return bannerLabel(BQLocalization::translate(id + "_DESCRIPTION"), kDescriptionSize,
                       engine::RGBByteColor(226, 209, 183), engine::Size(205.0f, 45.0f), Vec2(80.0f, 50.0f));
}

engine::Sprite* bannerIcon(int icon)
{
    engine::Sprite* sprite = engine::Sprite::create();
    char frameName[64];
    // The number is padded to four digits: icon 7 asks for "achievement_ingame_icon_0007.png".
    std::snprintf(frameName, sizeof(frameName), "achievement_ingame_icon_%04d.png", icon);
    // The frame is looked up before it is set, so that a missing one leads to the square below and
    // not to a sprite without a picture.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName) != nullptr) {
        sprite->setSpriteFrame(frameName);
    } else {
        // A grey square keeps the banner's layout when the icon is missing.
        sprite->setTextureRect(engine::Rect(0.0f, 0.0f, 68.0f, 68.0f));
        sprite->setColor(engine::RGBByteColor(166, 166, 166));
    }
    sprite->setPosition(Vec2(40.0f, 40.0f));
    return sprite;
}

// The steps are relative, so the same sequence works for a banner in any slot.
engine::FiniteTimeAction* moveBy(float seconds, float dy)
{
    return engine::MoveBy::create(seconds, Vec2(0.0f, dy));
}

} // namespace

BQGameAchievements* BQGameAchievements::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameAchievements();
    return s_instance;
}

// The generation goes up with every destruction. A banner that is still on screen holds the older
// number, and its callback then leaves the next store's count alone.
void BQGameAchievements::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
    ++s_generation;
}

BQGameAchievements::BQGameAchievements()
{
    // The lookup has to be filled before the definitions are read, because readDefinitions finds
    // each index through it; with an empty map every definition would be skipped.
    for (int index = 0; index < kCount; ++index) _indexById[kIdentifiers[index]] = index;
    readDefinitions();
}

// Serves both the constructor and resetSaveData. When two entries carry the same identifier, the
// later one replaces the definition and the record of the earlier.
void BQGameAchievements::readDefinitions()
{
    _settings = BQUtils::getMetagameSettings("achievements").asValueMap();
    for (const Value& entry : BQUtils::getValue(_settings, "data").asValueVector()) {
        const std::string id = BQUtils::getValue(entry.asValueMap(), "id").asString();
        const int index = getAchievementIndex(id);
        // A definition outside the table has nowhere to keep its progress.
        if (index < 0) {
            engine::log("ERROR: BQGameAchievements: the definition \"%s\" is not an achievement; skipped", id.c_str());
            continue;
        }
        _definitions[index] = entry.asValueMap();
        // A new record is put in place of the old one, which is not emptied: a save on its way may
        // still hold the old one and keeps its values.
        _progress[index] = std::make_shared<ValueMap>(freshRecord(id));
    }
}

int BQGameAchievements::getAchievementIndex(const std::string& id) const
{
    const auto it = _indexById.find(id);
    return it == _indexById.end() ? -1 : it->second;
}

bool BQGameAchievements::hasAchievement(const std::string& id) const
{
    return getAchievementIndex(id) >= 0;
}

// The way to a record that is going to be changed. It passes through BQSharedRecord::own so that a
// record shared with a pending save is not altered under it. Ask for the pointer again for each
// change and don't keep it: a getSaveDataLater in between would share the record anew.
ValueMap* BQGameAchievements::record(int index)
{
    const auto it = _progress.find(index);
    return it == _progress.end() ? nullptr : BQSharedRecord::own(it->second);
}

// For reading only, so the record stays shared. Null means that no definition was read for this
// index, which also covers -1 and indices past the table.
const ValueMap* BQGameAchievements::record(int index) const
{
    const auto it = _progress.find(index);
    return it == _progress.end() ? nullptr : it->second.get();
}

const ValueMap& BQGameAchievements::definition(int index) const
{
    const auto it = _definitions.find(index);
    // The shared empty map lets the getters ask for a key without checking the index first; they
    // then read a missing value.
    return it == _definitions.end() ? engine::ValueMapNull : it->second;
}

// The quantity stays between 0 and the needed one: with 8 of 10, an amount of 5 gives 13, is
// stored as 10 and earns the achievement. A negative amount takes progress away, down to 0 at
// most. When the needed quantity is 0 nothing is added and the first call earns.
void BQGameAchievements::addProgress(int index, int amount)
{
    ValueMap* progress = record(index);
    if (progress == nullptr) return;
    // Widened to 64 bits so that adding a large amount cannot overflow before the clamp brings the
    // sum back into int range.
    const long long current = BQUtils::getValue(*progress, "quantity_current").asInt();
    const long long needed = BQUtils::getValue(definition(index), "quantity_needed").asInt();
    // A stored quantity is never below 0, so passing this test means that the needed one is at
    // least 1 and the clamp's bounds are in order.
    if (current < needed) (*progress)["quantity_current"] = Value(static_cast<int>(std::clamp(current + amount, 0LL, needed)));
    // An earned achievement whose quantity was reset still counts up, but asks for no save and is
    // not earned again.
    if (BQUtils::getValue(*progress, "earned").asBool()) return;
    BQGameSave::getInstance()->setSaveRequested(true);
    // Read again from the record, because the line above may have raised it. The test also catches
    // a loaded record that already had its full quantity without being earned: the next call earns
    // it.
    if (BQUtils::getValue(*progress, "quantity_current").asInt() >= needed) earn(index, true);
}

void BQGameAchievements::addProgress(const std::string& id, int amount)
{
    const int index = getAchievementIndex(id);
    if (index < 0) {
        // A misspelt identifier in the settings or in a call would otherwise go unnoticed, since
        // earn and resetProgress by identifier pass over it silently.
        engine::log("ERROR: BQGameAchievements::addProgress: unknown achievement \"%s\"", id.c_str());
        return;
    }
    addProgress(index, amount);
}

void BQGameAchievements::addProgress(const Value& ids, int amount)
{
    forEachId(ids, [this, amount](const std::string& id) { addProgress(id, amount); });
}

// Happens once for each record: the early return keeps a second call from saving, reporting or
// showing anything again. The quantity is left as it is, so an achievement earned directly may
// show less than its needed amount.
void BQGameAchievements::earn(int index, bool showBanner)
{
    ValueMap* progress = record(index);
    if (progress == nullptr || BQUtils::getValue(*progress, "earned").asBool()) return;
    (*progress)["earned"] = Value(true);
    // Earning is worth a save of its own, whoever else asked for one.
    BQGameSave::getInstance()->setSaveRequested(true);
    // Comes after the flag is set, so that the record already says earned when the save is built.
    BQGameSave::getInstance()->save();
    BQBridgeGameServices::getInstance()->reportAchievement(BQUtils::getValue(*progress, "id").asString());
    const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // Outside a level the achievement is still earned and reported, only without sound and banner.
    if (showBanner && scene != nullptr && scene->getName() == kGameplaySceneName) showEarnedBanner(index);
}

void BQGameAchievements::earn(const std::string& id, bool showBanner)
{
    const int index = getAchievementIndex(id);
    if (index >= 0) earn(index, showBanner);
}

bool BQGameAchievements::isEarned(int index) const
{
    const ValueMap* progress = record(index);
    return progress != nullptr && BQUtils::getValue(*progress, "earned").asBool();
}

bool BQGameAchievements::isEarned(const std::string& id) const
{
    const int index = getAchievementIndex(id);
    return index >= 0 && isEarned(index);
}

bool BQGameAchievements::isAwardCollected(int index) const
{
    const ValueMap* progress = record(index);
    return progress != nullptr && BQUtils::getValue(*progress, "award_collected").asBool();
}

// The flag is set before the gems are added, so a second call finds it and pays nothing. The
// earned flag plays no part here: whether the award may be claimed yet is for the caller to
// decide.
void BQGameAchievements::collectAward(int index)
{
    ValueMap* progress = record(index);
    if (progress == nullptr || BQUtils::getValue(*progress, "award_collected").asBool()) return;
    (*progress)["award_collected"] = Value(true);
    BQGameProgress::getInstance()->addGems(getAwardGems(index));
}

// A reward of 25 with a multiplier of 1.5 makes 37.5, truncated to 37 and rounded down to 35. A
// product below 5 therefore pays nothing.
int BQGameAchievements::getAwardGems(int index) const
{
    const int reward = BQUtils::getValue(definition(index), "reward").asInt();
    const float gems = static_cast<float>(reward) * BQGameRemoteConfig::getInstance()->getAchievementsGemsMultiplier();
    // A negative reward or multiplier would take gems away when claimed; NaN and huge products stay in range.
    if (!(gems > 0.0f)) return 0;
    // Converting a float beyond int's range is undefined, hence the comparison first. INT_MAX as a
    // float is 2147483648, so anything below it fits; the capped value comes out as 2147483645
    // after the rounding.
    const int truncated = gems >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(gems);
    return truncated / 5 * 5;
}

int BQGameAchievements::getQuantityCurrent(int index) const
{
    const ValueMap* progress = record(index);
    return progress != nullptr ? BQUtils::getValue(*progress, "quantity_current").asInt() : 0;
}

int BQGameAchievements::getQuantityNeeded(int index) const
{
    const Value& needed = BQUtils::getValue(definition(index), "quantity_needed");
    // Tested by type and not by value, so that a quantity written as 0 stays 0 and only an absent
    // one becomes 1.
    return needed.getType() == Value::Type::NONE ? 1 : needed.asInt();
}

int BQGameAchievements::getIcon(int index) const
{
    return BQUtils::getValue(definition(index), "icon").asInt();
}

std::string BQGameAchievements::getId(int index) const
{
    return BQUtils::getValue(definition(index), "id").asString();
}

float BQGameAchievements::getDelay(int index) const
{
    return BQUtils::getValue(definition(index), "delay").asFloat();
}

ValueVector BQGameAchievements::getConditions(int index) const
{
    const ValueMap* progress = record(index);
    return progress != nullptr ? BQUtils::getValue(*progress, "conditions").asValueVector() : ValueVector();
}

// The list is copied out, extended and stored back whole. Equal values are not filtered, so a
// caller that wants each value counted once looks in getConditions first.
void BQGameAchievements::addCondition(int index, const Value& value)
{
    ValueMap* progress = record(index);
    if (progress == nullptr) return;
    ValueVector conditions = BQUtils::getValue(*progress, "conditions").asValueVector();
    conditions.push_back(value);
    (*progress)["conditions"] = Value(conditions);
    BQGameSave::getInstance()->setSaveRequested(true);
}

// No save is requested here; the cleared values go out with the next one.
void BQGameAchievements::resetProgress(int index)
{
    ValueMap* progress = record(index);
    if (progress == nullptr) return;
    (*progress)["quantity_current"] = Value(0);
    (*progress)["conditions"] = Value(ValueVector());
}

void BQGameAchievements::resetProgress(const std::string& id)
{
    const int index = getAchievementIndex(id);
    if (index >= 0) resetProgress(index);
}

void BQGameAchievements::resetProgress(const Value& ids)
{
    forEachId(ids, [this](const std::string& id) { resetProgress(id); });
}

// The list as the settings give it, including entries that readDefinitions skipped because their
// identifier is not in the table.
ValueVector BQGameAchievements::getDefinitions() const
{
    return BQUtils::getValue(_settings, "data").asValueVector();
}

ValueMap BQGameAchievements::getUiSettings() const
{
    return BQUtils::getValue(_settings, "ui").asValueMap();
}

// Builds the banner invisible and above its resting place, then leaves everything to its actions.
// Those run in relative steps that add up to zero: down 25, a bounce of 4, two seconds of rest,
// another bounce, and up 25 while fading.
void BQGameAchievements::showEarnedBanner(int index)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr) return;
    const float delay = getDelay(index);
    const std::string id = getId(index);
    engine::TimingTrace::mark("achievement_banner", id);
    // The sound comes at once; the banner after its delay.
    BQGameSoundEngine::getInstance()->playSound("achievement_notification");

    // Captured by value, as the banner may live longer than this store. If the store is destroyed
    // and made anew meanwhile, the banner still holds, say, 0 while s_generation is 1, and the new
    // store's count is not lowered for a banner it never showed.
    const unsigned generation = s_generation;
    BQAchievementBanner* banner = BQAchievementBanner::create("achievement_ingame_bg.png", [generation] {
        if (s_instance != nullptr && s_generation == generation) s_instance->onBannerFinished();
    });
    // No slot has been taken yet, so leaving here needs no onBannerFinished.
    if (banner == nullptr) return;
    // The texts and the icon follow the banner's own opacity; without this they would be visible
    // during the delay and would not fade with it.
    banner->setCascadeOpacityEnabled(true);
    banner->setOpacity(0);

    if (engine::Label* name = bannerName(id)) banner->addChild(name);
    if (engine::Label* description = bannerDescription(id)) banner->addChild(description);

    engine::Sprite* icon = bannerIcon(getIcon(index));
    // The glow begins as the banner's 0.2 second entrance ends. With a delay of 1 it shows at 1.2
    // seconds, is brightest at 1.366 and has faded by 1.566. Without the frame the icon simply has
    // no glow.
    if (engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("achievement_ingame_icon_whiteglow.png")) {
        glow->setAnchorPoint(Vec2(0.0f, 0.0f));
        glow->setOpacity(77);
        glow->setVisible(false);
        glow->runAction(engine::Sequence::create(engine::DelayTime::create(delay + 0.2f), engine::Show::create(),
                                                 engine::FadeTo::create(0.166f, 230), engine::FadeOut::create(0.2f),
                                                 nullptr));
        icon->addChild(glow);
    }
    banner->addChild(icon);

    const float x = director->getWinSize().width / 2.0f;
    const float top = BQUtils::getSafeAreaPosition(Vec2(x, 0.0f), 8).y;
    // Each banner already showing pushes the new one 90 further down: the first starts 25 below
    // the top of the safe area, the second 115, the third 205. The entrance moves it another 25
    // down.
    banner->setPosition(Vec2(x, top - (static_cast<float>(_bannerCount) * kBannerSpacing + 25.0f)));
    // The slot is freed when the banner leaves the scene (BQAchievementBanner::onExit), at the end of
    // these actions or earlier when the level goes away.
    banner->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::createWithTwoActions(moveBy(0.2f, -25.0f), engine::FadeIn::create(0.2f)), moveBy(0.166f, -4.0f),
        moveBy(0.166f, 4.0f), engine::DelayTime::create(2.0f), moveBy(0.133f, -4.0f), moveBy(0.133f, 4.0f),
        engine::Spawn::createWithTwoActions(moveBy(0.2f, 25.0f), engine::FadeOut::create(0.2f)),
        engine::RemoveSelf::create(true), nullptr));
    scene->addChild(banner, kBannerZOrder);
    // Raised only after the position was worked out, since the slot is the number of banners shown
    // before this one. onBannerFinished takes it back when the banner leaves.
    ++_bannerCount;
}

// Meant to run while a level loads. It gathers the texts of every achievement that can still be
// earned, prepares both sizes for them, then looks for names that will be drawn smaller and
// prepares those sizes too.
void BQGameAchievements::prepareBannerFonts(BQLevelFonts& fonts) const
{
    const std::string font = BQLocalization::getFontPath(kBannerFont);
    std::vector<std::string> ids;
    std::string names;
    std::string descriptions;
    for (const auto& entry : _definitions) {
        // An earned achievement shows no banner again, so its letters are not needed.
        if (isEarned(entry.first)) continue;
        ids.push_back(getId(entry.first));
        names += BQLocalization::translate(ids.back() + "_NAME");
        descriptions += BQLocalization::translate(ids.back() + "_DESCRIPTION");
    }
    if (ids.empty()) return;
    fonts.prepare(font, kNameSize, 0, names);
    fonts.prepare(font, kDescriptionSize, 0, descriptions);
    // Only a name that does not fit its line at full size shrinks; laid out as the banner lays it out, it tells
    // the size it takes. Measuring the others on one plain line keeps the level's load short.
    engine::Label* line = engine::Label::createWithTTF("", font, kNameSize);
    for (const std::string& id : ids) {
        // If the measuring label could not be made, every name takes the longer way through a real
        // banner label.
        if (line != nullptr) {
            line->setString(BQLocalization::translate(id + "_NAME"));
            const engine::Size size = line->getContentSize();
            // Both sides count. A name measuring 180 by 17 fits the box of 205 by 20 and is done;
            // one 230 wide goes on to be laid out.
            if (size.width <= kNameBox.width && size.height <= kNameBox.height) continue;
        }
        engine::Label* name = bannerName(id);
        if (name == nullptr) continue;
        // Called for its effect, not its result: the label has to be laid out before its rendering
        // size tells how far it shrank.
        name->getContentSize();
        const float shrunk = name->getRenderingFontSize();
        // A name that kept its full size is already covered by the first preparation above.
        if (shrunk < kNameSize) fonts.prepare(font, shrunk, 0, name->getString());
    }
}

void BQGameAchievements::onBannerFinished()
{
    --_bannerCount;
}

namespace {

// Works on the records it is handed and touches no member of the store, which is what lets it run
// on another thread.
ValueMap saveDataOf(const std::vector<std::shared_ptr<const ValueMap>>& records)
{
    ValueMap save;
    save.reserve(records.size());
    for (const auto& record : records) save[BQUtils::getValue(*record, "id").asString()] = Value(*record);
    return save;
}

} // namespace

ValueMap BQGameAchievements::getSaveData() const
{
    return getSaveDataLater()();
}

// Only the pointers are copied here; building the map, the long part, waits until the function is
// called. The function owns its share of the records, so it still works after the store is gone.
// It sees the values of this moment because a later change goes to a copy.
std::function<ValueMap()> BQGameAchievements::getSaveDataLater() const
{
    std::vector<std::shared_ptr<const ValueMap>> records;
    records.reserve(_progress.size());
    for (const auto& progress : _progress) records.push_back(progress.second);
    return [records = std::move(records)] { return saveDataOf(records); };
}

// Each record is rebuilt from a fresh one and filled with the keys known here, so anything else in
// the save is dropped. Loading never earns, reports or shows a banner; the earned flag is taken as
// saved.
void BQGameAchievements::loadSaveData(const ValueMap& data)
{
    for (const auto& entry : data) {
        const int index = getAchievementIndex(entry.first);
        ValueMap* progress = record(index);
        // An unknown identifier has index -1 and therefore no record, so it ends here as well.
        if (progress == nullptr || entry.second.getType() != Value::Type::MAP) continue;
        const ValueMap& saved = entry.second.asValueMap();
        // The key names the achievement; a different "id" inside would file it under another one on saving.
        ValueMap loaded = freshRecord(entry.first);
        loaded["earned"] = Value(BQUtils::getValue(saved, "earned").asBool());
        loaded["award_collected"] = Value(BQUtils::getValue(saved, "award_collected").asBool());
        // std::clamp needs its lower bound not above the upper one, so a negative needed quantity
        // is raised to 0. With 100 needed, a saved 120 becomes 100 and a saved -3 becomes 0.
        const int needed = std::max(0, BQUtils::getValue(definition(index), "quantity_needed").asInt());
        loaded["quantity_current"] = Value(std::clamp(BQUtils::getValue(saved, "quantity_current").asInt(), 0, needed));
        const Value& conditions = BQUtils::getValue(saved, "conditions");
        // Anything but a list leaves the fresh record's empty one, so getConditions and
        // addCondition find a list there.
        if (conditions.getType() == Value::Type::VECTOR) loaded["conditions"] = conditions;
        *progress = std::move(loaded);
    }
}

void BQGameAchievements::resetSaveData()
{
    readDefinitions();
}
