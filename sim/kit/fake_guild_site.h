// The guild's web site as Guild Hall speaks to it, for the tests, the
// pictures and the simulated session: it takes the requests in place of the
// HTTP client and answers each at once from a script by path, or holds it
// until its owner finishes it. Its first answers are those of a site of the
// fake world's guild (the Lantern Wardens on Dawnmere) that takes every
// character as a member of the rank "Keeper".
#pragma once

#include <cstddef>
#include <functional>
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
    std::function<void(int, std::string&)> heldRead;  // the held request's reader

private:
    static void FinishWith(http::Job& job, const std::function<void(int, std::string&)>& read, SiteAnswer answer);
};

// A "vaults" answer of `vaults` guild vaults of Dawnmere that Moss saw, each
// holding `things` things (every tenth a sack holding the next nine), with
// "keys" naming them all and the site's "now"; padded with blanks to `bytes`
// when shorter.
std::string VaultsAnswer(int vaults, int things, size_t bytes = 0);
// The VaultsAnswer of that many vaults holding about as many things each as
// fit in `bytes`, padded to exactly `bytes`.
std::string LargestVaultsAnswer(int vaults, size_t bytes);

}  // namespace ashen::sim
