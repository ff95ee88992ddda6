/*
 * Feeds property lists in XML and binary form to the reader, compares the value trees kind by
 * kind, and writes trees back to text and files. Binary input usually comes from running the XML
 * through libplist, so one text drives both readers, and damaged lists are made by changing single
 * bytes. The writers refuse None values and integer-key maps, which is why compaction has to come
 * before writing. The last tests go through FileUtils over a temporary root. Output capture, the
 * unsynced folder and the FileUtils instance are shared by the process, so each test puts back
 * what it changes.
 */
#include "engine/foundation/PropertyList.h"
#include "tests/engine/foundation/ValueTestAccess.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/SanitizerSupport.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GrowthOrder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

namespace {

using Type = Value::Type;

// Same kind, and numbers equal to the last bit; containers compared both ways and by size.
void expectIdentical(const Value& actual, const Value& expected, const std::string& where)
{
    // A different kind stops here, because the calls below read the value as the expected kind.
    // ASSERT leaves only this call, so in a nested tree the siblings are still compared.
    ASSERT_EQ(actual.getType(), expected.getType()) << where;
    switch (expected.getType()) {
    case Type::FLOAT:
        EXPECT_EQ(actual.asFloat(), expected.asFloat()) << where;
        break;
    case Type::DOUBLE:
        EXPECT_EQ(actual.asDouble(), expected.asDouble()) << where;
        break;
    case Type::MAP: {
        const ValueMap& a = actual.asValueMap();
        // With equal sizes and each expected key found, there can be no extra key in the actual
        // map.
        ASSERT_EQ(a.size(), expected.asValueMap().size()) << where;
        for (const auto& entry : expected.asValueMap()) {
            ASSERT_EQ(a.count(entry.first), 1u) << where << "/" << entry.first;
            expectIdentical(a.at(entry.first), entry.second, where + "/" + entry.first);
        }
        break;
    }
    case Type::VECTOR: {
        const ValueVector& a = actual.asValueVector();
        ASSERT_EQ(a.size(), expected.asValueVector().size()) << where;
        for (size_t i = 0; i < a.size(); ++i) {
            // The path grows on the way down, so a failure names its spot: "binary/list[3][0]" is
            // the 1.5 in the inner array.
            expectIdentical(a[i], expected.asValueVector()[i], where + "[" + std::to_string(i) + "]");
        }
        break;
    }
    default:
        EXPECT_EQ(actual, expected) << where;
    }
}

std::string wideDictXml()
{
    // The marker byte of a binary list can count up to 14 entries by itself. Twenty need a
    // separate count after it, so this dictionary takes the reader through the long form.
    std::string xml = "<key>wide</key><dict>";
    for (int i = 0; i < 20; ++i) xml += "<key>k" + std::to_string(i) + "</key><real>0.5</real>";
    return xml + "</dict>";
}

// A hand-written XML property list with every element kind.
std::string kindsXml()
{
    // A hex escape swallows each hex digit that follows it. The accented letter in "text" ends
    // properly because the next letter is an l; a word going on with a to f would have to be split
    // into two literals.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>int</key>\t<integer>3</integer>\n"
           "\t<key>negative</key>\t<integer>-7</integer>\n"
           "\t<key>half</key>\t<real>2.5</real>\n"
           "\t<key>tenth</key>\t<real>0.1</real>\n"
           "\t<key>yes</key>\t<true/>\n"
           "\t<key>no</key>\t<false/>\n"
           "\t<key>text</key>\t<string>h\xC3\xA9llo &amp; &lt;bye&gt;</string>\n"
           "\t<key>date</key>\t<date>2020-01-01T00:00:00Z</date>\n"
           "\t<key>data</key>\t<data>aGk=</data>\n"
           "\t<key>dict</key>\t<dict><key>inner</key><real>0.5</real><key>n</key><integer>1</integer></dict>\n"
           "\t<key>list</key>\t<array><real>0.25</real><real>0.1</real><string>x</string>"
           "<array><real>1.5</real></array></array>\n" +
           wideDictXml() +
           "\n</dict>\n</plist>\n";
}

// The same property list in the binary encoding, as libplist writes it: reals that a float holds exactly
// are stored with 32-bit precision.
std::string toBinary(const std::string& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    // Text that libplist cannot parse leaves root null and gives an empty string, which is why
    // callers check for the "bplist00" header or search for a mark before they go on.
    if (!root) return std::string();
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The length is needed, as binary lists contain zero bytes. The copy is taken before
    // libplist's buffer is freed.
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return binary;
}

Value mapValue(const ValueMap& map)
{
    // Lets the tests write nested trees in place: braces passed to this parameter can only become
    // a ValueMap, with no other Value constructor to compete.
    Value value;
    value = map;
    return value;
}

Value vectorValue(const ValueVector& vector)
{
    Value value;
    value = vector;
    return value;
}

// What the fixture reads as; `real32` is how a real that a float holds exactly reads in this encoding.
ValueMap expectedKinds(bool binary)
{
    // 0.5 is exact in a float, so it reads as FLOAT from binary and as DOUBLE from XML. 0.1 is
    // not, so it is expected as a double in both.
    const auto real32 = [binary](float f) { return binary ? Value(f) : Value(static_cast<double>(f)); };
    ValueMap wide;
    for (int i = 0; i < 20; ++i) wide["k" + std::to_string(i)] = real32(0.5f);
    // Dates and raw data come out as None values, but their keys stay in the map. A reader that
    // dropped them would fail the size comparison.
    return ValueMap{
        {"int", Value(3)},
        {"negative", Value(-7)},
        {"half", real32(2.5f)},
        {"tenth", Value(0.1)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"text", Value("h\xC3\xA9llo & <bye>")},
        {"date", Value()},
        {"data", Value()},
        {"dict", mapValue({{"inner", real32(0.5f)}, {"n", Value(1)}})},
        {"list", vectorValue({real32(0.25f), Value(0.1), Value("x"), vectorValue({real32(1.5f)})})},
        {"wide", mapValue(wide)},
    };
}

TEST(PropertyListTest, ReadsEveryElementKindFromXmlAndBinary)
{
    const std::string xml = kindsXml();
    const std::string binary = toBinary(xml);
    // Without this check a failed conversion would show up later as a puzzling difference between
    // two maps.
    ASSERT_EQ(binary.compare(0, 8, "bplist00"), 0);
    struct Case {
        const char* name;
        const std::string* bytes;
        bool binary;
    };
    for (const Case& c : {Case{"xml", &xml, false}, Case{"binary", &binary, true}}) {
        const ValueMap read = PropertyList::readValueMap(c.bytes->data(), c.bytes->size());
        expectIdentical(mapValue(read), mapValue(expectedKinds(c.binary)), c.name);
    }
}

// Keys as a binary list stores them: one byte a character (short, or longer than a count fits in the marker), or
// two (any key with a letter beyond ASCII), in dictionaries at every depth; each reads as its XML form does.
TEST(PropertyListTest, BinaryKeysOfEveryStoredFormReadAsTheirXmlForm)
{
    const std::string keys[] = {"a", "short", "a key longer than fourteen characters", "cl\xC3\xA9", "\xE2\x82\xAC uro",
                                "k-1", "k.2"};
    std::string inner;
    std::string outer;
    for (const std::string& key : keys) {
        // Each key has its own text as value, so a key that is read well but paired with the wrong
        // entry fails too.
        inner += "<key>" + key + "</key><string>" + key + "</string>";
    }
    for (const std::string& key : keys) outer += "<key>" + key + "</key><dict>" + inner + "</dict>";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + outer +
                            "<key>list</key><array><dict>" + inner + "</dict></array></dict></plist>\n";
    const std::string binary = toBinary(xml);
    ASSERT_EQ(binary.compare(0, 8, "bplist00"), 0);
    const ValueMap fromXml = PropertyList::readValueMap(xml.data(), xml.size());
    const ValueMap fromBinary = PropertyList::readValueMap(binary.data(), binary.size());
    // The seven keys plus "list".
    ASSERT_EQ(fromXml.size(), std::size(keys) + 1);
    for (const std::string& key : keys) {
        ASSERT_EQ(fromBinary.count(key), 1u) << key;
        const ValueMap& nested = fromBinary.at(key).asValueMap();
        ASSERT_EQ(nested.size(), std::size(keys)) << key;
        for (const std::string& innerKey : keys) {
            ASSERT_EQ(nested.count(innerKey), 1u) << key << " / " << innerKey;
            EXPECT_EQ(nested.at(innerKey).asString(), innerKey);
        }
    }
    // This also covers the dictionary inside the array, which the loop above does not visit.
    expectIdentical(mapValue(fromBinary), mapValue(fromXml), "binary against XML");
}

TEST(PropertyListTest, IntegersBeyondThirtyTwoBitsReadAsDoublesWithALogLine)
{
    struct Case {
        const char* text;
        Value expected;
        bool logged;
    };
    // The first two are the limits of an int, and the third is one past the upper limit.
    // 18446744073709551615 has no exact double: the literal here and the reader's result both
    // round to 2 to the power of 64. A signed reading of the same bits would give -1.
    const Case cases[] = {
        {"2147483647", Value(INT_MAX), false},
        {"-2147483648", Value(INT_MIN), false},
        {"2147483648", Value(2147483648.0), true},
        {"4102444800000", Value(4102444800000.0), true},
        {"-4102444800000", Value(-4102444800000.0), true},
        {"-9223372036854775808", Value(-9223372036854775808.0), true},
        // Unsigned values with the top bit set must not come back negative.
        {"9223372036854775808", Value(9223372036854775808.0), true},
        {"18446744073709551615", Value(18446744073709551615.0), true},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<plist><dict><key>n</key><integer>") + c.text +
                                "</integer></dict></plist>";
        for (const std::string& bytes : {xml, toBinary(xml)}) {
            bqtest::CaptureStdout capture;
            const ValueMap read = PropertyList::readValueMap(bytes.data(), bytes.size());
            const std::string output = capture.finish();
            ASSERT_EQ(read.count("n"), 1u) << c.text;
            expectIdentical(read.at("n"), c.expected, c.text);
            // Checks both directions: the log must name the number when it left the int range, and
            // must not name it when it fits.
            EXPECT_EQ(output.find(c.text) != std::string::npos, c.logged) << c.text << ": " << output;
        }
    }
}

TEST(PropertyListTest, BytesThatAreNotADictionaryReadAsAnEmptyMap)
{
    const std::string arrayRoot = "<plist><array><integer>1</integer></array></plist>";
    // The last case passes its length, since the string would otherwise end at the first zero. It
    // has a proper header but only 11 bytes, too few for the 32-byte trailer of a binary list. The
    // array lists are well formed and fail only because of their root.
    const std::string cases[] = {"", "not a property list", "<plist><dict><key>a</key>", arrayRoot,
                                 toBinary(arrayRoot), std::string("bplist00\0\0\0", 11)};
    for (const std::string& bytes : cases) {
        EXPECT_TRUE(PropertyList::readValueMap(bytes.data(), bytes.size()).empty()) << bytes;
    }
    // A null pointer with a length must be caught before the first byte is looked at.
    EXPECT_TRUE(PropertyList::readValueMap(nullptr, 10).empty());
}

// libplist would abort the process on such a string; the list is refused instead.
TEST(PropertyListTest, BinaryListWithAZeroCharacterInAStringOrKeyIsRefused)
{
    for (const char* xml : {"<plist><dict><key>k</key><string>a#b</string></dict></plist>",
                            "<plist><dict><key>k#</key><string>ab</string></dict></plist>",
                            "<plist><dict><key>k</key><string>\xC3\xA9#</string></dict></plist>"}) {
        std::string binary = toBinary(xml);
        // The '#' holds the place through the conversion, so swapping it for a zero changes no
        // length or offset. In the third list the accented letter makes libplist store two bytes a
        // character; the '#' is then 00 23, and clearing the 23 leaves a zero character.
        const size_t mark = binary.find('#');
        ASSERT_NE(mark, std::string::npos) << xml;
        // Reading the list unchanged first shows that the zero alone causes the refusal.
        const ValueMap clean = PropertyList::readValueMap(binary.data(), binary.size());
        EXPECT_EQ(clean.size(), 1u) << xml;
        binary[mark] = '\0';
        EXPECT_TRUE(PropertyList::readValueMap(binary.data(), binary.size()).empty()) << xml;
    }
}

// libplist aborts on a zero character in an XML string or key too: the list is refused with a log line.
TEST(PropertyListTest, XmlListWithAZeroByteIsRefusedWithALogLine)
{
    for (const char* xml : {"<plist><dict><key>k</key><string>a#b</string></dict></plist>",
                            "<plist><dict><key>k#</key><string>ab</string></dict></plist>",
                            "<plist><array><string>#</string></array></plist>"}) {
        std::string bytes = xml;
        // The string keeps its length, so the reader is given the bytes after the zero as well.
        bytes[bytes.find('#')] = '\0';
        // One capture spans both readers, and the log is searched once for the two calls together.
        bqtest::CaptureStdout capture;
        EXPECT_TRUE(PropertyList::readValueMap(bytes.data(), bytes.size()).empty()) << xml;
        EXPECT_TRUE(PropertyList::readValueVector(bytes.data(), bytes.size()).empty()) << xml;
        EXPECT_NE(capture.finish().find("zero byte"), std::string::npos) << xml;
    }
}

// libplist follows offsets into the header, where a string with a zero character would abort it.
TEST(PropertyListTest, BinaryListWithAnObjectOutsideTheObjectAreaIsRefused)
{
    std::string binary = toBinary("<plist><dict><key>k</key><string>ab</string></dict></plist>");
    ASSERT_EQ(PropertyList::readValueMap(binary.data(), binary.size()).size(), 1u);
    // The last 32 bytes are the trailer. Byte 6 is the size of one offset table entry, bytes 8 to
    // 15 hold the object count, and bytes 24 to 31 the position of the table, both with the high
    // byte first.
    const size_t trailer = binary.size() - 32;
    const size_t offsetSize = static_cast<unsigned char>(binary[trailer + 6]);
    size_t table = 0;
    for (int i = 0; i < 8; ++i) table = table << 8 | static_cast<unsigned char>(binary[trailer + 24 + i]);
    // The last object's offset now points at the header's "list00".
    const size_t count = static_cast<unsigned char>(binary[trailer + 15]);
    // Only the lowest byte of the last entry changes; the offsets in such a small list are below
    // 256, so the rest of the entry is zero already. At offset 2 stands 'l', 0x6C, which read as a
    // marker means a string of 12 two-byte characters.
    binary[table + (count - 1) * offsetSize + offsetSize - 1] = 2;
    EXPECT_TRUE(PropertyList::readValueMap(binary.data(), binary.size()).empty());
}

TEST(PropertyListTest, VectorReaderTakesOnlyAnArrayRoot)
{
    const std::string arrayRoot = "<plist><array><integer>1</integer><string>b</string></array></plist>";
    const ValueVector read = PropertyList::readValueVector(arrayRoot.data(), arrayRoot.size());
    expectIdentical(vectorValue(read), vectorValue({Value(1), Value("b")}), "array");
    const std::string dictRoot = "<plist><dict><key>a</key><integer>1</integer></dict></plist>";
    EXPECT_TRUE(PropertyList::readValueVector(dictRoot.data(), dictRoot.size()).empty());
}

TEST(PropertyListTest, WrittenValuesReadBackExactlyWithTheirDocumentedKindChanges)
{
    bqtest::TempDir dir;
    const std::string path = dir.file("values.plist");
    const ValueMap written{
        {"floatHalf", Value(0.5f)},
        {"floatTenth", Value(0.1f)},
        {"tenth", Value(0.1)},
        {"tiny", Value(1e-7)},
        {"huge", Value(1e300)},
        {"byte", ValueTestAccess::byte(200)},
        {"unsigned", Value(7u)},
        {"negative", Value(-5)},
        {"yes", Value(true)},
        {"text", Value("a <b> & \"c\" \xE2\x82\xAC")},
        {"nested", mapValue({{"list", vectorValue({Value(1), Value(0.1)})}})},
    };
    ASSERT_TRUE(PropertyList::writeValueMap(written, path));

    const std::string bytes = bqtest::TempDir::read(path);
    // Floats come back as doubles, and byte and unsigned values as ints. 0.1f widens to about
    // 0.10000000149, not 0.1, and the text must carry enough digits to give exactly that double
    // again. The same goes for 1e-7 and 1e300.
    const ValueMap expected{
        {"floatHalf", Value(0.5)},
        {"floatTenth", Value(static_cast<double>(0.1f))},
        {"tenth", Value(0.1)},
        {"tiny", Value(1e-7)},
        {"huge", Value(1e300)},
        {"byte", Value(200)},
        {"unsigned", Value(7)},
        {"negative", Value(-5)},
        {"yes", Value(true)},
        {"text", Value("a <b> & \"c\" \xE2\x82\xAC")},
        {"nested", mapValue({{"list", vectorValue({Value(1), Value(0.1)})}})},
    };
    expectIdentical(mapValue(PropertyList::readValueMap(bytes.data(), bytes.size())), mapValue(expected), "map");
    EXPECT_NE(bytes.find("<!DOCTYPE plist"), std::string::npos) << "written as XML";
}

TEST(PropertyListTest, EmptyMapIsWrittenAsAnEmptyDictionary)
{
    bqtest::TempDir dir;
    const std::string path = dir.file("empty.plist");
    ASSERT_TRUE(PropertyList::writeValueMap(ValueMap(), path));
    const std::string bytes = bqtest::TempDir::read(path);
    // An empty map is also what a failed read returns, so the text is checked for the empty
    // dictionary as well.
    EXPECT_NE(bytes.find("<dict/>"), std::string::npos) << bytes;
    EXPECT_TRUE(PropertyList::readValueMap(bytes.data(), bytes.size()).empty());
}

TEST(PropertyListTest, CompactionRemovesNoneAtEveryDepthAndKeepsIntKeyMaps)
{
    // The None value inside is the proof: if compaction went into integer-key maps, the comparison
    // at the end would find it gone.
    const Value intKeyMap = ValueTestAccess::intKeyMap({{1, Value()}});
    // The list has None at its front and two side by side. A loop that erases an element and then
    // steps over the next one would leave the second of the pair behind.
    ValueMap map{
        {"gone", Value()},
        {"kept", Value(1)},
        {"list", vectorValue({Value(), Value(1), Value(), Value(), mapValue({{"x", Value()}, {"y", Value(2)}}),
                              vectorValue({Value(), Value(3)})})},
        {"dict", mapValue({{"a", Value()}, {"b", Value("b")}})},
        {"intKeys", intKeyMap},
    };
    PropertyList::compactValueMap(map);

    EXPECT_EQ(map.count("gone"), 0u);
    ASSERT_EQ(map.size(), 4u);
    expectIdentical(map.at("list"), vectorValue({Value(1), mapValue({{"y", Value(2)}}), vectorValue({Value(3)})}),
                    "list");
    expectIdentical(map.at("dict"), mapValue({{"b", Value("b")}}), "dict");
    ASSERT_EQ(map.at("intKeys").getType(), Type::INT_KEY_MAP);
    EXPECT_EQ(map.at("intKeys"), intKeyMap) << "an INT_KEY_MAP is not walked";
}

// The files left in the folder, temporary ones included.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // The order of the entries is unspecified, so callers compare a single name or only the count.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(PropertyListTest, TreesAPropertyListCannotHoldFailAndLeaveTheOldFileIntact)
{
    bqtest::TempDir dir;
    const std::string oldContent = "old content";
    const std::string path = dir.write("save.plist", oldContent);
    const Value intKeyMap = ValueTestAccess::intKeyMap({{1, Value(1)}});

    // The integer-key map sits one level down, so the whole tree has to be checked before the file
    // is replaced. The next three show that these writers do not compact: a None value makes them
    // fail, on top or nested.
    EXPECT_FALSE(PropertyList::writeValueMap({{"a", Value(1)}, {"deep", mapValue({{"k", intKeyMap}})}}, path));
    EXPECT_FALSE(PropertyList::writeValueMap({{"none", Value()}}, path));
    EXPECT_FALSE(PropertyList::writeValueVector({Value(1), Value()}, path));
    EXPECT_FALSE(PropertyList::writeValueVector({mapValue({{"none", Value()}})}, path));

    EXPECT_EQ(bqtest::TempDir::read(path), oldContent);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"save.plist"});
}

