#include "engine/foundation/TypeCast.h"

#include <gtest/gtest.h>

#include <thread>

using engine::castByType;

namespace {

struct Base {
    virtual ~Base() = default;
    int base = 0;
};

struct Other {
    virtual ~Other() = default;
    double other[3] = {};
};

// Other sits after Base in these objects: a cast to it moves the pointer.
struct Derived : Base, Other {
};

struct MoreDerived : Derived {
    int more = 0;
};

struct Unrelated : Base {
};

// The answer asked of a type once must be the cast's answer for every later object of that type, and so for the
// types met before and after it.
TEST(TypeCastTest, AnswersAsTheCastDoesForEveryTypeAndEveryObjectOfIt)
{
    Base plain;
    Derived derived[2];
    MoreDerived more[2];
    Unrelated unrelated[2];
    Base* objects[] = {&derived[0], &plain, &more[0], &unrelated[0], &derived[1], &more[1], &unrelated[1], &plain};
    for (int round = 0; round < 2; ++round) {
        for (Base* object : objects) {
            EXPECT_EQ(castByType<Other>(object), dynamic_cast<Other*>(object));
            EXPECT_EQ(castByType<Derived>(object), dynamic_cast<Derived*>(object));
            EXPECT_EQ(castByType<const MoreDerived>(static_cast<const Base*>(object)),
                      dynamic_cast<const MoreDerived*>(object));
        }
    }
    EXPECT_EQ(castByType<Other>(&derived[1]), static_cast<Other*>(&derived[1]));
    EXPECT_NE(static_cast<void*>(castByType<Other>(&more[1])), static_cast<void*>(&more[1]));
}

TEST(TypeCastTest, NullStaysNull)
{
    EXPECT_EQ(castByType<Derived>(static_cast<Base*>(nullptr)), nullptr);
}

// Each thread learns the types on its own; one thread's answers are right in another.
TEST(TypeCastTest, AnswersAlikeInAnotherThread)
{
    MoreDerived more;
    Unrelated unrelated;
    Other* seen[2] = {};
    std::thread other([&] {
        seen[0] = castByType<Other>(static_cast<Base*>(&more));
        seen[1] = castByType<Other>(static_cast<Base*>(&unrelated));
    });
    other.join();
    EXPECT_EQ(seen[0], static_cast<Other*>(&more));
    EXPECT_EQ(seen[1], nullptr);
    EXPECT_EQ(castByType<Other>(static_cast<Base*>(&more)), static_cast<Other*>(&more));
}

}  // namespace
