// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows, the item search's open). The modules'
// own figures follow: the bestiary's filter and used-in skills, the item
// search's things text, queries and index, the danger estimate, the death log's page,
// the buff bar's update and frame, the map window's label layout, the cast
// overlay's housekeeping and frame, the Wealth page's figures, one merge of a
// guild of 500 members into the stored rows, one vault search over 400 vaults,
// Guild Hall's report body of a full vault and its take of a vaults answer,
// a frame of each Knowledge list page at its store's capacity.
// Last, the whole system over the busiest world: a frame with the menu
// closed, one with the menu open on the heaviest page, each module's worst
// tick and the allocations of each frame, and Item Search's lists made again
// in its window.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/busy_world.h"
#include "bench/save_rig.h"
#include "bench/short_work.h"
#include "core/files/writer.h"
#include "core/game/client_records.h"
#include "core/game/objects.h"
#include "core/host/cost.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sessionhistory.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/vaults.h"
#include "modules/items/bank_search.h"
#include "modules/bestiary/bestiary_page.h"
#include "modules/combat/buff_bar.h"
#include "modules/combat/cast_overlay.h"
#include "modules/combat/danger.h"
#include "modules/guild/guild_hall.h"
#include "modules/guild/guild_roster.h"
#include "modules/guild/guild_vaults.h"
#include "modules/bestiary/knowledge.h"
#include "modules/bestiary/knowledge_pages.h"
#include "modules/combat/death_log.h"
#include "modules/map/map.h"
#include "modules/map/map_label_layout.h"
#include "modules/session/session_history.h"
#include "modules/session/session_stats.h"
#include "modules/session/session_stats_goals.h"
#include "modules/map/sightings_recorder.h"
#include "modules/map/stations_recorder.h"
#include "modules/items/wealth.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_guild_site.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/support/alloc_faults.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/support/row_makers.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeGame;
using namespace ashen::bench;

constexpr uintptr_t kGameWindow = 0x1000;
constexpr uint64_t kFrameMs = 16;

// The system started in a game folder of its own over the busy world, its
// first frames run; stopped and cleaned up at the end.
class Session {
public:
    // `creatures`: that many creatures of ten of the `kinds` besides, on the
    // player's map around her.
    explicit Session(int creatures = 0, std::span<const ashen::lore::BuiltInRow> kinds = {}) {
        m_folder = FreshGameFolder();
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_clock.tickMs = 5000000;
        m_clock.machineCounter = true;
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        platform::UseFakeInput(true);
        platform::SetFakeOwnWindow(kGameWindow);
        platform::SetFakeForegroundWindow(kGameWindow);
        ashen::bench::LayBusyWorld(m_game, creatures, kinds);
        m_game.Play();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        // Each benchmark starts the system anew in this process, as a new
        // load of the library would: without this, later sessions make no
        // modules, and start with the rows of the stores of the last.
        ashen::internal::detail::ForgetSession();
        ashen::bench::EmptyEveryStore();
        m_started = AshenStart(&m_block) != 0;
        Frame();
        ashen::test::SetUpPlayedOverlay(kGameWindow);
        // Long enough for every module to be past its waits.
        for (int i = 0; i < 2000; ++i) Frame();
        const auto hold = ashen::internal::LockHost();
        if (ashen::Module* search = ashen::internal::ModuleNamed("Bank Search")) {
            ashen::sdk::Hold(*search, ashen::sdk::UserOwner());
            std::snprintf(bank_search::SearchOf(search)->query, 96, "%s", "thing");
        }
    }
    ~Session() {
        AshenStop();
        // The data read-ahead may still read the tables the benchmark put in place.
        ashen::internal::detail::WaitForWorkers(15000);
        ashen::test::EndPlayedOverlay();
        ashen::files::Flush(15000);
        FakeGame::StopPlaying();
        platform::UseFakeClock(nullptr);
        platform::UseFakeInput(false);
        std::filesystem::current_path(ProcessFolder());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Started() const { return m_started; }
    FakeGame& Game() { return m_game; }
    void Frame() { Advance(kFrameMs); }
    // The clocks move on without a frame.
    void Advance(uint64_t ms) {
        ashen::sim::AdvanceClock(m_clock, ms);
        m_game.Update();
    }
    // Time passes without a game frame.
    void Wait(uint64_t ms) { ashen::sim::AdvanceClock(m_clock, ms); }

private:
    // The process's folder: what is written between sessions lands here, and
    // it goes at exit, so nothing carries over to a later run.
    static const std::string& ProcessFolder() {
        static const std::string folder = ashen::bench::MakeProcessFolder("modules");
        return folder;
    }
    // A game folder of its own for each session: no log or file of an
    // earlier session carries over.
    static std::string FreshGameFolder() {
        static int sessions = 0;
        return ProcessFolder() + "/session-" + std::to_string(++sessions);
    }

    std::string m_folder;
    platform::FakeClock m_clock;
    FakeGame m_game;
    loader::LoaderBlock m_block{};
    bool m_started = false;
};

// The headless frames without the read-back of their texts (under which
// Dear ImGui clips no list), while it lives.
class NoReadBack {
public:
    NoReadBack() {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook*) { ImGui::LogFinish(); };
        m_hook = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    }
    ~NoReadBack() { ImGui::RemoveContextHook(ImGui::GetCurrentContext(), m_hook); }
    NoReadBack(const NoReadBack&) = delete;
    NoReadBack& operator=(const NoReadBack&) = delete;

private:
    ImGuiID m_hook;
};

// The cases that start a session run a fixed number of rounds, about half a
// second of them: else the benchmark library calls such a case, and so starts
// a session, once for each run that estimates its rounds.
void BM_ModulesGameFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) session.Frame();
}
BENCHMARK(BM_ModulesGameFrame)->Iterations(4000);

void BM_ModulesOverlayFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) {
        session.Frame();
        ashen::test::HeadlessFrame();
    }
}
BENCHMARK(BM_ModulesOverlayFrame)->Iterations(250);

// ---- the bestiary page, over tables of the built-in tables' counts (547
// monsters, 23,218 drops, 1,225 recipes): the filter with a find text and the
// sort that every frame of the page runs (goal: under 0.2 ms), and the
// tradeskills that use each drop of the monster with the most drops, worked
// out on a click.

void BestiaryFilter(benchmark::State& state, const std::string& find, int32_t column) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    ashen::bestiary::Filter filter;
    filter.find = find;
    size_t kept = 0;
    for (auto _ : state) {
        std::vector<const ashen::lore::BuiltInRow*> rows = ashen::bestiary::FilterRows(filter);
        ashen::bestiary::SortRows(rows, column, false);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(kept);
}

// A drop's name: most rows are kept only after their drops were searched.
void BM_BestiaryFilterADrop(benchmark::State& state) { BestiaryFilter(state, "thing 0123", ashen::bestiary::kLevel); }
BENCHMARK(BM_BestiaryFilterADrop)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// Found nowhere: every name, kind and drop of every row is searched.
void BM_BestiaryFilterNothing(benchmark::State& state) {
    BestiaryFilter(state, "no such thing", ashen::bestiary::kMonster);
}
BENCHMARK(BM_BestiaryFilterNothing)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_BestiaryFilterEmpty(benchmark::State& state) { BestiaryFilter(state, "", ashen::bestiary::kNotes); }
BENCHMARK(BM_BestiaryFilterEmpty)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// The page's first frame (or the first after the tables change): the filter
// makes the lower-cased texts it searches.
void BM_BestiaryFirstFilter(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    ashen::bestiary::Filter filter;
    filter.find = "thing 0123";
    for (auto _ : state) {
        state.PauseTiming();
        ashen::lore::detail::NoteTablesChanged();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ashen::bestiary::FilterRows(filter).data());
    }
}
BENCHMARK(BM_BestiaryFirstFilter)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_BestiaryUsedIn(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    size_t used = 0;
    for (auto _ : state) {
        const std::vector<std::string> usedIn = ashen::bestiary::ComputeUsedIn(tables.Longest());
        used = 0;
        for (const std::string& skills : usedIn) used += !skills.empty();
        benchmark::DoNotOptimize(usedIn.data());
    }
    state.counters["drops"] = static_cast<double>(tables.Longest().dropCount);
    state.counters["used"] = static_cast<double>(used);
}
BENCHMARK(BM_BestiaryUsedIn)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// ---- the item search

// A place's things text from `kinds` different things (above 300 the least
// valuable go).
void BM_ItemSearchThingsText(benchmark::State& state) {
    std::vector<ashen::game::Item> items;
    for (int i = 0; i < state.range(0); ++i)
        items.push_back({.name = "Thing of kind " + std::to_string(i), .count = 1 + i % 50});
    for (auto _ : state) benchmark::DoNotOptimize(bank_search::ThingsText(items));
}
BENCHMARK(BM_ItemSearchThingsText)->Arg(300)->Arg(400)->MinTime(ashen::bench::kShortWorkSeconds);

// 400 rows of 100 characters, 30 things each (or `kinds`).
std::vector<holdings::Row> FullStore(int kinds = 30) {
    std::vector<holdings::Row> rows;
    for (int i = 0; i < 400; ++i) {
        std::string things;
        for (int t = 0; t < kinds; ++t) {
            if (t) things += ';';
            things += t % 3 ? "Iron Ore " : "Ash Log ";
            things += std::to_string(t);
            things += '=';
            things += std::to_string(i + t);
        }
        rows.push_back({i % 2 ? "Dawnmere" : "Halloway", "Character " + std::to_string(i / 4), i % 4, things, 1});
    }
    return rows;
}

