/*
 * Implements a tagged union that holds nothing, a number, a bool, a string or a container, where
 * the tag says which union member may be read. Strings and containers are heap objects owned by
 * the value: clear frees them, reset switches the kind, and copying and assignment build on these
 * two. Much of the assignment code handles a source that lives inside the target's own container,
 * where freeing the old content first would destroy the source. The conversions leave the value
 * unchanged and answer zero, false or something empty for a kind they cannot convert.
 */
#include "engine/foundation/Value.h"

#include "engine/foundation/MathUtil.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "engine/foundation/StringUtils.h"

namespace engine {

const Value Value::Null;
// The const container getters return references to these two objects on a kind mismatch, so the
// caller gets an empty container that outlives the call.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;

namespace {

// Narrowing a double to float relies on IEEE rounding (too large becomes infinity).
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "IEEE floating point expected");

// atoi is undefined for out-of-range text; strtol cut to 32 bits is what the C library's atoi does anyway.
int textToInt(const std::string& text) {
    // Reading stops at the first character that does not fit, and text without digits gives 0.
    // With a 64-bit long, "4294967297" is cut to 1.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

unsigned int textToUnsigned(const std::string& text) {
    // strtoul accepts a minus sign and negates in unsigned arithmetic, so "-1" gives 4294967295.
    return static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 10));
}

template <typename Number>
std::string fixedText(Number number, int fractionDigits) {
    std::ostringstream out;
    // Keeps the decimal point a dot and leaves out digit grouping. Under a global locale with a
    // decimal comma, 1.5 would otherwise come out as "1,5".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(fractionDigits) << number;
    return out.str();
}

// Equal bit patterns first, so that an infinity equals itself.
template <typename Real>
bool nearlyEqual(Real a, Real b, Real epsilon) {
    // The tolerance is absolute. With FLT_EPSILON, about 1.19e-7, the floats 0 and 1e-8 are equal,
    // while neighbouring floats near 1000 lie about 6.1e-5 apart and are not. NaN fails both
    // tests.
    return a == b || std::fabs(a - b) <= epsilon;
}

// One-sided on purpose: extra keys on the right-hand side do not matter.
template <typename Map>
bool leftEntriesFoundIn(const Map& left, const Map& right) {
    for (const auto& entry : left) {
        auto found = right.find(entry.first);
        if (found == right.end() || found->second != entry.second) return false;
    }
    return true;
}

// Below the top level the bracket follows "key: " on the same line, so a line break is needed
// first. At depth 0 getDescription has already written one.
void openBlock(std::string& out, int depth, char bracket) {
    if (depth > 0) out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += bracket;
    out += '\n';
}

void closeBlock(std::string& out, int depth, char bracket) {
    out.append(static_cast<size_t>(depth), '\t');
    out += bracket;
    out += '\n';
}

}  // namespace

Value::Value(int v) : _field{}, _type(Type::INTEGER) { _field.intVal = v; }

Value::Value(unsigned int v) : _field{}, _type(Type::UNSIGNED) { _field.unsignedVal = v; }

Value::Value(float v) : _field{}, _type(Type::FLOAT) { _field.floatVal = v; }

Value::Value(double v) : _field{}, _type(Type::DOUBLE) { _field.doubleVal = v; }

Value::Value(bool v) : _field{}, _type(Type::BOOLEAN) { _field.boolVal = v; }

// A null pointer gives a STRING with no characters, not NONE. Without this overload a literal
// would choose the bool constructor, because pointer to bool is a built-in conversion and ranks
// above one to std::string.
Value::Value(const char* v) : Value(std::string(v ? v : "")) {}

Value::Value(const std::string& v) : _field{}, _type(Type::STRING) { _field.strVal = new std::string(v); }

Value::Value(const ValueVector& v) : _field{}, _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }

Value::Value(const ValueMap& v) : _field{}, _type(Type::MAP) { _field.mapVal = new ValueMap(v); }

// Delegating to Value() gives copyFrom a valid state to reset. The object also counts as
// constructed from then on, so the destructor runs if the copy throws.
Value::Value(const Value& other) : Value() { copyFrom(other); }

Value::Value(Value&& other) noexcept : Value() { *this = std::move(other); }

