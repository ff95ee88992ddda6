/*
 * Pins down how BQJson turns text into Value trees and back. Reading is covered by a table of
 * number ranges, by malformed and deeply nested texts, and by both entry points: parseValueMap,
 * which accepts only an object at the top, and parse, which accepts any top level and reports why
 * a text failed. Writing is compared with exact strings for each kind of Value tried, and round
 * trips show what changes on the way, such as doubles returning as floats. Several tests capture
 * stdout, because whether a problem is logged is part of the expected behaviour.
 */
#include "game/app/BQJson.h"

#include "tests/engine/foundation/ValueTestAccess.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Writes the map and reads it back.
ValueMap roundTrip(const ValueMap& map)
{
    return BQJson::parseValueMap(BQJson::toJsonString(map));
}

// For example, nested(3) gives "[[[]]]": the innermost array is empty, and the depth equals the
// number of opening brackets.
std::string nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A number as it appears in the text, the kind it must read as, and its value. The value is
// ignored when the kind is NONE.
struct NumberCase {
    const char* text;
    Value::Type type;
    double value;
};

class BQJsonNumberTest : public ::testing::TestWithParam<NumberCase> {};

} // namespace

TEST_P(BQJsonNumberTest, NumbersReadAsTheKindTheirRangeGives)
{
    const NumberCase& c = GetParam();
    // The number is wrapped in an object because parseValueMap gives an empty map for a bare
    // number.
    const ValueMap map = BQJson::parseValueMap(std::string("{\"a\":") + c.text + "}");
    // A number out of range keeps its key and holds a NONE value. The assertion stops the test
    // here if the key is gone, before at() would throw.
    ASSERT_EQ(map.count("a"), 1u) << c.text;
    const Value& a = map.at("a");
    EXPECT_EQ(a.getType(), c.type) << c.text;
    if (c.type != Value::Type::NONE) {
        // The comparison is exact, so expected floats are written as the float widened to double:
        // 0.1 reads as 0.1f, which is not the double 0.1.
        EXPECT_EQ(a.asDouble(), c.value) << c.text;
    }
}

// The rows sit on both sides of each limit. 2147483647 is the last INTEGER, 2147483648 to
// 4294967295 are UNSIGNED, and 4294967296 becomes NONE instead of turning into a float. A fraction
// or an exponent makes a FLOAT, even for the whole number 1e2. The largest float is about
// 3.4028e38, so 3.4e38 fits and 3.5e38 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, BQJsonNumberTest,
    ::testing::Values(NumberCase{"0", Value::Type::INTEGER, 0}, NumberCase{"-7", Value::Type::INTEGER, -7},
                      NumberCase{"2147483647", Value::Type::INTEGER, 2147483647.0},
                      NumberCase{"-2147483648", Value::Type::INTEGER, -2147483648.0},
                      NumberCase{"2147483648", Value::Type::UNSIGNED, 2147483648.0},
                      NumberCase{"4294967295", Value::Type::UNSIGNED, 4294967295.0},
                      NumberCase{"4294967296", Value::Type::NONE, 0},
                      NumberCase{"-2147483649", Value::Type::NONE, 0},
                      NumberCase{"1.5", Value::Type::FLOAT, 1.5}, NumberCase{"-2.25", Value::Type::FLOAT, -2.25},
                      NumberCase{"1e2", Value::Type::FLOAT, 100.0}, NumberCase{"3.4e38", Value::Type::FLOAT,
                                                                                 static_cast<double>(3.4e38f)},
                      NumberCase{"3.5e38", Value::Type::NONE, 0}, NumberCase{"-1e39", Value::Type::NONE, 0},
                      NumberCase{"0.1", Value::Type::FLOAT, static_cast<double>(0.1f)}));

TEST(BQJsonTest, ATopLevelThatIsNotAnObjectOrNotJsonGivesTheEmptyMap)
{
    // The first four texts are valid JSON with another top level. The rest are empty, cut off,
    // followed by a second document, or use extensions such as trailing commas, single quotes,
    // comments and NaN.
    for (const char* text : {"[1,2]", "3", "\"text\"", "null", "", "{", "{\"a\":1,}", "{\"a\":1} {}",
                             "{'a':1}", "{\"a\":1 /* note */}", "{\"a\":NaN}"}) {
        bqtest::CaptureStdout capture;
        EXPECT_TRUE(BQJson::parseValueMap(text).empty()) << text;
        EXPECT_EQ(capture.finish(), "") << "invalid text is not logged: " << text;
    }
    // The length is given because the text holds a zero byte: seven characters of object, the
    // zero, and one brace make 9. Without it the string would end at the zero and read as a valid
    // object.
    EXPECT_TRUE(BQJson::parseValueMap(std::string("{\"a\":1}\0{", 9)).empty()) << "nothing after the object";
}