// The queries: one thing of every row, a tenth of all things, and nothing
// (the look through the rows alone).
const char* const kQueries[] = {"=iron ore 7", "ash log 1", "dragon"};

// The search of a query over a full store, as the open window does it while
// the rows stay: the things found and their totals from the index.
void BM_ItemSearchFind(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    holdings::ThingIndex index;
    holdings::IndexThings(rows, index);
    const char* query = kQueries[state.range(0)];
    std::vector<uint32_t> holders;
    for (auto _ : state) {
        const std::vector<holdings::Found> found = holdings::FindThings(index, rows, query, &holders);
        benchmark::DoNotOptimize(holdings::TotalsByThing(found, holders));
    }
}
BENCHMARK(BM_ItemSearchFind)->ArgName("query")->Arg(0)->Arg(1)->Arg(2)->MinTime(ashen::bench::kShortWorkSeconds);

// The index of a full store, made again in its own room when the store
// changed.
void BM_ItemSearchIndex(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    holdings::ThingIndex index;
    for (auto _ : state) {
        holdings::IndexThings(rows, index);
        benchmark::DoNotOptimize(index.entries.data());
    }
}
BENCHMARK(BM_ItemSearchIndex)->MinTime(ashen::bench::kShortWorkSeconds);

// Everything the window rebuilds when the query changes (typing): things
// found, totals and the browsed place.
void BM_ItemSearchRefresh(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    bank_search::Search search;
    const char* const queries[] = {kQueries[0], "=iron ore 8"};
    const bank_search::Player player{true, "Dawnmere", "Character 3"};
    size_t typed = 0;
    for (auto _ : state) {
        std::snprintf(search.query, sizeof search.query, "%s", queries[++typed % 2]);
        bank_search::Refresh(search, rows, 1, 0, player, 0);
    }
}
BENCHMARK(BM_ItemSearchRefresh)->MinTime(ashen::bench::kShortWorkSeconds);

// The same when the store changed: one row's things changed, the index
// made again too; rows of 30 things, or of 300 (the most a place keeps).
void BM_ItemSearchRefreshStoreChanged(benchmark::State& state) {
    std::vector<holdings::Row> rows = FullStore(static_cast<int>(state.range(0)));
    bank_search::Search search;
    std::snprintf(search.query, sizeof search.query, "%s", kQueries[0]);
    const bank_search::Player player{true, "Dawnmere", "Character 3"};
    int32_t generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        holdings::Row& row = rows[static_cast<size_t>(generation) * 7919 % rows.size()];
        row.things.back() = row.things.back() == '1' ? '2' : '1';
        state.ResumeTiming();
        bank_search::Refresh(search, rows, ++generation, 0, player, 0);
    }
}
BENCHMARK(BM_ItemSearchRefreshStoreChanged)->Arg(30)->Arg(300)->MinTime(ashen::bench::kShortWorkSeconds);

// This session's pass (at most once a second): every carried thing counted
// and compared, the skills and the time's kind.
void BM_SessionStatsPass(benchmark::State& state) {
    Session session;
    sessionstats::Session stats;
    int64_t now = 100000;
    sessionstats::BeginSession(stats, now);
    for (auto _ : state) {
        now += 1000;
        sessionstats::Pass(stats, now);
    }
}
BENCHMARK(BM_SessionStatsPass)->Iterations(2000);

// A skill goal's advice made afresh (when its level changed) over a recipe
// table of 1225 rows: 25 crafts of 49 levels.
void BM_SkillGoalAdvice(benchmark::State& state) {
    Session session;
    std::vector<std::string> names;
    for (int i = 0; i < 1225; ++i) names.push_back("Product " + std::to_string(i));
    std::vector<std::string> crafts;
    for (int craft = 0; craft < 25; ++craft) crafts.push_back("Craft " + std::to_string(craft));
    const std::vector<ashen::lore::IngredientRow> ingredients = {{"Iron Ore", 2}, {"Coal", 1}, {"Water", 1}};
    std::vector<ashen::lore::RecipeRow> recipes;
    for (int i = 0; i < 1225; ++i)
        recipes.push_back({crafts[i % 25].c_str(), names[i].c_str(), static_cast<int16_t>(2 * (i / 25) + 1), 10, 0, 3});
    skillgoals::Skills skills;
    const skillgoals::Goal goal{.skill = 0, .target = 60, .name = "Craft 0"};
    for (auto _ : state) {
        skills.m_advice.clear();
        benchmark::DoNotOptimize(skills.AdviceFor(goal, true, recipes, ingredients).heading.size());
    }
}
BENCHMARK(BM_SkillGoalAdvice)->Iterations(10000);

// The past sessions page's totals of a frame: three periods for each of five
// characters over a full store of 500 sessions.
void BM_PastSessionsTotals(benchmark::State& state) {
    const int64_t now = 1773489600;
    std::vector<sessionhistory::Session> rows;
    for (int i = 0; i < 500; ++i) {
        sessionhistory::Session row;
        row.server = "Dawnmere";
        row.character = "Character " + std::to_string(i % 5);
        row.started = now - int64_t(i) * 7200;
        row.seconds = 3600;
        row.ended = row.started + row.seconds;
        row.experience = 5000 + i;
        row.kills = i % 30;
        rows.push_back(row);
    }
    for (auto _ : state)
        for (const pastsessions::Period& period : pastsessions::Periods(now))
            for (int character = 0; character < 5; ++character)
                benchmark::DoNotOptimize(
                    pastsessions::Sum(rows, "Character " + std::to_string(character), period.start).sessions);
}
BENCHMARK(BM_PastSessionsTotals)->MinTime(ashen::bench::kShortWorkSeconds);

// ---- the danger estimate rebuilt over 200 creatures and the characters
// around the player (goal: under 0.05 ms), each rebuild 100 ms after the last.
void BM_DangerEstimate(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    Session session(200, tables.Bestiary());
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    size_t rated = 0;
    for (auto _ : state) {
        session.Wait(ashen::danger::kRebuildEveryMs);
        rated = ashen::danger::Now().ratings.size();
    }
    state.counters["rated"] = static_cast<double>(rated);
}
BENCHMARK(BM_DangerEstimate)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// ---- one second of the world recorders' scans (players, spawns seen,
// stations, shops and banks) over 200 creatures and 300 other things around
// the player (goal: under 0.2 ms together), their ticks called every 200 ms;
// the argument picks one recorder (0 players, 1 shops and banks, 2 spawns
// seen, 3 stations), 4 takes them all.
void BM_WorldRecorderScans(benchmark::State& state) {
    const ashen::test::MadeUpMonsterTables tables;
    const ashen::test::ScopedMonsterTables scope(tables);
    Session session(200, tables.Bestiary());
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    // The unhosted recorders as at a new load: their clocks start again.
    ashen::sightings_recorder::detail::Forget();
    ashen::stations_recorder::detail::Forget();
    const auto hold = ashen::internal::LockHost();
    std::vector<ashen::Module*> recorders = {ashen::internal::ModuleNamed("Players"),
                                             ashen::internal::ModuleNamed("Shops and Banks"),
                                             &SightingsRecorder::Instance(), &StationsRecorder::Instance()};
    if (std::find(recorders.begin(), recorders.end(), nullptr) != recorders.end()) {
        state.SkipWithError("a recorder is not hosted");
        return;
    }
    if (state.range(0) < 4) recorders = {recorders[static_cast<size_t>(state.range(0))]};
    for (auto _ : state) {
        for (int step = 0; step < 5; ++step) {
            session.Wait(200);
            for (ashen::Module* recorder : recorders) recorder->OnTick();
        }
    }
}
BENCHMARK(BM_WorldRecorderScans)->DenseRange(0, 4)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// ---- an overlay frame with the Deaths page open over 400 deaths of four
// characters to 30 killers in scattered places.
void BM_DeathLogPage(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    const int64_t now = ashen::platform::UnixSeconds();
    deathlog::g_store.m_rows.clear();
    for (int32_t i = 0; i < 400; ++i) {
        deathlog::Death d;
        d.when = now - 3600 * int64_t{i};
        d.server = "Dawnmere";
        d.character = "Character " + std::to_string(i % 4);
        d.level = 10 + i % 50;
        d.map = i % 3;
        d.x = 100 + i * 37 % 900;
        d.y = 100 + i * 53 % 700;
        d.place = "Place " + std::to_string(i % 9);
        d.killer = "Killer " + std::to_string(i % 30);
        d.killer_level = 12 + i % 40;
        d.damage = "Bite 120 (3 hits), Fire 40";
        deathlog::g_store.m_rows.push_back(d);
    }
    ashen::overlay::OpenMenuAt("Death Log");
    for (int i = 0; i < 3; ++i) ashen::test::HeadlessFrame();
    // The lines of text the page drew, read back once.
    state.counters["lines"] = static_cast<double>(std::count(ashen::test::FrameText().begin(),
                                                             ashen::test::FrameText().end(), '\n'));
    // The frames timed are drawn as in the game, without the read-back of
    // their texts (under which Dear ImGui clips no list).
    {
        const NoReadBack noReadBack;
        for (auto _ : state) ashen::test::HeadlessFrame();
    }
    ashen::overlay::OpenMenuAt("");
    deathlog::g_store.m_rows.clear();
}
BENCHMARK(BM_DeathLogPage)->Iterations(2500)->Unit(benchmark::kMicrosecond);

// ---- the buff bar

constexpr int64_t kBuffNow = 1773489600000;  // Unix ms

