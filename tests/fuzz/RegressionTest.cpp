// Replays every kept input that once broke a parser, and every seed, through the fuzz harnesses.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/SeedCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// GoogleTest calls this while it registers the tests; targets() builds its table on first use, so
// no earlier set-up is needed.
std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const bqfuzz::Target& target : bqfuzz::targets()) names.push_back(target.name);
    return names;
}

// The kept inputs of a harness, sorted by name; a harness without a folder has none yet.
std::vector<std::filesystem::path> regressionsOf(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(BQ_FUZZ_REGRESSIONS) / target;
    // directory_iterator throws on a missing folder, so that case answers an empty list first.
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the replay order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, SeedsAndKeptInputsRunCleanly)
{
    const bqfuzz::Target* target = bqfuzz::findTarget(GetParam());
    ASSERT_NE(target, nullptr);
    const std::vector<bqfuzz::Bytes> seeds = bqfuzz::seedsFor(GetParam());
    // A harness added to the table but not to seedsFor fails here instead of passing with nothing
    // replayed.
    ASSERT_FALSE(seeds.empty());
    for (const bqfuzz::Bytes& seed : seeds) {
        EXPECT_EQ(target->entry(seed.data(), seed.size()), 0);
    }
    for (const std::filesystem::path& file : regressionsOf(GetParam())) {
        // Adds the file's path to a failure message, as the bytes alone wouldn't tell which input
        // failed.
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(target->entry(bytes.data(), bytes.size()), 0);
    }
}

// The harness name becomes the test's suffix, so names must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
