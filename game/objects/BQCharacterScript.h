// BQCharacterScript: the scripts of the easter-egg characters: a sequence of animation steps, waits (random
// ones drawn when the script is built), calls, fades and a final removal, run on the character, with the
// helpers every character shares (loops, still poses, touch gate steps, sounds, achievements, facing).
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Action.h"

#include <functional>
#include <string>

class BQCOTouch;

class BQCharacterScript {
public:
    explicit BQCharacterScript(BQCOTouch* character) : _character(character) {}

    // The character's animation of the name, played once (a step of no time when it has none, logged).
    BQCharacterScript& animate(const std::string& name);
    BQCharacterScript& wait(float seconds);
    // A wait in [min, max), drawn now from the presentation stream: the characters never touch the battle.
    BQCharacterScript& waitBetween(float min, float max);
    BQCharacterScript& call(const std::function<void()>& step);
    // Touch on again (or off) from a step of the script.
    BQCharacterScript& openTouch();
    BQCharacterScript& closeTouch();
    // Any other action as a step.
    BQCharacterScript& step(engine::FiniteTimeAction* action);
    BQCharacterScript& touchAchievement();
    // Off the level with clean-up, children and all.
    BQCharacterScript& remove();
    // Runs the steps on the character.
    void run();

    // A loop of the animation beside whatever else runs, under the tag when one is given.
    static void loop(BQCOTouch* character, const std::string& name, int tag = -1);
    // Frame 0 of the animation, a still pose.
    static void showStill(BQCOTouch* character, const std::string& name);
    // The sound description the settings hold under the key; a missing one plays nothing, logged once per kind
    // and key.
    static void playDescription(BQCOTouch* character, const std::string& key);
    // A description built in code: the sound after the delay (none when 0), looping when asked.
    static void playSound(BQCOTouch* character, const std::string& id, float delay = 0.0f, bool loop = false);
    // Progress on the achievement of that fixed place in the store.
    static void addProgress(int index, int amount);
    // Mirrored when the destination lies left of the character, else not.
    static void face(BQCOTouch* character, const engine::Vec2& destination);

private:
    BQCOTouch* _character;
    engine::Vector<engine::FiniteTimeAction*> _steps;
};
