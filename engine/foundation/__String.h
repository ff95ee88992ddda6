// engine::__String: a reference-counted text object, mostly used through createWithFormat for one-off formatting.
#pragma once

#include "engine/foundation/Ref.h"

#include <cstdarg>
#include <string>

namespace engine {

class __String;

// Visitor over value objects; only strings accept one here.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __String* value) = 0;
};

class __String : public Ref, public Clonable {
public:
    explicit __String(const std::string& text);
    ~__String() override;

    // New autoreleased string holding the text; null when allocation fails.
    static __String* create(const std::string& text);
    // New autoreleased string holding the printf-style result; the text stays empty when formatting fails.
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the text with the formatted result, however long; false (text unchanged) when the
    // buffer cannot be allocated or the format cannot be formatted.
    bool initWithFormatAndValist(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

    // Valid while this object lives and its text is unchanged.
    const char* getCString() const { return _string.c_str(); }

    // True only for another __String with byte-for-byte the same text.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(DataVisitor& visitor);
    // New autoreleased string with the same text.
    __String* clone() const override;

private:
    std::string _string;
};

} // namespace engine
