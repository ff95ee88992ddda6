// A skill and a modifier that the tests drive and watch: each writes what happens to it into a journal as
// "<id>.<what>", and takes its answers from its settings.
#pragma once

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"
#include "game/modifiers/BQModifier.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillFactory.h"

#include <string>
#include <vector>

namespace bqtest {

using Journal = std::vector<std::string>;

inline Journal& journal()
{
    static Journal entries;
    return entries;
}

// The entries that end with the suffix (".start", ".object_removed"), in order.
inline Journal journalEntries(const std::string& suffix)
{
    Journal found;
    for (const std::string& entry : journal()) {
        if (entry.size() >= suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

// Settings it reads: "test_refuse_cancel" (an untyped skill refuses cancels), "test_remove_owner" (its update
// marks the owner removed), "test_spawn_entry" (it becomes its unit's entry skill), "test_refuse_death" (it
// takes its owner's death over).
class TestSkill : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override
    {
        if (!BQSkill::init(owner, std::move(settings))) return false;
        auto* unit = dynamic_cast<BQUnit*>(owner);
        if (unit != nullptr && BQUtils::getValue(getSettings(), "test_spawn_entry").asBool()) {
            unit->setSpawnEntrySkill(this);
        }
        return true;
    }
    bool onDeath(bool byAttack) override
    {
        write(byAttack ? "death" : "death_quiet");
        return !BQUtils::getValue(getSettings(), "test_refuse_death").asBool();
    }
    void update(float dt) override
    {
        write("update");
        if (BQUtils::getValue(getSettings(), "test_remove_owner").asBool()) getOwner()->setRemoved(true);
        BQSkill::update(dt);
    }
    void start() override
    {
        BQSkill::start();
        write("start");
    }
    void finish() override
    {
        write("finish");
        BQSkill::finish();
    }
    void execAction() override { write("act"); }
    bool cancelUntyped(bool /*force*/) override
    {
        write("cancel");
        return !BQUtils::getValue(getSettings(), "test_refuse_cancel").asBool();
    }
    void onCanceled() override { write("canceled"); }
    void onOwnerReady() override { write("ready"); }
    void onOwnerRemoved() override { write("owner_removed"); }
    void onObjectRemoved(BQGameObject* /*object*/) override { write("object_removed"); }
    void onOwnerTouched() override { write("touched"); }

    void write(const std::string& what) { journal().push_back(getId() + "." + what); }
};

// Registers TestSkill under each key.
inline void registerTestSkill(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        BQSkillFactory::getInstance()->registerCreator(key, &createBasicInstance<TestSkill>);
    }
}

// Settings it reads: "test_refuse_touch" (canBeApplied answers false).
class TestModifier : public BQModifier {
public:
    void update() override { journal().push_back(getId() + ".update"); }
    void remove() override
    {
        journal().push_back(getId() + ".remove");
        BQModifier::remove();
    }
    bool canBeApplied() override { return !BQUtils::getValue(getSettings(), "test_refuse_touch").asBool(); }
};

// A test modifier made on the target and attached to it, as the modifier factory attaches its kinds.
inline TestModifier* attachTestModifier(BQGameObject* target, const engine::ValueMap& settings)
{
    auto* modifier = static_cast<TestModifier*>(createBasicInstance<TestModifier>(target, settings));
    target->addModifier(modifier);
    return modifier;
}

} // namespace bqtest
