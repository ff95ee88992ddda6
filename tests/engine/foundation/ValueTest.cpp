/*
 * Pins down the behaviour of the tagged Value type: its conversions, copies and moves, assignment
 * from a value's own content, equality and printed form. Table tests loop over rows and put the
 * row's name or description into the failure output. The copy and move tests both draw on
 * oneOfEachKind, so a kind missing there goes unchecked by them. Access to a container of the
 * wrong kind leads to shared empty statics or to something separate from them, and several tests
 * check that those statics stay empty.
 */
#include "engine/foundation/Value.h"
#include "tests/engine/foundation/ValueTestAccess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueVector;
using Type = engine::Value::Type;

// Byte values and maps with integer keys are built through ValueTestAccess throughout these tests.
Value byteValue(unsigned char b) { return engine::ValueTestAccess::byte(b); }
Value intKeyMapValue(const ValueMapIntKey& m) { return engine::ValueTestAccess::intKeyMap(m); }

ValueVector ints(std::vector<int> numbers) {
    ValueVector out;
    for (int n : numbers) out.emplace_back(n);
    return out;
}

// The row with the literal "a" matters most: C++ converts a pointer to bool more readily than to
// std::string, so without a constructor for const char* it would come out as BOOLEAN.
TEST(Value, ConstructorsSetTheKind) {
    const struct {
        Value value;
        Type type;
    } cases[] = {
        {Value(), Type::NONE},
        {Value(1), Type::INTEGER},
        {Value(1u), Type::UNSIGNED},
        {Value(1.0f), Type::FLOAT},
        {Value(1.0), Type::DOUBLE},
        {Value(true), Type::BOOLEAN},
        {Value("a"), Type::STRING},
        {Value(std::string("a")), Type::STRING},
        {Value(ints({1})), Type::VECTOR},
        {Value(ValueMap{{"a", Value(1)}}), Type::MAP},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.getType(), c.type) << c.value.getDescription();
}

// Building a std::string from a null pointer is undefined, so both the constructor and the
// assignment have to catch null themselves.
TEST(Value, NullCharPointerGivesEmptyText) {
    const char* none = nullptr;
    Value constructed(none);
    EXPECT_EQ(constructed.getType(), Type::STRING);
    EXPECT_EQ(constructed.asString(), "");

    Value assigned(5);
    assigned = none;
    EXPECT_EQ(assigned.getType(), Type::STRING);
    EXPECT_EQ(assigned.asString(), "");
}

// Other tests compare against these objects by address and rely on their being empty.
TEST(Value, StaticsAreEmpty) {
    EXPECT_EQ(Value::Null.getType(), Type::NONE);
    EXPECT_TRUE(engine::ValueVectorNull.empty());
    EXPECT_TRUE(engine::ValueMapNull.empty());
}