Value::~Value() { clear(); }

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // A typical case is v = v.asValueVector()[0], where the source is an element of the vector
    // that v is about to drop.
    if (holdsContainer() || other.holdsContainer()) {
        // One side may live inside the other's container: copy first, so dropping the old
        // content cannot free the source halfway through.
        Value copy;
        copy.copyFrom(other);
        takeContentOf(copy);
    } else {
        // Without a container on either side neither value can lie inside the other, so the direct
        // copy is enough.
        copyFrom(other);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source before clearing, in case it lives inside this value's container.
    const Field field = other._field;
    const Type type = other._type;
    // From here the local field is the only holder of the pointer, so neither the clear below nor
    // the source's destructor can free it. The source is left as NONE.
    other._field = Field{};
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(int v) {
    // On a change of kind, clear must free a string or container before the number overwrites its
    // pointer in the union. The same kind has nothing to free.
    if (_type != Type::INTEGER) {
        clear();
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    if (_type != Type::FLOAT) {
        clear();
        _type = Type::FLOAT;
    }
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    if (_type != Type::BOOLEAN) {
        clear();
        _type = Type::BOOLEAN;
    }
    _field.boolVal = v;
    return *this;
}

// The temporary string is built before anything is dropped, so v may point into this value's own
// text.
Value& Value::operator=(const char* v) { return *this = std::string(v ? v : ""); }

Value& Value::operator=(const std::string& v) {
    std::string text(v);  // v may be a key of the map this value is about to drop
    reset(Type::STRING);
    // If the value was a STRING already, the same string object stays in place and only its
    // content changes.
    _field.strVal->swap(text);
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    // This only saves a copy: the steps below would give the same result for the value's own
    // vector.
    if (_type == Type::VECTOR && &v == _field.vectorVal) return *this;
    ValueVector copy(v);  // v may live inside this value's own container
    reset(Type::VECTOR);
    _field.vectorVal->swap(copy);
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    if (_type == Type::MAP && &v == _field.mapVal) return *this;
    ValueMap copy(v);  // v may live inside this value's own container
    reset(Type::MAP);
    _field.mapVal->swap(copy);
    return *this;
}

// Also works when v is this value's own vector: taken holds the elements, reset does nothing
// because the kind stays, and the swap puts them back.
Value& Value::operator=(ValueVector&& v) {
    ValueVector taken(std::move(v));  // taken before reset, which may destroy v
    v.clear();
    reset(Type::VECTOR);
    _field.vectorVal->swap(taken);  // the old elements go with taken
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    ValueMap taken(std::move(v));  // taken before reset, which may destroy v
    // A moved-from map is valid but its content is unspecified, so clear makes sure the caller
    // finds it empty.
    v.clear();
    reset(Type::MAP);
    _field.mapVal->swap(taken);  // the old entries go with taken
    return *this;
}

bool Value::operator==(const Value& other) const {
    // Besides saving work, this makes a value that holds NaN equal to itself.
    if (this == &other) return true;
    // Kinds are not converted for the comparison: integer 1 differs from unsigned 1 and from
    // double 1.0.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BYTE: return _field.byteVal == other._field.byteVal;
        case Type::BOOLEAN: return _field.boolVal == other._field.boolVal;
        case Type::INTEGER: return _field.intVal == other._field.intVal;
        case Type::UNSIGNED: return _field.unsignedVal == other._field.unsignedVal;
        case Type::FLOAT: return nearlyEqual(_field.floatVal, other._field.floatVal, FLT_EPSILON);
        case Type::DOUBLE: return nearlyEqual(_field.doubleVal, other._field.doubleVal, DBL_EPSILON);
        case Type::STRING: return *_field.strVal == *other._field.strVal;
        case Type::VECTOR: return *_field.vectorVal == *other._field.vectorVal;
        // Makes equality depend on the order of the operands: {a: 1} == {a: 1, b: 2} is true,
        // while the reverse is false.
        case Type::MAP: return leftEntriesFoundIn(*_field.mapVal, *other._field.mapVal);
        case Type::INT_KEY_MAP: return leftEntriesFoundIn(*_field.intKeyMapVal, *other._field.intKeyMapVal);
    }
    return false;
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

// For another kind this returns a scratch vector shared by all such calls on the thread and
// emptied by each of them. Writes to it do not reach the value, and a second mismatched call wipes
// what the first one returned.
ValueVector& Value::asValueVector() {
    if (_type == Type::VECTOR) return *_field.vectorVal;
    thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : ValueMapNull; }

// Follows the same scheme as the vector form, with its own scratch map per thread.
ValueMap& Value::asValueMap() {
    if (_type == Type::MAP) return *_field.mapVal;
    thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

// Integers keep their low 8 bits: 300 gives 44 and -1 gives 255. Reals pass through int first,
// because casting a real outside the target's range straight to unsigned char is undefined. Text
// is read as a decimal number, so "65" gives 65.
unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
        case Type::UNSIGNED: return static_cast<unsigned char>(_field.unsignedVal);
        case Type::FLOAT: return static_cast<unsigned char>(truncateSaturated<int>(_field.floatVal));
        case Type::DOUBLE: return static_cast<unsigned char>(truncateSaturated<int>(_field.doubleVal));
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return static_cast<unsigned char>(textToInt(*_field.strVal));
        default: return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        // Values above 2147483647 wrap around: 4294967295 gives -1.
        case Type::UNSIGNED: return static_cast<int>(_field.unsignedVal);
        // A plain cast of a real that does not fit an int is undefined behaviour, hence the
        // helper.
        case Type::FLOAT: return truncateSaturated<int>(_field.floatVal);
        case Type::DOUBLE: return truncateSaturated<int>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return textToInt(*_field.strVal);
        default: return 0;
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        // Negative numbers wrap modulo 2 to the 32nd: -1 gives 4294967295, and asInt on an
        // unsigned value turns it back.
        case Type::INTEGER: return static_cast<unsigned int>(_field.intVal);
        case Type::UNSIGNED: return _field.unsignedVal;
        case Type::FLOAT: return truncateSaturated<unsigned int>(_field.floatVal);
        case Type::DOUBLE: return truncateSaturated<unsigned int>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1u : 0u;
        case Type::STRING: return textToUnsigned(*_field.strVal);
        default: return 0;
    }
}

float Value::asFloat() const {
    // Every other kind goes through the double, which holds all their values exactly.
    return _type == Type::FLOAT ? _field.floatVal : static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        case Type::UNSIGNED: return _field.unsignedVal;
        // Widening is exact but shows the float's own rounding: 0.1f reads as about 0.10000000149.
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return _field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING: return utils::atof(_field.strVal->c_str());
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal != 0;
        case Type::INTEGER: return _field.intVal != 0;
        case Type::UNSIGNED: return _field.unsignedVal != 0;
        case Type::FLOAT: return _field.floatVal != 0.0f;
        case Type::DOUBLE: return _field.doubleVal != 0.0;
        case Type::BOOLEAN: return _field.boolVal;
        // Only these two spellings are false; "no", "FALSE" and "0.0" are true.
        case Type::STRING: return *_field.strVal != "0" && *_field.strVal != "false";
        default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        // A byte becomes the character with that code, so 65 gives "A", while the integer kinds
        // below give digits.
        case Type::BYTE: return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER: return std::to_string(_field.intVal);
        case Type::UNSIGNED: return std::to_string(_field.unsignedVal);
        // Fixed notation without an exponent: 1.5f gives "1.5000000", and a very small number such
        // as 1e-9 prints as zeros only.
        case Type::FLOAT: return fixedText(_field.floatVal, 7);
        case Type::DOUBLE: return fixedText(_field.doubleVal, 16);
        case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
        case Type::STRING: return *_field.strVal;
        // NONE and the containers have no text here; getDescription is the one that lists
        // container contents.
        default: return std::string();
    }
}

