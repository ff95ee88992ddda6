/*
 * Plays the platform's game services with two property lists in a cloud folder and sign-in answers
 * chosen in advance. Cloud strings and achievement reports read their file again before changing
 * it, so what another device wrote there is carried over; without a folder, cloud strings are
 * dropped and achievements stay in memory. Sign-in runs from authenticateLocalPlayer through later
 * to answer, which updates the mobile bridge on the main thread. Answers and achievement lists are
 * queued on the director's scheduler and dropped once this object is gone.
 */
#include "shell/BQGameServicesLinux.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/PropertyList.h"
#include "engine/foundation/Scheduler.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQBridgeGameServicesMobile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <plist/plist.h>
#include <sstream>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Unset becomes the empty string, because a std::string must not be built from a null pointer;
// callers therefore treat unset and empty alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

BQGameServicesLinux::SignIn signInFromEnvironment()
{
    BQGameServicesLinux::SignIn signIn = BQGameServicesLinux::SignIn::SignedOut;
    const std::string text = environment("BQ7_GAME_SERVICES");
    // The signed-out default survives an unknown text, as parseSignIn writes its result only on a
    // match.
    if (!text.empty() && !BQGameServicesLinux::parseSignIn(text, signIn)) {
        engine::log("ERROR: Game services: unknown BQ7_GAME_SERVICES \"%s\"; signed out", text.c_str());
    }
    return signIn;
}

// The file's bytes; false when it cannot be read (a missing file among them).
bool readWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Whether the bytes are a property list whose root is a dictionary (an empty one too).
bool isDictionary(const std::string& bytes)
{
    // The parsed tree belongs to this function, so the root's type is read first and the tree
    // freed before returning.
    const engine::PropertyList::Node tree = engine::PropertyList::parseTree(bytes.data(), bytes.size());
    if (tree == nullptr) return false;
    const bool dictionary = plist_get_node_type(static_cast<plist_t>(tree)) == PLIST_DICT;
    plist_free(static_cast<plist_t>(tree));
    return dictionary;
}

} // namespace

BQGameServicesLinux::BQGameServicesLinux() : BQGameServicesLinux(environment("BQ7_CLOUD_DIR"), signInFromEnvironment()) {}

BQGameServicesLinux::BQGameServicesLinux(std::string cloudFolder, SignIn signIn)
    : _folder(std::move(cloudFolder)), _signIn(signIn)
{
    // path joins folder and name directly, so "/tmp/cloud" must become "/tmp/cloud/". An empty
    // folder stays empty, since that is what marks a missing cloud account.
    if (!_folder.empty() && _folder.back() != '/') _folder += '/';
    // Only the achievements are read here; the cloud strings stay empty until initCloudStore or
    // another synchronisation reads them.
    if (isCloudAvailable()) _services = readFile(kServicesFile);
}

BQGameServicesLinux::~BQGameServicesLinux()
{
    *_alive = false;
}

bool BQGameServicesLinux::parseSignIn(const std::string& text, SignIn& signIn)
{
    const std::pair<const char*, SignIn> kNames[] = {{"signed_in", SignIn::SignedIn},
                                                     {"signed_out", SignIn::SignedOut},
                                                     {"cancel", SignIn::Cancel},
                                                     {"view", SignIn::View}};
    for (const auto& [name, value] : kNames) {
        // The match is exact and case-sensitive, and signIn is left untouched when nothing
        // matches.
        if (text == name) {
            signIn = value;
            return true;
        }
    }
    return false;
}

std::string BQGameServicesLinux::path(const char* name) const
{
    return _folder + name;
}

ValueMap BQGameServicesLinux::readFile(const char* name) const
{
    std::string bytes;
    if (!readWhole(path(name), bytes)) return ValueMap();
    // The root is checked separately so that a valid but empty dictionary is not taken for a
    // damaged file and moved aside.
    if (isDictionary(bytes)) return engine::PropertyList::readValueMap(bytes.data(), bytes.size());
    // Another device's progress may be in it: moved aside before this device writes the file again.
    keepAside(name);
    return ValueMap();
}

