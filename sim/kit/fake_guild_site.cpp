#include "sim/kit/fake_guild_site.h"

#include <utility>

namespace ashen::sim {

FakeGuildSite::FakeGuildSite(std::string address) : base(std::move(address)) {
    answers["/api/v1/site"] = {200, "{\"claimed\":true,\"guild\":\"Lantern Wardens\",\"server\":\"Dawnmere\"}"};
    answers["/api/v1/register"] = {200, "{\"status\":\"member\"}"};
    answers["/api/v1/me"] = {200,
                             "{\"role\":\"member\",\"rankName\":\"Keeper\",\"can\":{\"vaults\":true,\"members\":true},"
                             "\"skills\":{\"share\":true,\"digest\":\"\"}}"};
    answers["/api/v1/roster"] = {200, "{}"};
    answers["/api/v1/skills"] = {200, "{\"share\":true}"};
    answers["/api/v1/vaults"] = {200, "{\"vaults\":[],\"now\":1773489600}"};
    answers["/api/v1/report"] = {200, "{}"};
}

std::shared_ptr<http::Job> FakeGuildSite::Send(const http::Request& request) {
    sent.push_back(request);
    auto job = std::make_shared<http::Job>();
    if (hold) {
        held = job;
        return job;
    }
    const SiteAnswer answer = AnswerTo(request);
    http::Finish(*job, answer.status, answer.body);
    return job;
}

SiteAnswer FakeGuildSite::AnswerTo(const http::Request& request) const {
    const auto found = answers.find(Path(request));
    return found == answers.end() ? SiteAnswer{404, "{}"} : found->second;
}

std::string FakeGuildSite::Path(const http::Request& request) const {
    std::string path = request.address.rfind(base, 0) == 0 ? request.address.substr(base.size()) : request.address;
    return path.substr(0, path.find('?'));
}

std::vector<std::string> FakeGuildSite::Take() {
    std::vector<std::string> lines;
    for (size_t i = taken; i < sent.size(); ++i) {
        const std::string& address = sent[i].address;
        lines.push_back(sent[i].method + " " + (address.rfind(base, 0) == 0 ? address.substr(base.size()) : address));
    }
    taken = sent.size();
    return lines;
}

void FakeGuildSite::Finish(const SiteAnswer& answer) {
    if (!held) return;
    http::Finish(*held, answer.status, answer.body);
    held.reset();
}

}  // namespace ashen::sim
