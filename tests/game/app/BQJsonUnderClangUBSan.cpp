// Built by clang with UBSan by bqjson_clang_ubsan.sh: BQJson reads and writes JSON without the sanitizer
// stopping the process, and still refuses a text nested too deep.
#include "game/app/BQJson.h"

#include <cstdio>
#include <string>

// A failed check prints its reason to stderr and returns 1, so the exit status carries the result
// and 0 means that all three checks held.
int main()
{
    engine::ValueMap map;
    map["age"] = engine::Value(16);
    map["list"] = engine::Value(engine::ValueVector{engine::Value(1.5f), engine::Value("text")});
    map["nested"] = engine::Value(engine::ValueMap{{"key", engine::Value(true)}});
    const std::string text = BQJson::toJsonString(map);

    engine::Value back;
    if (BQJson::parse(text, back) != BQJson::Reading::Read || back.getType() != engine::Value::Type::MAP) {
        std::fprintf(stderr, "the written text %s was not read back\n", text.c_str());
        return 1;
    }
    const engine::ValueMap& read = back.asValueMap();
    // The size is tested before item 1 is read: || stops at its first true operand, so a list that
    // came back too short fails here instead of being indexed past its end.
    if (read.at("age").asInt() != 16 || read.at("list").asValueVector().size() != 2 ||
        read.at("list").asValueVector()[1].asString() != "text" ||
        !read.at("nested").asValueMap().at("key").asBool()) {
        std::fprintf(stderr, "%s read back as another map\n", text.c_str());
        return 1;
    }
    engine::Value deep;
    // The brackets match, so depth is the one ground for refusing this text.
    if (BQJson::parse(std::string(100000, '[') + std::string(100000, ']'), deep) != BQJson::Reading::TooDeep) {
        std::fprintf(stderr, "a text nested 100,000 deep was not refused as too deep\n");
        return 1;
    }
    std::printf("read and written: %s\n", text.c_str());
    return 0;
}
