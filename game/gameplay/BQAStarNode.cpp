/*
 * Creates and fills terrain cells for the grid.
 */
#include "game/gameplay/BQAStarNode.h"

#include <new>

BQAStarNode* BQAStarNode::create(float column, float row, bool walkable, int terrainType)
{
    BQAStarNode* node = new (std::nothrow) BQAStarNode();
    if (node == nullptr) return nullptr;
    node->setCell(column, row, walkable, terrainType);
    node->autorelease();
    return node;
}

// Leaves f, g, h and parent alone, since the route search writes them before it reads them.
void BQAStarNode::setCell(float column, float row, bool walkable, int terrainType)
{
    _column = column;
    _row = row;
    _walkable = walkable;
    _terrainType = terrainType;
    weight = 1.0;
}
