// The answers of the maker's services as the game reads them: the consent service's body and the news
// service's header lines, handed to their handlers as a successful 200 answer. The consent body's object is
// also written back as JSON and read again, as the cloud copy's is.
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Value.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQJson.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bqfuzz {

namespace {

using engine::network::HttpRequest;
using engine::network::HttpResponse;

// A delivered answer of status 200; the caller releases it.
HttpResponse* answer(std::vector<char> body, std::vector<char> header)
{
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    auto* response = new HttpResponse(request);
    request->release();
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(body);
    response->setResponseHeader(header);
    return response;
}

} // namespace

int fuzzConsent(const uint8_t* data, size_t size)
{
    setUpGame();
    UserAgeConsent::destroyInstance();
    HttpResponse* response = answer(std::vector<char>(data, data + size), {'H', 'T', 'T', 'P'});
    UserAgeConsent* consent = UserAgeConsent::getInstance();
    consent->onConsentAgeResponse(nullptr, response);
    response->release();
    const int age = consent->getServerConsentAge();
    if (age != -1 && (age < 1 || age > 99)) {
        std::fprintf(stderr, "fuzz: the consent age %d was kept\n", age);
        std::abort();
    }
    // The same reader's objects written back, as the cloud copy is, read as they were.
    const std::string body(reinterpret_cast<const char*>(data), size);
    const engine::ValueMap read = BQJson::parseValueMap(body);
    if (engine::Value(BQJson::parseValueMap(BQJson::toJsonString(read))) != engine::Value(read)) {
        std::fprintf(stderr, "fuzz: an object read from JSON does not read back from the text written of it\n");
        std::abort();
    }
    UserAgeConsent::destroyInstance();
    drainPool();
    return 0;
}

int fuzzNews(const uint8_t* data, size_t size)
{
    setUpGame();
    BQNewsChecker::destroyInstance();
    HttpResponse* response = answer({}, std::vector<char>(data, data + size));
    BQNewsChecker::getInstance()->onNewsResponse(nullptr, response);
    response->release();
    BQNewsChecker::destroyInstance();
    drainPool();
    return 0;
}

} // namespace bqfuzz