TEST(BQJsonTest, ObjectsArraysAndScalarsReadIntoTheirValueKinds)
{
    const ValueMap map = BQJson::parseValueMap(
        R"({"s":"a\"b\u00e9","t":true,"f":false,"n":null,"v":[1,"x",[],{}],"m":{"k":{"deep":2}}})");
    EXPECT_EQ(map.at("s"), Value("a\"b\xc3\xa9"));
    EXPECT_EQ(map.at("t"), Value(true));
    EXPECT_EQ(map.at("f"), Value(false));
    EXPECT_EQ(map.at("n").getType(), Value::Type::NONE);
    const ValueVector& v = map.at("v").asValueVector();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], Value(1));
    EXPECT_EQ(v[1], Value("x"));
    // Empty containers keep their kind instead of collapsing to NONE.
    EXPECT_EQ(v[2].getType(), Value::Type::VECTOR);
    EXPECT_EQ(v[3].getType(), Value::Type::MAP);
    EXPECT_EQ(map.at("m").asValueMap().at("k").asValueMap().at("deep"), Value(2));
}

// A later duplicate is dropped, not assigned over the earlier one, both at the top level and
// inside a nested object.
TEST(BQJsonTest, TheFirstOfRepeatedKeysWins)
{
    const ValueMap map = BQJson::parseValueMap(R"({"k":1,"k":2,"o":{"x":"first","x":"second"}})");
    EXPECT_EQ(map.at("k"), Value(1));
    EXPECT_EQ(map.at("o").asValueMap().at("x"), Value("first"));
}

TEST(BQJsonTest, DeepNestingGivesTheEmptyMapWithoutExhaustingTheStack)
{
    bqtest::CaptureStdout capture;
    // A reader that recursed once per bracket without a limit could overflow the stack on this
    // text. Unlike malformed text, which is rejected silently, excessive depth is logged.
    EXPECT_TRUE(BQJson::parseValueMap("{\"a\":" + nested(100000) + "}").empty());
    EXPECT_NE(capture.finish().find("deeper than 64"), std::string::npos);
}

TEST(BQJsonTest, SixtyFourLevelsAreReadAndSixtyFiveAreNot)
{
    // The top-level object is the first level.
    const ValueMap kept = BQJson::parseValueMap("{\"a\":" + nested(63) + "}");
    ASSERT_EQ(kept.count("a"), 1u);
    const Value* level = &kept.at("a");
    // Starts at 1 for the outermost array under "a". The loop steps inward until it meets the
    // empty array, so all 63 are counted; with the enclosing object that makes 64 levels.
    int depth = 1;
    while (level->getType() == Value::Type::VECTOR && !level->asValueVector().empty()) {
        level = &level->asValueVector().front();
        ++depth;
    }
    EXPECT_EQ(depth, 63);
    EXPECT_TRUE(BQJson::parseValueMap("{\"a\":" + nested(64) + "}").empty());
    // Two objects and 63 arrays also make 65 levels, so both kinds of container count towards the
    // limit.
    EXPECT_TRUE(BQJson::parseValueMap("{\"a\":{\"b\":" + nested(63) + "}}").empty());
}

// Answers from outside come with any top level; what is not one document, or nests too deep, reads as nothing.
TEST(BQJsonTest, AnyTopLevelIsReadAndEachBadTextSaysWhy)
{
    using Reading = BQJson::Reading;
    struct Case {
        std::string text;
        Reading reading;
        Value::Type type;
    };
    // Here nothing surrounds the arrays, so nested(64) is still within the limit. The last text
    // never closes its brackets, yet the answer is TooDeep and not NotJson, because the limit is
    // reached before the end of the text.
    const Case cases[] = {
        {R"({"age": 13})", Reading::Read, Value::Type::MAP},
        {"[13]", Reading::Read, Value::Type::VECTOR},
        {"13", Reading::Read, Value::Type::INTEGER},
        {"\"x\"", Reading::Read, Value::Type::STRING},
        {"", Reading::NotJson, Value::Type::NONE},
        {"{", Reading::NotJson, Value::Type::NONE},
        {"{} []", Reading::NotJson, Value::Type::NONE},
        {std::string("{\"a\":1}\0", 8), Reading::NotJson, Value::Type::NONE},
        {nested(64), Reading::Read, Value::Type::VECTOR},
        {nested(65), Reading::TooDeep, Value::Type::NONE},
        {nested(200000), Reading::TooDeep, Value::Type::NONE},
        {std::string(200000, '['), Reading::TooDeep, Value::Type::NONE},
    };
    for (const Case& c : cases) {
        // Starts as an integer, so that finding NONE after a failed parse shows the output was
        // reset and not left as it was.
        Value value(7);
        // The texts run up to 400000 characters, so the message shows only the first 80.
        EXPECT_EQ(BQJson::parse(c.text, value), c.reading) << c.text.substr(0, 80);
        EXPECT_EQ(value.getType(), c.type) << c.text.substr(0, 80);
    }
}

