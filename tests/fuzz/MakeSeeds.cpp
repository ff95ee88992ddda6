// Writes the seed corpus of one harness into a folder: fuzz_seeds TARGET FOLDER.
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The name is checked first because seedsFor answers an empty list for an unknown one, which
    // would look like success with 0 seeds.
    if (argc != 3 || bqfuzz::findTarget(argv[1]) == nullptr) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET FOLDER\n");
        return 2;
    }
    int index = 0;
    for (const bqfuzz::Bytes& seed : bqfuzz::seedsFor(argv[1])) {
        // Numbering starts at seed-0; a file of the same name is overwritten.
        const std::string path = std::string(argv[2]) + "/seed-" + std::to_string(index++);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        // An empty seed still leaves an empty file.
        if (!seed.empty()) std::fwrite(seed.data(), 1, seed.size(), file);
        std::fclose(file);
    }
    std::printf("%d seeds for %s\n", index, argv[1]);
    return 0;
}