// Arrays nested depth deep under the key "a" of the root dictionary, as XML text.
std::string nestedXml(int depth, const std::string& between = "")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key>";
    // The extra text goes right after each opening tag: depth 2 with "x" gives
    // <array>x<array>x</array></array>.
    for (int i = 0; i < depth; ++i) text += "<array>" + between;
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text + "</dict></plist>\n";
}

// The same as a binary property list, made by libplist (which recurses once per level to write it).
std::string nestedBinary(int depth)
{
    // Built from the inside out: the loop starts at 1 because the innermost array exists already.
    // Appending hands the inner array over to the outer one, so freeing root frees all levels.
    plist_t inner = plist_new_array();
    for (int i = 1; i < depth; ++i) {
        plist_t outer = plist_new_array();
        plist_array_append_item(outer, inner);
        inner = outer;
    }
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "a", inner);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    return binary;
}

// Levels of lists, the deepest way down.
int depthOf(const Value& value)
{
    // Anything but a list counts 0, and an empty list counts 1. A list holding a number and
    // another list of numbers gives 2.
    if (value.getType() != Type::VECTOR) return 0;
    int deepest = 0;
    for (const Value& element : value.asValueVector()) deepest = std::max(deepest, depthOf(element));
    return 1 + deepest;
}

// libplist and the conversion recurse once per level: 200,000 levels (1.4 MB of text) overflow the stack.
TEST(PropertyListTest, ContainersNestedDeeperThanTheLimitAreRefusedBeforeParsing)
{
    struct Case {
        std::string bytes;
        int depth; // read, or 0 for refused
    };
    // With the limit of 256 that the log line names, 255 arrays under the root dictionary are read
    // and 256 are refused, in either encoding.
    const int limit = static_cast<int>(PropertyList::kMaxDepth);
    // The dictionary at the root is a level too.
    const Case cases[] = {
        {nestedXml(200000), 0},
        {nestedXml(limit - 1), limit - 1},
        {nestedXml(limit), 0},
        // Comments, CDATA sections and empty elements open no level (the innermost empty list is one more of
        // the value read).
        {nestedXml(limit - 1, "<!-- <array> --><array/><string><![CDATA[<array>]]></string>"), limit},
        {nestedBinary(limit - 1), limit - 1},
        {nestedBinary(limit), 0},
    };
    for (const Case& c : cases) {
        bqtest::CaptureStdout out;
        const ValueMap map = PropertyList::readValueMap(c.bytes.data(), c.bytes.size());
        const std::string log = out.finish();
        // An empty map alone would not tell this refusal from a parse error, so the log line is
        // needed too.
        if (c.depth == 0) {
            EXPECT_TRUE(map.empty()) << c.bytes.size();
            EXPECT_NE(log.find("PropertyList: refusing a property list nested deeper than 256 levels"),
                      std::string::npos)
                << log;
            continue;
        }
        ASSERT_EQ(map.count("a"), 1u) << c.bytes.size();
        EXPECT_EQ(depthOf(map.at("a")), c.depth);
        EXPECT_EQ(log.find("nested deeper"), std::string::npos) << log;
    }
}

