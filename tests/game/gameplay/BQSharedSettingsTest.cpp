/*
 * Checks a settings map that several holders read together until one of them writes. Copying a
 * holder of a shared map copies only the pointer; the first write gives the writer its own map,
 * and later writes change that one in place. Most checks compare addresses, since equal values
 * alone could not tell sharing from copying.
 */
#include "game/gameplay/BQSharedSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using engine::Value;
using engine::ValueMap;

namespace {

// The nested "part" is there to show that a write deep inside the map is kept from the other
// sharers too.
std::shared_ptr<const ValueMap> sample()
{
    return std::make_shared<const ValueMap>(
        ValueMap{{"gold", Value(5)}, {"part", Value(ValueMap{{"range", Value(100)}})}});
}

TEST(BQSharedSettingsTest, SharersReadOneMapUntilOneChangesItsOwn)
{
    const std::shared_ptr<const ValueMap> map = sample();
    BQSharedSettings first;
    first.share(map);
    BQSharedSettings second = first;
    EXPECT_EQ(&first.get(), map.get());
    EXPECT_EQ(&second.get(), map.get());
    EXPECT_TRUE(first.isShared());

    // This first write makes the copy. The nested edit on the next line then works on the same
    // copy, so both changes end up together in it.
    first["gold"] = Value(9);
    first.edit().at("part").asValueMap()["range"] = Value(150);
    EXPECT_FALSE(first.isShared());
    EXPECT_NE(&first.get(), map.get());
    EXPECT_EQ(first.at("gold").asInt(), 9);
    EXPECT_EQ(first.at("part").asValueMap().at("range").asInt(), 150);
    EXPECT_EQ(second.at("gold").asInt(), 5) << "the other sharer";
    EXPECT_EQ(second.at("part").asValueMap().at("range").asInt(), 100);
    EXPECT_EQ(map->at("gold").asInt(), 5) << "the shared map itself";

    // Once its own, the map changes in place: no copy per change.
    const ValueMap* own = &first.get();
    first.erase("gold");
    EXPECT_EQ(&first.get(), own);
    EXPECT_EQ(first.count("gold"), 0u);
}

TEST(BQSharedSettingsTest, ACopyOfAChangedMapIsNotChangedByItsSource)
{
    BQSharedSettings source;
    source = ValueMap{{"gold", Value(5)}};
    // The source owns its map here, so copying it has to make a second map at once; the two
    // addresses differ before anything is written.
    BQSharedSettings copy = source;
    EXPECT_NE(&copy.get(), &source.get());
    source["gold"] = Value(7);
    EXPECT_EQ(copy.at("gold").asInt(), 5);
    // Handing the map out makes it shared again, so the next write must not reach it: the handed
    // map keeps 7 while the source moves on to 8.
    const std::shared_ptr<const ValueMap> handed = source.shared();
    source["gold"] = Value(8);
    EXPECT_EQ(handed->at("gold").asInt(), 7);
    copy["gold"] = Value(6);
    EXPECT_EQ(source.at("gold").asInt(), 8);
}

TEST(BQSharedSettingsTest, APartIsSharedWhileTheWholeIsAndCopiedAfter)
{
    BQSharedSettings whole;
    whole.share(sample());
    const ValueMap& part = whole.at("part").asValueMap();
    const std::shared_ptr<const ValueMap> shared = whole.sharedPart(part);
    // While the whole is shared, its part can be handed out without a copy, as a pointer into the
    // shared map.
    EXPECT_EQ(shared.get(), &part);

    whole["part"].asValueMap()["range"] = Value(1);
    EXPECT_EQ(shared->at("range").asInt(), 100) << "the part outlives the change and keeps its values";
    const std::shared_ptr<const ValueMap> copied = whole.sharedPart(whole.at("part").asValueMap());
    // The whole now owns its map and will change it in place, so the part has to be a copy; it
    // keeps 1 when the whole goes on to 2.
    EXPECT_NE(copied.get(), &whole.at("part").asValueMap());
    whole["part"].asValueMap()["range"] = Value(2);
    EXPECT_EQ(copied->at("range").asInt(), 1);
}

TEST(BQSharedSettingsTest, AMovedFromMapIsEmptyAndCanBeChangedAlone)
{
    BQSharedSettings source;
    source = ValueMap{{"gold", Value(5)}};
    BQSharedSettings moved = std::move(source);
    EXPECT_EQ(moved.at("gold").asInt(), 5);
    EXPECT_TRUE(source.empty());
    source["gold"] = Value(1);
    EXPECT_EQ(moved.at("gold").asInt(), 5);
    BQSharedSettings none;
    // A holder that was never given a map reads as an empty one and can still be written to.
    EXPECT_TRUE(none.get().empty());
    none["x"] = Value(1);
    EXPECT_EQ(none.size(), 1u);
}

} // namespace
