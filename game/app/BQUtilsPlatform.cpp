// BQUtils: screen quantities, info-panel keys, remaining-time texts, and the platform services reached
// through the platform bridge.
#include "game/app/BQUtils.h"

#include "engine/foundation/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLView.h"
#include "game/app/BQClock.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQLocalization.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"

#include <algorithm>
#include <cmath>

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Answers questions about the screen, turns numbers into text keys, formats remaining time and
// passes platform requests on to the bridge. The screen helpers start from the frame or design
// size, and both have a default for when there is no view. The scale and safe-area methods build
// on those sizes and on the device model. The key methods only choose a key, while the time and
// difficulty methods return translated text.
constexpr float kFourByThree = 1.3333334f;
constexpr float kSixteenByNine = 1.7777778f;
const Size kDefaultFrame(1024.0f, 768.0f);

// The maker's web site; its pages take the language as "culture".
constexpr const char* kMakerSite = "https://www.bq7-game.example/";
// Indexed by the saved language number, so the order matters. Entry 0 is null and must not be
// appended to a string.
const char* const kCultures[] = {nullptr, "es", "de", "fr", "it", "pt", "ru", "ko", "ja", "zh-Hant", "zh-Hans"};
constexpr int kCultureCount = static_cast<int>(sizeof(kCultures) / sizeof(kCultures[0]));

// Indexed by the difficulty number, 0 to 3.
const char* const kDifficultyKeys[] = {"DIFFICULTY_EASY", "DIFFICULTY_NORMAL", "DIFFICULTY_HARD",
                                       "DIFFICULTY_IMPOSSIBLE"};

BQPlatformBridge* platform()
{
    return BQPlatformBridge::getInstance();
}

engine::GLView* view()
{
    return engine::Director::getInstance()->getOpenGLView();
}

Size frameSize()
{
    return view() != nullptr ? view()->getFrameSize() : kDefaultFrame;
}

Size designSize()
{
    return view() != nullptr ? view()->getDesignResolutionSize() : kDefaultFrame;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Language 2 adds "?culture=de"; 0 or a number outside the table opens the page without a culture.
void openMakerPage(const char* page)
{
    std::string url = std::string(kMakerSite) + page;
    const int language = BQGameSave::getInstance()->getLanguage();
    if (language > 0 && language < kCultureCount) url += std::string("?culture=") + kCultures[language];
    platform()->openURL(url);
}

} // namespace

float BQUtils::getFrameAspectRatio()
{
    const Size frame = frameSize();
    return frame.width / frame.height;
}

// The cut at 1.78 lies just above 16:9, so rounding in the division does not shrink a 16:9 screen.
// An aspect of 2.0 gives about 0.89.
float BQUtils::getWideScreenScale()
{
    const float aspect = getFrameAspectRatio();
    return aspect < 1.78f ? 1.0f : kSixteenByNine / aspect;
}

// Above 1 on screens narrower than 4:3 and below 1 on wider ones: 5:4 gives about 1.07 and 16:9
// gives 0.75. The small band up to 1.34 counts as 4:3.
float BQUtils::getNarrowScreenScale()
{
    const float aspect = getFrameAspectRatio();
    return aspect >= kFourByThree && aspect < 1.34f ? 1.0f : kFourByThree / aspect;
}

bool BQUtils::isNarrowerThan4by3()
{
    // The constant is the float nearest to 4/3, so a 1024 x 768 frame equals it and is not
    // narrower.
    return getFrameAspectRatio() < kFourByThree;
}

float BQUtils::getFrameToDesignWidthScale()
{
    return frameSize().width / designSize().width;
}

Size BQUtils::getScreenSizeInches()
{
    const Size frame = frameSize();
    const float dpi = static_cast<float>(engine::Device::getDPI());
    return Size(frame.width / dpi, frame.height / dpi);
}