// One value with the result expected from each conversion; the fields after the value are in the
// order in which the loop checks them.
struct ConversionRow {
    const char* name;
    Value value;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

TEST(Value, ConversionTable) {
    // Bytes keep the low eight bits of the integer: 300 gives 300 - 256 = 44, and -3.9 is cut to
    // -3 and gives 253. As unsigned, integer -1 wraps to 4294967295, but negative floats give 0.
    // Text is false for exactly "0" and "false", so "", " 0" and "False" are true. Text read as a
    // float or double stops after seven digits behind the point: "1.23456789e5" gives 1.2345678
    // because the exponent is never reached. Containers convert to zero, false or empty text.
    const ConversionRow rows[] = {
        {"none", Value(), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"byte 65", byteValue(65), 65, 65, 65u, 65.0f, 65.0, true, "A"},
        {"byte 0", byteValue(0), 0, 0, 0u, 0.0f, 0.0, false, std::string(1, '\0')},
        {"byte 200", byteValue(200), 200, 200, 200u, 200.0f, 200.0, true, std::string(1, static_cast<char>(200))},
        {"int -1", Value(-1), 255, -1, 4294967295u, -1.0f, -1.0, true, "-1"},
        {"int 300", Value(300), 44, 300, 300u, 300.0f, 300.0, true, "300"},
        {"int 0", Value(0), 0, 0, 0u, 0.0f, 0.0, false, "0"},
        {"unsigned max", Value(4294967295u), 255, -1, 4294967295u, 4294967295.0f, 4294967295.0, true, "4294967295"},
        {"unsigned 0", Value(0u), 0, 0, 0u, 0.0f, 0.0, false, "0"},
        {"float 3.9", Value(3.9f), 3, 3, 3u, 3.9f, static_cast<double>(3.9f), true, "3.9000001"},
        {"float -3.9", Value(-3.9f), 253, -3, 0u, -3.9f, static_cast<double>(-3.9f), true, "-3.9000001"},
        {"float 1.5", Value(1.5f), 1, 1, 1u, 1.5f, 1.5, true, "1.5000000"},
        {"float 2", Value(2.0f), 2, 2, 2u, 2.0f, 2.0, true, "2.0000000"},
        {"float 0", Value(0.0f), 0, 0, 0u, 0.0f, 0.0, false, "0.0000000"},
        {"double 0.1", Value(0.1), 0, 0, 0u, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double -2.5", Value(-2.5), 254, -2, 0u, -2.5f, -2.5, true, "-2.5000000000000000"},
        {"double 300.7", Value(300.7), 44, 300, 300u, 300.7f, 300.7, true, "300.6999999999999886"},
        {"bool true", Value(true), 1, 1, 1u, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0u, 0.0f, 0.0, false, "false"},
        {"text 12abc", Value("12abc"), 12, 12, 12u, 12.0f, 12.0, true, "12abc"},
        {"text abc", Value("abc"), 0, 0, 0u, 0.0f, 0.0, true, "abc"},
        {"text 3.9", Value("3.9"), 3, 3, 3u, 3.9f, 3.9, true, "3.9"},
        {"text -1", Value("-1"), 255, -1, 4294967295u, -1.0f, -1.0, true, "-1"},
        {"text 300", Value("300"), 44, 300, 300u, 300.0f, 300.0, true, "300"},
        {"text leading blank", Value(" 42"), 42, 42, 42u, 42.0f, 42.0, true, " 42"},
        {"text 0", Value("0"), 0, 0, 0u, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0, 0u, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), 0, 0, 0u, 0.0f, 0.0, true, "False"},
        {"text blank 0", Value(" 0"), 0, 0, 0u, 0.0f, 0.0, true, " 0"},
        {"text empty", Value(""), 0, 0, 0u, 0.0f, 0.0, true, ""},
        {"text 0.123456789", Value("0.123456789"), 0, 0, 0u, 0.1234567f, 0.1234567, true, "0.123456789"},
        {"text 1.23456789e5", Value("1.23456789e5"), 1, 1, 1u, 1.2345678f, 1.2345678, true, "1.23456789e5"},
        {"vector", Value(ints({7})), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(7)}}), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"int key map", intKeyMapValue({{1, Value(7)}}), 0, 0, 0u, 0.0f, 0.0, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.asByte(), row.asByte);
        EXPECT_EQ(row.value.asInt(), row.asInt);
        EXPECT_EQ(row.value.asUnsignedInt(), row.asUnsigned);
        // Compared exactly, so the expected columns must carry the rounding too: 3.9f widened to
        // double is not 3.9, which is why those rows cast the float.
        EXPECT_EQ(row.value.asFloat(), row.asFloat);
        EXPECT_EQ(row.value.asDouble(), row.asDouble);
        EXPECT_EQ(row.value.asBool(), row.asBool);
        EXPECT_EQ(row.value.asString(), row.asString);
    }
}

// Casting a floating value that does not fit the integer type is undefined in C++, so the
// conversion has to clamp first. For example 3e9 is above INT_MAX and clamps as an int, but fits
// an unsigned int and stays 3000000000. The byte matches the low eight bits of the clamped int:
// INT_MAX ends in ones and gives 255, INT_MIN ends in zeros and gives 0.
TEST(Value, OutOfRangeFloatsSaturateAndNaNGivesZero) {
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Value value;
        int asInt;
        unsigned int asUnsigned;
        unsigned char asByte;
    } cases[] = {
        {"float NaN", Value(nanF), 0, 0u, 0},
        {"double NaN", Value(std::nan("")), 0, 0u, 0},
        {"+inf", Value(inf), INT_MAX, UINT_MAX, 255},
        {"-inf", Value(-inf), INT_MIN, 0u, 0},
        {"float 3e9", Value(3e9f), INT_MAX, 3000000000u, 255},
        {"double -3e9", Value(-3e9), INT_MIN, 0u, 0},
        {"double 2^32", Value(4294967296.0), INT_MAX, UINT_MAX, 255},
        {"double 2^31-1", Value(2147483647.0), INT_MAX, 2147483647u, 255},
        {"double -2^31", Value(-2147483648.0), INT_MIN, 0u, 0},
        {"double -0.9", Value(-0.9), 0, 0u, 0},
        {"float 1e30", Value(1e30f), INT_MAX, UINT_MAX, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        EXPECT_EQ(c.value.asByte(), c.asByte);
    }
}

