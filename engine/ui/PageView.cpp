/*
 * Implements a list view that shows its items as pages the size of the view, plus an optional row
 * of dots marking the current page. The current page is derived from position: after a layout or a
 * move of the inner container, the item nearest the view's centre is looked up and its index is
 * handed to the indicator. On release, a fast flick scrolls to a neighbouring page, while a slower
 * one leaves the settling to the magnetic scroll. Changes to the item list only adjust the number
 * of dots; the marker is placed when the page is next refreshed.
 */
#include "engine/ui/PageView.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFromBase64.h"

#include <algorithm>

namespace engine {
namespace ui {

namespace {

// 32 x 32 filled white circle with a soft edge, grey with alpha.
const char* const kDotImage =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAA1ElEQVR42q2VsRGFIAyGLZmCPj0L0TMFA9C7hVswALvY/i+e56F3+NQkPw2H8JHE"
    "kEyYboeDB/HwPLvdNV4mRBQsqGg8Ks8Kr9A7QEDmIyNV/hL+AxzSzeEOSVeHzsc9G7riSSvv8iOAx4y3mjuiG1/wReVw5ACkF8ZfHUlnQHgI3Tic"
    "oQMyJMoHgAT37zbQDoiQKu6AIgaUDeA406Va4LYEqmJAhd9C2MSABjIAqF1QB1H9Gw0SSZ3K6sdk8JzVBcWgpKmLqkFZN2gsBq3NpLl+bO8/9ES8"
    "lzOsQnYAAAAASUVORK5CYII=";

// A flick at least this fast (points per second) turns a page.
constexpr float kPageTurnSpeed = 500.0f;

// Serves both as a point of the view and as an item's anchor, so a page is aligned centre to
// centre.
const Vec2 kCentre(0.5f, 0.5f);

} // namespace

// ---- indicator ----

bool PageViewIndicator::init()
{
    if (!ProtectedNode::init()) return false;
    _currentIndexNode = utils::createSpriteFromBase64(kDotImage);
    if (_currentIndexNode == nullptr) {
        log("PageViewIndicator: the built-in dot image could not be made");
        return false;
    }
    // Stays hidden until reset has made at least one dot for it to stand on.
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, 1);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction)
{
    _direction = direction;
    rearrange();
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space)
{
    _spaceBetweenIndexNodes = space;
    rearrange();
}

// Adds or removes one dot at a time until the count matches, then spaces the row again. The marker
// is not moved here, so a call to indicate has to follow.
void PageViewIndicator::reset(ssize_t numberOfPages)
{
    while (_indexNodes.size() < numberOfPages) {
        const ssize_t before = _indexNodes.size();
        increaseNumberOfPages();
        // A dot that could not be made leaves the size unchanged, and without this exit the loop
        // would not end.
        if (_indexNodes.size() == before) break;
    }
    while (_indexNodes.size() > numberOfPages) decreaseNumberOfPages();
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::increaseNumberOfPages()
{
    // Forgetting the covered dot makes the next indicate place the marker afresh, even for the
    // same page, since the row is about to shift.
    if (_currentOverlappingIndexNode != nullptr) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    Sprite* dot = nullptr;
    if (_useDefaultTexture) {
        dot = utils::createSpriteFromBase64(kDotImage);
    } else if (_indexNodesTexType == 1) {
        dot = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    } else {
        dot = Sprite::create(_indexNodesTextureFile);
    }
    if (dot == nullptr) {
        log("PageViewIndicator: could not make a page dot");
        return;
    }
    dot->setColor(_indexNodesColor);
    dot->setScale(_indexNodesScale);
    dot->setOpacity(_indexNodesOpacity);
    addProtectedChild(dot);
    _indexNodes.pushBack(dot);
}

void PageViewIndicator::decreaseNumberOfPages()
{
    // The covered dot may be the one removed below, so the pointer is dropped first and cannot
    // outlive it.
    if (_currentOverlappingIndexNode != nullptr) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    if (_indexNodes.empty()) return;
    Sprite* first = _indexNodes.at(0);
    removeProtectedChild(first, true);
    _indexNodes.eraseObject(first);
}

// Hides the page's dot and puts the marker in its place. An index outside the row, such as the -1
// of an empty list, changes nothing.
void PageViewIndicator::indicate(ssize_t index)
{
    if (index < 0 || index >= _indexNodes.size()) return;
    Sprite* dot = _indexNodes.at(index);
    if (dot == _currentOverlappingIndexNode) return;
    if (_currentOverlappingIndexNode != nullptr) _currentOverlappingIndexNode->setVisible(true);
    _currentOverlappingIndexNode = dot;
    dot->setVisible(false);
    _currentIndexNode->setPosition(dot->getPosition());
}

// The row is centred on the indicator's origin.
void PageViewIndicator::rearrange()
{
    if (_indexNodes.empty()) return;
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const Size dotSize = _indexNodes.at(0)->getContentSize();
    const float size = horizontal ? dotSize.width : dotSize.height;
    const auto count = static_cast<float>(_indexNodes.size());
    // Centre of the first dot. Three dots of size 10 with a space of 5 span 40, so it starts at 5
    // - 20 = -15 and the others follow at 0 and 15.
    float position = size / 2.0f - (size * count + _spaceBetweenIndexNodes * (count - 1.0f)) / 2.0f;
    for (Sprite* dot : _indexNodes) {
        // The vertical row negates the position, so the first dot gets the largest y: 15, 0, -15
        // in the same example.
        dot->setPosition(horizontal ? Vec2(position, dotSize.height / 2.0f) : Vec2(dotSize.width / 2.0f, -position));
        position += size + _spaceBetweenIndexNodes;
    }
}

// ---- page view ----

ObjectFactory::TypeInfo PageView::s_typeInfo("PageView", &PageView::createInstance);

Ref* PageView::createInstance()
{
    return create();
}

bool PageView::init()
{
    if (!ListView::init()) return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

// Switching to horizontal or vertical also resets the indicator's relative position, replacing one
// set earlier.
void PageView::setDirection(Direction direction)
{
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    } else if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    }
    if (_indicator != nullptr) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::setIndicatorEnabled(bool enabled)
{
    if (enabled == (_indicator != nullptr)) return;
    if (!enabled) {
        removeProtectedChild(_indicator, true);
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    if (_indicator == nullptr) return;
    _indicator->setDirection(_direction);
    addProtectedChild(_indicator, 10000);
    refreshIndicatorPosition();
    // The dots must exist before the page is refreshed, because indicate ignores an index that has
    // no dot.
    _indicator->reset(_items.size());
    refreshCurrentPageIndex();
}

void PageView::refreshIndicatorPosition()
{
    if (_indicator == nullptr) return;
    _indicator->setPosition(Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                 _contentSize.height * _indicatorPositionAsAnchorPoint.y));
}

// With no items the lookup gives null and the index becomes -1.
void PageView::refreshCurrentPageIndex()
{
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    if (_indicator != nullptr) _indicator->indicate(_currentPageIndex);
}

void PageView::doLayout()
{
    // With no layout pending the current page is left alone, which handleReleaseLogic relies on
    // once it has chosen a target.
    if (!_innerContainerDoLayoutDirty) return;
    ListView::doLayout();
    refreshCurrentPageIndex();
    _innerContainerDoLayoutDirty = false;
}

void PageView::applyItemLayoutParameter(Widget* item)
{
    // Every page takes the view's own size before its place in the list is worked out.
    item->setContentSize(_contentSize);
    ListView::applyItemLayoutParameter(item);
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    // Refreshing after the move lets the page index and the marker follow a drag or a scroll while
    // it is under way.
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    refreshCurrentPageIndex();
}

void PageView::handlePressLogic(Touch* touch)
{
    ListView::handlePressLogic(touch);
    if (_isTouchBegin) return;
    refreshCurrentPageIndex();
    _isTouchBegin = true;
}

void PageView::handleReleaseLogic(Touch* touch)
{
    // Goes past ListView's version, since the choice between snapping and turning a page is made
    // below.
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty()) return;
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    Widget* current = getItem(_currentPageIndex);
    if (velocity.length() < kPageTurnSpeed || current == nullptr) {
        startMagneticScroll();
        return;
    }
    // A flick back towards the current page only settles it.
    const Vec2 toCurrent = flattenVectorByDirection(calculateItemDestination(kCentre, current, kCentre) -
                                                    _innerContainer->getPosition());
    // With pages 300 wide, page 1 rests at -300. Dragged to -330, toCurrent.x is 30: a flick at
    // 600 has the same sign and settles back, while one at -600 goes on to turn the page.
    if (velocity.x * toCurrent.x > 0.0f || velocity.y * toCurrent.y > 0.0f) {
        startMagneticScroll();
        return;
    }
    // Moving the content left or up brings in the next page, the opposite way the previous one.
    const ssize_t step = velocity.x < 0.0f || velocity.y > 0.0f ? 1 : -1;
    // At either end the target is the current page itself, so the flick just scrolls it back into
    // place. The empty list has already returned, so the upper bound is at least 0.
    const ssize_t target = std::clamp<ssize_t>(_currentPageIndex + step, 0, _items.size() - 1);
    // A pending layout first: it would otherwise recompute the page after the choice.
    doLayout();
    _currentPageIndex = target;
    scrollToItem(target, kCentre, kCentre);
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    // The indicator's position is a fraction of the view's size and has to be worked out again.
    refreshIndicatorPosition();
}

void PageView::onItemListChanged()
{
    ListView::onItemListChanged();
    if (_indicator != nullptr) _indicator->reset(_items.size());
}

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    // A model of another type copies nothing.
    if (model == nullptr) return;
    ListView::copySpecialProperties(model);
    _currentPageIndex = model->_currentPageIndex;
    _autoScrollStopEpsilon = model->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = model->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = model->_isTouchBegin;
    _enEventCallback = model->_enEventCallback;
}

} // namespace ui
} // namespace engine
