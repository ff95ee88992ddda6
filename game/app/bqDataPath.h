// bqDataPath: a position on a level path (path, sub-path, node), -1 in a field meaning "unset".
#pragma once

struct bqDataPath {
    int pathIndex = -1;
    int subPathIndex = -1;
    int nodeIndex = -1;
};
