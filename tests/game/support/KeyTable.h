// A table of one row per game key, each row a member of the bench that plays the key's situation and checks
// its result: one test per key, named by the key.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace bqtest {

template <typename Bench>
struct KeyRow {
    const char* key;
    void (Bench::*run)();
};

template <typename Bench>
void PrintTo(const KeyRow<Bench>& row, std::ostream* out)
{
    *out << row.key;
}

// The bench with a row as its parameter; runRow plays it.
template <typename Bench>
class KeyTable : public Bench, public testing::WithParamInterface<KeyRow<Bench>> {
protected:
    void runRow() { (this->*(this->GetParam().run))(); }
};

// Names each instantiated test after its row's key.
struct KeyRowName {
    template <typename Bench>
    std::string operator()(const testing::TestParamInfo<KeyRow<Bench>>& info) const
    {
        return info.param.key;
    }
};

} // namespace bqtest
