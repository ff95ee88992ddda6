/*
 * Checks the reference-counted string object: creation from text and from a format, failed
 * formatting, equality, cloning, visiting and lifetime. Objects from the create functions belong
 * to the current autorelease pool, so the tests use them without releasing them. The helper
 * isPending() looks into that pool, and reformat() turns variable arguments into the list form
 * that the string expects.
 */
#include "engine/foundation/__String.h"

#include "engine/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

using engine::__String;
using engine::PoolManager;

namespace {

// Looks only in the current pool, so the answer turns false once that pool has been cleared.
bool isPending(engine::Ref* object)
{
    return PoolManager::getInstance()->getCurrentPool()->contains(object);
}

// Not marked as printf-like, so a null format can be passed.
bool reformat(__String* text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const bool ok = text->initWithFormatAndValist(format, arguments);
    va_end(arguments);
    return ok;
}

// A reference-counted object that is not a string, for the equality test.
class Other : public engine::Ref {};

// Keeps the pointer it was given, so a test can compare identity and not just text.
class RecordingVisitor : public engine::DataVisitor {
public:
    void visit(const __String* value) override { visited = value; }
    const __String* visited = nullptr;
};

} // namespace

TEST(StringObjectTest, CreateHoldsTheTextAndIsAutoreleased)
{
    __String* text = __String::create("hello");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "hello");
    // The single reference is the one the pool will give back; the caller holds none of its own.
    EXPECT_EQ(text->getReferenceCount(), 1u);
    EXPECT_TRUE(isPending(text));
}

TEST(StringObjectTest, CreateWithFormatFormats)
{
    struct Case {
        __String* text;
        const char* expected;
    };
    const Case cases[] = {
        {__String::createWithFormat("%d-%s", 42, "x"), "42-x"},
        {__String::createWithFormat("%.2f", 1.5), "1.50"},
        {__String::createWithFormat("%05u|%-3c|", 7u, 'a'), "00007|a  |"},
        {__String::createWithFormat("%s", ""), ""},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.text, nullptr);
        EXPECT_STREQ(c.text->getCString(), c.expected);
        EXPECT_TRUE(isPending(c.text));
    }
}

TEST(StringObjectTest, CreateWithFormatKeepsLongResultsWhole)
{
    // Longer than a 100 KiB scratch buffer: the end must not be cut off.
    const std::string body(300000, 'a');
    __String* text = __String::createWithFormat("<%s|%d>", body.c_str(), 99);
    ASSERT_NE(text, nullptr);
    const std::string result = text->getCString();
    // The five extra characters are <, |, 9, 9 and >. Three of them come after the long body, so a
    // cut would show.
    EXPECT_EQ(result.size(), body.size() + 5);
    EXPECT_EQ(result, "<" + body + "|99>");
}

TEST(StringObjectTest, FailedFormattingReturnsFalseAndKeepsTheText)
{
    __String* text = __String::create("kept");
    ASSERT_NE(text, nullptr);
    // In the default "C" locale a non-ASCII wide character cannot be converted, so formatting fails.
    EXPECT_FALSE(reformat(text, "%ls", L"\u20ac"));
    EXPECT_STREQ(text->getCString(), "kept");
    // A null format is reported as a failure too and leaves the text alone.
    EXPECT_FALSE(reformat(text, nullptr));
    EXPECT_STREQ(text->getCString(), "kept");

    EXPECT_TRUE(reformat(text, "now %d", 2));
    EXPECT_STREQ(text->getCString(), "now 2");
}

TEST(StringObjectTest, CreateWithFormatThatFailsGivesAnEmptyString)
{
    // Unlike the in-place call, creation has no earlier text to keep, so the result is an empty
    // string object and not null.
    __String* text = __String::createWithFormat("%ls", L"\u20ac");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "");
}

TEST(StringObjectTest, IsEqualComparesTextsOfStringsOnly)
{
    __String* abc = __String::create("abc");
    Other other;
    struct Case {
        const engine::Ref* object;
        bool expected;
    };
    // The text with an embedded null character has five characters; a comparison that stops at the
    // null would wrongly find it equal to "abc".
    const Case cases[] = {
        {__String::create("abc"), true},
        {abc, true},
        {__String::create("abd"), false},
        {__String::create("ab"), false},
        {__String::create(std::string("abc\0d", 5)), false},
        {&other, false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(abc->isEqual(c.object), c.expected);
}

TEST(StringObjectTest, CloneIsANewAutoreleasedEqualString)
{
    __String* original = __String::create("copy me");
    __String* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->getCString(), "copy me");
    EXPECT_TRUE(copy->isEqual(original));
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_TRUE(isPending(copy));
}

TEST(StringObjectTest, CloneThroughTheClonableInterface)
{
    __String* original = __String::create("via interface");
    engine::Clonable* clonable = original;
    // Through the interface the result is not typed as a string, so the cast also proves that the
    // clone has the right class.
    auto* copy = dynamic_cast<__String*>(clonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->getCString(), "via interface");
}

TEST(StringObjectTest, AcceptVisitorVisitsThisString)
{
    __String* text = __String::create("visited");
    RecordingVisitor visitor;
    text->acceptVisitor(visitor);
    EXPECT_EQ(visitor.visited, text);
}

TEST(StringObjectTest, RetainedStringSurvivesPoolClear)
{
    __String* kept = __String::create("kept");
    // Raises the count to 2, and clearing the pool takes it back to 1. Without this the string
    // would be destroyed by the clear, and the final release() would have nothing to balance.
    kept->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_STREQ(kept->getCString(), "kept");
    kept->release();
}
