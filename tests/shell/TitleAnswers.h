// The title's birth-date dialog answered as a young player does, by a runner script or by a window test's clicks:
// for tests that start on the title with a fresh save.
#pragma once

#include "engine/scene/ActionManager.h"
#include "engine/ui/Button.h"
#include "game/map/BQListView.h"
#include "game/map/BQMainMenuPrivacyAlert.h"
#include "game/map/BQMainScreen.h"

#include <cmath>
#include <functional>
#include <string>

namespace bqtest {

// The title plays the maker's logo for 5.6 s before its menu comes: a run started on it (or coming back to it)
// finds the menu this many frames later.
inline const int kSplashFrames = 336;

// A fresh save asks the player's birth date over the title first. Once the dialog has dropped in: its year
// button (the runner's clock says November 2023), last year from the opened list (a young player), Confirm; the
// dialog drops out and the title takes taps kAnswered frames in.
inline const char* const kYearButton = "574 434";
inline const char* const kLastYear = "574 344";
inline const char* const kConfirm = "512 194";
inline const int kYearTap = kSplashFrames + 20;
inline const int kLastYearTap = kSplashFrames + 26;
inline const int kConfirmTap = kSplashFrames + 32;
inline const int kAnswered = kSplashFrames + 40;

// The script after the dialog's answer: each line's frame kAnswered later.
inline std::string answeredFirst(const std::string& script)
{
    std::string shifted = std::to_string(kYearTap) + " tap " + kYearButton + "\n" + std::to_string(kLastYearTap) +
                          " tap " + kLastYear + "\n" + std::to_string(kConfirmTap) + " tap " + kConfirm + "\n";
    size_t at = 0;
    while (at < script.size()) {
        const size_t end = script.find('\n', at);
        const std::string line = script.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t space = line.find(' ');
        shifted += std::to_string(std::stoi(line.substr(0, space)) + kAnswered) + line.substr(space) + "\n";
        at = end == std::string::npos ? script.size() : end + 1;
    }
    return shifted;
}

// A runner's frame hook that sees the frames of the script before answeredFirst.
template <typename Hook>
auto framesBeforeAnswer(Hook hook)
{
    return [hook](int frame, auto* scene) { hook(frame - kAnswered, scene); };
}

// One click at a time on the title's dialog, each once the dialog shows what the last one did: the year button,
// last year in the opened list, Confirm.
struct PrivacyClicks {
    int clicks = 0;

    // Called on each frame of the title; true once no dialog is left (or none came with the menu, after the logo).
    bool answered(BQMainScreen* title, const std::function<void(engine::Node*)>& click)
    {
        if (title->getMenu() == nullptr) return false;
        BQMainMenuPrivacyAlert* dialog = nullptr;
        for (engine::Node* child : title->getChildren()) {
            if (auto* found = dynamic_cast<BQMainMenuPrivacyAlert*>(child)) dialog = found;
        }
        if (dialog == nullptr) return true;
        engine::Node* panel = dialog->getContainer();
        if (panel->getActionManager()->getNumberOfRunningActionsInTarget(panel) != 0) return false;
        BQListView* years = dialog->getYearList();
        if (clicks == 0) {
            click(dialog->getYearButton());
            ++clicks;
        } else if (clicks == 1 && years->isVisible() && years->getItems().size() > 1) {
            // Once the list has laid its items out: the first one's top at the list's top.
            engine::Node* first = years->getItems().at(0);
            const float top = years->convertToWorldSpace(engine::Vec2(0.0f, years->getContentSize().height)).y;
            const float firstTop = first->convertToWorldSpace(engine::Vec2(0.0f, first->getContentSize().height)).y;
            if (std::fabs(firstTop - top) > 1.0f) return false;
            click(years->getItems().at(1));
            ++clicks;
        } else if (clicks == 2 && !years->isVisible()) {
            click(dialog->getConfirmButton());
            ++clicks;
        }
        return false;
    }
};

} // namespace bqtest
