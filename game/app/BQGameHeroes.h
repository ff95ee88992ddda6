// BQGameHeroes: the heroes the player owns: level, experience and learned skills per hero, the hero taken
// into battle, the hero room's data, the per-level tables hero units read, and the exchange with the save.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class BQGameHeroes {
public:
    // Created on first use from "metagame_settings.plist" "heroes".
    static BQGameHeroes* getInstance();
    static void destroyInstance();

    // The fixed index of a hero id; -1 for an id not in the table.
    int getHeroIndex(const std::string& id) const;
    // "" for an index not in the table.
    std::string getHeroKey(int index) const;
    // The first hero in index order whose "unit" is that unit key; -1 when none.
    int getHeroIndexByUnit(const std::string& unitKey) const;
    // The hero's entry of "characters"; an empty map for an index without one (nothing is added).
    const engine::ValueMap& getHeroConfig(int index) const;
    const engine::ValueVector& getCharacters() const;
    const engine::ValueMap& getUiConfig() const;

    virtual int getSelectedHero() const { return _selectedHero; }
    virtual void setSelectedHero(int index) { _selectedHero = index; }
    // Moves the "selected" flag from the current hero to this one and requests a save.
    void selectHero(int index);
    engine::Value getSelectedHeroUnit() const;
    std::string getSelectedHeroUnitName() const;
    std::string getSelectedHeroMapButton() const;
    // Unlocked by a level reward, or named by none.
    bool isHeroUnlocked(int index) const;

    // Plain reads and writes: hero units change these in a level, without a save request.
    int getLevel(int index) const;
    void setLevel(int index, int level);
    int getXp(int index) const;
    void setXp(int index, int xp);
    // The experience a hero of that level has at least: "level_xp" entry level - 1.
    int getLevelXp(int level) const;
    // The experience that takes a hero of that level to the next: "level_xp" entry level.
    int getNextLevelXp(int level) const;

    // The learned level of the hero's upgradable skill; -1 when the hero has no such skill.
    int getSkillLevel(int index, const std::string& skillKey) const;
    // Requests a save; a skill the hero lacks is left alone.
    void setSkillLevel(int index, const std::string& skillKey, int level);
    // Every learned skill back to level 0, with a save request.
    void resetSkills(int index);
    // The upgradable skill's "cost" (a number, or a list per level); null when the hero has no such skill.
    engine::Value getSkillCost(int index, const std::string& skillKey) const;
    // The points the first n levels grant: the sum of the first n "level_reward" entries.
    int getLevelRewardPoints(int levels) const;
    // Points earned by the hero's level minus the cost of every level learned.
    int getAvailableSkillPoints(int index) const;
    // Some skill below its "max_level" (3 when absent) whose next level the free points pay for.
    bool canUpgradeAnySkill(int index) const;
    // Writes what the hero learnt into one of its unit's skill settings before the skill is built: the
    // hero-specific per-level picks, then the skill's own learned level into "level". Index -1 is no hero.
    void applySkillLevels(int index, engine::ValueMap& skillSettings);

    // The reference hero level of a level: "hero_stage_level" at its number, the last entry beyond the end.
    int getHeroStageLevel(int levelNumber) const;
    // Factors for a hero d levels below or above the reference level: entry d - 1, the last entry beyond
    // the end, 1 for an empty list or no distance.
    float getMultiplierBottom(int distance) const;
    float getMultiplierTop(int distance) const;

    engine::ValueVector getPassiveSkills(int index) const;
    // Skill keys whose level hero units set to the hero's level when they level up.
    engine::ValueVector getUpgradableOnLevelUp(int index) const;
    engine::ValueMap getStats(int index) const;
    std::string getDamageIcon(int index) const;
    std::string getClassText(int index) const;
    std::string getNameText(int index) const;
    std::string getDescriptionText(int index) const;
    // The skill's texts for that level; "ui"."empty_texts" for a skill the hero lacks.
    engine::ValueMap getSkillTexts(int index, const std::string& skillKey, int level) const;

    bool isHeroNew(int index) const;
    void setHeroNew(int index);
    void clearHeroNew(int index);
    bool hasNewHero() const;

    // Hero id to its state {"level", "xp", "selected", "new", "skills"}.
    engine::ValueMap getSaveData() const;
    // getSaveData() built later, on any thread: the states as they are now, shared until one of them changes.
    std::function<engine::ValueMap()> getSaveDataLater() const;
    // Saved skills are matched by key, so a changed list of upgradable skills still loads.
    void loadSaveData(const engine::ValueMap& data);
    // A new game: settings read again, every hero as the settings make it, hero 0 selected.
    void resetSaveData();

private:
    BQGameHeroes();
    virtual ~BQGameHeroes() = default;

    void readSettings();
    engine::ValueMap newState(const engine::ValueMap& config) const;
    const engine::ValueMap& stateOf(int index) const;
    // The hero's state to change; null (logged) for a hero the settings do not list.
    engine::ValueMap* mutableState(int index, const char* operation);
    // The hero's state to change; null for a hero the settings do not list.
    engine::ValueMap* ownState(int index);
    const engine::ValueMap& configOf(int index) const;
    // The hero's upgradable skill entry with that key; null when none.
    const engine::ValueMap* upgradableSkill(int index, const std::string& skillKey) const;
    // The list entry a per-level reader asks for, clamped to the list (logged when clamped).
    int levelXpEntry(int entry, const char* reader) const;
    float multiplier(const char* list, int distance) const;

    engine::ValueMap _settings;
    // Shared with the saves on their way; a state still shared is copied before it changes.
    std::map<int, std::shared_ptr<engine::ValueMap>> _states;
    std::map<int, engine::ValueMap> _configs;
    std::map<std::string, int> _heroIndices;
    int _selectedHero = 0;
};
