/*
 * Keeps one registry, created on first use, into which each TypeInfo built from a name and
 * function copies itself.
 */
#include "engine/foundation/ObjectFactory.h"

#include <new>

namespace engine {

namespace {
// Constant-initialised, so static TypeInfo objects elsewhere may register during start-up.
ObjectFactory* s_sharedFactory = nullptr;
} // namespace

ObjectFactory::TypeInfo::TypeInfo(const std::string& name, Instance function)
    : className(name), createFunction(function)
{
    // Creates the registry if this is the first registration, so the order in which static objects
    // are constructed does not matter.
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (factory != nullptr) factory->registerType(*this);
}

ObjectFactory::TypeInfo::~TypeInfo()
{
    className.clear();
    createFunction = nullptr;
    createCallable = nullptr;
}

ObjectFactory::ObjectFactory()
{
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (s_sharedFactory == nullptr) s_sharedFactory = new (std::nothrow) ObjectFactory();
    return s_sharedFactory;
}

void ObjectFactory::destroyInstance()
{
    // Frees every record, so pointers obtained from findType dangle afterwards.
    delete s_sharedFactory;
    s_sharedFactory = nullptr;
}

void ObjectFactory::registerType(const TypeInfo& typeInfo)
{
    _typeMap.try_emplace(typeInfo.className, typeInfo);
}

const ObjectFactory::TypeInfo* ObjectFactory::findType(const std::string& className) const
{
    auto found = _typeMap.find(className);
    // Points into the map itself; later registrations do not move it, because unordered_map keeps
    // its elements in place when it rehashes.
    return found == _typeMap.end() ? nullptr : &found->second;
}

} // namespace engine