std::string Value::getDescription() const {
    std::string out = "\n";
    describe(out, 0);
    return out;
}

// Walks nested containers recursively, with entries one tab deeper than their brackets. A vector
// holding the integer 7 gives three lines at depth 0: "[", a tab with "0: 7", and "]". Each branch
// ends its output with a line break, so the next entry can start with its tabs.
void Value::describe(std::string& out, int depth) const {
    auto entry = [&out, depth](const std::string& key, const Value& value) {
        out.append(static_cast<size_t>(depth + 1), '\t');
        out += key;
        out += ": ";
        value.describe(out, depth + 1);
    };
    switch (_type) {
        case Type::VECTOR:
            openBlock(out, depth, '[');
            for (size_t i = 0; i < _field.vectorVal->size(); ++i) entry(std::to_string(i), (*_field.vectorVal)[i]);
            closeBlock(out, depth, ']');
            break;
        case Type::MAP:
            openBlock(out, depth, '{');
            for (const auto& item : *_field.mapVal) entry(item.first, item.second);
            closeBlock(out, depth, '}');
            break;
        case Type::INT_KEY_MAP:
            openBlock(out, depth, '{');
            for (const auto& item : *_field.intKeyMapVal) entry(std::to_string(item.first), item.second);
            closeBlock(out, depth, '}');
            break;
        default:
            out += asString();
            out += '\n';
            break;
    }
}