// The largest float is about 3.4e38, so 1e300 has no finite counterpart; the sign must survive.
TEST(Value, HugeDoubleNarrowsToInfinity) {
    EXPECT_EQ(Value(1e300).asFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value(-1e300).asFloat(), -std::numeric_limits<float>::infinity());
}

// Text wraps where floating values clamp: the double 2^32 gives UINT_MAX in the saturation test.
// The unsigned result depends on a 64-bit long, since strtoul with a 32-bit long would return its
// maximum for this input.
TEST(Value, OutOfRangeTextWrapsLikeTheCLibrary) {
    // 2^32 + 5: strtoul's low 32 bits, and atoi's 32-bit cut of the same number.
    EXPECT_EQ(Value("4294967301").asUnsignedInt(), 5u);
    EXPECT_EQ(Value("4294967301").asInt(), 5);
}

// A new kind has to be added here to be covered by the copy and move tests. The containers hold
// further values, so copying has to recurse.
std::vector<Value> oneOfEachKind() {
    return {Value(),
            byteValue(9),
            Value(-4),
            Value(4u),
            Value(2.5f),
            Value(2.25),
            Value(true),
            Value("text"),
            Value(ValueVector{Value(1), Value("x")}),
            Value(ValueMap{{"k", Value(ints({1, 2}))}}),
            intKeyMapValue({{3, Value("three")}})};
}

TEST(Value, CopyKeepsKindAndContent) {
    for (const Value& original : oneOfEachKind()) {
        SCOPED_TRACE(original.getDescription());
        Value constructed(original);
        // Starting as a float makes the assignment change kind in all rounds but the float one, so
        // the old content has to be replaced along with the type.
        Value assigned(7.0f);
        assigned = original;
        for (const Value* copy : {&constructed, &assigned}) {
            EXPECT_EQ(copy->getType(), original.getType());
            EXPECT_TRUE(*copy == original);
            // Equality alone would miss entries lost from a copied map, because it ignores extra
            // keys on the right side. The printed form shows them.
            EXPECT_EQ(copy->getDescription(), original.getDescription());
        }
    }
}

TEST(Value, MoveKeepsKindAndEmptiesSource) {
    for (const Value& original : oneOfEachKind()) {
        SCOPED_TRACE(original.getDescription());
        Value source(original);
        Value constructed(std::move(source));
        // Reading the moved-from value is deliberate: a move promises to leave NONE behind, not
        // merely some valid state.
        EXPECT_EQ(source.getType(), Type::NONE);
        EXPECT_EQ(constructed.getType(), original.getType());
        EXPECT_TRUE(constructed == original);

        // Holds text at first, so the move assignment has to give up existing storage before it
        // takes over the new content.
        Value assigned("old");
        assigned = std::move(constructed);
        EXPECT_EQ(constructed.getType(), Type::NONE);
        EXPECT_EQ(assigned.getType(), original.getType());
        EXPECT_TRUE(assigned == original);
    }
}

TEST(Value, CopyIsDeepAndMoveHandsOverStorage) {
    Value original(ValueMap{{"list", Value(ints({1}))}});
    Value copy(original);
    // Changes a list two levels down, which a copy sharing its inner containers would pass on to
    // the original.
    copy.asValueMap()["list"].asValueVector().emplace_back(2);
    copy.asValueMap()["extra"] = 3;
    EXPECT_EQ(original.asValueMap().size(), 1u);
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);

    const ValueMap* storage = &original.asValueMap();
    Value moved(std::move(original));
    // The map keeps its address, so a move passes on the allocated container itself and references
    // into it stay valid.
    EXPECT_EQ(&moved.asValueMap(), storage);
}