void BQGameServicesLinux::keepAside(const char* name) const
{
    const std::string file = name;
    // The name up to its last dot: "cloud_kv.plist" gives "cloud_kv", and the first copy is
    // "cloud_kv.corrupt-1.plist".
    const std::string stem = file.substr(0, file.rfind('.'));
    for (int n = 1; n < 10000; ++n) {
        const std::string kept = stem + ".corrupt-" + std::to_string(n) + ".plist";
        std::error_code error;
        // A rename would replace an existing file, so taken numbers are skipped: with copies 1 and
        // 2 present, the next becomes 3.
        if (std::filesystem::exists(path(kept.c_str()), error)) continue;
        if (std::rename(path(name).c_str(), path(kept.c_str()).c_str()) == 0) {
            engine::log("ERROR: Game services: %s is unreadable; kept as %s", name, kept.c_str());
            return;
        }
        // A failed rename is not tried again under another number.
        break;
    }
    engine::log("ERROR: Game services: %s is unreadable and could not be kept aside (%s)", name, std::strerror(errno));
}

void BQGameServicesLinux::writeFile(const char* name, const ValueMap& map) const
{
    std::error_code error;
    // The result is not examined here; a folder that could not be made shows up as the failed
    // write below.
    std::filesystem::create_directories(_folder, error);
    // The engine writes a temporary file beside the target and renames it over the old one.
    if (!engine::FileUtils::getInstance()->writeToFile(map, path(name))) {
        engine::log("ERROR: Game services: could not write %s", path(name).c_str());
    }
}

void BQGameServicesLinux::initCloudStore()
{
    engine::log("Game services: cloud store initialization");
    if (!isCloudAvailable()) {
        engine::log("Game services: cloud store not enabled");
        return;
    }
    synchronizeCloud();
}

bool BQGameServicesLinux::isCloudAvailable()
{
    return !_folder.empty();
}

void BQGameServicesLinux::setCloudString(const std::string& key, const std::string& text)
{
    if (!isCloudAvailable()) return;
    // The other device's keys stay as it wrote them.
    _store = readFile(kCloudFile);
    // Set on the freshly read copy, which also makes the other device's latest values visible to
    // getCloudString.
    _store[key] = Value(text);
    writeFile(kCloudFile, _store);
    engine::log("Game services: cloud \"%s\" written (%zu bytes)", key.c_str(), text.size());
}

std::string BQGameServicesLinux::getCloudString(const std::string& key)
{
    const auto found = _store.find(key);
    // A value of another type, possible because the file is shared, reads like a missing key.
    if (found == _store.end() || found->second.getType() != Value::Type::STRING) return "";
    return found->second.asString();
}

void BQGameServicesLinux::synchronizeCloud()
{
    if (isCloudAvailable()) _store = readFile(kCloudFile);
}

void BQGameServicesLinux::authenticateLocalPlayer(bool showViewAfterwards)
{
    ++_signIns;
    engine::log("Game services: sign-in started%s", showViewAfterwards ? " (view afterwards)" : "");
    later(_signIn, showViewAfterwards);
}

void BQGameServicesLinux::later(SignIn result, bool showViewAfterwards)
{
    // The queued function holds the flag weakly, so a waiting answer neither keeps it alive nor
    // touches a destroyed object.
    std::weak_ptr<bool> alive = _alive;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this, alive, result, showViewAfterwards] {
        if (alive.lock()) answer(result, showViewAfterwards);
    });
}

