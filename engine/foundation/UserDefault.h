// engine::UserDefault: the small persistent key-value store of named settings, carrying entries over from the old XML file.
#pragma once

#include "engine/foundation/Data.h"

#include <memory>
#include <string>

namespace engine {

class UserDefault {
public:
    // The one store; the first call fixes where the old XML file is looked for. Null if allocation fails.
    static UserDefault* getInstance();
    // Deletes the store after saving anything still unsaved.
    static void destroyInstance();

    virtual ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    // Each getter first moves the key out of the old XML file, if it is still there; an absent key (or a
    // stored kind that does not convert) answers the default.
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);
    int getIntegerForKey(const char* key);
    std::string getStringForKey(const char* key);

    // Each setter drops the key from the old XML file and stores the value; it is on disk when the call returns.
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Saves whatever an earlier write could not save.
    virtual void flush();
    // Removes the key from the store and from the old XML file, so the old value cannot come back.
    virtual void deleteValueForKey(const char* key);

private:
    class Store;

    UserDefault();
    Store& store();
    // The text of the key's entry in the old XML file; an entry without text is removed on the way.
    static bool findLegacyText(const char* key, std::string& text);
    // Drops the key's entry from the old XML file, if there is one.
    static void removeLegacyEntry(const char* key);

    std::unique_ptr<Store> _store;
};

} // namespace engine
