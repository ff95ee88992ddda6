// engine::Value: the loosely typed variant (number, text, list or map) in which settings and saved data are kept.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;

class Value {
public:
    enum class Type : int {
        NONE = 0,
        BYTE,
        INTEGER,
        UNSIGNED,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    // The NONE value that lookups hand out when they find nothing.
    static const Value Null;

    constexpr Value() noexcept : _field{}, _type(Type::NONE) {}
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives the empty text.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(const ValueMap& v);
    // Deep copy: strings and containers are duplicated element by element.
    Value(const Value& other);
    // Takes over the other's storage and leaves it NONE.
    Value(Value&& other) noexcept;
    ~Value();

    // Copying into a value of the same kind reuses its string or container, so references from
    // asValueMap/asValueVector stay valid. Safe when one side lives inside the other's container.
    Value& operator=(const Value& other);
    // Drops the held content and takes over the other's storage, leaving it NONE.
    Value& operator=(Value&& other) noexcept;
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(const ValueMap& v);
    // Takes over the argument's storage and leaves it empty.
    Value& operator=(ValueVector&& v);
    Value& operator=(ValueMap&& v);

    // Map entries compare one way only: every left-hand key must be on the right with an equal value.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }

    // On another type: ValueVectorNull / ValueMapNull for const access; for non-const access a per-thread
    // scratch container that is emptied on every such call, so stray writes reach no shared state.
    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();

    // Conversions of any kind into the requested one; floats out of an integer's range saturate, NaN gives 0.
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // Multi-line text form, starting with a line feed.
    std::string getDescription() const;

private:
    // Lets tests build the BYTE and INT_KEY_MAP kinds, which no public constructor makes.
    friend class ValueTestAccess;

    // doubleVal comes first so that value-initialising the union zeroes all 8 bytes.
    union Field {
        double doubleVal;
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };
    static_assert(sizeof(Field) == 8, "the value's payload is 8 bytes");

    bool holdsContainer() const;
    void clear() noexcept;
    void reset(Type type);
    void copyFrom(const Value& other);
    void takeContentOf(Value& other);
    void describe(std::string& out, int depth) const;

    Field _field;
    Type _type;
};

}  // namespace engine