// Runs on a main-thread turn, first for the sign-in itself and again when a shown view ends. With
// Cancel the first pass shows the view, pauses the director and queues SignedOut; the second
// resumes it and marks the player as not signed in.
void BQGameServicesLinux::answer(SignIn result, bool showViewAfterwards)
{
    engine::Director* director = engine::Director::getInstance();
    // Only a pause of this layer's own: a level the player paused stays paused.
    if (_pausedForView) {
        _pausedForView = false;
        _signInView = false;
        // The game may have resumed the director itself in the meantime, so the state is checked
        // again.
        if (director->isPaused()) director->resume();
    }
    BQBridgeGameServicesMobile* mobile = BQBridgeGameServicesMobile::getInstance();
    switch (result) {
    case SignIn::SignedIn:
        // A repeated sign-in stops here, so the achievements are not loaded a second time.
        if (mobile->isGameCenterAuthenticated()) return;
        engine::log("Game services: signed in");
        mobile->setIsGameCenterAuthenticated(true);
        mobile->loadAchievements();
        if (showViewAfterwards) showAchievementsView();
        return;
    case SignIn::View:
    case SignIn::Cancel:
        engine::log("Game services: sign-in view shown");
        _signInView = true;
        // Remembered because finishSignInView is told only whether the player signed in, and the
        // closing answer needs the original request too.
        _viewShowsAchievements = showViewAfterwards;
        if (!director->isPaused()) {
            director->pause();
            _pausedForView = true;
        }
        // The player closes it at once.
        if (result == SignIn::Cancel) later(SignIn::SignedOut, showViewAfterwards);
        return;
    case SignIn::SignedOut:
        engine::log("Game services: not signed in");
        mobile->setIsGameCenterAuthenticated(false);
        return;
    }
}

void BQGameServicesLinux::finishSignInView(bool signedIn)
{
    // Without a view up there is no sign-in to finish, so a stray call queues nothing.
    if (!_signInView) return;
    later(signedIn ? SignIn::SignedIn : SignIn::SignedOut, _viewShowsAchievements);
}

void BQGameServicesLinux::showAchievementsView()
{
    ++_achievementViews;
    engine::log("Game services: achievements view shown");
}

void BQGameServicesLinux::reportAchievement(const std::string& id, double percent)
{
    std::ostringstream report;
    // Default stream formatting keeps six significant digits: 33.333333 is recorded as "33.3333"
    // and 100 as "100".
    report << id << ' ' << percent;
    _reports.push_back(report.str());
    engine::log("Game services: achievement %s reported at %g%%", id.c_str(), percent);
    if (isCloudAvailable()) _services = readFile(kServicesFile);
    Value& reported = _services["reported"];
    // A missing entry, or one of another type, is replaced by an empty list, so the append below
    // has a list to work on.
    if (reported.getType() != Value::Type::VECTOR) reported = Value(ValueVector());
    // Reports are appended even when the identifier is already listed or its percentage does not
    // rise.
    reported.asValueVector().emplace_back(id);
    Value& achievements = _services["achievements"];
    if (achievements.getType() != Value::Type::MAP) achievements = Value(ValueMap());
    ValueMap& percents = achievements.asValueMap();
    const double before = BQUtils::getValue(percents, id).asDouble();
    // Progress never goes down: with 60 stored, a report of 40 leaves 60 and one of 80 replaces
    // it.
    if (percent > before) percents[id] = Value(percent);
    if (isCloudAvailable()) writeFile(kServicesFile, _services);
}

// Answers from the copy in memory without reading the file; another device's progress counts only
// after a report or loadAchievements has read it again.
std::vector<std::string> BQGameServicesLinux::getCompleted() const
{
    std::vector<std::string> completed;
    for (const auto& [id, percent] : BQUtils::getValue(_services, "achievements").asValueMap()) {
        if (percent.asDouble() >= BQBridgeGameServicesMobile::kCompletePercent) completed.push_back(id);
    }
    return completed;
}

void BQGameServicesLinux::loadAchievements()
{
    if (isCloudAvailable()) _services = readFile(kServicesFile);
    std::vector<std::pair<std::string, bool>> list;
    for (const auto& [id, percent] : BQUtils::getValue(_services, "achievements").asValueMap()) {
        // Unfinished achievements are listed too, with false, so the bridge receives each stored
        // identifier and not just the completed ones.
        list.emplace_back(id, percent.asDouble() >= BQBridgeGameServicesMobile::kCompletePercent);
    }
    std::weak_ptr<bool> alive = _alive;
    // The list is captured by value, so reports made before the queued turn do not alter what is
    // delivered.
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([alive, list] {
        if (alive.lock()) BQBridgeGameServicesMobile::getInstance()->onAchievementsLoaded(list);
    });
}
