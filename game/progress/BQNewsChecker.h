// BQNewsChecker: asks the maker's news service once per start whether its news page changed, and keeps two
// flags the main menu reads: a badge on its news button, or the news panel opened at once. The base address is
// the user default "urlNews" (filled by the remote configuration), else our configured one: $BQ7_NEWS_URL,
// else "news_url" of "bridge_metadata.plist"; without any no request is sent.
#pragma once

#include <memory>
#include <string>

namespace engine::network {
class HttpClient;
class HttpResponse;
}

class BQNewsChecker {
public:
    static BQNewsChecker* getInstance();
    // Drops the singleton; an answer still on its way is ignored.
    static void destroyInstance();

    // Sends the news request; the answer comes on a later main-thread turn.
    void checkNews();
    // The full news address; the news panel loads the same one.
    std::string getNewsUrl() const;
    void onNewsResponse(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    bool hasNewNews() const { return _hasNewNews; }
    bool forceShowNews() const { return _forceShowNews; }

private:
    BQNewsChecker() = default;
    std::string getBaseUrl() const;

    bool _hasNewNews = false;
    bool _forceShowNews = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