// These are the kinds that can hold other Values, so only they can make the source and target of
// an assignment overlap.
bool Value::holdsContainer() const {
    return _type == Type::VECTOR || _type == Type::MAP || _type == Type::INT_KEY_MAP;
}

// Leaves the value as NONE with an emptied union, so a second clear or the destructor finds
// nothing to free.
void Value::clear() noexcept {
    switch (_type) {
        case Type::STRING: delete _field.strVal; break;
        // The standard leaves open in which order a vector destroys its elements; popping them one
        // by one fixes it.
        case Type::VECTOR:
            while (!_field.vectorVal->empty()) _field.vectorVal->pop_back();  // last to first
            delete _field.vectorVal;
            break;
        case Type::MAP: delete _field.mapVal; break;
        case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
        default: break;
    }
    _field = Field{};
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // For the same kind the old content stays as it is, so callers must overwrite it or swap it
    // out.
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING: _field.strVal = new std::string(); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
        case Type::MAP: _field.mapVal = new ValueMap(); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal = new ValueMapIntKey(); break;
        default: break;
    }
    // Set after the allocation: if new throws, the value is still the NONE left by clear, and the
    // destructor has no invalid pointer to delete.
    _type = type;
}

// Straight copy; only safe when neither value lives inside the other.
void Value::copyFrom(const Value& other) {
    // Afterwards both sides have the same kind, so the pointers used below are valid. An existing
    // string or container object is assigned to, not replaced.
    reset(other._type);
    switch (other._type) {
        case Type::BYTE: _field.byteVal = other._field.byteVal; break;
        case Type::BOOLEAN: _field.boolVal = other._field.boolVal; break;
        case Type::INTEGER: _field.intVal = other._field.intVal; break;
        case Type::UNSIGNED: _field.unsignedVal = other._field.unsignedVal; break;
        case Type::FLOAT: _field.floatVal = other._field.floatVal; break;
        case Type::DOUBLE: _field.doubleVal = other._field.doubleVal; break;
        case Type::STRING: *_field.strVal = *other._field.strVal; break;
        case Type::VECTOR: *_field.vectorVal = *other._field.vectorVal; break;
        case Type::MAP: *_field.mapVal = *other._field.mapVal; break;
        case Type::INT_KEY_MAP: *_field.intKeyMapVal = *other._field.intKeyMapVal; break;
        case Type::NONE: break;
    }
}

// Moves a private copy's content into this value, keeping this value's own string or container object
// (so references to it stay valid) when the kind does not change.
void Value::takeContentOf(Value& source) {
    // For an unchanged kind the swaps below put the old content into source, where it is freed
    // together with the caller's local copy.
    reset(source._type);
    switch (source._type) {
        case Type::STRING: _field.strVal->swap(*source._field.strVal); break;
        case Type::VECTOR: _field.vectorVal->swap(*source._field.vectorVal); break;
        case Type::MAP: _field.mapVal->swap(*source._field.mapVal); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal->swap(*source._field.intKeyMapVal); break;
        // Numbers, bools and NONE own no heap object, so the union can be copied whole without two
        // values sharing a pointer.
        default: _field = source._field; break;
    }
}

}  // namespace engine
