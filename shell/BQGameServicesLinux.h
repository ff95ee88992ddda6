// BQGameServicesLinux: the platform's side of the game services on Linux. The cloud key-value store is the
// property list "cloud_kv.plist" in $BQ7_CLOUD_DIR (no cloud account when it is unset): two writable folders
// sharing one cloud folder are two devices of one player. Sign-in answers as $BQ7_GAME_SERVICES says
// ("signed_in", "signed_out", "cancel" or "view"; signed out when unset), on a later main-thread turn.
// Achievement reports and the platform's list of completed achievements live in "game_services.plist" beside
// the cloud store (in memory only without a cloud folder).
#pragma once

#include "engine/foundation/Value.h"
#include "game/progress/BQGameServicesPlatform.h"

#include <memory>
#include <string>
#include <vector>

class BQGameServicesLinux : public BQGameServicesPlatform {
public:
    static constexpr const char* kCloudFile = "cloud_kv.plist";
    static constexpr const char* kServicesFile = "game_services.plist";

    // What a sign-in answers: the player signed in; no player and no view; a view the player closes at once;
    // a view that stays up (the director paused) until finishSignInView.
    enum class SignIn { SignedIn, SignedOut, Cancel, View };

    // From $BQ7_CLOUD_DIR and $BQ7_GAME_SERVICES.
    BQGameServicesLinux();
    // An empty cloud folder means no cloud account.
    BQGameServicesLinux(std::string cloudFolder, SignIn signIn);
    ~BQGameServicesLinux() override;

    // "signed_in", "signed_out", "cancel", "view"; false for another text.
    static bool parseSignIn(const std::string& text, SignIn& signIn);

    void initCloudStore() override;
    bool isCloudAvailable() override;
    // Written through to the shared file at once (other keys of the file kept).
    void setCloudString(const std::string& key, const std::string& text) override;
    // From the copy read at the last synchronisation or written since.
    std::string getCloudString(const std::string& key) override;
    // Reads the shared file again: what the other device wrote shows from now on.
    void synchronizeCloud() override;
    void authenticateLocalPlayer(bool showViewAfterwards) override;
    void showAchievementsView() override;
    void reportAchievement(const std::string& id, double percent) override;
    void loadAchievements() override;

    // The sign-in view up and the director paused for it ("view").
    bool isSignInViewShown() const { return _signInView; }
    // The player ends the sign-in view: signed in, or cancelled; answered on the next main-thread turn.
    void finishSignInView(bool signedIn);
    int getAchievementViews() const { return _achievementViews; }
    // Sign-ins started in this run.
    int getSignIns() const { return _signIns; }
    // Every report of this run, in order, as "id percent".
    const std::vector<std::string>& getReports() const { return _reports; }
    // The identifiers the platform holds as completed.
    std::vector<std::string> getCompleted() const;

private:
    void answer(SignIn result, bool showViewAfterwards);
    void later(SignIn result, bool showViewAfterwards);
    std::string path(const char* name) const;
    // The file's dictionary; empty when it is missing, and when it is unreadable (a torn write, another
    // device's cut copy), which is logged and kept aside as "<name>.corrupt-N.plist" first.
    engine::ValueMap readFile(const char* name) const;
    void keepAside(const char* name) const;
    void writeFile(const char* name, const engine::ValueMap& map) const;

    std::string _folder;
    SignIn _signIn;
    engine::ValueMap _store;
    engine::ValueMap _services;
    bool _signInView = false;
    bool _pausedForView = false;
    bool _viewShowsAchievements = false;
    int _achievementViews = 0;
    int _signIns = 0;
    std::vector<std::string> _reports;
    // Answers queued for the main thread check that this object still lives.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