TEST(Value, StringCopyOwnsItsTextAndMoveLeavesSourceNone) {
    Value a("hello");
    Value b(a);
    // Changing the copy must leave the original's text alone, which would fail if both shared one
    // buffer.
    b = "changed";
    EXPECT_EQ(a.asString(), "hello");
    EXPECT_EQ(b.asString(), "changed");

    Value c(std::move(a));
    EXPECT_EQ(a.getType(), Type::NONE);
    EXPECT_EQ(a.asString(), "");
    EXPECT_EQ(c.asString(), "hello");
}

TEST(Value, TypedAssignmentSetsKind) {
    // One value passes through the kinds in turn, so each change has to release what the previous
    // kind held, from the first map to the last vector.
    Value v(ValueMap{{"a", Value(1)}});
    v = 5;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);
    v = 2.5f;
    EXPECT_EQ(v.getType(), Type::FLOAT);
    EXPECT_EQ(v.asFloat(), 2.5f);
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    EXPECT_TRUE(v.asBool());
    v = "txt";
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "txt");
    v = std::string("str");
    EXPECT_EQ(v.asString(), "str");
    v = ints({1, 2});
    EXPECT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    v = ValueMap{{"b", Value(2)}};
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("b").asInt(), 2);
}

TEST(Value, ContainerMoveAssignmentEmptiesArgument) {
    ValueVector list = ints({1, 2, 3});
    Value v(ints({9}));
    v = std::move(list);
    // The standard leaves a moved-from container in an unspecified state, but callers here may
    // count on an empty one. The first move replaces a vector with a vector, the second changes
    // the kind.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(v.asValueVector().size(), 3u);
    EXPECT_EQ(v.asValueVector()[2].asInt(), 3);

    ValueMap map{{"a", Value(1)}};
    v = std::move(map);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);
}

TEST(Value, SameKindAssignmentKeepsContainerReferences) {
    Value v(ValueMap{{"a", Value(1)}});
    // This reference is held across both assignments. Assigning a map to a value that already is a
    // map has to reuse the container, or the reference would dangle.
    ValueMap& map = v.asValueMap();
    v = ValueMap{{"b", Value(2)}};
    EXPECT_EQ(&v.asValueMap(), &map);
    const Value other(ValueMap{{"c", Value(3)}});
    v = other;
    EXPECT_EQ(&v.asValueMap(), &map);
    // The content is replaced, not merged: "a" and "b" are gone and "c" alone remains.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count("c"), 1u);

    Value list(ints({1}));
    ValueVector& elements = list.asValueVector();
    list = ints({4, 5});
    EXPECT_EQ(&list.asValueVector(), &elements);
    EXPECT_EQ(elements.size(), 2u);
}

TEST(Value, SelfAssignmentKeepsContent) {
    Value v(ValueMap{{"a", Value("x")}});
    Value& alias = v;
    v = alias;
    EXPECT_EQ(v.asValueMap().at("a").asString(), "x");
    v = std::move(alias);
    EXPECT_EQ(v.asValueMap().at("a").asString(), "x");
    // The argument is the very map that v owns. Clearing the target before copying would empty the
    // source as well, so the container overloads need their own check for this.
    v = v.asValueMap();
    EXPECT_EQ(v.asValueMap().at("a").asString(), "x");
    // The same for the move overload, which would otherwise empty its argument and with it the
    // value.
    v = std::move(v.asValueMap());
    EXPECT_EQ(v.asValueMap().at("a").asString(), "x");
}

