/*
 * Keeps named settings in a property-list dictionary and carries entries over from an older XML
 * file as their keys are touched. A getter looks in the XML file first; a usable hit there is
 * converted and passed to the matching setter, which deletes the XML entry and writes the
 * dictionary out. Otherwise the answer comes from the dictionary in memory, loaded at the first
 * key access, and for numbers and text it passes through a Value that converts between kinds. The
 * instance pointer and the XML path are file-level statics without a lock, so callers must not use
 * them from several threads at once.
 */
#include "engine/foundation/UserDefault.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/PropertyList.h"
#include "engine/foundation/Value.h"

#include <plist/plist.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr const char* kStoreFileName = "UserDefault.plist";

// Owned by this file: after destroyInstance the next getInstance builds a new object, which reads
// the store from disk again.
UserDefault* s_userDefault = nullptr;
// Set by the first getInstance and kept across destroyInstance, so later changes of the
// environment have no effect. While it is empty, LegacyFile finds nothing.
std::string s_legacyPath;
bool s_legacyPathSet = false;

// The per-user caches folder of this program: $XDG_CACHE_HOME/bq7 (or ~/.cache/bq7).
std::string cachesFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Relative values are invalid for this variable and are ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/bq7";
    // An unset or empty HOME falls back to the password database; without a record there, the
    // result is "/.cache/bq7".
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "";
    }
    return std::string(home) + "/.cache/bq7";
}

// One access to the old XML store: the file parsed, and its first entry named after the key.
class LegacyFile {
public:
    explicit LegacyFile(const char* key);
    tinyxml2::XMLElement* entry() const { return _entry; }
    // Deletes the entry and writes the rest of the document back.
    void removeEntry();

private:
    // The first argument turns on entity decoding; the whitespace mode keeps runs of spaces in
    // stored strings instead of collapsing them.
    tinyxml2::XMLDocument _document{true, tinyxml2::PRESERVE_WHITESPACE};
    // Points into _document, which owns the node, so it must not outlive this object. Null means
    // there is nothing to carry over.
    tinyxml2::XMLElement* _entry = nullptr;
};

// Reads and parses the file anew for each lookup, so no parsed copy can go stale between two
// calls. The getters and setters pay for this until the old file is gone; from then on the
// existence test ends the lookup early.
LegacyFile::LegacyFile(const char* key)
{
    FileUtils* files = FileUtils::getInstance();
    if (!key || !files || s_legacyPath.empty() || !files->isFileExist(s_legacyPath)) return;
    const std::string text = files->getStringFromFile(s_legacyPath);
    if (text.empty()) {
        log("can not read xml file");
        return;
    }
    _document.Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = _document.RootElement();
    if (!root) {
        log("read root node error");
        return;
    }
    // removeEntry writes back an empty root after the last entry, so the file itself disappears
    // only here, at the next lookup.
    if (!root->FirstChildElement()) {
        // Every entry has been carried over: the old store is used up.
        std::remove(s_legacyPath.c_str());
        return;
    }
    // The key is used as an element name. With duplicates the first one is taken, and a lookup
    // after its removal finds the next.
    _entry = root->FirstChildElement(key);
}

void LegacyFile::removeEntry()
{
    if (!_entry) return;
    _document.DeleteNode(_entry);
    // DeleteNode has freed the element; clearing the pointer makes a second call harmless.
    _entry = nullptr;
    // Without a FILE the printer collects the text in memory; false selects the indented form.
    tinyxml2::XMLPrinter printer(nullptr, false);
    _document.Print(&printer);
    // CStrSize counts the terminating zero, which must not reach the file: for 120 characters it
    // reports 121, and 120 bytes are written.
    if (!PropertyList::writeFileAtomically(s_legacyPath, printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1))) {
        log("UserDefault: cannot write %s", s_legacyPath.c_str());
    }
}

// The stored entry as a Value for the number and text getters; NONE for data and containers.
Value valueOfNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    // Negative numbers arrive here too, because setIntegerForKey stores them as 64-bit two's
    // complement.
    case PLIST_UINT:
        return PropertyList::integerValue(node);
    case PLIST_REAL: {
        double number = 0.0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING: {
        char* text = nullptr;
        // libplist allocates this text for the caller. Value makes its own string from it, so it
        // can be freed before returning.
        plist_get_string_val(node, &text);
        Value value(text);
        std::free(text);
        return value;
    }
    default:
        return Value();
    }
}

} // namespace

