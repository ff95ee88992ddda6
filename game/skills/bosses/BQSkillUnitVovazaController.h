// BQSkillUnitVovazaController ("vovaza_controller"): the colour-phase boss's fight by wave: each wave's entry of
// "enable_skill_on_wave" wakes the listed attack skills with their cooldowns and puts the colour awake before
// back to sleep; each colour opens and closes with animation skills of the boss and has its own idle.
#pragma once

#include "game/skills/BQSkill.h"

#include <map>
#include <string>

class BQSkillUnitVovazaController : public BQSkill {
public:
    static constexpr int kClosed = 0;

    // The base init on a copy of the settings; the colour table; the boss closed, "idleClosed" looped; a
    // "bq_event_next_wave" listener that lives with the boss.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;

    // The wave's entry: the colour awake goes to sleep, the listed skills wake, and an empty entry closes the
    // boss. A wave without an entry changes nothing (logged).
    void onNextWave(int wave);
    // The skill asleep and the current colour's "_out" queued; the colour itself stays.
    void disableSkill(const std::string& id);
    // The skill awake with the cooldown; a colour skill becomes the current colour and its idle.
    void enableSkill(const std::string& id, float cooldown);

    int getCurrentColour() const { return _currentColour; }
    // "blue", "orange", "violet" for 1 to 3; any other index is "orange".
    static std::string colourName(int colour);

private:
    // The id's colour; an id outside the table joins it with colour 0.
    int colourOf(const std::string& id);
    // The boss's skill of the id, started or queued; a missing one is logged and left out.
    void queue(const std::string& id);
    void setIdle(const std::string& name);

    std::map<std::string, int> _colours;
    int _currentColour = kClosed;
};
