// BQRandom: the game's one source of random numbers, two seeded streams so that presentation draws
// (sound choice and volume, animation phases, text variants) never shift the gameplay sequence.
#pragma once

#include <cstdint>
#include <random>

class BQRandom {
public:
    enum class Stream : int {
        Gameplay = 0,
        Presentation = 1,
    };

    // Created on first use, seeded from BQ_SEED when set, else from the random device; the seed is logged.
    static BQRandom* getInstance();
    // Drops the singleton; the next getInstance seeds afresh.
    static void destroyInstance();
    // Seeds the source with a seed given from outside (a command line): the singleton is made with it, no
    // seed drawn from the device first, or the one there is restarted from it.
    static BQRandom* getInstanceSeeded(std::uint64_t seed);

    // A seed as BQ_SEED gives it; false for an empty, negative, non-decimal or out-of-range text.
    static bool parseSeed(const char* text, std::uint64_t& seed);
    // Restarts both streams from the seed.
    void setSeed(std::uint64_t seed);
    std::uint64_t getSeed() const { return _seed; }

    // A uniform 32-bit value from the stream.
    std::uint32_t next(Stream stream = Stream::Gameplay);

private:
    BQRandom();
    explicit BQRandom(std::uint64_t seed) { setSeed(seed); }

    std::uint64_t _seed = 0;
    std::mt19937 _streams[2];
};