// The persistent store: a property-list dictionary in the writable folder. Every change is written through
// at once, so values survive however the program ends; a failed write is retried by flush and at destruction.
class UserDefault::Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // NONE when the key is absent or its kind has no Value form.
    Value valueForKey(const char* key);
    // Returns false and leaves out untouched when the key is absent or its entry is not data.
    bool dataForKey(const char* key, Data& out);
    // Takes the node over.
    void set(const char* key, plist_t node);
    void remove(const char* key);
    void save();

private:
    void load();

    // Null until load has run, then a dictionary node owned by this object.
    plist_t _entries = nullptr;
    std::string _path;
    // True while _entries holds a change that is not on disk; cleared only by a successful write.
    bool _dirty = false;
};

UserDefault::Store::~Store()
{
    // Must come before the free, since it serialises _entries. It does nothing if the last write
    // succeeded.
    save();
    if (_entries) plist_free(_entries);
}

namespace {

// Keeps a damaged store for inspection under the first free name beside it; nothing is overwritten.
void moveAside(const std::string& path)
{
    // Tries .damaged-1 to .damaged-999: if 1 and 2 are taken, the file becomes .damaged-3. The
    // first free name gets the only rename attempt.
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        struct stat info;
        // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
        if (::lstat(aside.c_str(), &info) == 0) continue;
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            log("UserDefault: %s is not a property list; moved to %s, starting empty", path.c_str(), aside.c_str());
        } else {
            log("UserDefault: %s is not a property list and cannot be moved aside; starting empty", path.c_str());
        }
        return;
    }
    log("UserDefault: %s is not a property list; starting empty", path.c_str());
}

} // namespace

// Called at the start of each key access, but reads the file only once. It leaves a dictionary in
// _entries whichever way the read went, so the callers use it without a test.
void UserDefault::Store::load()
{
    if (_entries) return;
    FileUtils* files = FileUtils::getInstance();
    if (files) {
        std::string folder = files->getWritablePath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        _path = folder + kStoreFileName;
        const Data bytes = files->getDataFromFile(_path);
        // Null data just means starting empty. Only bytes that were read but do not form a
        // dictionary count as damage.
        if (!bytes.isNull()) {
            _entries = PropertyList::parseTree(reinterpret_cast<const char*>(bytes.getBytes()),
                                               static_cast<std::size_t>(bytes.getSize()));
            // A well-formed property list may have an array or a single value at its root, which
            // the dictionary calls cannot work with.
            if (_entries && plist_get_node_type(_entries) != PLIST_DICT) {
                plist_free(_entries);
                _entries = nullptr;
            }
            if (!_entries) moveAside(_path);
        }
    }
    if (!_entries) _entries = plist_new_dict();
}

Value UserDefault::Store::valueForKey(const char* key)
{
    load();
    // The node still belongs to the dictionary, so it is read here and not freed.
    plist_t node = key ? plist_dict_get_item(_entries, key) : nullptr;
    return node ? valueOfNode(node) : Value();
}

bool UserDefault::Store::dataForKey(const char* key, Data& out)
{
    load();
    plist_t node = key ? plist_dict_get_item(_entries, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_DATA) return false;
    char* bytes = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    out.copy(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::int64_t>(length));
    std::free(bytes);
    return true;
}

void UserDefault::Store::set(const char* key, plist_t node)
{
    load();
    if (!key) {
        // Ownership came with the call, so the node is freed even when it cannot be stored.
        plist_free(node);
        return;
    }
    // The dictionary owns the node from here on and releases the one it replaces.
    plist_dict_set_item(_entries, key, node);
    _dirty = true;
    save();
}

void UserDefault::Store::remove(const char* key)
{
    load();
    // An absent key changes nothing, so the file is not rewritten.
    if (!key || !plist_dict_get_item(_entries, key)) return;
    plist_dict_remove_item(_entries, key);
    _dirty = true;
    save();
}

void UserDefault::Store::save()
{
    if (!_dirty || !_entries) return;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(_entries, &xml, &length);
    // The whole dictionary is written each time, so a later save, from a setter, flush or the
    // destructor, also carries the changes of an attempt that failed.
    _dirty = !(xml && PropertyList::writeFileAtomically(_path, xml, length));
    plist_to_xml_free(xml);
    if (_dirty) log("UserDefault: cannot write %s", _path.c_str());
}

