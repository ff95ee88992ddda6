/*
 * Owns one reference to the legacy target, released on replacement and destruction.
 */
#include "engine/platform/network/HttpRequest.h"

namespace engine {
namespace network {

HttpRequest::~HttpRequest()
{
    if (_target != nullptr) _target->release();
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    // Retain first: setting the same target again must not free it.
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
    _selector = selector;
}

} // namespace network
} // namespace engine
