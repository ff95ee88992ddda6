// engine::VertexAttribValue: the array pointer (or callback) a program state or attribute binding holds for one vertex attribute.
#pragma once

#include <GLES2/gl2.h>

#include <functional>

namespace engine {

struct VertexAttrib;

class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    // The attribute description is not owned.
    explicit VertexAttribValue(VertexAttrib* attribute = nullptr) : _attribute(attribute) {}
    // A copy owns its own callback.
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    // Nothing while disabled; else the callback with the attribute, or glVertexAttribPointer.
    void apply();

    // Both enable the value.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    void setCallback(const Callback& callback);

    bool isEnabled() const { return _enabled; }
    VertexAttrib* getVertexAttrib() const { return _attribute; }
    void setVertexAttrib(VertexAttrib* attribute) { _attribute = attribute; }

private:
    void clearCallback();

    VertexAttrib* _attribute = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    GLint _size = 0;
    GLenum _type = 0;
    GLboolean _normalized = GL_FALSE;
    GLsizei _stride = 0;
    const GLvoid* _pointer = nullptr;
    Callback* _callback = nullptr;
};

} // namespace engine
