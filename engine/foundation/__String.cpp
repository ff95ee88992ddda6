/*
 * Keeps a std::string in a Ref object, with create() as the common path: createWithFormat() fills
 * an empty object through initWithFormatAndValist(), and clone() hands its own text back to
 * create().
 */
#include "engine/foundation/__String.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

__String::__String(const std::string& text) : _string(text) {}

__String::~__String()
{
    _string.clear();
}

__String* __String::create(const std::string& text)
{
    return createAutoreleased<__String>(text);
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* result = create(std::string());
    if (result == nullptr) return nullptr;
    va_list arguments;
    va_start(arguments, format);
    (void)result->initWithFormatAndValist(format, arguments);
    va_end(arguments);
    // A failed format still returns the object, holding the empty text it began with.
    return result;
}

bool __String::initWithFormatAndValist(const char* format, va_list arguments)
{
    if (format == nullptr) return false;
    // Measure first so long results are kept whole instead of being cut at a fixed buffer size.
    va_list measuring;
    // vsnprintf uses up the list it is given, so measuring needs its own copy.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0) return false;

    const std::size_t bufferSize = static_cast<std::size_t>(length) + 1;
    // Formatting into a separate buffer lets the arguments point into _string itself, and leaves
    // the old text in place on failure.
    char* buffer = static_cast<char*>(std::malloc(bufferSize));
    if (buffer == nullptr) return false;
    const int written = std::vsnprintf(buffer, bufferSize, format, arguments);
    if (written == length) _string.assign(buffer, static_cast<std::size_t>(written));
    std::free(buffer);
    return written == length;
}

bool __String::isEqual(const Ref* object) const
{
    // The cast gives null for a null object or another type, so both compare unequal.
    const auto* other = dynamic_cast<const __String*>(object);
    return other != nullptr && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace engine
