/*
 * Lays out the pieces of the bank and starts their movements in init, so nothing has to be called
 * afterwards. A piece's path, scaling and fading are separate actions running side by side, each
 * behind its own delay. Single clouds remove themselves at the end of their path; the two groups
 * fade out instead and stay as children.
 */
#include "game/map/BQCloudsTransition.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/map/BQCloudGroup.h"
#include "game/map/BQCloudScaled.h"

namespace {

// Every piece waits this long before it moves.
constexpr float kDelay = 0.2f;

using engine::Vec2;

engine::FiniteTimeAction* delayed(engine::FiniteTimeAction* action, float delay = kDelay)
{
    return engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay), action);
}

engine::FiniteTimeAction* path(float first, const Vec2& middle, float second, const Vec2& end)
{
    return engine::Sequence::createWithTwoActions(engine::MoveTo::create(first, middle),
                                                  engine::MoveTo::create(second, end));
}

// The path, then the piece goes.
engine::FiniteTimeAction* pathAndGone(float first, const Vec2& middle, float second, const Vec2& end)
{
    return engine::Sequence::createWithTwoActions(path(first, middle, second, end), engine::RemoveSelf::create());
}

// The scale replaces the 1.5 a BQCloudScaled gives itself, so 0.85 is 0.85 of the frame's size.
// Clouds inside a group keep theirs and the two multiply: 0.62 x 1.5 = 0.93.
engine::Node* place(engine::Node* piece, const Vec2& position, float scale)
{
    piece->setPosition(position);
    piece->setScale(scale);
    return piece;
}

} // namespace

bool BQCloudsTransition::init()
{
    if (!engine::Sprite::init()) return false;
    setAnchorPoint(Vec2(0.0f, 0.0f));
    setPosition(Vec2(0.0f, 0.0f));
    if (BQCloudScaled* cloud = BQCloudScaled::create()) {
        addChild(place(cloud, Vec2(1087, 368), 0.85f));
        // Gone at 0.2 + 0.27 + 0.3 = 0.77 s; the growth below lasts only for the first leg.
        cloud->runAction(delayed(pathAndGone(0.27f, Vec2(1272, 469), 0.3f, Vec2(1506, 569))));
        cloud->runAction(delayed(engine::ScaleTo::create(0.27f, 1.0f)));
    }
    if (BQCloudGroup* group = BQCloudGroup::create()) {
        addChild(place(group, Vec2(651, 424), 0.62f));
        group->runAction(delayed(path(0.43f, Vec2(466, 358), 0.3f, Vec2(369, 279))));
        // The two scale steps take the times of the two path legs, so size and direction change
        // together; a new leg time must be set in both.
        group->runAction(delayed(engine::Sequence::createWithTwoActions(engine::ScaleTo::create(0.43f, 1.3f),
                                                                        engine::ScaleTo::create(0.3f, 1.7f))));
        group->runAction(delayed(engine::FadeOut::create(0.76f)));
    }
    if (BQCloudScaled* cloud = BQCloudScaled::create()) {
        addChild(place(cloud, Vec2(628, -18), 0.618f));
        cloud->runAction(delayed(engine::Sequence::createWithTwoActions(engine::MoveTo::create(0.53f, Vec2(506, -446)),
                                                                        engine::RemoveSelf::create())));
        cloud->runAction(delayed(engine::ScaleTo::create(0.53f, 1.0f)));
    }
    if (BQCloudGroup* group = BQCloudGroup::create()) {
        addChild(place(group, Vec2(468, 470), 1.014f));
        group->runAction(delayed(path(0.26f, Vec2(374, 489), 0.47f, Vec2(94, 363))));
        group->runAction(delayed(engine::Sequence::createWithTwoActions(engine::ScaleTo::create(0.26f, 1.4f),
                                                                        engine::ScaleTo::create(0.47f, 2.7f))));
        // Starts 0.1 s after the group moves and ends last of all, at 0.3 + 0.8 = 1.1 s, which
        // kDuration must match.
        group->runAction(delayed(engine::FadeOut::create(0.8f), 0.3f));
    }
    const Vec2 passing[][3] = {{{-434, 552}, {-544, 825}, {-751, 1137}},
                               {{578, 622}, {537, 889}, {386, 1157}},
                               {{1088, 586}, {1133, 847}, {1262, 1060}},
                               {{50, 905}, {30, 1164}, {60, 1418}},
                               {{1204, 1037}, {1253, 1290}, {1526, 1592}}};
    // These keep their own scale of 1.5, and a null cloud is turned away inside the call.
    for (const auto& [start, middle, end] : passing) addPassingCloud(start, middle, end, BQCloudScaled::create());
    if (BQCloudScaled* cloud = BQCloudScaled::create()) {
        addChild(place(cloud, Vec2(-403, 515), 1.59f));
        cloud->runAction(delayed(pathAndGone(0.17f, Vec2(-674, 687), 0.37f, Vec2(-1202, 943))));
        cloud->runAction(delayed(engine::ScaleTo::create(0.17f, 1.8f)));
    }
    return true;
}

void BQCloudsTransition::addPassingCloud(const Vec2& start, const Vec2& middle, const Vec2& end, engine::Node* cloud)
{
    if (cloud == nullptr) return;
    cloud->setPosition(start);
    cloud->runAction(delayed(pathAndGone(0.3f, middle, 0.37f, end)));
    addChild(cloud);
}
