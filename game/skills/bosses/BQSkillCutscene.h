// BQSkillCutscene: the base of a level's scripted scenes. While one runs the interface is hidden and a
// transparent cover swallows every touch; the game itself goes on. Subclasses play their script as chains of
// waits and calls and end it with finish, which gives the interface back.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class ActionInterval;
class LayerColor;
class Node;
}

class BQSkillUnitTaunt;
class BQUnit;

// A figure a scene acts on later: kept alive while held, and answered only while it is still in the level.
template <class T>
class BQHeldObject {
public:
    BQHeldObject() = default;
    BQHeldObject(const BQHeldObject&) = delete;
    BQHeldObject& operator=(const BQHeldObject&) = delete;
    ~BQHeldObject() { reset(nullptr); }
    void reset(T* object)
    {
        if (object != nullptr) object->retain();
        if (_object != nullptr) _object->release();
        _object = object;
    }
    T* get()
    {
        if (_object != nullptr && _object->isRemoved()) reset(nullptr);
        return _object;
    }

private:
    T* _object = nullptr;
};

// Keeps a scene's owner out of the modifiers' reach from the scene's start to its end: a stun, a levitation or
// an army swap cancels its owner's skills, and a scene cut off halfway would never give back what it took.
class BQUntouchableHold {
public:
    // Once per scene: an owner unit becomes immune to modifiers (other owners take none anyway).
    void hold(BQGameObject* owner);
    // The hold, when there is one, let go.
    void release(BQGameObject* owner);
    bool isHeld() const { return _held; }

private:
    bool _held = false;
};

class BQSkillCutscene : public BQSkill {
public:
    // The camera's script: a wait, the pan, a wait, the zoom back to 1; the callback after the whole.
    static constexpr float kPanDelay = 1.5f;
    static constexpr float kPanTime = 1.0f;
    static constexpr float kZoomDelay = 0.25f;
    static constexpr float kZoomTime = 0.75f;
    static constexpr float kCameraCallbackDelay = 4.0f;
    // When the view already shows the whole map.
    static constexpr float kStillCallbackDelay = 1.2f;
    static constexpr float kFullViewHeight = 768.0f;

    // One step of a timeline: a wait of that many seconds, then the call.
    using Step = std::pair<float, std::function<void()>>;

    // The base init on a copy of the settings.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // A cutscene plays whenever the skill machinery asks it.
    bool canExecute() override { return true; }
    // The texts the scene set aside from the taunt it borrowed (empty when it borrowed none).
    const engine::ValueVector& getKeptTauntTexts() const { return _replacedTexts; }
    // The skill start, then the interface hidden, the quick menu and selection dropped and the cover up; the
    // owner takes no modifier and the level cannot be won until the scene ends.
    void start() override;
    // The skill finish, then the owner takes modifiers again, the interface comes back and the cover goes once
    // no other cutscene runs, and the wave flags after "show_wave_flags_delay" when given; the scene no longer
    // holds the level's victory.
    void finish() override;
    // A cutscene whose speaker leaves would keep the interface hidden: it finishes, unless the level is over.
    // A scene of a cleared wave that has not played yet goes on holding the level's victory without its speaker:
    // once its wave is cleared it plays what it can without one (playWithoutOwner), then lets go. Any other
    // holds the level's victory no more.
    void onOwnerRemoved() override;
    // A scene waiting for its wave keeps its walking owner from leaving through the exit.
    bool keepsOwnerInLevel() const override;
    bool isScene() const override { return true; }
    // Pans the level's camera to the position, zooms back to scale 1 and calls back after 4 s; when the view
    // shows the whole map already (design height 768 or more, scale 1 or less) nothing moves and the callback
    // comes after 1.2 s.
    virtual void moveCamera(const engine::Vec2& position, const std::function<void()>& callback);

    // Stops the owner's actions, then runs the script; a screen narrower than 4:3 first turns the camera to
    // narrowCamera.
    void openScene(const engine::Vec2& narrowCamera, const std::function<void()>& script);

    // Between start and finish.
    bool isPlaying() const { return _playing; }
    // Started once.
    bool hasPlayed() const { return _played; }
    // Armed for its trigger or playing: the level cannot be won meanwhile.
    bool isHoldingVictory() const { return _holdingVictory; }

    // The wave watch of watchClearedWave: the wave of its number has started.
    void onNextWave(int wave);
    // Starts or queues the scene once the current wave has spawned everything and no enemy lives; else again
    // 1 s later.
    void tryStart();