// A level's grid is a list of thousands of cells: a list must read in time linear in its length, in either form.
// Read element by element from the front, as by index, four times the length takes sixteen times as long.
TEST(PropertyListTest, ALongListReadsInLinearTimeInBothForms)
{
    constexpr std::uint32_t kCounts[2] = {20000, 80000};
    // Per size: the XML form and the binary form.
    std::string forms[2][2];
    for (int size = 0; size < 2; ++size) {
        plist_t list = plist_new_array();
        // The array takes over each new number. The largest value is 79999 * 7 = 559993, so it
        // fits an int when read back.
        for (std::uint32_t i = 0; i < kCounts[size]; ++i) plist_array_append_item(list, plist_new_uint(i * 7u));
        char* xml = nullptr;
        char* binary = nullptr;
        std::uint32_t xmlLength = 0;
        std::uint32_t binaryLength = 0;
        plist_to_xml(list, &xml, &xmlLength);
        plist_to_bin(list, &binary, &binaryLength);
        plist_free(list);
        forms[size][0] = std::string(xml, xmlLength);
        forms[size][1] = std::string(binary, binaryLength);
        plist_to_xml_free(xml);
        plist_to_bin_free(binary);
    }
    for (int form = 0; form < 2; ++form) {
        // AddressSanitizer's allocator moves every block it grows, and libplist's XML reader grows its list a
        // fixed step at a time: there, and only there, the library's own reading is quadratic. Read once, untimed.
        const bool timed = form == 1 || !engine::builtWithAddressSanitizer();
        double seconds[2] = {};
        for (int size = 0; size < 2; ++size) {
            const std::string& bytes = forms[size][form];
            const std::uint32_t count = kCounts[size];
            // The ASSERTs inside leave only the lambda, not the test. The untimed form still runs
            // once, so its contents are checked even where its speed is not.
            seconds[size] = bqtest::leastThreadSeconds([&] {
                const ValueVector read = PropertyList::readValueVector(bytes.data(), bytes.size());
                ASSERT_EQ(read.size(), count);
                // Looks at each 997th element and then the last, so the checks add little to the
                // time being measured.
                for (std::uint32_t i = 0; i < count; i += 997) ASSERT_EQ(read[i].asInt(), static_cast<int>(i * 7u));
                EXPECT_EQ(read.back().asInt(), static_cast<int>((count - 1) * 7u));
            }, timed ? 3 : 1);
        }
        if (!timed) continue;
        ASSERT_GT(seconds[0], 0.0);
        // Four times the length should take about four times as long. Reading with quadratic cost
        // would give about 16.
        EXPECT_LT(seconds[1] / seconds[0], bqtest::kLinearAtFourTimesTheSize)
            << (form == 0 ? "XML" : "binary") << ": " << seconds[0] << " s for " << kCounts[0] << " entries, "
            << seconds[1] << " s for " << kCounts[1];
    }
}

