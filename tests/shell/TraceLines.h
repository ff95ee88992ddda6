// The lines of a level run's trace, each split into its frame and its words, for runner tests that count what
// the trace says.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bqtest {

struct TraceLine {
    int frame = 0;
    std::vector<std::string> words;

    // The line's words begin with these; an empty one stands for any word.
    bool is(const std::vector<std::string>& start) const
    {
        if (words.size() < start.size()) return false;
        for (size_t i = 0; i < start.size(); ++i) {
            if (!start[i].empty() && words[i] != start[i]) return false;
        }
        return true;
    }
};

inline std::vector<TraceLine> traceLines(const std::string& trace)
{
    std::vector<TraceLine> result;
    std::istringstream in(trace);
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        TraceLine line;
        std::string frame;
        words >> frame;
        line.frame = std::atoi(frame.c_str());
        for (std::string word; words >> word;) line.words.push_back(word);
        result.push_back(line);
    }
    return result;
}

// The frames of the lines that begin with these words, in order.
inline std::vector<int> framesOf(const std::vector<TraceLine>& trace, const std::vector<std::string>& start)
{
    std::vector<int> frames;
    for (const TraceLine& line : trace) {
        if (line.is(start)) frames.push_back(line.frame);
    }
    return frames;
}

// How many of the frames lie inside [from, to].
inline int countWithin(const std::vector<int>& frames, int from, int to)
{
    int count = 0;
    for (int frame : frames) count += frame >= from && frame <= to ? 1 : 0;
    return count;
}

// How many lines begin with these words.
inline int countLines(const std::vector<TraceLine>& trace, const std::vector<std::string>& start)
{
    int found = 0;
    for (const TraceLine& line : trace) found += line.is(start) ? 1 : 0;
    return found;
}

// The frames of the skill actions of towers or units of the type ("<type>#<tag> <skill> action").
inline std::vector<int> actionFrames(const std::vector<TraceLine>& trace, const std::string& ownerType)
{
    std::vector<int> frames;
    for (const TraceLine& line : trace) {
        if (line.words.size() >= 3 && line.words[0].rfind(ownerType + "#", 0) == 0 && line.words[2] == "action") {
            frames.push_back(line.frame);
        }
    }
    return frames;
}

} // namespace bqtest
