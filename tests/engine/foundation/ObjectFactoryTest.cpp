/*
 * Registers maker functions under class names and looks them up again. Constructing a named
 * TypeInfo is itself the registration: a copy goes into the single factory, and findType then
 * answers with a pointer to that entry, or null for an unknown name. The registry lasts from test
 * to test, so the first test needs to run before the one that registers "Button", and the last one
 * empties it with destroyInstance.
 */
#include "engine/foundation/ObjectFactory.h"

#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <memory>

using engine::ObjectFactory;
using engine::Ref;

namespace {

class First : public Ref {};
class Second : public Ref {};

Ref* makeFirst() { return new First(); }
Ref* makeSecond() { return new Second(); }

} // namespace

TEST(ObjectFactoryTest, GetInstanceReturnsOneFactory)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(ObjectFactory::getInstance(), factory);
    EXPECT_EQ(factory->findType("Button"), nullptr);
}

TEST(ObjectFactoryTest, TypeInfoRegistersACopyOfItself)
{
    auto info = std::make_unique<ObjectFactory::TypeInfo>("Layout", &makeFirst);
    EXPECT_EQ(info->className, "Layout");
    EXPECT_EQ(info->createFunction, &makeFirst);
    EXPECT_FALSE(info->createCallable);
    info.reset();  // the registry keeps its own copy

    const ObjectFactory::TypeInfo* stored = ObjectFactory::getInstance()->findType("Layout");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->className, "Layout");
    ASSERT_EQ(stored->createFunction, &makeFirst);
    EXPECT_FALSE(stored->createCallable);

    Ref* made = stored->createFunction();
    EXPECT_NE(dynamic_cast<First*>(made), nullptr);
    // The maker returned a new object that nothing else holds, so the test gives up that reference
    // itself.
    made->release();
}

TEST(ObjectFactoryTest, SecondRegistrationOfANameIsIgnored)
{
    static const ObjectFactory::TypeInfo first("Button", &makeFirst);
    static const ObjectFactory::TypeInfo second("Button", &makeSecond);
    static const ObjectFactory::TypeInfo other("PageView", &makeSecond);

    ObjectFactory* factory = ObjectFactory::getInstance();
    ASSERT_NE(factory->findType("Button"), nullptr);
    // The constructors ran in order, so makeFirst came first and stays; the second registration
    // neither replaces it nor reports anything here.
    EXPECT_EQ(factory->findType("Button")->createFunction, &makeFirst);
    ASSERT_NE(factory->findType("PageView"), nullptr);
    EXPECT_EQ(factory->findType("PageView")->createFunction, &makeSecond);

    // This one is filled in by hand and passed to registerType directly, where the same rule
    // holds: the first entry for a name wins.
    ObjectFactory::TypeInfo direct;
    direct.className = "Button";
    direct.createFunction = &makeSecond;
    factory->registerType(direct);
    EXPECT_EQ(factory->findType("Button")->createFunction, &makeFirst);
}

TEST(ObjectFactoryTest, DestroyInstanceEmptiesTheRegistry)
{
    const ObjectFactory::TypeInfo info("ListView", &makeFirst);
    ASSERT_NE(ObjectFactory::getInstance()->findType("ListView"), nullptr);

    ObjectFactory::destroyInstance();
    ObjectFactory::destroyInstance();  // a second call finds nothing to delete
    // getInstance builds a new, empty factory after a destroy, so "ListView" is gone even though
    // info is still alive.
    ObjectFactory* fresh = ObjectFactory::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->findType("ListView"), nullptr);
    ObjectFactory::destroyInstance();
}
