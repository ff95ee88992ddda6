// engine::network::HttpCookie: the HTTP client's cookie jar, written out as a Netscape cookie file.
#pragma once

#include <string>
#include <vector>

namespace engine {
namespace network {

struct CookieRecord {
    std::string domain;
    bool tailmatch = false;
    std::string path;
    bool secure = false;
    std::string name;
    std::string value;
    // Seconds since 1 January 1970, as a decimal integer.
    std::string expires;
};

class HttpCookie {
public:
    void setCookieFileName(const std::string& fileName) { _cookieFileName = fileName; }
    const std::string& getCookieFileName() const { return _cookieFileName; }

    // The first record whose domain occurs in the URL (an empty domain matches every URL); null when none does.
    const CookieRecord* findCookieForUrl(const std::string& url) const;
    // Replaces the record of the same domain in place, else appends a copy.
    void storeCookie(const CookieRecord& record);
    // Replaces the cookie file with a header and one line per record; false when it cannot be written.
    [[nodiscard]] bool writeFile() const;

    const std::vector<CookieRecord>& getCookies() const { return _cookies; }

private:
    std::string _cookieFileName;
    std::vector<CookieRecord> _cookies;
};

} // namespace network
} // namespace engine