// Walking down a tree by assigning a child to its parent must not read freed storage.
TEST(Value, AssigningFromInsideOwnContainer) {
    Value v(ValueMap{{"inner", Value(ValueMap{{"n", Value(4)}})}, {"s", Value("leaf")}});
    // The source lives inside the map that the assignment is about to replace. Its content has to
    // be secured before the old map is released.
    v = v.asValueMap()["inner"];
    ASSERT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("n").asInt(), 4);

    Value w(ValueMap{{"s", Value("leaf")}});
    w = w.asValueMap()["s"];
    EXPECT_EQ(w.asString(), "leaf");

    Value list(ValueVector{Value(ints({1, 2})), Value(3)});
    list = list.asValueVector()[0];
    ASSERT_EQ(list.getType(), Type::VECTOR);
    EXPECT_EQ(list.asValueVector().size(), 2u);

    Value keyed(ValueMap{{"key", Value(1)}});
    // Here the source is a key, a std::string stored in the map itself, so the string assignment
    // needs the same care when it changes the kind.
    keyed = keyed.asValueMap().begin()->first;
    EXPECT_EQ(keyed.asString(), "key");

    Value moved(ValueMap{{"m", Value("kept")}});
    // Moving does not avoid the problem: the element's text must be taken out before the map
    // around it is destroyed.
    moved = std::move(moved.asValueMap()["m"]);
    EXPECT_EQ(moved.asString(), "kept");
}

TEST(Value, AssigningNestedContainerOfOwnContent) {
    Value v(ValueMap{{"list", Value(ValueVector{Value("a"), Value(ints({1}))})}});
    // These go through the overloads for bare containers, not the one for Value, and the argument
    // again sits inside the storage being replaced.
    v = v.asValueMap()["list"].asValueVector();
    ASSERT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector()[0].asString(), "a");

    Value w(ValueVector{Value(ValueMap{{"k", Value("x")}})});
    w = std::move(w.asValueVector()[0].asValueMap());
    ASSERT_EQ(w.getType(), Type::MAP);
    EXPECT_EQ(w.asValueMap().at("k").asString(), "x");
}

TEST(Value, AssigningParentIntoItsOwnElement) {
    Value parent(ValueVector{Value(1), Value("b")});
    // The reverse nesting: the target is an element of the source. The copy must be complete
    // before the element changes, or it would contain itself. The result is [[1, "b"], "b"].
    parent.asValueVector()[0] = parent;
    const ValueVector& outer = parent.asValueVector();
    ASSERT_EQ(outer.size(), 2u);
    ASSERT_EQ(outer[0].getType(), Type::VECTOR);
    EXPECT_EQ(outer[0].asValueVector()[0].asInt(), 1);
    EXPECT_EQ(outer[0].asValueVector()[1].asString(), "b");
}