TEST(PropertyListTest, AtomicWriteReplacesTheFileOrLeavesEverythingAsItWas)
{
    bqtest::TempDir dir;
    const std::string path = dir.write("f.plist", "old");
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, "new", 3));
    EXPECT_EQ(bqtest::TempDir::read(path), "new");

    // dir.path() ends with a slash, so names are appended to it directly.
    const std::string folderAsTarget = dir.path() + "folder";
    std::filesystem::create_directories(folderAsTarget);
    const std::string underAFile = dir.path() + "f.plist/child";
    // Four ways to fail: no name, a name taken by a folder, a path that leads through a plain
    // file, and a folder that does not exist and is not created.
    for (const std::string& target : {std::string(), folderAsTarget, underAFile, dir.path() + "missing/x"}) {
        EXPECT_FALSE(PropertyList::writeFileAtomically(target, "x", 1)) << target;
    }
    EXPECT_EQ(bqtest::TempDir::read(path), "new");
    // The two are f.plist and the folder made above.
    EXPECT_EQ(filesIn(dir.path()).size(), 2u) << "no temporary file is left behind";
}

// A run's own folder, removed when it ends, is written unsynced: the folder and what is in it, not a sibling whose
// name begins with the folder's, and nothing once the folder is cleared.
TEST(PropertyListTest, WritesAreSyncedOutsideTheUnsyncedFolderOnly)
{
    struct Case {
        const char* path;
        bool synced;
    };
    const Case cases[] = {{"/tmp/run-1", false},           {"/tmp/run-1/", false},
                          {"/tmp/run-1/save.plist", false}, {"/tmp/run-1/a/b.plist", false},
                          {"/tmp/run-10/save.plist", true}, {"/tmp/run-", true},
                          {"/tmp", true},                   {"/var/save.plist", true},
                          {"", true}};
    // Slashes at the end do not count, so "/tmp/run-1" itself is covered. "/tmp/run-10/save.plist"
    // begins with the same text but goes on with a digit and not a slash, so it is still synced.
    PropertyList::setUnsyncedFolder("/tmp/run-1//");
    for (const Case& c : cases) EXPECT_EQ(PropertyList::syncsWritesTo(c.path), c.synced) << c.path;
    bqtest::TempDir dir;
    // Setting a folder replaces the one before; there is no list of them.
    PropertyList::setUnsyncedFolder(dir.path());
    const std::string path = dir.path() + "f.plist";
    EXPECT_TRUE(PropertyList::writeFileAtomically(path, "unsynced", 8));
    EXPECT_EQ(bqtest::TempDir::read(path), "unsynced") << "written and renamed all the same";
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
    // An empty prefix would match every path, so the empty string has to mean that no folder is
    // set. The setting outlives the test, which makes this reset necessary for the tests that
    // follow.
    PropertyList::setUnsyncedFolder(std::string());
    for (const Case& c : cases) EXPECT_TRUE(PropertyList::syncsWritesTo(c.path)) << c.path;
}

