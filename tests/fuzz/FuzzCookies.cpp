// Cookie files as the HTTP client hands them to libcurl, and the jar written back from what libcurl read.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/platform/network/HttpCookie.h"

#include <curl/curl.h>

#include <sstream>
#include <string>
#include <vector>

namespace bqfuzz {

// Lets libcurl parse the input as a cookie file, then stores the cookies it accepted in the jar,
// looks one up by URL and writes the jar out.
int fuzzCookies(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    const std::string path = writeScratch("cookies.txt", data, size);
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return 0;
    curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/");
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, path.c_str());
    // Makes libcurl read the cookie file at once; without it the file would wait for a transfer,
    // and none is made here.
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "RELOAD");
    curl_slist* list = nullptr;
    engine::network::HttpCookie jar;
    // A separate output name keeps the jar from overwriting the input file.
    jar.setCookieFileName(scratchFolder() + "cookies-out.txt");
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (curl_slist* item = list; item != nullptr; item = item->next) {
            std::vector<std::string> fields;
            std::istringstream line(item->data);
            std::string field;
            while (std::getline(line, field, '\t')) fields.push_back(field);
            // Seven fields are needed because index 6 is read below. Field 1, the subdomain flag,
            // is not used.
            if (fields.size() < 7) continue;
            engine::network::CookieRecord record;
            record.domain = fields[0];
            record.path = fields[2];
            record.secure = fields[3] == "TRUE";
            record.expires = fields[4];
            record.name = fields[5];
            record.value = fields[6];
            jar.storeCookie(record);
        }
        // The list belongs to the caller and is freed apart from the handle.
        curl_slist_free_all(list);
    }
    (void)jar.findCookieForUrl("http://example.test/path");
    (void)jar.writeFile();
    curl_easy_cleanup(easy);
    return 0;
}

} // namespace bqfuzz
