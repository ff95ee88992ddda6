/*
 * Forwards a text-entry widget's settings to an implementation object that it creates and owns,
 * which holds the text and drives the native field. A box must come from a successful create,
 * since most methods call the implementation without testing for it. A tap reaches openKeyboard
 * through releaseUpEvent, while hiding, resizing, moving and leaving the scene are passed on so
 * that the field keeps in step with the box.
 */
#include "engine/platform/EditBox.h"

#include "engine/platform/EditBoxImplCommon.h"
#include "engine/platform/linux/EditBoxImplLinux.h"

#include <new>

namespace engine {
namespace ui {

EditBox* EditBox::create(const Size& size)
{
    auto* box = new (std::nothrow) EditBox();
    if (box != nullptr && box->initWithSize(size)) {
        box->autorelease();
        return box;
    }
    // Also reached with null, which delete ignores, and with a box that failed partway, whose
    // destructor frees the implementation if it was made.
    delete box;
    return nullptr;
}

EditBox::~EditBox()
{
    delete _editBoxImpl;
}

bool EditBox::initWithSize(const Size& size)
{
    if (!Widget::init()) return false;
    // Comes before the implementation's own set-up, which reads the box's content size to place
    // its labels.
    Widget::setContentSize(size);
    _editBoxImpl = new (std::nothrow) EditBoxImplLinux(this);
    if (_editBoxImpl == nullptr || !_editBoxImpl->initWithSize(size)) return false;
    setTouchEnabled(true);
    return true;
}

void EditBox::setText(const std::string& text)
{
    _editBoxImpl->setText(text);
}

const std::string& EditBox::getText() const
{
    return _editBoxImpl->getText();
}

void EditBox::setPlaceHolder(const std::string& placeholder)
{
    _editBoxImpl->setPlaceHolder(placeholder);
}

const std::string& EditBox::getPlaceHolder() const
{
    return _editBoxImpl->getPlaceHolder();
}

void EditBox::setFont(const std::string& fontName, float fontSize)
{
    _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontColor(const RGBAByteColor& color)
{
    _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const std::string& fontName, float fontSize)
{
    _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontColor(const RGBAByteColor& color)
{
    _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _editBoxImpl->setTextHorizontalAlignment(alignment);
}

void EditBox::setInputMode(InputMode mode)
{
    _editBoxImpl->setInputMode(mode);
}

void EditBox::setInputFlag(InputFlag flag)
{
    _editBoxImpl->setInputFlag(flag);
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    _editBoxImpl->setReturnType(returnType);
}

void EditBox::setMaxLength(int maxLength)
{
    _editBoxImpl->setMaxLength(maxLength);
}

int EditBox::getMaxLength() const
{
    return _editBoxImpl->getMaxLength();
}

void EditBox::openKeyboard()
{
    _editBoxImpl->openKeyboard();
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    // No implementation exists until initWithSize makes one; before that, just the widget changes.
    if (_editBoxImpl != nullptr) _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size)
{
    // The widget goes first: the shared implementation places its labels by the box's stored size,
    // not by the argument.
    Widget::setContentSize(size);
    if (_editBoxImpl != nullptr) _editBoxImpl->setContentSize(size);
}

// Leaving the scene ends the editing: the field would float over a scene that no longer shows the box.
void EditBox::onExit()
{
    if (_editBoxImpl->isEditing()) _editBoxImpl->closeKeyboard();
    Widget::onExit();
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // The implementation hears of a move only in frames whose transform is marked dirty.
    if (flags & FLAG_TRANSFORM_DIRTY) _editBoxImpl->transformChanged();
}

// A tap on the box starts editing.
void EditBox::releaseUpEvent()
{
    Widget::releaseUpEvent();
    openKeyboard();
}

} // namespace ui
} // namespace engine