    // The object's animation of the name, or a step of no length when it has none (logged once per name).
    static engine::ActionInterval* animationOf(BQGameObject* object, const std::string& name);
    // The object stops, shows the animation's first frame and plays it (for ever when looping); objects of
    // animation kind 3 only show the frame.
    static void playAnimation(BQGameObject* object, const std::string& name, bool loop);
    // A clear white layer the size of the window over the level's interface, for a scene's flashes (it takes
    // no touches); null outside a level.
    static engine::LayerColor* addWhiteLayer();
    // A cage over the point: its decal fading in on the decals layer and the cage falling ("in", then "loop").
    static void dropCage(const engine::Vec2& position);
    // The same with the decal and the cage at their own places, the decal at the z order; answers the cage
    // (null when none is made).
    static BQGameObject* dropCage(const engine::Vec2& decalPosition, const engine::Vec2& cagePosition,
                                  int decalZOrder = 0);

protected:
    // The camera's script with its own timings; moveCamera is this with the base's.
    struct CameraTimes {
        float panDelay;
        float panTime;
        float zoomDelay;
        float zoomTime;
        float callbackDelay;
        float stillCallbackDelay;
    };
    void moveCameraWith(const engine::Vec2& position, const std::function<void()>& callback,
                        const CameraTimes& times);

    // The steps one after the other on the node: each wait, then its call (dropped once the skill is out of
    // play).
    void runTimeline(engine::Node* node, const std::vector<Step>& steps);
    // The owner's taunt of the id, else (an empty id) its first taunt; null, logged, when it has none.
    BQSkillUnitTaunt* findTaunt(const std::string& id) const;
    // The same of another speaker (null: logged too).
    BQSkillUnitTaunt* findTaunt(BQGameObject* speaker, const std::string& id) const;
    // A screen narrower than 4:3 turns the camera (1 s, easing out) to show that side of the map, at middle
    // height; wider screens show enough already.
    static void turnCameraOnNarrowScreen(const char* side);
    // The level's unit of the id; null, logged, when there is none (the scene leaves its part out).
    BQUnit* findUnit(const std::string& id) const;
    // The three uses of a speaker's taunt: its next own line, the line hidden, and a given text key said with
    // the taunt's animation (its own lines come back when the cutscene finishes).
    void sayNextLine(BQSkillUnitTaunt* taunt);
    void hideLine(BQSkillUnitTaunt* taunt);
    void sayText(BQSkillUnitTaunt* taunt, const std::string& key);
    // An introduction of two lines by the owner's taunt of the id, opened with openScene (a narrow screen turns
    // the camera to (650, -100) first), then on the owner's schedule node: 0.75 s on, the owner loops the
    // animation and says the taunt's next line, which hides 3 s later (the owner stopped); 1 s on, the same with
    // the next line, hidden 3 s later (the loop left running); 0.5 s on, the scene finishes.
    void playTwoLineIntro(const std::string& tauntId, const std::string& animation);
    // Sets the taunt's texts, index and count aside, once per scene, so the scene can have it say other lines;
    // restoreTauntLines gives them back, and finish does when the scene has not.
    void keepTauntTexts(BQSkillUnitTaunt* taunt);
    void restoreTauntLines();
    // The two lines of that intro on the clock node: with an animation the owner loops it while it speaks (so
    // the clock must not be the owner), without one it only speaks; afterLines on from the second line's end the
    // scene finishes.
    void sayTwoLines(engine::Node* clock, BQSkillUnitTaunt* taunt, const std::string& animation, float afterLines);
    // The owner loops the animation and the taunt says its next line.
    void talk(BQSkillUnitTaunt* taunt, const std::string& animation);
    // Hears "bq_event_next_wave" on the owner: when the wave of the number (or, its event missed, a later one)
    // starts, the scene is armed and tries to start.
    void watchClearedWave(int wave);
    // A wave of the number (from 1) has started: the first time it is the trigger wave or a later one, the
    // scene is armed and holds the level's victory until it has played. Answers whether it armed now; a
    // trigger of 0 or less never arms.
    bool armOnWave(int started, int trigger);
    // The level cannot be won until releaseVictory (finish, or the owner leaving, lets go too).
    void holdVictory();
    void releaseVictory();
    // The part of the scene that matters to the level once its speaker has left before it played, called when
    // its wave is cleared; nothing by default.
    virtual void playWithoutOwner() {}
    // A timed line list ("delay" and "text" entries): every line is scheduled at once on the node (the owner's
    // schedule node when none is given) at the running sum of the delays, and `next` at the sum plus the pause.
    // Answers the sum.
    float scheduleLines(const engine::ValueVector& lines, BQSkillUnitTaunt* taunt, float pause,
                        const std::function<void()>& next, engine::Node* node = nullptr);

private:

    // The wave-cleared check of a scene whose speaker left, on the level's clock.
    void waitForClearedWaveWithoutOwner();

    bool _playing = false;
    bool _played = false;
    BQUntouchableHold _untouchable;
    bool _armedByWave = false;
    bool _holdingVictory = false;
    int _clearedWave = 0;
    // The taunt whose lines a sayText replaced, with what it had.
    BQSkillUnitTaunt* _replacedTaunt = nullptr;
    engine::ValueVector _replacedTexts;
    int _replacedIndex = -1;
    int _replacedCount = 0;
};
