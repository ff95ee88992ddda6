// BQNotificationController: the in-level notifications (new enemies, new powers, tips); so far the game has no
// tips to show, so a wave brings none.
#pragma once

class BQNotificationController {
public:
    static BQNotificationController* getInstance();
    static void destroyInstance();

    // Forgets the level's notifications (the level is left).
    void reset() {}
    // The new-enemy tips of the level and wave.
    void showWaveTips(int /*level*/, int /*wave*/) {}
    // The notification buttons slide in or out with the rest of the interface; there are none yet.
    void showButtons() {}
    void hideButtons() {}

private:
    BQNotificationController() = default;
};