TEST(PropertyListTest, XmlTextReadsBackAsTheWrittenMapAndRefusesWhatAFileCannotHold)
{
    const ValueMap map{{"gems", Value(-30)}, {"on", Value(true)}, {"name", Value("a<b")},
                       {"levels", vectorValue({mapValue({{"stars", Value(3)}})})}};
    std::string xml;
    ASSERT_TRUE(PropertyList::toXml(map, &xml));
    // No kind changes on this trip because the map holds only ints, bools, strings and containers;
    // a float would come back as a double.
    expectIdentical(mapValue(PropertyList::readValueMap(xml.data(), xml.size())), mapValue(map), "read back");

    std::string untouched = "kept";
    // On failure the caller's string keeps its old text, so toXml may fill it only once the whole
    // map has proved writable.
    EXPECT_FALSE(PropertyList::toXml({{"none", Value()}}, &untouched));
    EXPECT_FALSE(PropertyList::toXml({{"k", ValueTestAccess::intKeyMap({{1, Value(1)}})}}, &untouched));
    EXPECT_EQ(untouched, "kept");
}

// The answer a writer thread's caller gets at once is the one toXml gives for the compacted map.
TEST(PropertyListTest, TheWritableCheckAgreesWithTheTextOfTheCompactedMap)
{
    const Value intKeys = ValueTestAccess::intKeyMap({{1, Value(1)}});
    const struct {
        const char* name;
        ValueMap map;
        bool writable;
    } cases[] = {
        {"empty", {}, true},
        {"plain", {{"gems", Value(3)}, {"name", Value("x")}, {"rate", Value(0.5)}}, true},
        {"nulls at every depth", {{"a", Value()}, {"b", vectorValue({Value(), mapValue({{"c", Value()}})})}}, true},
        {"int keys on top", {{"k", intKeys}}, false},
        {"int keys in a vector", {{"v", vectorValue({Value(1), intKeys})}}, false},
        {"int keys deep in maps", {{"m", mapValue({{"n", vectorValue({mapValue({{"k", intKeys}})})}})}}, false},
    };
    for (const auto& each : cases) {
        // Compaction works in place, so it gets a copy: isWritableOnceCompacted must judge the map
        // with its None values still inside.
        ValueMap compact = each.map;
        PropertyList::compactValueMap(compact);
        std::string xml;
        // Both answers are held against the same expected value. If one of the two learns to
        // accept or refuse a new kind, the other must follow.
        EXPECT_EQ(PropertyList::toXml(compact, &xml), each.writable) << each.name;
        EXPECT_EQ(PropertyList::isWritableOnceCompacted(each.map), each.writable) << each.name;
    }
}

