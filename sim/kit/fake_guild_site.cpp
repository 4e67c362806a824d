/*
 * Plays the guild web site for code that sends HTTP requests. Send records each request in `sent`,
 * then either answers it at once from `answers`, looked up by the address with `base` and any
 * query cut off, or, while `hold` is set, keeps the job and its reader until Finish is called with
 * the answer. Take lists the requests sent since its last call. VaultsAnswer and
 * LargestVaultsAnswer build vault replies of a chosen item count or byte size.
 */
#include "sim/kit/fake_guild_site.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ashen::sim {

// Each scripted path answers 200 at first; callers may overwrite entries, and an erased path
// answers 404.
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
    // Recorded before the hold check, so Take also lists requests still held.
    sent.push_back(request);
    auto job = std::make_shared<http::Job>();
    if (hold) {
        // Only one job is held: a second Send while holding replaces held and heldRead, and the
        // earlier job can no longer be finished through Finish.
        held = job;
        heldRead = request.read;
        return job;
    }
    FinishWith(*job, request.read, AnswerTo(request));
    return job;
}

// The answer comes by value because read gets its body by reference and may change it; the job
// then finishes with the body as read left it.
void FakeGuildSite::FinishWith(http::Job& job, const std::function<void(int, std::string&)>& read, SiteAnswer answer) {
    // As the HTTP client, which reads the reply before the job finishes.
    if (read) read(answer.status, answer.body);
    http::Finish(job, answer.status, std::move(answer.body));
}

SiteAnswer FakeGuildSite::AnswerTo(const http::Request& request) const {
    const auto found = answers.find(Path(request));
    return found == answers.end() ? SiteAnswer{404, "{}"} : found->second;
}

std::string FakeGuildSite::Path(const http::Request& request) const {
    // rfind(base, 0) == 0 tests that the address starts with base; any other address is used
    // whole. Example: base + "/api/v1/vaults?since=5" gives "/api/v1/vaults".
    std::string path = request.address.rfind(base, 0) == 0 ? request.address.substr(base.size()) : request.address;
    return path.substr(0, path.find('?'));
}

std::vector<std::string> FakeGuildSite::Take() {
    std::vector<std::string> lines;
    for (size_t i = taken; i < sent.size(); ++i) {
        const std::string& address = sent[i].address;
        // Unlike Path, this keeps the query.
        lines.push_back(sent[i].method + " " + (address.rfind(base, 0) == 0 ? address.substr(base.size()) : address));
    }
    taken = sent.size();
    return lines;
}

void FakeGuildSite::Finish(const SiteAnswer& answer) {
    if (!held) return;
    FinishWith(*held, heldRead, answer);
    // Cleared after finishing, so a later Finish without a new held request does nothing.
    held.reset();
    heldRead = nullptr;
}

std::string VaultsAnswer(int vaults, int things, size_t bytes) {
    std::string answer = "{\"vaults\":[";
    std::string keys;
    for (int v = 0; v < vaults; ++v) {
        const std::string key = "Dawnmere|1|" + std::to_string(100 + v % 300) + "|" + std::to_string(100 + v / 300);
        keys += (v ? ",\"" : "\"") + key + "\"";
        answer += std::string(v ? "," : "") + "{\"key\":\"" + key + "\",\"map\":1,\"x\":" +
                  std::to_string(100 + v % 300) + ",\"y\":" + std::to_string(100 + v / 300) +
                  ",\"type\":6581,\"name\":\"Guild Vault\",\"cells\":120,\"seenAt\":1773489000,"
                  "\"seenBy\":\"Moss\",\"changedAt\":1773488000,\"items\":[";
        for (int i = 0; i < things; ++i) {
            const bool sack = i % 10 == 0;
            answer += std::string(i ? "," : "") + "{\"t\":" + std::to_string(1000 + (v * 31 + i) % 9000) +
                      ",\"n\":\"" + (sack ? "Sack " + std::to_string(i / 10) : "Iron Ore " + std::to_string(i)) +
                      "\",\"q\":" + std::to_string(1 + i % 50) + ",\"c\":" + std::to_string(i) + ",\"in\":\"" +
                      (sack ? std::string() : "Sack " + std::to_string(i / 10)) + "\",\"v\":" +
                      std::to_string(5 + i % 90) + ",\"k\":\"" + (sack ? "Containers" : "Ores") + "\"}";
        }
        answer += "]}";
    }
    answer += "],\"keys\":[" + keys + "],\"now\":1773489600";
    // Blanks go before the closing brace: with 90 characters so far and bytes 100, nine blanks and
    // the brace make 100; at bytes 91 or less nothing is added.
    if (answer.size() + 1 < bytes) answer.append(bytes - answer.size() - 1, ' ');
    return answer + "}";
}

std::string LargestVaultsAnswer(int vaults, size_t bytes) {
    // The size grows with the things about in proportion: scale, then step down.
    int things = 1;
    for (int round = 0; round < 4; ++round)
        things = std::max(1, static_cast<int>(static_cast<double>(things) * static_cast<double>(bytes) /
                                              static_cast<double>(VaultsAnswer(vaults, things).size())));
    while (things > 0 && VaultsAnswer(vaults, things).size() > bytes) --things;
    return VaultsAnswer(vaults, things, bytes);
}

}  // namespace ashen::sim