// A 2048 x 1536 frame at 264 dpi gives about 9.7.
float BQUtils::getScreenDiagonalInches()
{
    const Size inches = getScreenSizeInches();
    return std::sqrt(inches.width * inches.width + inches.height * inches.height);
}

// Reads position as a distance inwards from the chosen edges: 1 is the lowest x, 2 the highest x,
// 4 the lowest y, 8 the highest y. With the highest x at 980, flag 2 and x 30 give 950. An axis
// without a flag passes through unrounded, and if both flags of an axis are set, the higher edge
// wins.
Vec2 BQUtils::getSafeAreaPosition(const Vec2& position, int flags)
{
    const Size design = designSize();
    // An iPad with a safe area is laid out against the whole design size, not the inset rectangle.
    const Rect rect = isIPadWithSafeArea() ? Rect(0.0f, 0.0f, design.width, design.height)
                                           : engine::Director::getInstance()->getSafeAreaRect();
    Vec2 anchored = position;
    if (flags & 1) anchored.x = std::round(rect.getMinX() + position.x);
    if (flags & 2) anchored.x = std::round(rect.getMaxX() - position.x);
    if (flags & 4) anchored.y = std::round(rect.getMinY() + position.y);
    if (flags & 8) anchored.y = std::round(rect.getMaxY() - position.y);
    return anchored;
}

float BQUtils::getIPhoneSafeAreaScale()
{
    return isIPhoneWithSafeArea() ? 0.85f : 1.0f;
}

// Needs both the model prefix and a safe area starting more than 5 units up; the iPad test below
// uses 3.
bool BQUtils::isIPhoneWithSafeArea()
{
    return startsWith(platform()->getDeviceModel(), "iPhone") &&
           engine::Director::getInstance()->getSafeAreaRect().getMinY() > 5.0f;
}

bool BQUtils::isIPadWithSafeArea()
{
    return startsWith(platform()->getDeviceModel(), "iPad") &&
           engine::Director::getInstance()->getSafeAreaRect().getMinY() > 3.0f;
}

bool BQUtils::isIPad()
{
    return platform()->getDeviceModel().find("iPad") != std::string::npos;
}

unsigned int BQUtils::getPhysicalMemoryMB()
{
    // The shift divides by 1,048,576 and drops the remainder.
    return static_cast<unsigned int>(platform()->getPhysicalMemory() >> 20);
}

std::int64_t BQUtils::getCurrentTimeMillis()
{
    return BQClock::getInstance()->getWallMillis();
}

// Higher numbers mean shorter cooldowns, and each lower bound belongs to its band: 0.8 gives
// COOLDOWN_2. Negative values share COOLDOWN_0 with those from 2.0 up.
std::string BQUtils::getCooldownKey(float cooldown)
{
    if (cooldown >= 0.0f && cooldown < 0.5f) return "COOLDOWN_4";
    if (cooldown >= 0.5f && cooldown < 0.8f) return "COOLDOWN_3";
    if (cooldown >= 0.8f && cooldown < 1.5f) return "COOLDOWN_2";
    if (cooldown >= 1.5f && cooldown < 2.0f) return "COOLDOWN_1";
    return "COOLDOWN_0";
}

// Upper bounds belong to the band: 30 gives ARMOR_1 and 31 gives ARMOR_2.
std::string BQUtils::getArmorKey(int armor)
{
    if (armor <= 0) return "ARMOR_0";
    if (armor <= 30) return "ARMOR_1";
    if (armor <= 60) return "ARMOR_2";
    if (armor <= 90) return "ARMOR_3";
    return "ARMOR_4";
}

// Shares its limits with getArmorKey but stops at 3, so an armor of 95 has the key ARMOR_4 and the
// level 3. Change the limits in both.
int BQUtils::getArmorLevel(int armor)
{
    if (armor <= 0) return 0;
    if (armor <= 30) return 1;
    if (armor <= 60) return 2;
    return 3;
}