// The file utilities' property-list members, over a private asset root.
class PropertyListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is set before the instance is asked for, so files never works with the root of
        // an earlier test.
        FileUtilsLinux::setResourceRoot(dir.path() + "root/");
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }
    void TearDown() override
    {
        // The instance is shared by the process and not owned by the test. Dropping it here makes
        // the next SetUp start with a new one, and files must not be used afterwards.
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
    }

    // Members are destroyed in reverse order and only after TearDown, so the temporary folder
    // still exists while the FileUtils instance is taken down.
    bqtest::ScopedHome home;
    bqtest::TempDir dir;
    FileUtils* files = nullptr;
};

TEST_F(PropertyListFileTest, ReadersResolveNamesAndAnswerEmptyForMissingEmptyOrWrongRoots)
{
    dir.write("root/levels/one.plist", "<plist><dict><key>waves</key><integer>4</integer></dict></plist>");
    dir.write("root/list.plist", "<plist><array><string>a</string></array></plist>");
    dir.write("root/empty.plist", "");
    const ValueMap level = files->getValueMapFromFile("levels/one.plist");
    ASSERT_EQ(level.count("waves"), 1u);
    EXPECT_EQ(level.at("waves"), Value(4));
    // A full path is used as it stands, while the relative name above was looked up below the
    // root.
    EXPECT_EQ(files->getValueMapFromFile(dir.path() + "root/levels/one.plist").size(), 1u);
    // The missing file, the empty file and the array root all give the same empty map, so a caller
    // cannot tell them apart by the result.
    for (const char* name : {"missing.plist", "empty.plist", "list.plist"}) {
        EXPECT_TRUE(files->getValueMapFromFile(name).empty()) << name;
    }
    expectIdentical(vectorValue(files->getValueVectorFromFile("list.plist")), vectorValue({Value("a")}), "list");
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueVectorFromFile("levels/one.plist").empty());

    const std::string text = "<plist><dict><key>on</key><true/></dict></plist>";
    EXPECT_EQ(files->getValueMapFromData(text.data(), static_cast<int>(text.size())).size(), 1u);
    // The size is a signed int here. Turned into a size_t, -1 would become the largest possible
    // length, so it has to be refused first.
    EXPECT_TRUE(files->getValueMapFromData(text.data(), -1).empty());
}

