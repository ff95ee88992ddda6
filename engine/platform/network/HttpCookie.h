// engine::network::HttpCookie: the HTTP client's cookie jar, written out as a Netscape cookie file.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace engine {
namespace network {

struct CookieRecord {
    std::string domain;
    // The cookie also goes to the domain's subdomains.
    bool tailmatch = false;
    std::string path;
    // Sent over HTTPS only.
    bool secure = false;
    std::string name;
    std::string value;
    // Seconds since 1 January 1970, as a decimal integer; 0 for a cookie that lasts the session.
    std::string expires;
};

class HttpCookie {
public:
    void setCookieFileName(const std::string& fileName) { _cookieFileName = fileName; }
    const std::string& getCookieFileName() const { return _cookieFileName; }

    // Every unexpired record that goes with a request for the URL, in list order: the URL's host is the
    // record's domain (or a subdomain of it, with tail match), its path lies under the record's path, and
    // a secure record needs https. A record with an empty domain goes nowhere.
    std::vector<const CookieRecord*> findCookiesForUrl(const std::string& url,
                                                       std::time_t now = std::time(nullptr)) const;
    // The first of those; null when none goes with the URL.
    const CookieRecord* findCookieForUrl(const std::string& url, std::time_t now = std::time(nullptr)) const;
    // The "name=value; name=value" text of a Cookie header for the URL; empty when no cookie goes with it.
    std::string cookieHeaderForUrl(const std::string& url, std::time_t now = std::time(nullptr)) const;
    // Replaces the record of the same domain, path and name in place, else appends a copy; an expired record
    // removes that one instead. Refused (false) when a field holds a tab or a line break, which the cookie
    // file cannot carry.
    bool storeCookie(const CookieRecord& record, std::time_t now = std::time(nullptr));
    // Replaces the cookie file with a header and one line per unexpired record; false when it cannot be written.
    [[nodiscard]] bool writeFile(std::time_t now = std::time(nullptr)) const;

    const std::vector<CookieRecord>& getCookies() const { return _cookies; }

private:
    std::string _cookieFileName;
    std::vector<CookieRecord> _cookies;
};

} // namespace network
} // namespace engine
