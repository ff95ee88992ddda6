/*
 * Stores how one vertex attribute gets its data, either as glVertexAttribPointer arguments or as
 * an owned callback, and carries that out on apply. Setting one form drops the other, and both
 * pass through clearCallback, which keeps the callback pointer and its flag in step.
 */
#include "engine/renderer/VertexAttribValue.h"

#include "engine/renderer/GLProgram.h"

namespace engine {

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other)
    : _attribute(other._attribute),
      _useCallback(other._useCallback),
      _enabled(other._enabled),
      _size(other._size),
      _type(other._type),
      _normalized(other._normalized),
      _stride(other._stride),
      _pointer(other._pointer),
      _callback(other._callback != nullptr ? new Callback(*other._callback) : nullptr)
{
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other)
{
    // Without this check, clearCallback would delete the very callback about to be copied.
    if (this == &other) return *this;
    // Also resets the flag and pointer, so it must come before the members are copied.
    clearCallback();
    _attribute = other._attribute;
    _useCallback = other._useCallback;
    _enabled = other._enabled;
    _size = other._size;
    _type = other._type;
    _normalized = other._normalized;
    _stride = other._stride;
    _pointer = other._pointer;
    if (other._callback != nullptr) _callback = new Callback(*other._callback);
    return *this;
}

VertexAttribValue::~VertexAttribValue()
{
    clearCallback();
}

void VertexAttribValue::clearCallback()
{
    delete _callback;
    _callback = nullptr;
    // Cleared with the pointer, because apply calls the callback on the strength of this flag
    // alone.
    _useCallback = false;
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer)
{
    clearCallback();
    _size = size;
    _type = type;
    _normalized = normalized;
    _stride = stride;
    _pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback)
{
    clearCallback();
    _callback = new Callback(callback);
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::apply()
{
    if (!_enabled || _attribute == nullptr) return;
    if (_useCallback) {
        (*_callback)(_attribute);
        return;
    }
    // With an array buffer bound, the pointer is a byte offset into it: offset 12 and stride 24
    // place vertex 2 at byte 60. The caller must bind that buffer first.
    glVertexAttribPointer(_attribute->index, _size, _type, _normalized, _stride, _pointer);
}

} // namespace engine
