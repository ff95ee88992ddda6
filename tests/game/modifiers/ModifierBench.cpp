/*
 * Gives modifier tests a level with known effects and a modifier kind that writes a journal. SetUp
 * lets the object bench start, then writes and loads the effect animations, registers the "test"
 * kind and empties the journal. The level files add templates that modifiers can name, each on a
 * chosen layer so that a test can tell where an effect appeared. The helpers then place a target,
 * apply a description to it and read back what it carries.
 */
#include "tests/game/modifiers/ModifierBench.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "tests/game/support/TestEntities.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace bqtest {

namespace {

ValueMap frames(int from, int to)
{
    // Both ends count: 46 to 60 are 15 frames, which last 0.5 s at 30 frames a second.
    return ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(from)}, {"toIndex", Value(to)}};
}

} // namespace

// SetUp writes the file under this name and effect() refers to it, so the two cannot drift apart.
const char* const ModifierBench::kEffectAnimations = "fx_anim.plist";

void ModifierBench::SetUp()
{
    ObjectBench::SetUp();
    writeAssetPlist(kEffectAnimations, {{"animations", Value(ValueMap{{"fx_start", Value(frames(46, 60))},
                                                                        {"fx_loop", Value(frames(1, 30))},
                                                                        {"fx_end", Value(frames(31, 45))},
                                                                        {"fx_long", Value(frames(1, 30))}})}});
    // The file has to be written before this call can load it.
    BQUtils::loadAnimationFile(kEffectAnimations);
    BQModifierFactory::getInstance()->registerCreator("test", &createBasicInstance<TestModifier>);
    // Entries left by an earlier test would otherwise be read as this one's.
    journal().clear();
}

void ModifierBench::writeLevelFiles()
{
    ObjectBench::writeLevelFiles();
    // The other three effects are copies of this one that differ only in their layer, so the layer
    // alone tells them apart.
    const ValueMap flash{{"key", Value("fx_with_animation")}, {"animations", animations({{"run", "bench_short"}})}};
    ValueMap blood = flash;
    blood["layer"] = Value("decals");
    ValueMap pop = flash;
    pop["layer"] = Value("top");
    ValueMap burst = flash;
    burst["layer"] = Value("gameplay");
    // One second of delay and 0.5 s of fading make 1.5 s on the decals.
    const ValueMap crater{{"key", Value("decal_crater")}, {"single_frame", Value("bench_crater.png")},
                          {"delay", Value(1.0f)},         {"fadeout", Value(0.5f)},
                          {"layer", Value("decals")}};
    // Blood the unit's blood type picks ("red" for every bench unit) that stays 1.5 s.
    const ValueMap stain{{"key", Value("decal_crater")}, {"multi_frame", Value(ValueMap{{"red", Value("bench_blood_a.png")}})},
                         {"delay", Value(1.0f)},         {"fadeout", Value(0.5f)},
                         {"layer", Value("decals")}};
    const ValueMap marked{{"key", Value("test")}, {"duration", Value(5.0f)}, {"level", Value(3)}};
    writeAssetPlist("commons_settings.plist", {{"bench_crater", Value(crater)}, {"bench_flash", Value(flash)},
                                               {"bench_blood", Value(blood)}, {"bench_pop", Value(pop)},
                                               {"bench_burst", Value(burst)}, {"bench_marked", Value(marked)},
                                               {"bench_stain", Value(stain)}});
}

ValueMap ModifierBench::effect(const ValueMap& extra)
{
    ValueMap settings{{"animations", Value(ValueMap{{"animations_file", Value(kEffectAnimations)}})}};
    // An extra "animations" entry replaces the bench's file reference as a whole.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

BQUnit* ModifierBench::placeStandingUnit(int health, const ValueMap& extra, const Vec2& position)
{
    ValueMap settings{{"health", Value(health)}, {"walk_type", Value(2)}};
    // The extra settings are laid over last, so a "health" among them wins over the health
    // parameter.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return placeUnit(settings, position);
}

BQModifier* ModifierBench::apply(BQGameObject* target, const ValueMap& entry, int level, bool skipChecks,
                                 int sourceArmy)
{
    BQModifierFactory::getInstance()->applyModifiers(target, Value(entry), level, skipChecks, sourceArmy);
    // The answer is looked up on the target after the call, by the same id the entry gives. It is
    // null when nothing stays attached under that id, but a modifier from an earlier call with
    // that id is found as well.
    const std::string id = BQUtils::hasValue(entry, "id") ? BQUtils::getValue(entry, "id").asString()
                                                           : BQUtils::getValue(entry, "key").asString();
    return target->getModifier(id);
}

std::vector<std::string> ModifierBench::idsOn(BQGameObject* target)
{
    std::vector<std::string> ids;
    // A modifier attached twice is listed twice.
    for (BQModifier* modifier : target->getModifiers()) ids.push_back(modifier->getId());
    return ids;
}

std::size_t ModifierBench::objectsOnLayer(const std::string& layer) const
{
    return objectsIn(BQUtils::getGameplayLayer(layer)).size();
}

} // namespace bqtest