// The half-second update over the full board, the flags unchanged.
void BM_BuffBarUpdate(benchmark::State& state) {
    FillBuffs(kBuffNow);
    effects::Board& board = effects::TheBoard();
    buffbar::Watch watch{"Wren", true, buffbar::kPoisoned};
    const buffbar::Reading reading{"Wren", false, buffbar::kPoisoned};
    const buffbar::Warning warning{true, 60};
    for (auto _ : state) {
        buffbar::Outcome outcome = buffbar::Update(board, watch, reading, warning, "Might, Buff 3, =Ward", kBuffNow);
        benchmark::DoNotOptimize(outcome);
    }
    if (board.active.size() != 64) state.SkipWithError("the board changed");
}
BENCHMARK(BM_BuffBarUpdate)->MinTime(ashen::bench::kShortWorkSeconds);

// One frame of the bar with 64 rows: the module's drawing alone, timed inside
// a Dear ImGui frame of its own (the text log of the headless frames off).
void BM_BuffBarFrame(benchmark::State& state) {
    Session session;
    ashen::Module* bar = nullptr;
    {
        const auto hold = ashen::internal::LockHost();
        bar = ashen::internal::ModuleNamed("Buff Bar");
        if (bar) ashen::sdk::Hold(*bar, ashen::sdk::UserOwner());
    }
    if (!session.Started() || !bar) {
        state.SkipWithError("the system or the buff bar did not start");
        return;
    }
    FillBuffs(platform::UnixMs());
    ashen::test::HeadlessFrame();
    ImGuiIO& io = ImGui::GetIO();
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::LogFinish();
        const auto start = std::chrono::steady_clock::now();
        bar->OnDraw();
        const auto end = std::chrono::steady_clock::now();
        ImGui::EndFrame();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // What one frame drew.
    if (const ImGuiWindow* window = ImGui::FindWindowByName("Buff Bar##bar"))
        state.counters["vertices"] = window->DrawList->VtxBuffer.Size;
    effects::TheBoard().active.clear();
}
// One session a process: the system starts once (the host makes its modules at the first start).
BENCHMARK(BM_BuffBarFrame)->UseManualTime()->Iterations(20000);

// ---- the map window's labels: 1,000 labels with a mark under each over a
// picture of 1024 by 768 pixels (more labels than room: half find no place,
// each after every candidate) and one of 1920 by 1080, arranged as every
// frame arranges them (the layout keeps the last frame's places).
void BM_MapLabelLayout(benchmark::State& state) {
    const auto wide = static_cast<float>(state.range(0)), high = static_cast<float>(state.range(1));
    std::mt19937 random(42);
    std::uniform_real_distribution<float> x(0, wide), y(0, high), width(24, 110);
    std::uniform_int_distribution<int32_t> priority(0, 11), group(1, 300);
    ashen::map::LabelLayout layout;
    layout.m_bounds = {0, 0, wide, high};
    for (int32_t i = 0; i < 1000; ++i) {
        ashen::map::MapLabel l;
        l.x = x(random);
        l.y = y(random);
        l.radius = 4;
        l.width = width(random);
        l.height = 13;
        l.priority = priority(random);
        l.identity = static_cast<uint64_t>(i + 1);
        l.group = static_cast<uint64_t>(group(random));
        layout.m_labels.push_back(l);
        layout.m_obstacles.push_back({l.x - 5, l.y - 5, l.x + 5, l.y + 5});
    }
    for (auto _ : state) {
        layout.Arrange();
        benchmark::DoNotOptimize(layout.m_placements.data());
    }
    state.counters["placed"] = static_cast<double>(std::count_if(
        layout.m_placements.begin(), layout.m_placements.end(), [](const auto& p) { return p.placed; }));
}
BENCHMARK(BM_MapLabelLayout)
    ->Args({1024, 768})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(ashen::bench::kShortWorkSeconds);

// ---- the cast overlay with 20 creatures winding up, each drawn on screen,
// half of their kinds timed: the housekeeping pass of its tick (stale
// wind-ups, travel, cooldowns, status), and the overlay frame with its two
// windows and 20 markers (goal: the module's drawing under 0.05 ms; the
// counter "cast_draw_ms" is the host's cost record of it).

void BM_CastOverlayHousekeeping(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    LayCasters(session.Game());
    session.Frame();
    const int64_t now = static_cast<int64_t>(ashen::sdk::MsSinceStart());
    const int64_t unixMs = ashen::platform::UnixSeconds() * 1000;
    ashen::castoverlay::Tracker tracker;
    for (int i = 0; i < kCasters; ++i)
        casttimes::StartCast(tracker.enemyCasts, static_cast<int32_t>(kFirstCaster) + i, "Caster", now);
    for (const char* name : {"Next potion", "Your corpse can be looted", "Dock Lantern"})
        casttimes::NoteCooldown(tracker.cooldowns, name, 600000, unixMs);
    for (auto _ : state) {
        tracker.nextRefresh = 0;
        tracker.Tick(now, unixMs);
        benchmark::DoNotOptimize(tracker.status.data());
    }
    state.counters["windups"] = static_cast<double>(tracker.enemyCasts.size());
}
BENCHMARK(BM_CastOverlayHousekeeping)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// The cast overlay held on in a started session, every caster winding up a
// spell, a second played; null, with the run skipped, when that fails.
ashen::Module* CastersWindingUp(Session& session, benchmark::State& state) {
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return nullptr;
    }
    LayCasters(session.Game());
    ashen::Module* module = nullptr;
    {
        const auto hold = ashen::internal::LockHost();
        module = ashen::internal::ModuleNamed("Cast Overlay");
        if (module) ashen::sdk::Hold(*module, ashen::sdk::UserOwner());
    }
    if (!module) {
        state.SkipWithError("no cast overlay");
        return nullptr;
    }
    std::vector<ashen::sim::ServerMessage> windups;
    for (int i = 0; i < kCasters; ++i)
        windups.push_back(ashen::sim::WindupMessage(kFirstCaster + static_cast<uint32_t>(i), 3));
    session.Game().Receive(windups);
    for (int i = 0; i < 60; ++i) session.Frame();
    return module;
}

void BM_CastOverlayFrame(benchmark::State& state) {
    Session session;
    ashen::Module* module = CastersWindingUp(session, state);
    if (!module) return;
    // The frames timed are drawn as in the game, without the read-back of
    // their texts; the cost counted is theirs alone, without the session's
    // first frames.
    const NoReadBack noReadBack;
    const ashen::internal::ModuleCostView before = ashen::internal::ModuleCostOf(module);
    for (auto _ : state) ashen::test::HeadlessFrame();
    const ashen::internal::ModuleCostView cost = ashen::internal::ModuleCostOf(module);
    const uint64_t drawn = cost.drawing.count - before.drawing.count;
    state.counters["cast_draw_ms"] =
        drawn ? (cost.drawing.totalMs - before.drawing.totalMs) / static_cast<double>(drawn) : 0.0;
}
BENCHMARK(BM_CastOverlayFrame)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// The module's drawing alone in that frame (two windows, 20 markers), timed
// inside a Dear ImGui frame of its own (the text log of the headless frames
// off), as the buff bar's.
void BM_CastOverlayDraw(benchmark::State& state) {
    Session session;
    ashen::Module* module = CastersWindingUp(session, state);
    if (!module) return;
    ashen::test::HeadlessFrame();
    ImGuiIO& io = ImGui::GetIO();
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::LogFinish();
        const auto start = std::chrono::steady_clock::now();
        module->OnDraw();
        const auto end = std::chrono::steady_clock::now();
        ImGui::EndFrame();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // What one frame drew: the markers' vertices and the windows'.
    state.counters["marker_vertices"] = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
    int windowVertices = 0;
    for (const char* name : {"Cast Bar##casts", "Cooldowns##casts"})
        if (const ImGuiWindow* window = ImGui::FindWindowByName(name)) windowVertices += window->DrawList->VtxBuffer.Size;
    state.counters["window_vertices"] = windowVertices;
}
BENCHMARK(BM_CastOverlayDraw)->UseManualTime()->Iterations(20000);

// The Wealth page's figures, built every 3 s while the page shows: 400
// holdings rows (100 characters, four places each, 20 things a row, half of
// them with a price a merchant paid) and 3000 day rows (25 holders over 120
// days).
void BM_WealthFigures(benchmark::State& state) {
    constexpr int32_t kToday = 20526;
    pricebook::g_store.m_rows.clear();
    for (int i = 0; i < 100; ++i) pricebook::NoteOffer("Thing " + std::to_string(i), false, 100 + i, "Smithy", 1);
    std::vector<holdings::Row> rows;
    for (int holder = 0; holder < 100; ++holder) {
        for (int32_t place = 0; place < 4; ++place) {
            std::string things = "Gold=" + std::to_string(holder * 10 + place);
            for (int t = 0; t < 20; ++t) things += ";Thing " + std::to_string((holder + t * 7) % 200) + "=" + std::to_string(t + 1);
            rows.push_back({holder % 3 ? "Dawnmere" : "Halloway", "Holder " + std::to_string(holder), place, things, 1});
        }
    }
    std::vector<holdings::Day> days;
    for (int holder = 0; holder < 25; ++holder) {
        for (int32_t day = kToday - 119; day <= kToday; ++day) {
            holdings::Day row;
            row.server = "Dawnmere";
            row.who = "Holder " + std::to_string(holder);
            row.day = day;
            row.gold = 1000 + day % 17;
            row.things = 500 + holder;
            days.push_back(row);
        }
    }
    for (auto _ : state) {
        const wealth::Figures figures = wealth::BuildFigures(rows, days, wealth::kBest, true, kToday);
        benchmark::DoNotOptimize(figures.total);
    }
    pricebook::g_store.m_rows.clear();
}
BENCHMARK(BM_WealthFigures)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// One merge of the game's list of 500 members into their stored rows, a
// minute after the last, so that every row is written again (goal: under
// 0.2 ms).
void BM_GuildRosterMerge(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    guildlog::Roster roster;
    roster.m_server = "Dawnmere";
    roster.m_guild = "Lantern Wardens";
    const std::vector<ashen::game::GuildMember> list = ashen::game::GuildMembers();
    roster.Merge(list, true);
    if (list.size() != 500 || guildlog::g_memberStore.m_rows.size() != 500) {
        state.SkipWithError("the guild's members are not stored");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        session.Advance(60000);
        state.ResumeTiming();
        roster.Merge(list, false);
    }
}
// Each round first plays an untimed frame a minute later, which costs a
// hundred merges: 300 merges, not the minimum time's thousands.
BENCHMARK(BM_GuildRosterMerge)->Iterations(300)->Unit(benchmark::kMillisecond);

