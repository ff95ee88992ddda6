// engine::ObjectFactory: the registry from class name to creating function that UI widget classes fill at start-up.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    // One registration; a static TypeInfo registers itself when it is constructed.
    struct TypeInfo {
        TypeInfo() = default;
        TypeInfo(const TypeInfo&) = default;
        TypeInfo& operator=(const TypeInfo&) = default;
        // Stores the name and function (no callable) and registers with the factory.
        TypeInfo(const std::string& className, Instance createFunction);
        ~TypeInfo();

        std::string className;
        Instance createFunction = nullptr;
        InstanceFunc createCallable;
    };

    // The singleton, created empty on first use; null only when allocation fails.
    static ObjectFactory* getInstance();
    // Deletes the singleton; the next getInstance starts an empty registry.
    static void destroyInstance();

    // Stores a copy under its class name; a name already registered keeps its first record.
    void registerType(const TypeInfo& typeInfo);
    // The record registered under the name, or null; read-only, nothing creates objects by name.
    const TypeInfo* findType(const std::string& className) const;

    virtual ~ObjectFactory() = default;

protected:
    ObjectFactory();

private:
    std::unordered_map<std::string, TypeInfo> _typeMap;
};

} // namespace engine
