// Wealth: takes stock of the character in the world from the holdings rows,
// every three minutes and once more when it leaves, into day rows; its page
// shows the totals, the changes, the chart and the most valuable holdings.
#include "modules/items/wealth.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/list_helpers.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "modules/items/accounts.h"

namespace wealth {

namespace {

using holdings::Day;
using holdings::Row;

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // The year is shifted so that it starts in March, which puts the leap day at its end. For
    // 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear (153*10+2)/5 = 306, dayOfEra
    // 134685+92-3+306 = 135080, 584388+135080-719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds the era toward negative infinity for years before 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Only a name of exactly four letters, "gold" in any case, counts as gold; "Gold coin" does not.
bool IsGold(const std::string& name) { return name.size() == 4 && ashen::text::SameLower(name, "gold"); }

// The first row of that place whose holder is (server, owner).
const Row* FirstRow(const std::vector<Row>& rows, int32_t place, const std::string& server, const std::string& owner) {
    // Only the first match counts; later rows of the same holder and place are ignored.
    for (const Row& row : rows)
        if (row.place == place && holdings::SameHolder(row.server, row.owner, server, owner)) return &row;
    return nullptr;
}

// A missing row holds no gold.
int64_t GoldOf(const Row* row) { return row ? holdings::GoldIn(row->things) : 0; }

double BestWorth(const std::string& name) { return ashen::learned::views::ItemWorth(name); }

WorthFunction WorthFor(int32_t count) {
    // Best and paid counting have worth functions; any other count, such as gold only, gets null,
    // and things are then worth nothing.
    if (count == kBest) return &BestWorth;
    if (count == kPaid) return &PaidWorth;
    return nullptr;
}

using HolderKey = std::tuple<std::string, std::string, bool>;

HolderKey KeyOf(const std::string& server, const std::string& owner, bool shared) {
    // Server and owner are lowercased, so holders differing only in case share a key; the flag
    // keeps a shared bank apart from a character of the same name.
    return {ashen::text::Lower(server), ashen::text::Lower(owner), shared};
}

// A worth function asked once per name during one build.
class WorthMemo {
public:
    explicit WorthMemo(WorthFunction worth) : m_worth(worth) {}
    double operator()(const std::string& name) {
        // try_emplace inserts a 0 placeholder and the function is asked only when the name is new.
        // A worth of 0 is remembered too, so it is not asked again.
        auto [at, added] = m_known.try_emplace(name, 0.0);
        if (added) at->second = m_worth(name);
        return at->second;
    }

private:
    WorthFunction m_worth;
    std::unordered_map<std::string, double> m_known;
};

// The most valuable holdings, most first, equal worths in the order they
// came; at most kTopMost.
class TopList {
public:
    void Offer(const holdings::Thing& thing, double worth, const std::string& holder, int32_t place) {
        // When full, a worth not greater than the last is dropped, so among equal worths the
        // earlier offer stays; a NaN worth is dropped too.
        if (m_top.size() == kTopMost && !(worth > m_top.back().worth)) return;
        auto at = m_top.end();
        while (at != m_top.begin() && std::prev(at)->worth < worth) --at;
        m_top.insert(at, {thing.name, thing.count, worth, holder, place});
        // At most one entry can be over the limit, and it is the smallest.
        if (m_top.size() > kTopMost) m_top.pop_back();
    }
    // Moves the list out, leaving this TopList empty.
    std::vector<TopHolding> Take() { return std::move(m_top); }

private:
    std::vector<TopHolding> m_top;
};

// The total of the holder's last point on or before the day; false when it
// has none. `next` walks forward over ascending days.
bool TotalOnOrBefore(const std::vector<holdings::DayPoint>& points, int32_t day, size_t& next, int64_t& total) {
    while (next < points.size() && points[next].day <= day) ++next;
    // `next` is one past the last point on or before the day, so 0 means none. With points on days
    // 3, 5 and 9, day 4 gives day 3's value and day 8 gives day 5's. The cursor never moves back,
    // so the points must be in ascending day order.
    if (next == 0) return false;
    total = points[next - 1].value;
    return true;
}

bool TotalOnOrBefore(const std::vector<holdings::DayPoint>& points, int32_t day, int64_t& total) {
    // A fresh cursor: each call scans from the start.
    size_t next = 0;
    return TotalOnOrBefore(points, day, next, total);
}

}  // namespace

double PaidWorth(const std::string& name) {
    const auto& prices = pricebook::PriceIndex();
    // The index is keyed by lowercased name and `sell` is in hundredths: 1250 gives 12.5 gold. An
    // unknown name is worth 0.
    const auto price = prices.find(ashen::text::Lower(name));
    return price == prices.end() ? 0.0 : static_cast<double>(price->second.sell) / 100.0;
}

int64_t WorthOf(const Row* row, WorthFunction worth) {
    // No row or no worth function gives 0.
    if (!row || !worth) return 0;
    double sum = 0;
    for (const holdings::Thing& thing : holdings::ParseThings(row->things))
        if (!IsGold(thing.name)) sum += worth(thing.name) * static_cast<double>(thing.count);
    // The double sum is saturated into a whole number of gold.
    return ashen::record::SaturatingWhole(sum);
}

int32_t DayNumber(int64_t unixSeconds) {
    ashen::platform::LocalTime local;
    // Uses the local calendar date when the platform gives one, so a day ends at local midnight.
    if (ashen::platform::LocalTimeAt(unixSeconds, local))
        return ashen::record::Saturating32(DaysFromCivil(local.year, local.month, local.day));
    // Otherwise it uses UTC days, with floor division for times before 1970: -1 gives -1/86400 =
    // 0, less 1 for the negative remainder, so day -1.
    return ashen::record::Saturating32(unixSeconds / 86400 - (unixSeconds % 86400 < 0 ? 1 : 0));
}

int32_t DayNumber() { return DayNumber(ashen::platform::UnixSeconds()); }

std::string DateOfDay(int32_t day) {
    ashen::platform::LocalTime date;
    // Day numbers count days from 1970-01-01, so day*86400 is that date's UTC midnight and reading
    // it in UTC gives the date back.
    ashen::platform::UtcTimeAt(static_cast<int64_t>(day) * 86400, date);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

bool RecordDay(const Day& row) {
    auto& store = holdings::g_dayStore;
    for (const Day& kept : store.m_rows) {
        // Only the first row for the same day is compared; if any figure differs, the loop stops
        // and the new row is merged.
        if (!holdings::SameDay(kept, row)) continue;
        if (kept.gold == row.gold && kept.things == row.things && kept.worn == row.worn &&
            kept.things_paid == row.things_paid && kept.worn_paid == row.worn_paid)
            return false;
        break;
    }
    store.AddOrMerge(row);
    return true;
}

bool TakeStock(const Held& held, int64_t now, std::string& status) {
    const std::vector<Row>& rows = holdings::g_rowStore.m_rows;
    // With no holdings rows at all there is nothing to take stock of.
    if (rows.empty()) return false;
    const Row* carried = FirstRow(rows, holdings::kCarried, held.server, held.character);
    const Row* worn = FirstRow(rows, holdings::kWorn, held.server, held.character);
    const Row* bank = FirstRow(rows, holdings::kBank, held.server, held.character);
    // A character with none of its own three rows gets no day row and no new status.
    if (!carried && !worn && !bank) return false;

    Day day;
    day.server = held.server;
    day.who = held.character;
    day.day = DayNumber(now);
    day.at = now;
    // Each figure held to what the row reads back, so that a day recorded
    // is the day a reload gives.
    using ashen::record::HeldAmount;
    using ashen::record::SaturatingAdd;
    // Gold from all three places is added with saturation.
    day.gold = HeldAmount(SaturatingAdd(SaturatingAdd(GoldOf(carried), GoldOf(worn)), GoldOf(bank)));
    // Carried and bank things go together; what is worn is kept apart so the page can leave it out
    // of the totals.
    day.things = HeldAmount(SaturatingAdd(WorthOf(carried, &BestWorth), WorthOf(bank, &BestWorth)));
    day.worn = HeldAmount(WorthOf(worn, &BestWorth));
    day.things_paid = HeldAmount(SaturatingAdd(WorthOf(carried, &PaidWorth), WorthOf(bank, &PaidWorth)));
    day.worn_paid = HeldAmount(WorthOf(worn, &PaidWorth));
    // A row is written only with both server and name, but the status is set and true returned
    // either way.
    if (!day.server.empty() && !day.who.empty()) RecordDay(day);

    // The shared bank is filed under the account, with `shared` set, as a holder of its own.
    if (const Row* shared = FirstRow(rows, holdings::kSharedBank, held.server, held.account)) {
        Day bankDay;
        bankDay.server = held.server;
        bankDay.who = held.account;
        bankDay.shared = true;
        bankDay.day = day.day;
        bankDay.at = now;
        bankDay.gold = HeldAmount(GoldOf(shared));
        bankDay.things = HeldAmount(WorthOf(shared, &BestWorth));
        bankDay.things_paid = HeldAmount(WorthOf(shared, &PaidWorth));
        if (!bankDay.server.empty() && !bankDay.who.empty()) RecordDay(bankDay);
    }
    // The status includes worn things in the worth whatever the page's setting: gold 1500, things
    // 200 and worn 300 read "1,500 gold, things worth 500" if GroupedNumber groups that way.
    status = held.character + " today: " + holdings::GroupedNumber(day.gold) + " gold, things worth " +
             holdings::GroupedNumber(SaturatingAdd(day.things, day.worn));
    return true;
}

Figures BuildFigures(const std::vector<Row>& rows, const std::vector<Day>& days, int32_t count, bool countWorn,
                     int32_t today) {
    Figures figures;
    const WorthFunction worthFunction = WorthFor(count);
    // Falls back to PaidWorth only to have a function to hold; with no worth function, no worth is
    // asked below.
    WorthMemo worth(worthFunction ? worthFunction : &PaidWorth);

    // The holders in page order, and each one's rows in store order.
    const std::vector<holdings::Holder> holders = holdings::Holders(rows);
    std::map<HolderKey, size_t> holderOf;
    for (size_t i = 0; i < holders.size(); ++i)
        holderOf.emplace(KeyOf(holders[i].server, holders[i].owner, holders[i].shared), i);
    std::vector<std::vector<const Row*>> rowsOf(holders.size());
    for (const Row& row : rows) {
        // Rows are matched to holders by the same lowercased key; a shared-bank row goes to the
        // account's shared holder. A row matching no holder is left out.
        const auto found = holderOf.find(KeyOf(row.server, row.owner, row.place == holdings::kSharedBank));
        if (found != holderOf.end()) rowsOf[found->second].push_back(&row);
    }
    bool severalServers = false;
    // Any holder on a server other than the first (case aside) makes the owner texts name their
    // server; with no holders the loop does not run.
    for (const holdings::Holder& holder : holders)
        severalServers = severalServers || !ashen::text::SameLower(holder.server, holders.front().server);

    TopList top;
    for (size_t i = 0; i < holders.size(); ++i) {
        const holdings::Holder& holder = holders[i];
        // A new group starts whenever the server changes from the previous holder, so groups
        // follow the order Holders gives.
        if (figures.groups.empty() || !ashen::text::SameLower(figures.groups.back().server, holder.server))
            figures.groups.push_back({holder.server, {}, 0});
        const std::string holderText = holdings::OwnerText(holder, severalServers);
        HolderFigures line;
        line.holder = holder;
        for (const Row* row : rowsOf[i]) {
            // Clamped so that `found` is indexed in range and the top list's place can name a
            // place.
            const int32_t place = std::clamp<int32_t>(row->place, holdings::kCarried, holdings::kSharedBank);
            line.found[static_cast<size_t>(place)] = true;
            // The gold is the count of the first thing named gold, as GoldIn has it.
            int64_t gold = -1;
            double rowWorth = 0;
            // Worn things go into the top list only when they are counted.
            const bool listed = place != holdings::kWorn || countWorn;
            for (const holdings::Thing& thing : holdings::ParseThings(row->things)) {
                if (IsGold(thing.name)) {
                    // Only the first gold thing counts; a row without gold keeps -1, which becomes
                    // 0 below.
                    if (gold < 0) gold = thing.count;
                    continue;
                }
                // Gold-only counting gives no worth.
                if (!worthFunction) continue;
                const double thingWorth = worth(thing.name) * static_cast<double>(thing.count);
                rowWorth += thingWorth;
                // Only things with a positive worth are offered.
                if (listed && thingWorth > 0) top.Offer(thing, thingWorth, holderText, place);
            }
            gold = std::max<int64_t>(gold, 0);
            if (place == holdings::kCarried) {
                line.carriedGold = ashen::record::SaturatingAdd(line.carriedGold, gold);
                line.carriedWorth += rowWorth;
            } else if (place == holdings::kWorn) {
                // Gold on worn things counts as carried gold.
                line.carriedGold = ashen::record::SaturatingAdd(line.carriedGold, gold);
                line.wornWorth += rowWorth;
            } else {
                // Both the bank and the shared bank land here; `bankSeen` ends with the last such
                // row's time.
                line.bankGold = ashen::record::SaturatingAdd(line.bankGold, gold);
                line.bankWorth += rowWorth;
                line.bankSeen = row->seen;
            }
        }
        // Worn worth enters the total only when counted, though it is summed either way for its
        // column.
        line.total = static_cast<double>(ashen::record::SaturatingAdd(line.carriedGold, line.bankGold)) +
                     line.carriedWorth + line.bankWorth +
                     (countWorn ? line.wornWorth : 0.0);
        figures.groups.back().total += line.total;
        figures.total += line.total;
        figures.groups.back().lines.push_back(std::move(line));
    }
    figures.top = top.Take();

    const auto series = holdings::DaySeries(days, count, countWorn, "");
    for (size_t span = 0; span < kChangeSpans.size(); ++span) {
        // Each holder counts only if it has a total on or before the span's start, so a holder
        // first seen since adds no gain. With a span of 7 and today 100: 1000 at day 93 or before
        // and 1500 by day 100 add 500.
        for (const auto& [key, points] : series) {
            int64_t earlier = 0, latest = 0;
            if (!TotalOnOrBefore(points, today - kChangeSpans[span], earlier)) continue;
            // Since a point exists on or before the earlier day, one exists on or before today
            // too.
            TotalOnOrBefore(points, today, latest);
            figures.change[span] = ashen::record::SaturatingAdd(figures.change[span], latest - earlier);
            figures.changeKnown[span] = true;
        }
    }

    int32_t first = INT32_MAX;
    for (const Day& day : days) first = std::min(first, day.day);
    // No days, or all of them after today, leave the chart empty.
    if (days.empty() || first > today) return figures;
    // The chart starts at the first recorded day but covers at most kChartDays, ending today.
    figures.firstDay = std::max(first, today - (kChartDays - 1));
    // One slot per day, today included: firstDay 95 and today 100 give 6.
    figures.series.assign(static_cast<size_t>(today - figures.firstDay + 1), 0.0f);
    for (const auto& [key, points] : series) {
        size_t next = 0;
        for (int32_t day = figures.firstDay; day <= today; ++day) {
            int64_t total = 0;
            // Each holder adds its last known total for each day, so it adds nothing before its
            // first point and carries its value over days without one.
            if (TotalOnOrBefore(points, day, next, total))
                figures.series[static_cast<size_t>(day - figures.firstDay)] += static_cast<float>(total);
        }
    }
    return figures;
}

std::string ChangeText(int64_t change) {
    std::string text = holdings::GroupedNumber(change);
    // Only gains get a sign added; zero and losses keep GroupedNumber's text.
    if (change > 0) text.insert(text.begin(), '+');
    return text;
}

// Stale when more than kStaleBankSeconds have passed since the bank was seen.
bool StaleBank(int64_t seen, int64_t now) { return ashen::record::SaturatingSub(now, seen) > kStaleBankSeconds; }

}  // namespace wealth

namespace {

using wealth::Figures;

void Dash() { ImGui::TextDisabled("-"); }

// Colours for a gain, a loss and a bank seen too long ago.
const ImVec4 kGain(0.55f, 0.85f, 0.55f, 1.0f);
const ImVec4 kLoss(1.0f, 0.55f, 0.4f, 1.0f);
const ImVec4 kStale(1.0f, 0.75f, 0.4f, 1.0f);

// The saved names and the combo's texts are indexed by m_count in the same order.
const char* const kCountNames[] = {"best", "paid", "gold"};
const char* const kCountItems[] = {"at what merchants pay, else the listed value",
                                   "only at what merchants were seen paying", "not at all: gold only"};

class Wealth : public ashen::Module {
public:
    const char* Title() override { return "Wealth"; }
    const char* Name() override { return "Wealth"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Items"; }
    int MenuOrder() override { return 30; }
    const char* Description() override {
        return "What all your characters have: gold and what their things are worth, per character and server, and "
               "how it changed over the days.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return 2; }
    int RunOrder() override { return 1100; }
    void Declare(ashen::settings::Schema& schema) override {
        // Stored under "count" as one of the three names.
        schema.Choice("count", m_count, kCountNames, 3);
        schema.OnOff("count_worn", m_countWorn);
    }
    void OnTick() override;
    void OnMenu() override;

private:
    void MakeTexts();
    void DrawTables(size_t group);
    void DrawTop();
    static void DeltaCell(const char* label, bool known, int64_t change, bool first);

    // Whether a character in the world is being followed; cleared once stock is taken after
    // leaving.
    bool m_known = false;
    wealth::Held m_held;
    // When the next stock is due, in milliseconds since start; 0 means at once.
    uint64_t m_nextDue = 0;
    // Pushed forward on each tick in the world, so stock is taken only once the world has been
    // gone for kLeaveMs.
    uint64_t m_leaveAt = 0;
    std::string m_status = "nothing written down of this character yet";
    int m_count = wealth::kBest;
    bool m_countWorn = true;
    // The page's figures and what they were built from.
    int32_t m_builtHoldings = -1;
    int32_t m_builtDays = -1;
    int m_builtCount = -1;
    bool m_builtWorn = true;
    uint64_t m_rebuildAt = 0;
    Figures m_figures;
    // The texts made with the figures: the chart's range, each server's
    // heading and each of its holders' names.
    std::string m_range;
    std::vector<std::string> m_headings;
    std::vector<std::vector<std::string>> m_owners;
};

void Wealth::OnTick() {
    namespace game = ashen::game;
    const uint64_t now = ashen::sdk::MsSinceStart();
    if (!game::InWorld()) {
        // A short absence, such as loading, that returns before m_leaveAt takes no stock; m_known
        // then stays set and the same character carries on.
        if (m_known && now >= m_leaveAt) {
            wealth::TakeStock(m_held, ashen::platform::UnixSeconds(), m_status);
            m_known = false;
        }
        return;
    }
    const std::string server = game::ServerName();
    const std::string character = game::CharacterName();
    // Empty names during loading skip the tick, but m_leaveAt is not refreshed then.
    if (server.empty() || character.empty()) return;
    // A new or different character is followed from now, with its stock due at once.
    if (!m_known || !holdings::SameHolder(server, character, m_held.server, m_held.character)) {
        m_known = true;
        m_held.server = server;
        m_held.character = character;
        m_nextDue = 0;
    }
    // The account filing is read again on each tick, so a change of filing is picked up.
    m_held.account = accounts::FilingOf(m_held.character).account;
    m_leaveAt = now + wealth::kLeaveMs;
    if (now >= m_nextDue) {
        const bool taken = wealth::TakeStock(m_held, ashen::platform::UnixSeconds(), m_status);
        // When there was nothing to take, it is tried again after the shorter retry interval.
        m_nextDue = now + (taken ? wealth::kStockEveryMs : wealth::kStockRetryMs);
    }
}

void Wealth::DeltaCell(const char* label, bool known, int64_t change, bool first) {
    // Cells after the first share the line, 18 pixels apart.
    if (!first) ImGui::SameLine(0, 18);
    ImGui::TextDisabled("%s", label);
    ImGui::SameLine(0, 6);
    if (!known) {
        Dash();
        return;
    }
    const std::string text = wealth::ChangeText(change);
    // Gains green, losses red, no change in the normal text colour.
    const ImVec4 colour = change > 0 ? kGain : change < 0 ? kLoss : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::TextColored(colour, "%s", text.c_str());
}

void Wealth::OnMenu() {
    ashen::overlay::DescriptionLine(
        "Added up from what the Item Search page wrote down of each character while it was played on this computer. "
        "A bank counts as it was when its window was last open.");
    ImGui::SetNextItemWidth(330);
    ImGui::Combo("Things are counted", &m_count, kCountItems, 3);
    ashen::overlay::HelpMarker(
        "What a thing is worth is what a merchant was seen paying for it. For a thing no merchant was seen buying, "
        "the first way takes the value the game lists - what its tooltip shows, which is more than anyone pays - and "
        "the second leaves it out.");
    ImGui::Checkbox("Count what is worn", &m_countWorn);
    ashen::overlay::HelpMarker(
        "What the characters wear is shown in a column of its own either way; this says whether it is part of the "
        "totals.");
    // Clamped after the combo so a loaded or edited value outside the three choices cannot index
    // past the names.
    m_count = std::clamp(m_count, 0, 2);

    const uint64_t now = ashen::sdk::MsSinceStart();
    const int32_t holdingsGeneration = holdings::g_rowStore.Generation();
    const int32_t daysGeneration = holdings::g_dayStore.Generation();
    // Rebuilt when either store or a setting changes, and after kFiguresKeptMs as well, because
    // the price index and the day number that BuildFigures reads have no generation here.
    if (holdingsGeneration != m_builtHoldings || daysGeneration != m_builtDays || m_count != m_builtCount ||
        m_countWorn != m_builtWorn || now >= m_rebuildAt) {
        m_builtHoldings = holdingsGeneration;
        m_builtDays = daysGeneration;
        m_builtCount = m_count;
        m_builtWorn = m_countWorn;
        m_rebuildAt = now + wealth::kFiguresKeptMs;
        m_figures = wealth::BuildFigures(holdings::g_rowStore.m_rows, holdings::g_dayStore.m_rows, m_count,
                                         m_countWorn, wealth::DayNumber());
        // The texts are made once per build, not on every frame.
        MakeTexts();
    }

    if (m_figures.groups.empty()) {
        ImGui::TextDisabled("Nothing is written down yet. It begins as soon as a character is in the world.");
        return;
    }
    ashen::overlay::SectionHeading("All together");
    char digits[ashen::text::kGroupedDigitsRoom];
    // The total is a double and is saturated to whole gold for display.
    ImGui::Text("%s gold", ashen::text::GroupedDigits(ashen::record::SaturatingWhole(m_figures.total), digits));
    DeltaCell("Since yesterday", m_figures.changeKnown[0], m_figures.change[0], true);
    DeltaCell("over 7 days", m_figures.changeKnown[1], m_figures.change[1], false);
    DeltaCell("over 30 days", m_figures.changeKnown[2], m_figures.change[2], false);
    ashen::overlay::HelpMarker(
        "How the total of the characters that were known then has changed. A character first seen since is not "
        "counted as a gain.");

    const std::vector<float>& series = m_figures.series;
    // A chart needs at least two days.
    if (series.size() < 2) {
        ImGui::TextDisabled(
            "The history begins with the first day a character is played with this page; the chart comes with the "
            "second.");
    } else {
        // FLT_MAX for both bounds lets ImGui scale the chart to the series.
        ImGui::PlotLines("##total", series.data(), static_cast<int>(series.size()), 0, nullptr, FLT_MAX, FLT_MAX,
                         ImVec2(ImGui::GetContentRegionAvail().x, 110));
        ImGui::PushTextWrapPos(0);
        ImGui::TextDisabled("%s", m_range.c_str());
        ImGui::PopTextWrapPos();
    }

    // One heading and table per server group, then the top list.
    for (size_t i = 0; i < m_figures.groups.size(); ++i) DrawTables(i);
    DrawTop();
}

void Wealth::MakeTexts() {
    m_range.clear();
    const std::vector<float>& series = m_figures.series;
    // The range is named only when there is a chart.
    if (series.size() >= 2) {
        const auto [lowest, highest] = std::minmax_element(series.begin(), series.end());
        m_range = "The total at the end of each day, " + wealth::DateOfDay(m_figures.firstDay) + " to today: between " +
                  holdings::WholeGold(*lowest) + " and " + holdings::WholeGold(*highest) + " gold.";
    }
    m_headings.clear();
    m_owners.clear();
    for (const wealth::ServerGroup& group : m_figures.groups) {
        m_headings.push_back(group.server + ": " + holdings::WholeGold(group.total) + " gold");
        std::vector<std::string>& owners = m_owners.emplace_back();
        // Owner texts leave the server out, since the group's heading names it.
        for (const wealth::HolderFigures& line : group.lines) owners.push_back(holdings::OwnerText(line.holder, false));
    }
}

void Wealth::DrawTables(size_t at) {
    // `at` indexes groups, headings and owners, which MakeTexts builds in the same order.
    const wealth::ServerGroup& group = m_figures.groups[at];
    const std::vector<std::string>& owners = m_owners[at];
    ashen::overlay::SectionHeading(m_headings[at].c_str());
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
    // The server's table by the server's name, whatever its bytes.
    ashen::overlay::PushTextId(group.server);
    if (!ImGui::BeginTable("holders", 8, flags)) {
        // The ID pushed above is popped on this early return too.
        ImGui::PopID();
        return;
    }
    // The columns share the page's width in proportion to their widths at
    // full size, so that the table never runs past the page.
    ImGui::TableSetupColumn("Character", ImGuiTableColumnFlags_WidthStretch, 110);
    ImGui::TableSetupColumn("Gold carried", ImGuiTableColumnFlags_WidthStretch, 85);
    ImGui::TableSetupColumn("Gold in bank", ImGuiTableColumnFlags_WidthStretch, 85);
    ImGui::TableSetupColumn("Carried", ImGuiTableColumnFlags_WidthStretch, 75);
    ImGui::TableSetupColumn("Bank", ImGuiTableColumnFlags_WidthStretch, 75);
    // The worn column's heading says whether worn things are left out of the total.
    if (m_countWorn)
        ImGui::TableSetupColumn("Worn", ImGuiTableColumnFlags_WidthStretch, 75);
    else
        ImGui::TableSetupColumn("Worn (left out)", ImGuiTableColumnFlags_WidthStretch, 105);
    ImGui::TableSetupColumn("Total", ImGuiTableColumnFlags_WidthStretch, 90);
    ImGui::TableSetupColumn("Bank seen", ImGuiTableColumnFlags_WidthStretch, 90);
    ImGui::TableHeadersRow();
    const int64_t now = ashen::platform::UnixSeconds();
    // In gold-only counting every worth column shows a dash.
    const bool counted = m_count != wealth::kGoldOnly;
    // The figures written into a buffer: a table of many holders draws them each frame.
    char digits[ashen::text::kGroupedDigitsRoom];
    // One buffer serves every number; each is drawn before the next one is written.
    const auto number = [&digits](int64_t value) { ImGui::TextUnformatted(ashen::text::GroupedDigits(value, digits)); };
    const auto worth = [&](bool found, double value) {
        if (counted && found)
            number(ashen::record::SaturatingWhole(value));
        else
            Dash();
    };
    for (size_t i = 0; i < group.lines.size(); ++i) {
        const wealth::HolderFigures& line = group.lines[i];
        const bool shared = line.holder.shared;
        // A shared holder's bank is the shared bank.
        const bool bankFound = line.found[shared ? holdings::kSharedBank : holdings::kBank];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(owners[i].c_str());
        ImGui::TableNextColumn();
        // Gold carried is shown only for a character with a carried or worn row; a shared bank
        // shows a dash.
        if (!shared && (line.found[holdings::kCarried] || line.found[holdings::kWorn]))
            number(line.carriedGold);
        else
            Dash();
        ImGui::TableNextColumn();
        if (bankFound)
            number(line.bankGold);
        else
            Dash();
        ImGui::TableNextColumn();
        worth(line.found[holdings::kCarried], line.carriedWorth);
        ImGui::TableNextColumn();
        worth(bankFound, line.bankWorth);
        ImGui::TableNextColumn();
        worth(line.found[holdings::kWorn], line.wornWorth);
        ImGui::TableNextColumn();
        // The total is shown even when no row of the holder was found.
        number(ashen::record::SaturatingWhole(line.total));
        ImGui::TableNextColumn();
        // Without a bank row there is no time to show.
        if (!bankFound) {
            ImGui::TextDisabled("not yet");
            continue;
        }
        const std::string ago = ashen::learned::views::TimeAgo(line.bankSeen, now);
        // A stale bank's age is drawn in the warning colour.
        if (wealth::StaleBank(line.bankSeen, now))
            ImGui::TextColored(kStale, "%s", ago.c_str());
        else
            ImGui::TextUnformatted(ago.c_str());
    }
    ImGui::EndTable();
    ImGui::PopID();
}

void Wealth::DrawTop() {
    ashen::overlay::SectionHeading("The fifteen most valuable holdings");
    if (m_figures.top.empty()) {
        // The empty-list message tells apart gold-only counting and no thing with a known worth.
        if (m_count == wealth::kGoldOnly)
            ImGui::TextDisabled("Things are not counted: choose a way of counting them above.");
        else
            ImGui::TextDisabled("Nothing that is written down has a known value.");
        return;
    }
    if (!ImGui::BeginTable("top", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) return;
    ImGui::TableSetupColumn("Thing", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("How many", ImGuiTableColumnFlags_WidthFixed, 70);
    ImGui::TableSetupColumn("Worth", ImGuiTableColumnFlags_WidthFixed, 85);
    ImGui::TableSetupColumn("Who", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 85);
    ImGui::TableHeadersRow();
    char digits[ashen::text::kGroupedDigitsRoom];
    for (const wealth::TopHolding& entry : m_figures.top) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(entry.name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(ashen::text::GroupedDigits(entry.count, digits));
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(ashen::text::GroupedDigits(ashen::record::SaturatingWhole(entry.worth), digits));
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(entry.holder.c_str());
        ImGui::TableNextColumn();
        // `place` was clamped in BuildFigures, so it indexes the place names in range.
        ImGui::TextUnformatted(holdings::g_placeNames[entry.place]);
    }
    ImGui::EndTable();
}

// Registered during static initialisation, like the other modules.
const bool g_wealthRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<Wealth>, "Wealth");
    return true;
}();

}  // namespace