// A search of the page over 400 guild vaults of 24 things each, every match
// with its holders (goal: under 0.2 ms): one thing by its whole name, one
// word found in an eighth of the things, and three terms that match three
// things in four.
void GuildVaultSearch(benchmark::State& state, const std::string& query) {
    const std::vector<vaults::Vault> kept = vaults::g_store.m_rows;
    vaults::g_store.m_rows.clear();
    for (int32_t v = 0; v < 400; ++v) {
        vaults::Vault row;
        row.key = "vault " + std::to_string(v);
        row.server = "Dawnmere";
        row.map = 1 + v % 4;
        row.x = v % 50;
        row.y = v / 50;
        row.type = guildvaults::kGuildVaultTypes[v % 3];
        row.name = "Guild Vault";
        for (int32_t i = 0; i < 24; ++i) {
            vaults::Thing thing;
            thing.type = 100 + (v * 7 + i) % 300;
            thing.name = (i % 4 == 0 ? "Iron Ore " : i % 4 == 1 ? "Gold Bar " : "Gem of ") + std::to_string(thing.type);
            thing.count = 1 + i;
            row.items.push_back(std::move(thing));
        }
        vaults::g_store.m_rows.push_back(std::move(row));
    }
    // As the page searches: into the list of the frame before.
    guildvaults::ThingSearch search;
    for (auto _ : state) {
        guildvaults::FindThings(query, false, search);
        benchmark::DoNotOptimize(search.found.data());
    }
    state.counters["things found"] = static_cast<double>(search.found.size());
    vaults::g_store.m_rows = kept;
}
void BM_GuildVaultSearchOneThing(benchmark::State& state) { GuildVaultSearch(state, "=gold bar 101"); }
BENCHMARK(BM_GuildVaultSearchOneThing)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);
void BM_GuildVaultSearchAWord(benchmark::State& state) { GuildVaultSearch(state, "ore 1"); }
BENCHMARK(BM_GuildVaultSearchAWord)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);
void BM_GuildVaultSearchMost(benchmark::State& state) { GuildVaultSearch(state, "ore, =gold bar 101, \"gem"); }
BENCHMARK(BM_GuildVaultSearchMost)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// Guild Hall's body of a report of a vault holding 120 things, with the 500
// changes a report holds at most.
void BM_GuildHallReportBody(benchmark::State& state) {
    guildhall::PendingReport report;
    report.key = "Dawnmere|1|120|80";
    report.server = "Dawnmere";
    report.character = "Wren";
    report.vault.name = "Guild Vault";
    for (int32_t i = 0; i < 120; ++i) {
        vaults::Thing thing;
        thing.type = 100 + i;
        thing.name = "Iron Ore " + std::to_string(i);
        thing.count = 1 + i;
        thing.slot = i;
        thing.kind = "Ores";
        report.things.push_back(std::move(thing));
    }
    for (int32_t i = 0; i < 500; ++i) {
        vaults::Change change;
        change.kind = i % 3 == 0 ? "withdraw" : "deposit";
        change.type = 100 + i % 120;
        change.name = "Iron Ore " + std::to_string(i % 120);
        change.count = 1 + i % 9;
        change.at = 1773489600 + i;
        report.changes.push_back(std::move(change));
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = guildhall::ReportBody(report, "Lantern Wardens", "Ashmoor Deeps");
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GuildHallReportBody)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// Guild Hall's take of a vaults answer of 400 vaults of 24 things each, read
// from its text, into a store that holds them already (the answer every ten
// minutes once the vaults are known).
void BM_GuildHallTakeVaults(benchmark::State& state) {
    const std::vector<vaults::Vault> kept = vaults::g_store.m_rows;
    vaults::g_store.m_rows.clear();
    std::string answer = "{\"vaults\":[";
    for (int32_t v = 0; v < 400; ++v) {
        answer += std::string(v ? "," : "") + "{\"key\":\"Dawnmere|1|" + std::to_string(v) + "|7\",\"map\":1,\"x\":" +
                  std::to_string(v) + ",\"y\":7,\"type\":6581,\"name\":\"Guild Vault\",\"seenAt\":1773489000,"
                  "\"seenBy\":\"Moss\",\"items\":[";
        for (int32_t i = 0; i < 24; ++i)
            answer += std::string(i ? "," : "") + "{\"t\":" + std::to_string(100 + i) + ",\"n\":\"Iron Ore " +
                      std::to_string(i) + "\",\"q\":" + std::to_string(1 + i) + ",\"c\":" + std::to_string(i) + "}";
        answer += "]}";
    }
    answer += "],\"now\":1773489600}";
    guildhall::Hall hall;
    hall.m_siteServer = "Dawnmere";
    for (auto _ : state) {
        guildhall::Reading reading = guildhall::ReadAnswer(200, answer, "vaults");
        hall.TakeVaults(reading);
        benchmark::DoNotOptimize(vaults::g_store.m_rows.data());
    }
    state.counters["vaults"] = static_cast<double>(vaults::g_store.m_rows.size());
    vaults::g_store.m_rows = kept;
}
BENCHMARK(BM_GuildHallTakeVaults)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// Guild Hall's largest vaults answer, 400 vaults in 4 MiB (kMostAnswerBytes),
// read on the request's thread: what that thread does with it.
void BM_GuildHallReadLargestAnswer(benchmark::State& state) {
    const std::string answer = ashen::sim::LargestVaultsAnswer(guildhall::kMostAnswerVaults, guildhall::kMostAnswerBytes);
    size_t rows = 0;
    for (auto _ : state) {
        const guildhall::Reading reading = guildhall::ReadAnswer(200, answer, "vaults");
        rows = reading.rows.size();
        benchmark::DoNotOptimize(reading.rows.data());
    }
    state.counters["bytes"] = static_cast<double>(answer.size());
    state.counters["vaults"] = static_cast<double>(rows);
}
BENCHMARK(BM_GuildHallReadLargestAnswer)->Unit(benchmark::kMillisecond);

// The host's periodic save as its tick makes it, a frame at a time (the
// modules' settings, then a learned store a frame, then the files), timed on
// the game's thread: its slowest frame goes to `times`, in wall and processor
// time. The writer's part then waits for it, untimed. The slowest frame's
// wall time.
double TimedSave(GameThreadTimes& times) {
    ThreadTime worst;
    const auto frame = [&worst](auto part) {
        const auto hold = ashen::internal::LockHost();
        const ThreadTime time = TimeOnThisThread(part);
        worst.wallMs = std::max(worst.wallMs, time.wallMs);
        worst.cpuMs = std::max(worst.cpuMs, time.cpuMs);
    };
    frame([] { ashen::internal::StartSaveInTurns(); });
    while (ashen::internal::SaveInTurnsUnderWay()) frame([] { ashen::internal::SaveInTurns(); });
    times.Add(worst.wallMs, worst.cpuMs);
    WaitForWriter();
    return worst.wallMs;
}

// The game thread's part of that answer (each run reads it anew, untimed,
// hence the fixed number of runs): its handling once read, from the
// finished job to the rows in the store (and what is left of the answer
// freed), and the host's save that follows, a frame at a time, which hands
// the rows that changed to the writer (which writes them untimed): its
// slowest frame. An iteration's time is the slower of the two frames. Into
// an empty store
// (the first fetch); over older rows of the same vaults, as large, holding
// other counts (every row replaced, as at the first fetch of a session);
// over newer rows of the same vaults under other labels (every row
// relabelled).
enum class Stored { kNone, kOlder, kNewerLabelled };
void GuildHallLargestAnswer(benchmark::State& state, Stored stored) {
    // Wren of Dawnmere in the world: the drop of rows that "keys" leaves
    // out reads her names.
    Session session;
    const std::vector<vaults::Vault> kept = vaults::g_store.m_rows;
    const std::string answer = ashen::sim::LargestVaultsAnswer(guildhall::kMostAnswerVaults, guildhall::kMostAnswerBytes);
    std::vector<vaults::Vault> older;
    if (stored != Stored::kNone) {
        guildhall::Reading reading = guildhall::ReadAnswer(200, answer, "vaults");
        for (vaults::Vault& row : reading.rows) {
            if (stored == Stored::kOlder) {
                row.seen -= 600;
                for (vaults::Thing& thing : row.items) ++thing.count;
            } else {
                row.seen += 60;
                row.label = "Ores";
            }
        }
        older = std::move(reading.rows);
    }
    guildhall::Hall hall;
    hall.m_siteServer = "Dawnmere";
    hall.m_tag = "vaults";
    GameThreadTimes answers, saves;
    for (auto _ : state) {
        {
            // The stored rows, and the world file, as before the answer.
            const auto hold = ashen::internal::LockHost();
            vaults::g_store.m_rows = older;
            vaults::g_store.Changed(nullptr, true);
            ashen::internal::SaveSettings(false);
        }
        WaitForWriter();
        hall.m_job = std::make_shared<ashen::http::Job>();
        ashen::http::Finish(*hall.m_job, 200, "");
        hall.m_reading = std::make_shared<std::optional<guildhall::Reading>>(guildhall::ReadAnswer(200, answer, "vaults"));
        double wall = 0;
        {
            const auto hold = ashen::internal::LockHost();
            wall = answers.Time([&] { hall.Answer(ashen::sdk::MsSinceStart()); });
        }
        wall = std::max(wall, TimedSave(saves));
        state.SetIterationTime(wall / 1000);
    }
    size_t things = 0;
    for (const vaults::Vault& row : vaults::g_store.m_rows) things += row.items.size();
    state.counters["bytes"] = static_cast<double>(answer.size());
    state.counters["vaults"] = static_cast<double>(vaults::g_store.m_rows.size());
    state.counters["things"] = static_cast<double>(things);
    answers.Report(state, "answer");
    saves.Report(state, "save_slowest_frame");
    const auto hold = ashen::internal::LockHost();
    vaults::g_store.m_rows = kept;
    vaults::g_store.Changed(nullptr, true);
}
void BM_GuildHallTakeLargestAnswer(benchmark::State& state) { GuildHallLargestAnswer(state, Stored::kNone); }
BENCHMARK(BM_GuildHallTakeLargestAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_GuildHallTakeLargestAnswerOverOlder(benchmark::State& state) { GuildHallLargestAnswer(state, Stored::kOlder); }
BENCHMARK(BM_GuildHallTakeLargestAnswerOverOlder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_GuildHallTakeLargestAnswerRelabelling(benchmark::State& state) {
    GuildHallLargestAnswer(state, Stored::kNewerLabelled);
}
BENCHMARK(BM_GuildHallTakeLargestAnswerRelabelling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- one frame of a Knowledge list page at its store's capacity, every row
// shown: the search, the order keys and the stable sort run each frame, the
// list clipper draws the rows in view. The page alone is timed, drawn in a
// window of its own inside a headless frame.

void FillKnowledgeStores() {
    const int64_t now = ashen::platform::UnixSeconds();
    const auto name = [](const char* prefix, int i) { return std::string(prefix) + " " + std::to_string(i * 7919 % 5000); };
    stations::g_rows.clear();
    for (int i = 0; i < 800; ++i)
        stations::g_rows.push_back({i + 1, "anvil", name("Anvil", i), i % 4, 50 + i % 300, 40 + i * 13 % 400, now - i * 600, i % 9 == 0});
    droprates::g_monsters.clear();
    for (int i = 0; i < 600; ++i) {
        droprates::Monster row;
        row.name = name("Beast", i);
        row.kills = 10 + i;
        row.corpses = 5 + i;
        row.seen = now - i * 900;
        row.drops = {{"Gold", 5 + i, 40 * (5 + i)}, {"Fang", 3, 4}, {"Hide " + std::to_string(i % 30), 2, 2}};
        droprates::g_monsters.push_back(row);
    }
    sightings::g_placeRows.clear();
    for (int i = 0; i < 1500; ++i) {
        sightings::Place row;
        row.id = i + 1;
        row.kind = name("Creature", i % 500);
        row.kindKey = ashen::text::Lower(row.kind);
        row.map = i % 3;
        row.x = 40 + i % 400;
        row.y = 40 + i * 7 % 400;
        row.count = 3 + i % 20;
        row.most = 1 + i % 4;
        row.seen = now - i * 300;
        row.refills = {60 + i % 200, 90, 400};
        sightings::g_placeRows.push_back(row);
    }
    townsfolk::g_people.clear();
    for (int i = 0; i < 500; ++i) {
        townsfolk::Person row;
        row.serial = i + 1;
        row.name = name("Keeper", i);
        row.shop = name("Stall", i);
        row.map = i % 3;
        row.x = 60 + i % 300;
        row.y = 60 + i * 11 % 300;
        row.isMerchant = i % 3 != 0;
        row.isBanker = i % 3 == 0;
        row.waresAt = now - 3600;
        row.wares = {{"Rope", 150}, {name("Ware", i), 900}};
        row.seen = now - i * 120;
        townsfolk::g_people.push_back(row);
    }
    townsfolk::g_store.Changed(nullptr, true);
    players::g_players.clear();
    for (int i = 0; i < 400; ++i) {
        players::Player row;
        row.name = name("Player", i);
        row.level = i % 60;
        row.label = i % 4;
        row.note = i % 5 == 0 ? "a note" : "";
        row.map = i % 3;
        row.x = 90 + i % 50;
        row.y = 90 + i % 40;
        row.seen = now - i * 60;
        row.times = 1 + i % 30;
        players::g_players.push_back(row);
    }
    pricebook::g_store.m_rows.clear();
    for (int i = 0; i < 2000; ++i)
        pricebook::g_store.m_rows.push_back({name("Thing", i), 100 + i, "Stall", now - i, i % 2 ? 50 + i : 0, "Smithy", now - 2 * i});
    pricebook::g_store.Changed(nullptr, true);
}

void (*g_knowledgePage)() = nullptr;
double g_pageSeconds = 0.0;

void BM_KnowledgeListPage(benchmark::State& state) {
    static void (*const kPages[])() = {[] { Knowledge::SpawnsPage(); }, [] { Knowledge::DropsPage(); },
                                       [] { Knowledge::StationsPage(); }, [] { Knowledge::ShopsAndBanksPage(); },
                                       [] { Knowledge::PricesPage(); }, [] { Knowledge::PlayersPage(nullptr); }};
    static const char* const kNames[] = {"spawns 1500 + checks 0", "drops 600", "stations 800",
                                         "shops and banks 500", "prices 2000", "players 400"};
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    FillKnowledgeStores();
    state.SetLabel(kNames[state.range(0)]);
    g_knowledgePage = kPages[state.range(0)];
    ImGuiContextHook page;
    page.Type = ImGuiContextHookType_NewFramePost;
    page.Callback = [](ImGuiContext*, ImGuiContextHook*) {
        ImGui::LogFinish();
        ImGui::SetNextWindowSize(ImVec2(760, 560));
        ImGui::Begin("Knowledge bench");
        const auto start = std::chrono::steady_clock::now();
        g_knowledgePage();
        g_pageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ImGui::End();
    };
    const ImGuiID hook = ImGui::AddContextHook(ImGui::GetCurrentContext(), &page);
    for (int i = 0; i < 3; ++i) ashen::test::HeadlessFrame();
    for (auto _ : state) {
        ashen::test::HeadlessFrame();
        state.SetIterationTime(g_pageSeconds);
    }
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hook);
    stations::g_rows.clear();
    droprates::g_monsters.clear();
    sightings::g_placeRows.clear();
    townsfolk::g_people.clear();
    players::g_players.clear();
    pricebook::g_store.m_rows.clear();
}
BENCHMARK(BM_KnowledgeListPage)->DenseRange(0, 5)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);

// ---- the whole system over the busiest world: every registered module, 200
// creatures in view beside the 300 passers-by, every learned store at its
// capacity, a guild of 500 members, 64 effects on the buff bar, 20
// wind-ups, 1,000 places on the map window, and the windows that show them
// open (the guild is the busy world's; the map window's picture in textures
// in memory). Each run starts the system afresh in a game folder of its own.
// Timed: the game frame (every tick) with the overlay frame (every
// OnDraw) with the menu closed (goal: under 0.17 ms), and with the menu open
// on the heaviest page (goal: under 0.5 ms); the overlay frames drawn as in
// the game, without the read-back of their texts; the median and the worst
// frame as counters. Printed after each run:
// every module's worst and mean tick and mean drawing over the frames timed
// (goal: no worst tick over 1 ms), and the allocations of the frames (goal:
// none in the frames between the modules' passes).

// One module's figures over the frames timed.
struct ModuleFigures {
    std::string title;
    double tickTotal = 0, drawTotal = 0;  // at the start, then over the frames
    double worstTick = 0;
};

// The frames of the whole system, timed, with each module's figures and the
// allocations of each frame.
class SystemFrames {
public:
    SystemFrames(Session& session, benchmark::State& state) : m_session(session), m_state(state) {
        for (const ashen::internal::Entry& entry : ashen::internal::Entries())
            m_modules.push_back({entry.title, Tick(entry.module), Draw(entry.module), 0});
        m_start = m_modules;
    }
    void Run() {
        const NoReadBack noReadBack;
        for (auto _ : m_state) {
            const unsigned long long allocations = ashen::test::Allocations();
            const auto start = std::chrono::steady_clock::now();
            m_session.Frame();
            ashen::test::HeadlessFrame();
            const auto end = std::chrono::steady_clock::now();
            m_allocations.push_back(ashen::test::Allocations() - allocations);
            m_frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            m_state.SetIterationTime(m_frameMs.back() / 1000);
            for (size_t i = 0; i < m_modules.size(); ++i) {
                const double now = Tick(ashen::internal::Entries()[i].module);
                m_modules[i].worstTick = std::max(m_modules[i].worstTick, now - m_modules[i].tickTotal);
                m_modules[i].tickTotal = now;
            }
        }
    }
    // The figures as counters, and each module's on the standard output,
    // the heaviest first.
    void Report(const std::string& what) {
        const double frames = static_cast<double>(m_allocations.size());
        if (frames == 0) return;
        std::vector<ModuleFigures> figures = m_modules;
        for (size_t i = 0; i < figures.size(); ++i) {
            ashen::Module* module = ashen::internal::Entries()[i].module;
            figures[i].tickTotal = (Tick(module) - m_start[i].tickTotal) / frames;
            figures[i].drawTotal = (Draw(module) - m_start[i].drawTotal) / frames;
        }
        std::sort(figures.begin(), figures.end(), [](const ModuleFigures& a, const ModuleFigures& b) {
            return a.tickTotal + a.drawTotal > b.tickTotal + b.drawTotal;
        });
        std::vector<unsigned long long> sorted = m_allocations;
        std::sort(sorted.begin(), sorted.end());
        const auto allocating = std::count_if(sorted.begin(), sorted.end(), [](auto n) { return n > 0; });
        std::vector<double> frameMs = m_frameMs;
        std::sort(frameMs.begin(), frameMs.end());
        std::printf("\n%s: %zu frames, median %.3f ms, slowest %.3f ms; frames that allocated %lld; "
                    "allocations a frame: median %llu, most %llu\n",
                    what.c_str(), sorted.size(), frameMs[frameMs.size() / 2], frameMs.back(),
                    static_cast<long long>(allocating), sorted[sorted.size() / 2], sorted.back());
        const Allocations allocations = AllocationsByModule();
        std::printf("  %-22s %12s %12s %12s %12s %12s %12s %12s\n", "module", "worst tick", "mean tick",
                    "mean draw", "allocs/tick", "in frames", "allocs/draw", "in frames");
        double worst = 0;
        for (const ModuleFigures& f : figures) {
            const auto found = allocations.byModule.find(f.title);
            const Allocations::Figures a = found == allocations.byModule.end() ? Allocations::Figures{} : found->second;
            std::printf("  %-22s %9.3f ms %9.4f ms %9.4f ms %12.1f %11.0f%% %12.1f %11.0f%%\n", f.title.c_str(),
                        f.worstTick, f.tickTotal, f.drawTotal, a.tick, 100 * a.tickFrames, a.draw,
                        100 * a.drawFrames);
            worst = std::max(worst, f.worstTick);
        }
        std::printf("  %-22s %51.1f %26.1f\n", "(host, overlay, kit)", allocations.restOfTick,
                    allocations.restOfDraw);
        m_state.counters["median_frame_ms"] = frameMs[frameMs.size() / 2];
        m_state.counters["worst_frame_ms"] = frameMs.back();
        std::fflush(stdout);
        m_state.counters["worst_tick_ms"] = worst;
        m_state.counters["frames_allocating"] = static_cast<double>(allocating) / frames;
        m_state.counters["median_allocations"] = static_cast<double>(sorted[sorted.size() / 2]);
    }

private:
    // Allocations a frame of each module's OnTick and OnDraw, by title, and
    // of the rest of the frames, over frames played after the frames timed:
    // the host's lists of modules set aside while the frame runs, the
    // modules called here in the host's order, as the host calls them.
    struct Allocations {
        struct Figures {
            double tick = 0, draw = 0;              // allocations a frame
            double tickFrames = 0, drawFrames = 0;  // share of the frames with any
        };
        std::map<std::string, Figures> byModule;
        double restOfTick = 0, restOfDraw = 0;
    };
    Allocations AllocationsByModule() {
        constexpr int kFrames = 300;
        std::vector<ashen::Module*> modules = ashen::internal::Modules();
        std::vector<unsigned long long> ticks(modules.size()), draws(modules.size());
        unsigned long long restOfTick = 0, restOfDraw = 0;
        // Allocations, and frames in which there were any.
        std::vector<unsigned long long> tickFrames(modules.size()), drawFrames(modules.size());
        const auto counted = [](unsigned long long& into, unsigned long long* frames, auto&& work) {
            const unsigned long long before = ashen::test::Allocations();
            work();
            into += ashen::test::Allocations() - before;
            if (frames && ashen::test::Allocations() != before) ++*frames;
        };
        static std::function<void()> s_drawModules;
        s_drawModules = [&] {
            const auto hold = ashen::internal::LockHost();
            for (size_t i = 0; i < modules.size(); ++i)
                counted(draws[i], &drawFrames[i], [&] { ashen::internal::Guarded(*modules[i], "OnDraw", [&] { modules[i]->OnDraw(); }); });
        };
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_EndFramePre;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook*) { s_drawModules(); };
        const ImGuiID drawing = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
        const NoReadBack noReadBack;
        for (int frame = 0; frame < kFrames; ++frame) {
            ashen::internal::Modules().clear();
            counted(restOfTick, nullptr, [&] { m_session.Frame(); });
            ashen::internal::Modules() = modules;
            {
                const auto hold = ashen::internal::LockHost();
                for (size_t i = 0; i < modules.size(); ++i)
                    counted(ticks[i], &tickFrames[i], [&] { ashen::internal::Guarded(*modules[i], "OnTick", [&] { modules[i]->OnTick(); }); });
            }
            ashen::internal::Modules().clear();
            const unsigned long long before = ashen::test::Allocations();
            const unsigned long long drawn = std::accumulate(draws.begin(), draws.end(), 0ull);
            ashen::test::HeadlessFrame();
            restOfDraw += ashen::test::Allocations() - before - (std::accumulate(draws.begin(), draws.end(), 0ull) - drawn);
            ashen::internal::Modules() = modules;
        }
        ImGui::RemoveContextHook(ImGui::GetCurrentContext(), drawing);
        s_drawModules = nullptr;
        Allocations out;
        for (size_t i = 0; i < modules.size(); ++i) {
            const char* title = ashen::internal::TitleOf(modules[i]);
            out.byModule[title ? title : "?"] = {double(ticks[i]) / kFrames, double(draws[i]) / kFrames,
                                                 double(tickFrames[i]) / kFrames, double(drawFrames[i]) / kFrames};
        }
        out.restOfTick = double(restOfTick) / kFrames;
        out.restOfDraw = double(restOfDraw) / kFrames;
        return out;
    }

    static double Tick(const ashen::Module* module) { return ashen::internal::ModuleCostOf(module).tick.totalMs; }
    static double Draw(const ashen::Module* module) { return ashen::internal::ModuleCostOf(module).drawing.totalMs; }

    Session& m_session;
    benchmark::State& m_state;
    std::vector<ModuleFigures> m_modules;
    std::vector<ModuleFigures> m_start;
    std::vector<unsigned long long> m_allocations;
    std::vector<double> m_frameMs;
};

// The busiest world laid over a started session, its windows open, a few
// seconds played.
class BusiestWorld {
public:
    BusiestWorld() {
        if (!m_session.Started()) return;
        m_textures.Adopt();
        m_places = ashen::bench::LayBusiestWorld(m_session.Game());
        // Ten seconds played: every module past its first passes.
        const NoReadBack noReadBack;
        for (int i = 0; i < 600; ++i) {
            m_session.Frame();
            if (i % 4 == 0) ashen::test::HeadlessFrame();
        }
    }
    ~BusiestWorld() { effects::TheBoard().active.clear(); }
    // Why the world cannot be measured; null when it can.
    const char* Trouble() const {
        if (!m_session.Started()) return "the system did not start";
        // Else every file would be written on the game's thread.
        if (!ashen::files::WriterState().running)
            return "the file writer does not run (a stop earlier in this process ended it)";
        return nullptr;
    }
    Session& Played() { return m_session; }

private:
    // The map window's picture in textures in memory, as the map tests draw
    // it: without a device the map window draws nothing.
    class TextureStub {
    public:
        TextureStub() { ashen::overlay::detail::UseTextureCalls(&ashen::map::test::kMemoryCalls); }
        ~TextureStub() {
            ashen::overlay::g_device = nullptr;
            ashen::overlay::detail::UseTextureCalls(nullptr);
        }
        TextureStub(const TextureStub&) = delete;
        TextureStub& operator=(const TextureStub&) = delete;
        // After the start, which forgets the device.
        void Adopt() { ashen::overlay::g_device = reinterpret_cast<void*>(uintptr_t{1}); }
    };

    ashen::test::MadeUpMonsterTables m_tables;
    ashen::test::ScopedMonsterTables m_scope{m_tables};
    TextureStub m_textures;  // outlives the session, whose stop lets the textures go
    Session m_session{200, m_tables.Bestiary()};
    ashen::places::Registration m_places;
};

// ---- the map window over the busiest world, drawn headless with its
// picture in a texture in memory: 1,000 places around the player, 200
// creatures, 20 casters and the player's mark under the labels. The view
// still, or moving (the player steps a tile every frame, the view following
// her, and a tenth of the creatures step). Timed: the Map module's drawing
// a frame (the host's cost record), with the names on and off. With the
// names on, the window's labels are also placed again beside it, each
// frame's inputs as the window gave them, timed alone: by labels of their
// own, as the window places them (goals: still under 0.05 ms a frame,
// moving under 0.3 ms on average and 1 ms at worst), and by a whole
// arrangement every frame.
void BM_MapWindow(benchmark::State& state) {
    const bool moving = state.range(0) != 0, names = state.range(1) != 0;
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    ashen::overlay::OpenMenuAt("");
    ashen::Module* map = nullptr;
    {
        const auto hold = ashen::internal::LockHost();
        ashen::Config("Map").SetInt("labels", names ? 1 : 0);
        map = ashen::internal::ModuleNamed("Map");
        if (map) ashen::internal::LoadInto(*ashen::internal::EntryOf(map));
    }
    const ashen::map::LabelPacer* window = ashen::map::LabelsOf(map);
    if (!window) {
        state.SkipWithError("no map module");
        return;
    }
    FakeGame& game = world.Played().Game();
    int32_t step = 0;
    const auto frame = [&] {
        if (moving) {
            // Back and forth across the places, a tile a frame.
            const int32_t at = step % 80 < 40 ? step % 40 : 40 - step % 40;
            game.MoveObject(1001, 80 + at, 100, 1);
            for (int32_t i = step % 10; i < 200; i += 10) {
                const int32_t wobble = (step / 10 + i) % 4 < 2 ? 1 : 0;
                game.MoveObject(8000 + static_cast<uint32_t>(i), 80 + i % 40 + wobble, 80 + i / 40, 1);
            }
            ++step;
        }
        world.Played().Frame();
        ashen::test::HeadlessFrame();
    };
    const auto timed = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    ashen::map::LabelPacer paced;
    ashen::map::LabelLayout whole;
    std::vector<double> pacedMs, wholeMs;
    const auto replay = [&] {
        paced.m_bounds = whole.m_bounds = window->m_bounds;
        paced.m_obstacles = whole.m_obstacles = window->m_obstacles;
        paced.m_labels = whole.m_labels = window->m_labels;
        pacedMs.push_back(timed([&] { paced.Place(); }));
        wholeMs.push_back(timed([&] { whole.Arrange(); }));
    };
    const NoReadBack noReadBack;
    for (int i = 0; i < 60; ++i) {
        frame();
        if (names) replay();
    }
    pacedMs.clear();
    wholeMs.clear();
    const uint64_t madeBefore = paced.m_made;
    const auto drawMs = [map] { return ashen::internal::ModuleCostOf(map).drawing.totalMs; };
    std::vector<double> ms;
    for (auto _ : state) {
        const double before = drawMs();
        frame();
        ms.push_back(drawMs() - before);
        state.SetIterationTime(ms.back() / 1000);
        if (names) replay();
    }
    const auto mean = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // The frame that 99 in 100 stay within.
    const auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() * 99 / 100];
    };
    state.counters["draw_mean_ms"] = mean(ms);
    state.counters["draw_worst_ms"] = worst(ms);
    if (names && !pacedMs.empty()) {
        state.counters["labels"] = static_cast<double>(window->m_labels.size());
        state.counters["obstacles"] = static_cast<double>(window->m_obstacles.size());
        state.counters["labels_mean_ms"] = mean(pacedMs);
        state.counters["labels_p99_ms"] = p99(pacedMs);
        state.counters["labels_worst_ms"] = worst(pacedMs);
        state.counters["arranged_per_s"] =
            static_cast<double>(paced.m_made - madeBefore) * 1000 / (static_cast<double>(pacedMs.size()) * kFrameMs);
        state.counters["whole_mean_ms"] = mean(wholeMs);
        state.counters["whole_worst_ms"] = worst(wholeMs);
    }
}
BENCHMARK(BM_MapWindow)
    ->ArgNames({"moving", "names"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

void BM_WholeSystemMenuClosed(benchmark::State& state) {
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    ashen::overlay::OpenMenuAt("");
    SystemFrames frames(world.Played(), state);
    frames.Run();
    frames.Report("menu closed");
}
// One run of fixed frames (36 s of play, past every module's passes): the
// system starts once a run.
BENCHMARK(BM_WholeSystemMenuClosed)->UseManualTime()->Iterations(2250)->Unit(benchmark::kMicrosecond);

// One pass of a module that works in passes, over the busiest world with
// the menu closed: the clocks moved on until its pass is due (`everyMs`),
// then one game frame, of which the module's own tick is timed. The worst
// tick of the whole system's frames is one pass that may have waited for the
// machine; this is each pass, its median and slowest as counters.
void BM_BusiestWorldPass(benchmark::State& state, const char* title, uint64_t everyMs) {
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    ashen::overlay::OpenMenuAt("");
    const ashen::Module* module = nullptr;
    for (const ashen::internal::Entry& entry : ashen::internal::Entries())
        if (entry.title == title) module = entry.module;
    if (!module) {
        state.SkipWithError("no such module");
        return;
    }
    const auto tickMs = [module] { return ashen::internal::ModuleCostOf(module).tick.totalMs; };
    std::vector<double> passMs;
    for (auto _ : state) {
        world.Played().Wait(everyMs - kFrameMs);
        const double before = tickMs();
        world.Played().Frame();
        passMs.push_back(tickMs() - before);
        state.SetIterationTime(passMs.back() / 1000);
    }
    std::sort(passMs.begin(), passMs.end());
    state.counters["median_pass_ms"] = passMs[passMs.size() / 2];
    state.counters["slowest_pass_ms"] = passMs.back();
}
BENCHMARK_CAPTURE(BM_BusiestWorldPass, peek_inside, "Peek inside", 1000)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusiestWorldPass, item_search, "Item Search", 1500)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusiestWorldPass, this_session, "This session", 1000)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
// Every pass a merge of the 500 members.
BENCHMARK_CAPTURE(BM_BusiestWorldPass, guild_roster, "Guild roster", 10000)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Each page's overlay frame drawn a while; the page whose frames cost most.
std::string HeaviestPage(Session& session) {
    const NoReadBack noReadBack;
    std::string heaviest;
    double most = -1;
    std::vector<std::string> pages = {"Home"};
    for (const ashen::internal::Entry& entry : ashen::internal::Entries()) pages.push_back(entry.name);
    std::printf("\nmenu pages, overlay frame alone (median):\n");
    for (const std::string& page : pages) {
        ashen::overlay::OpenMenuAt(page.c_str());
        for (int i = 0; i < 5; ++i) ashen::test::HeadlessFrame();
        std::vector<double> ms;
        for (int i = 0; i < 61; ++i) {
            session.Frame();
            const auto start = std::chrono::steady_clock::now();
            ashen::test::HeadlessFrame();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(ms.begin(), ms.begin() + 30, ms.end());
        std::printf("  %-22s %8.3f ms\n", page.c_str(), ms[30]);
        if (ms[30] > most) {
            most = ms[30];
            heaviest = page;
        }
    }
    return heaviest;
}

void BM_WholeSystemMenuOpen(benchmark::State& state) {
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    const std::string page = HeaviestPage(world.Played());
    ashen::overlay::OpenMenuAt(page.c_str());
    state.SetLabel(page);
    SystemFrames frames(world.Played(), state);
    frames.Run();
    frames.Report("menu open on " + page);
    ashen::overlay::OpenMenuAt("");
}
BENCHMARK(BM_WholeSystemMenuOpen)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// ---- the periodic save over the busiest world (every store at its capacity,
// the map names at 1,000,000, saved whole once): 80 saves 30 s apart, as the
// host's tick makes them, one row changed before each, by turns: recorded in
// place by a module (a drop-rates row), or taken from another player's copy
// of its store (drop rates, townsfolk, stations: their keep hooks count the
// change). The first save also writes what the ten seconds of play before it
// learned (the guild's 500 members and their events recorded into full
// stores, the spawn places of 200 creatures), and so may the second: each
// has counters of its own. Timed: the slowest frame of the host's save as
// its tick makes it, a frame at a time (see TimedSave), on the game's thread;
// the writer's thread finishes the files between saves, as it has 30 s to.
// Counters: the median and worst of each kind of save, in wall time and in
// the game thread's processor time (which a busy machine does not inflate).

// Another player's copy of one of the store's rows, changed, taken in.
template <class T, class Change>
int32_t TakeChanged(ashen::learned::Store<T>& store, uint64_t k, Change change) {
    T row = store.m_rows[(k * 7919) % store.m_rows.size()];
    change(row, static_cast<int64_t>(k));
    return store.Take(store.RowText(row, ashen::record::kWrite), 1, "Another player", platform::UnixSeconds());
}


void BM_PeriodicSave(benchmark::State& state) {
    static const char* const kChanges[] = {"recorded", "drops_taken", "townsfolk_taken", "stations_taken"};
    constexpr size_t kKinds = std::size(kChanges);
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    const auto change = [](size_t kind, uint64_t k) {
        switch (kind) {
            case 0: {
                const droprates::Monster& row = droprates::g_monsters[(k * 7919) % droprates::g_monsters.size()];
                droprates::RecordCorpse(row.name, {{"Thing 3", 1}, {"Fang", 2}}, platform::UnixSeconds());
                return 1;
            }
            case 1:
                return TakeChanged(droprates::g_store, k, [](droprates::Monster& row, int64_t n) {
                    row.corpses += 1 + static_cast<int32_t>(n);
                    row.kills = std::max(row.kills, row.corpses);
                });
            case 2:
                return TakeChanged(townsfolk::g_store, k, [](townsfolk::Person& row, int64_t n) {
                    row.seen += 60 + n;
                    row.shop = "Stall " + std::to_string(n);
                });
            default:
                return TakeChanged(stations::g_store, k, [](stations::Station& row, int64_t n) {
                    row.seen += 60 + n;
                    row.name = "Anvil " + std::to_string(n);
                });
        }
    };
    GameThreadTimes first, second, kinds[kKinds];
    uint64_t k = 0;
    for (auto _ : state) {
        const size_t kind = k % kKinds;
        world.Played().Wait(30000);
        {
            const auto hold = ashen::internal::LockHost();
            if (change(kind, ++k) != 1) {
                state.SkipWithError("the row was not changed");
                break;
            }
        }
        state.SetIterationTime(TimedSave(k == 1 ? first : k == 2 ? second : kinds[kind]) / 1000);
    }
    first.Report(state, "first");
    second.Report(state, "second");
    for (size_t kind = 0; kind < kKinds; ++kind) kinds[kind].Report(state, kChanges[kind]);
}
BENCHMARK(BM_PeriodicSave)->UseManualTime()->Iterations(80)->Unit(benchmark::kMicrosecond);

// ---- one new row into each store at its capacity over the busiest world:
// the row of least use goes (where the store ranks its rows), and in a store
// whose rows have no number of their own every later row's key moves. Timed
// on the game's thread: the add, and the host's next save. Five rounds of
// each store, by turns; counters of each store's add and save, under its
// title (with its list's name where stores share the title's section), its
// spaces as underscores.
void BM_NewRowIntoAFullStore(benchmark::State& state) {
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    struct Kind {
        std::string title;
        std::string list;
        std::function<void(int64_t)> add;
        GameThreadTimes adds, saves;
    };
    std::vector<Kind> kinds;
    ashen::bench::ForEachStore([&kinds](auto& store, auto make) {
        Kind& kind = kinds.emplace_back();
        kind.title = store.Title();
        kind.list = store.ListName();
        kind.add = [&store, make](int64_t k) { store.AddOrMerge(make(store.m_options.capacity + k)); };
    });
    const auto nameOf = [&kinds](const Kind& kind) {
        std::string name = kind.title;
        const auto shared = std::count_if(kinds.begin(), kinds.end(), [&kind](const Kind& other) { return other.title == kind.title; });
        if (shared > 1) name += " " + kind.list;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    };
    int64_t k = 0;
    for (auto _ : state) {
        Kind& kind = kinds[static_cast<size_t>(k) % kinds.size()];
        world.Played().Wait(30000);
        {
            const auto hold = ashen::internal::LockHost();
            kind.adds.Time([&] { kind.add(++k); });
        }
        state.SetIterationTime(TimedSave(kind.saves) / 1000);
    }
    for (const Kind& kind : kinds) {
        kind.adds.Report(state, nameOf(kind) + "_add");
        kind.saves.Report(state, nameOf(kind) + "_save");
    }
}
BENCHMARK(BM_NewRowIntoAFullStore)->UseManualTime()->Iterations(19 * 5)->Unit(benchmark::kMicrosecond);

// ---- the Forget actions of the pages over the busiest world: a row of a
// full store forgotten (a price, with the shops' wares of it; a death; a
// past session), by turns. Timed on the game's thread: the host's next save.
void BM_ForgetThenSave(benchmark::State& state) {
    static const char* const kForgets[] = {"price", "death", "session"};
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    GameThreadTimes saves[std::size(kForgets)];
    size_t k = 0;
    for (auto _ : state) {
        const size_t kind = k++ % std::size(kForgets);
        world.Played().Wait(30000);
        {
            const auto hold = ashen::internal::LockHost();
            const size_t at = k * 7919;
            const size_t held[] = {pricebook::g_store.m_rows.size(), deathlog::g_store.m_rows.size(),
                                   sessionhistory::g_store.m_rows.size()};
            if (held[kind] == 0) {
                state.SkipWithError((std::string("no row to forget: ") + kForgets[kind]).c_str());
                break;
            }
            switch (kind) {
                case 0:
                    knowledge::ForgetPrice(pricebook::g_store.m_rows[at % pricebook::g_store.m_rows.size()]);
                    break;
                case 1: {
                    const deathlog::Death death = deathlog::g_store.m_rows[at % deathlog::g_store.m_rows.size()];
                    deathlog::ForgetDeath(deathlog::g_store, death);
                    break;
                }
                default: {
                    const sessionhistory::Session session =
                        sessionhistory::g_store.m_rows[at % sessionhistory::g_store.m_rows.size()];
                    pastsessions::ForgetSession(session);
                    break;
                }
            }
        }
        state.SetIterationTime(TimedSave(saves[kind]) / 1000);
    }
    for (size_t kind = 0; kind < std::size(kForgets); ++kind) saves[kind].Report(state, kForgets[kind]);
}
BENCHMARK(BM_ForgetThenSave)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// ---- Item Search's rebuild over the busiest world, its window open on the
// query "thing" (the character in play's 640 bank and shared bank things
// among all) or browsing that character's bank without a query. Each round
// the clocks move on 3 s, so that the window's lists are due to be made
// again: first browsing with nothing changed, then with the query by turns:
// nothing changed in the holdings (the periodic refresh), one row's things
// changed (the store's generation moved), a new holder's row in place of the
// least used one (the rows moved), the character in play's rows all changed
// (as its first save after a while writes them). Then the overlay frame, in
// which the module's drawing is timed alone; no game frame between (the other
// modules' passes after 3 s of clock would make each round long). The first
// round of each query is left out (typing is not the periodic rebuild).
// Counters: for each kind of round the median and worst of the drawing in
// wall time and in the game thread's processor time, and its most
// allocations.

// The row with the count of its last thing changed to `count`.
holdings::Row WithLastCount(holdings::Row row, uint64_t count) {
    row.things.resize(row.things.rfind('=') + 1);
    row.things += std::to_string(count);
    row.seen = platform::UnixSeconds();
    return row;
}

void BM_ItemSearchRebuild(benchmark::State& state) {
    enum Kind : size_t { kUnchanged, kRowChanged, kRowAdded, kRowsReplaced, kBrowse, kKindCount };
    static const char* const kKinds[] = {"unchanged", "row_changed", "row_added", "rows_replaced", "browse"};
    constexpr uint64_t kBrowseRounds = 40;
    BusiestWorld world;
    if (const char* trouble = world.Trouble()) {
        state.SkipWithError(trouble);
        return;
    }
    ashen::overlay::OpenMenuAt("");
    // The character in play's rows written, as the first periodic save writes them.
    {
        const auto hold = ashen::internal::LockHost();
        ashen::internal::SaveSettings(false);
    }
    ashen::files::Flush(60000);
    ashen::Module* module = ashen::internal::ModuleNamed("Bank Search");
    bank_search::Search* search = module ? bank_search::SearchOf(module) : nullptr;
    if (!search) {
        state.SkipWithError("no item search");
        return;
    }
    const std::string server = ashen::game::ServerName(), character = ashen::game::CharacterName();
    // The module drawn in a hook at the end of the overlay frame, timed,
    // instead of by the overlay among the others.
    struct Timing {
        ashen::Module* module = nullptr;
        ThreadTime time;
        unsigned long long allocations = 0;
    };
    static Timing s_timing;
    s_timing = Timing();
    s_timing.module = module;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_EndFramePre;
    hook.Callback = [](ImGuiContext*, ImGuiContextHook*) {
        const auto hold = ashen::internal::LockHost();
        const unsigned long long allocations = ashen::test::Allocations();
        s_timing.time = TimeOnThisThread(
            [] { ashen::internal::Guarded(*s_timing.module, "OnDraw", [] { s_timing.module->OnDraw(); }); });
        s_timing.allocations = ashen::test::Allocations() - allocations;
    };
    const ImGuiID drawing = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    const NoReadBack noReadBack;
    GameThreadTimes times[kKindCount];
    unsigned long long allocations[kKindCount] = {};
    uint64_t k = 0;
    for (auto _ : state) {
        const size_t kind = k < kBrowseRounds ? kBrowse : (k - kBrowseRounds) % kBrowse;
        const bool typed = k == 0 || k == kBrowseRounds;
        ++k;
        {
            const auto hold = ashen::internal::LockHost();
            std::snprintf(search->query, sizeof search->query, "%s", kind == kBrowse ? "" : "thing");
            const std::vector<holdings::Row> rows = holdings::g_rowStore.m_rows;
            if (kind == kRowChanged) {
                bank_search::WriteRow(WithLastCount(rows[(k * 7919) % rows.size()], k));
            } else if (kind == kRowAdded) {
                bank_search::WriteRow({"Main", "Newcomer " + std::to_string(k), holdings::kBank,
                                       "Gold=10;Bank thing 7=3;Arrow=5", platform::UnixSeconds()});
            } else if (kind == kRowsReplaced) {
                for (const holdings::Row& row : rows)
                    if (holdings::SameHolder(row.server, row.owner, server, character))
                        bank_search::WriteRow(WithLastCount(row, k));
            }
        }
        world.Played().Wait(bank_search::kRefreshEveryMs);
        std::vector<ashen::Module*>& modules = ashen::internal::Modules();
        const auto at = std::find(modules.begin(), modules.end(), module);
        const size_t place = static_cast<size_t>(at - modules.begin());
        if (at != modules.end()) modules.erase(at);
        ashen::test::HeadlessFrame();
        if (place <= modules.size()) modules.insert(modules.begin() + static_cast<std::ptrdiff_t>(place), module);
        state.SetIterationTime(s_timing.time.wallMs / 1000);
        if (typed) continue;
        times[kind].Add(s_timing.time.wallMs, s_timing.time.cpuMs);
        allocations[kind] = std::max(allocations[kind], s_timing.allocations);
    }
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), drawing);
    state.counters["rows"] = static_cast<double>(holdings::g_rowStore.m_rows.size());
    state.counters["found"] = static_cast<double>(search->found.size());
    for (size_t kind = 0; kind < kKindCount; ++kind) {
        times[kind].Report(state, kKinds[kind]);
        state.counters[std::string(kKinds[kind]) + "_allocations"] = static_cast<double>(allocations[kind]);
    }
}
BENCHMARK(BM_ItemSearchRebuild)->UseManualTime()->Iterations(240)->Unit(benchmark::kMicrosecond);

}  // namespace