// Here the lower bound belongs to the band: 320 gives RANGE_1. A negative range has no key.
std::string BQUtils::getRangeKey(int range)
{
    if (range < 0) return "";
    if (range < 320) return "RANGE_0";
    if (range < 360) return "RANGE_1";
    if (range < 400) return "RANGE_2";
    return "RANGE_3";
}

float BQUtils::getFillRatio(float current, float full)
{
    // Written as a negation so that a NaN is turned away together with zero and negative values.
    if (!(full > 0.0f)) return 0.0f;
    return std::clamp(1.0f - (full - current) / full, 0.0f, 1.0f);
}

// Takes both times in seconds and shows the two largest fitting units: 93784 seconds print 1 day
// and 2 hours, 3725 print 1 hour and 2 minutes. The space before the number stays even without a
// prefix.
std::string BQUtils::getTimeLeftText(double start, double end, const std::string& prefixKey)
{
    std::string text = prefixKey.empty() ? "" : BQLocalization::translate(prefixKey);
    // An end before the start would print negative numbers: nothing is left then.
    const double seconds = std::max(0.0, end - start);
    const int minutes = static_cast<int>(seconds / 60.0);
    const int hours = minutes / 60 - (minutes / 1440) * 24;
    // Days must be tested first: at exactly 1440 minutes the hours left over are 0, which the next
    // branch would take for less than an hour.
    if (minutes >= 1440) {
        text += " " + toString(minutes / 1440) + BQLocalization::translate("DAYS_ABBREVIATION") + " " + toString(hours) +
                BQLocalization::translate("HOURS_ABBREVIATION");
    } else if (hours < 1) {
        text += " " + toString(minutes % 60) + BQLocalization::translate("MINUTES_ABBREVIATION") + " " +
                toString(static_cast<int>(std::fmod(seconds, 60.0))) + BQLocalization::translate("SECONDS_ABBREVIATION");
    } else {
        text += " " + toString(hours) + BQLocalization::translate("HOURS_ABBREVIATION") + " " + toString(minutes % 60) +
                BQLocalization::translate("MINUTES_ABBREVIATION");
    }
    return text;
}

std::string BQUtils::getDifficultyText()
{
    const int difficulty = BQGameDifficulty::getInstance()->getDifficulty();
    const bool known = difficulty >= 0 && difficulty <= 3;
    // A difficulty outside the table reads as DIFFICULTY_NORMAL.
    return BQLocalization::translate(kDifficultyKeys[known ? difficulty : 1]);
}

void BQUtils::setCrashReportValue(const std::string& key, const std::string& value)
{
    platform()->setCrashReportValue(key, value);
}

void BQUtils::recordError(const std::string& message, int code)
{
    platform()->recordError(message, code);
}

// Turns on crash and analytics collection together.
void BQUtils::enableDataCollection()
{
    platform()->enableCrashCollection();
    BQGameAnalytics::getInstance()->enableCollection();
}

void BQUtils::initMessaging()
{
    platform()->initMessaging();
}

void BQUtils::requestMessagingPermission()
{
    platform()->requestMessagingPermission();
}

void BQUtils::deleteMessagingToken()
{
    // The bridge answers with an error text; an empty one means there is nothing to report.
    const std::string error = platform()->deleteInstallation();
    if (!error.empty()) recordError(error, 11);
}

bool BQUtils::isOSOlderThan10_3()
{
    return platform()->isSystemBefore10_3();
}

void BQUtils::requestStoreReview()
{
    platform()->requestStoreReview();
}

void BQUtils::openStorePage()
{
    platform()->openStorePage();
}

void BQUtils::openMoreGamesLink()
{
    platform()->openURL(BQGameRemoteConfig::getInstance()->getMainMenuMoreGamesUrl());
}

void BQUtils::openPrivacyPolicy()
{
    openMakerPage("PrivacyPolicy");
}

void BQUtils::openTermsOfService()
{
    openMakerPage("TermsOfService");
}

void BQUtils::onSceneStart()
{
}
