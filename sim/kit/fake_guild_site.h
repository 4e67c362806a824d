// The guild's web site as Guild Hall speaks to it, for the tests, the
// pictures and the simulated session: it takes the requests in place of the
// HTTP client and answers each at once from a script by path, or holds it
// until its owner finishes it. Its first answers are those of a site of the
// fake world's guild (the Lantern Wardens on Dawnmere) that takes every
// character as a member of the rank "Keeper".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/http/http.h"

namespace ashen::sim {

struct SiteAnswer {
    int status = 200;
    std::string body = {};
};

class FakeGuildSite {
public:
    // `base`: the site's address as the requests begin with it.
    explicit FakeGuildSite(std::string base);

    std::shared_ptr<http::Job> Send(const http::Request& request);
    // The scripted answer to the request's path; 404 for a path without one.
    SiteAnswer AnswerTo(const http::Request& request) const;
    // The request's path on the site, without its query.
    std::string Path(const http::Request& request) const;
    // "METHOD path?query" of each request since the last call.
    std::vector<std::string> Take();
    // Finishes the request held.
    void Finish(const SiteAnswer& answer);

    std::string base;
    std::map<std::string, SiteAnswer> answers;  // by path
    std::vector<http::Request> sent;
    size_t taken = 0;
    bool hold = false;  // requests are held until Finish
    std::shared_ptr<http::Job> held;
};

}  // namespace ashen::sim
