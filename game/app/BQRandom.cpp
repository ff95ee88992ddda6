/*
 * Keeps one generator object, made on first use, that holds two Mersenne Twister streams started
 * from a single 64-bit seed. The seed comes from BQ_SEED, from the random device or straight from
 * a caller, and passes through setSeed, which restarts both streams. Starting again from the same
 * seed repeats the same draws in each stream.
 */
#include "game/app/BQRandom.h"

#include "engine/foundation/Log.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

BQRandom* s_instance = nullptr;

std::uint64_t seedFromDevice()
{
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

} // namespace

bool BQRandom::parseSeed(const char* text, std::uint64_t& seed)
{
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // errno catches a value above 64 bits, such as 18446744073709551616, and the end check catches
    // a tail, as in "12ab"; either way seed keeps its old value.
    if (errno != 0 || *end != '\0') return false;
    seed = value;
    return true;
}

BQRandom* BQRandom::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQRandom();
    return s_instance;
}

BQRandom* BQRandom::getInstanceSeeded(std::uint64_t seed)
{
    if (s_instance == nullptr) {
        s_instance = new BQRandom(seed);
    } else {
        s_instance->setSeed(seed);
    }
    return s_instance;
}

void BQRandom::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQRandom::BQRandom()
{
    const char* text = std::getenv("BQ_SEED");
    std::uint64_t seed = 0;
    if (text != nullptr && parseSeed(text, seed)) {
        engine::log("Random seed: %llu (BQ_SEED)", static_cast<unsigned long long>(seed));
    } else {
        if (text != nullptr) engine::log("ERROR: BQ_SEED \"%s\" is not a decimal number; seeding from the random device", text);
        seed = seedFromDevice();
        engine::log("Random seed: %llu (random device)", static_cast<unsigned long long>(seed));
    }
    setSeed(seed);
}

void BQRandom::setSeed(std::uint64_t seed)
{
    _seed = seed;
    const auto low = static_cast<std::uint32_t>(seed);
    const auto high = static_cast<std::uint32_t>(seed >> 32);
    // The stream number takes part in the seed sequence, so the two streams never coincide.
    for (std::uint32_t stream = 0; stream < 2; ++stream) {
        std::seed_seq sequence{low, high, stream};
        _streams[stream].seed(sequence);
    }
}

std::uint32_t BQRandom::next(Stream stream)
{
    return static_cast<std::uint32_t>(_streams[static_cast<int>(stream)]());
}