TEST_F(PropertyListFileTest, MapWriterCompactsTheCallersMapAndWriteToFileLeavesItAlone)
{
    const std::string path = dir.file("save.plist");
    const ValueMap original{{"score", Value(10)}, {"none", Value()}, {"list", vectorValue({Value(), Value(1)})}};

    // Each writer gets its own copy of the same map, so what one does to its argument cannot hide
    // what the other does.
    ValueMap viaCopy = original;
    ASSERT_TRUE(files->writeToFile(viaCopy, path));
    // The write succeeded although the map holds None values, so compaction took place on a copy:
    // all three entries and both list elements are still here.
    EXPECT_EQ(viaCopy.size(), 3u);
    EXPECT_EQ(viaCopy.at("list").asValueVector().size(), 2u);

    ValueMap callers = original;
    // This writer compacts the map it is given: "none" disappears and the list shrinks from two
    // elements to one. Callers who still need the None values must pass a copy.
    ASSERT_TRUE(files->writeValueMapToFile(callers, path));
    const ValueMap compacted{{"score", Value(10)}, {"list", vectorValue({Value(1)})}};
    expectIdentical(mapValue(callers), mapValue(compacted), "caller's map");
    expectIdentical(mapValue(files->getValueMapFromFile(path)), mapValue(compacted), "file");

    // The vector writer does not compact, so a None element makes it fail where the map writers
    // would drop it.
    EXPECT_FALSE(files->writeValueVectorToFile({Value(1), Value()}, dir.file("list.plist")));
    EXPECT_TRUE(files->writeValueVectorToFile({Value(1), Value("b")}, dir.file("list.plist")));
}

} // namespace
} // namespace engine