UserDefault* UserDefault::getInstance()
{
    if (!s_userDefault) {
        if (!s_legacyPathSet) {
            s_legacyPath = cachesFolder() + "/UserDefault.xml";
            s_legacyPathSet = true;
        }
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    delete s_userDefault;
    s_userDefault = nullptr;
}

UserDefault::UserDefault() = default;

// Defined here because unique_ptr needs the complete Store to delete it, and the header only
// declares that class.
UserDefault::~UserDefault() = default;

UserDefault::Store& UserDefault::store()
{
    // Creating the Store reads nothing yet, so flush on an untouched object has no effect on the
    // disk.
    if (!_store) _store = std::make_unique<Store>();
    return *_store;
}

bool UserDefault::findLegacyText(const char* key, std::string& text)
{
    LegacyFile legacy(key);
    const tinyxml2::XMLElement* entry = legacy.entry();
    if (!entry) return false;
    const tinyxml2::XMLNode* child = entry->FirstChild();
    if (!child) {
        // An empty element has no value to carry over. Removing it lets the old file run empty,
        // and the getter goes on to the new store.
        legacy.removeEntry();
        return false;
    }
    // For a plain text entry the first child is the text node, whose Value is the text itself.
    text = child->Value() ? child->Value() : "";
    return true;
}

void UserDefault::removeLegacyEntry(const char* key)
{
    LegacyFile legacy(key);
    legacy.removeEntry();
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        // Only the exact text "true" counts: "1" and "TRUE" give false.
        const bool value = text == "true";
        setBoolForKey(key, value);
        // The setter has already saved; this has work to do only if that write failed.
        flush();
        return value;
    }
    const Value stored = store().valueForKey(key);
    return stored.getType() == Value::Type::NONE ? defaultValue : stored.asBool();
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        // atoi reads the leading number, so "12abc" gives 12. Text without one gives 0, not
        // defaultValue.
        const int value = std::atoi(text.c_str());
        setIntegerForKey(key, value);
        flush();
        return value;
    }
    const Value stored = store().valueForKey(key);
    return stored.getType() == Value::Type::NONE ? defaultValue : stored.asInt();
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        const auto value = static_cast<float>(std::atof(text.c_str()));
        setFloatForKey(key, value);
        flush();
        return value;
    }
    const Value stored = store().valueForKey(key);
    return stored.getType() == Value::Type::NONE ? defaultValue : stored.asFloat();
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        const double value = std::atof(text.c_str());
        setDoubleForKey(key, value);
        flush();
        return value;
    }
    const Value stored = store().valueForKey(key);
    return stored.getType() == Value::Type::NONE ? defaultValue : stored.asDouble();
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        setStringForKey(key, text);
        flush();
        return text;
    }
    const Value stored = store().valueForKey(key);
    // Other kinds are turned into text: a stored real 0.5 is returned as "0.5000000000000000".
    return stored.getType() == Value::Type::NONE ? defaultValue : stored.asString();
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, std::string());
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    std::string text;
    if (findLegacyText(key, text)) {
        unsigned char* bytes = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<std::uint32_t>(text.size()), &bytes);
        // Text that is not base64 stays in the old file.
        if (bytes) {
            Data value;
            value.fastSet(bytes, length);
            setDataForKey(key, value);
            flush();
            return value;
        }
    }
    // Also reached when the old text could not be decoded, so a value in the new store is still
    // found.
    Data stored;
    if (store().dataForKey(key, stored)) return stored;
    return defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    // Needed in each setter: the getters look in the XML file first, so an entry left there would
    // hide the new value and then replace it.
    removeLegacyEntry(key);
    store().set(key, plist_new_bool(value ? 1 : 0));
}

// As an example, -1 is handed to libplist as 18446744073709551615.
void UserDefault::setIntegerForKey(const char* key, int value)
{
    removeLegacyEntry(key);
    // libplist keeps integers as 64 unsigned bits; negatives travel as their two's complement.
    store().set(key, plist_new_uint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    removeLegacyEntry(key);
    store().set(key, plist_new_real(static_cast<double>(value)));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    removeLegacyEntry(key);
    store().set(key, plist_new_real(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    removeLegacyEntry(key);
    store().set(key, plist_new_string(value.c_str()));
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    removeLegacyEntry(key);
    // Null Data becomes an entry of length zero, so the key exists afterwards.
    const auto size = static_cast<std::uint64_t>(value.isNull() ? 0 : value.getSize());
    store().set(key, plist_new_data(reinterpret_cast<const char*>(value.getBytes()), size));
}

void UserDefault::flush()
{
    store().save();
}

void UserDefault::deleteValueForKey(const char* key)
{
    removeLegacyEntry(key);
    store().remove(key);
    // remove returns without saving when the key is absent; this still retries an earlier failed
    // write.
    flush();
}

} // namespace engine