// Kinds must match first, so integer 1 differs from float 1. Floating values may differ by one
// epsilon: 1.0 equals 1.0 + DBL_EPSILON but not 1.0 plus twice that. Equal infinities need an
// exact comparison, since their difference is NaN. Map comparison looks up the left side's keys on
// the right and ignores further ones there, so {a} == {a, b} holds while {a, b} == {a} does not.
// Swapping the operands can therefore change the answer.
TEST(Value, Equality) {
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Value left;
        Value right;
        bool equal;
    } cases[] = {
        {"none", Value(), Value(), true},
        {"int vs float", Value(1), Value(1.0f), false},
        {"int vs unsigned", Value(1), Value(1u), false},
        {"int", Value(7), Value(7), true},
        {"int differs", Value(7), Value(8), false},
        {"unsigned", Value(7u), Value(7u), true},
        {"byte", byteValue(3), byteValue(3), true},
        {"byte differs", byteValue(3), byteValue(4), false},
        {"bool", Value(true), Value(true), true},
        {"bool differs", Value(true), Value(false), false},
        {"float within epsilon", Value(1.0f), Value(1.0000001f), true},
        {"float beyond epsilon", Value(1.0f), Value(1.0000003f), false},
        {"float NaN", Value(nanF), Value(nanF), false},
        {"float infinity", Value(std::numeric_limits<float>::infinity()),
         Value(std::numeric_limits<float>::infinity()), true},
        {"double within epsilon", Value(1.0), Value(1.0 + DBL_EPSILON), true},
        {"double beyond epsilon", Value(1.0), Value(1.0 + 2 * DBL_EPSILON), false},
        {"double NaN", Value(std::nan("")), Value(std::nan("")), false},
        {"double infinities", Value(inf), Value(-inf), false},
        {"text", Value("ab"), Value("ab"), true},
        {"text prefix", Value("a"), Value("ab"), false},
        {"text inner zero", Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
        {"vector", Value(ints({1, 2})), Value(ints({1, 2})), true},
        {"vector shorter", Value(ints({1})), Value(ints({1, 2})), false},
        {"vector longer", Value(ints({1, 2})), Value(ints({1})), false},
        {"vector order", Value(ints({1, 2})), Value(ints({2, 1})), false},
        {"map extra keys on right", Value(ValueMap{{"a", Value(1)}}),
         Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}), true},
        {"map extra keys on left", Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}),
         Value(ValueMap{{"a", Value(1)}}), false},
        {"map value differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(2)}}), false},
        {"map key differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"b", Value(1)}}), false},
        {"map nested", Value(ValueMap{{"v", Value(ints({1}))}}), Value(ValueMap{{"v", Value(ints({1}))}}), true},
        {"int key map extra on right", intKeyMapValue({{1, Value(1)}}),
         intKeyMapValue({{1, Value(1)}, {2, Value(2)}}), true},
        {"int key map extra on left", intKeyMapValue({{1, Value(1)}, {2, Value(2)}}),
         intKeyMapValue({{1, Value(1)}}), false},
        {"map vs int key map", Value(ValueMap{}), intKeyMapValue({}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // Inequality must be the exact negation of equality, also for NaN and for maps with extra
        // keys.
        EXPECT_EQ(c.left != c.right, !c.equal);
    }
}

TEST(Value, NaNEqualsOnlyItself) {
    const Value nan(std::nan(""));
    const Value& same = nan;
    // The same object equals itself before its content is looked at, while a copy is compared by
    // number, and NaN equals no number.
    EXPECT_TRUE(nan == same);
    EXPECT_FALSE(nan == Value(nan));
}

// The text begins and ends with a line break. A nested container starts on a line of its own below
// its key or index, one tab deeper per level. The maps have at most one entry, so the expected
// text does not depend on the order of iteration.
TEST(Value, Description) {
    const struct {
        const char* name;
        Value value;
        std::string text;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"int", Value(-5), "\n-5\n"},
        {"float", Value(1.5f), "\n1.5000000\n"},
        {"bool", Value(true), "\ntrue\n"},
        {"text", Value("hi"), "\nhi\n"},
        {"empty map", Value(ValueMap{}), "\n{\n}\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"nested vector", Value(ValueVector{Value(1), Value(ints({2}))}),
         "\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n"},
        {"map of vector", Value(ValueMap{{"k", Value(ValueVector{Value(true)})}}),
         "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n"},
        {"vector of map", Value(ValueVector{Value(ValueMap{{"a", Value("b")}})}),
         "\n[\n\t0: \n\t{\n\t\ta: b\n\t}\n]\n"},
        {"int key map", intKeyMapValue({{-7, Value("x")}}), "\n{\n\t-7: x\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.text);
    }
}

// Compares addresses, not content: const access on another kind returns the shared statics
// themselves and creates nothing.
TEST(Value, ConstContainerAccessOnOtherKindGivesStatics) {
    const Value number(3);
    const Value text("abc");
    EXPECT_EQ(&number.asValueMap(), &engine::ValueMapNull);
    EXPECT_EQ(&number.asValueVector(), &engine::ValueVectorNull);
    EXPECT_EQ(&text.asValueMap(), &engine::ValueMapNull);
    EXPECT_EQ(&Value::Null.asValueVector(), &engine::ValueVectorNull);
}

TEST(Value, MutableContainerAccessOnOtherKindTouchesNothingShared) {
    Value number(3);
    ValueMap& map = number.asValueMap();
    EXPECT_TRUE(map.empty());
    // The write lands in a container that belongs neither to the number nor to the shared statics;
    // the checks below confirm both are unchanged.
    map["stray"] = 1;
    ValueVector& list = number.asValueVector();
    EXPECT_TRUE(list.empty());
    list.emplace_back(1);

    EXPECT_EQ(number.getType(), Type::INTEGER);
    EXPECT_EQ(number.asInt(), 3);
    EXPECT_TRUE(engine::ValueMapNull.empty());
    EXPECT_TRUE(engine::ValueVectorNull.empty());
    // Made after the stray writes above, so what they left behind must not show up when another
    // value is accessed.
    EXPECT_TRUE(Value().asValueMap().empty());
    EXPECT_TRUE(Value().asValueVector().empty());
}

}  // namespace