TEST(BQJsonTest, AFloatIsWrittenAsItsDoubleAndReadBackAsTheSameFloat)
{
    EXPECT_EQ(BQJson::toJsonString({{"f", Value(1.5f)}}), R"({"f":1.5})");
    EXPECT_EQ(roundTrip({{"f", Value(1.5f)}}).at("f"), Value(1.5f));
    // The float nearest 0.1 is slightly larger than 0.1, and widening it to double makes the extra
    // digits visible. Narrowing them again on reading gives the same float.
    EXPECT_EQ(BQJson::toJsonString({{"f", Value(0.1f)}}), R"({"f":0.10000000149011612})");
    EXPECT_EQ(roundTrip({{"f", Value(0.1f)}}).at("f"), Value(0.1f));
    // A double loses its precision on the way back.
    EXPECT_EQ(BQJson::toJsonString({{"d", Value(0.1)}}), R"({"d":0.1})");
    // The text has a fraction, and the parser stores such numbers as FLOAT, so the result equals
    // 0.1f and not the double that was written.
    EXPECT_EQ(roundTrip({{"d", Value(0.1)}}).at("d"), Value(0.1f));
}

// Covers one kind per line with the exact text, so a change in spacing or escaping fails too. Byte
// values and maps with integer keys are built through ValueTestAccess.
TEST(BQJsonTest, EveryValueKindIsWrittenByTheTable)
{
    EXPECT_EQ(BQJson::toJsonString({{"none", Value()}}), R"({"none":null})");
    EXPECT_EQ(BQJson::toJsonString({{"byte", engine::ValueTestAccess::byte(200)}}), R"({"byte":200})");
    EXPECT_EQ(BQJson::toJsonString({{"int", Value(-3)}}), R"({"int":-3})");
    EXPECT_EQ(BQJson::toJsonString({{"uint", Value(4294967295u)}}), R"({"uint":4294967295})");
    EXPECT_EQ(BQJson::toJsonString({{"b", Value(true)}}), R"({"b":true})");
    EXPECT_EQ(BQJson::toJsonString({{"s", Value("q\"\n")}}), R"({"s":"q\"\n"})");
    EXPECT_EQ(BQJson::toJsonString({{"v", Value(ValueVector{Value(1), Value("a"), Value(ValueVector{})})}}),
              R"({"v":[1,"a",[]]})");
    EXPECT_EQ(BQJson::toJsonString({{"m", Value(ValueMap{{"k", Value(ValueMap{})}})}}), R"({"m":{"k":{}}})");
    // The writer gives null for a map with integer keys; its entries are not turned into string
    // keys.
    EXPECT_EQ(BQJson::toJsonString({{"ik", engine::ValueTestAccess::intKeyMap({{1, Value(2)}})}}),
              R"({"ik":null})");
    EXPECT_EQ(BQJson::toJsonString({}), "{}");
}

// Nested containers, empty ones included, return equal to what was written. The integer key map is
// the exception: its key "ids" survives, but the contents are lost through null.
TEST(BQJsonTest, ContainersRoundTripAndIntegerKeyMapsComeBackAsNone)
{
    const ValueMap save{{"empty", Value(ValueVector{})},
                        {"levels", Value(ValueVector{Value(ValueMap{{"stars", Value(3)}}), Value(ValueMap{})})},
                        {"name", Value("player")},
                        {"", Value(7)},
                        {"ids", engine::ValueTestAccess::intKeyMap({{4, Value("x")}})}};
    const ValueMap back = roundTrip(save);
    EXPECT_EQ(back.at("empty").getType(), Value::Type::VECTOR);
    EXPECT_TRUE(back.at("empty").asValueVector().empty());
    EXPECT_EQ(back.at("levels"), save.at("levels"));
    EXPECT_EQ(back.at("name"), Value("player"));
    EXPECT_EQ(back.at(""), Value(7)) << "an empty key is a member like any other";
    EXPECT_EQ(back.at("ids").getType(), Value::Type::NONE);
}

// JSON has no form for NaN or infinity, and the parser rejects a bare NaN. One such number written
// literally would make the whole save read as an empty map, so null stands in and only that value
// is lost.
TEST(BQJsonTest, NonFiniteNumbersAreWrittenAsNullAndTheTextStaysWhole)
{
    const ValueMap save{{"nan", Value(std::numeric_limits<float>::quiet_NaN())},
                        {"inf", Value(-std::numeric_limits<double>::infinity())},
                        {"list", Value(ValueVector{Value(std::numeric_limits<float>::infinity()), Value(2)})},
                        {"after", Value("kept")}};
    bqtest::CaptureStdout capture;
    const std::string text = BQJson::toJsonString(save);
    const std::string log = capture.finish();
    // The log names the key, so the bad value can be found.
    EXPECT_NE(log.find("\"nan\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"inf\""), std::string::npos) << log;
    const ValueMap back = BQJson::parseValueMap(text);
    // All four members must be there, which shows the text parsed as a whole, and the at() calls
    // below depend on it.
    ASSERT_EQ(back.size(), 4u) << text;
    EXPECT_EQ(back.at("nan").getType(), Value::Type::NONE);
    EXPECT_EQ(back.at("inf").getType(), Value::Type::NONE);
    // Inside a list the null keeps its place, so the 2 after it is still at index 1.
    EXPECT_EQ(back.at("list").asValueVector().at(0).getType(), Value::Type::NONE);
    EXPECT_EQ(back.at("list").asValueVector().at(1), Value(2));
    EXPECT_EQ(back.at("after"), Value("kept"));
}
