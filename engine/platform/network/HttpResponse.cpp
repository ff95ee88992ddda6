/*
 * Holds one reference to the request from construction to destruction, so a callback can read it;
 * null is accepted.
 */
#include "engine/platform/network/HttpResponse.h"

#include "engine/platform/network/HttpRequest.h"

namespace engine {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request) : _pHttpRequest(request)
{
    if (_pHttpRequest != nullptr) _pHttpRequest->retain();
}

HttpResponse::~HttpResponse()
{
    if (_pHttpRequest != nullptr) _pHttpRequest->release();
}

} // namespace network
} // namespace engine
