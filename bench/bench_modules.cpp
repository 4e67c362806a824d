// Every built module together over a busy fake world: the system started
// into the fake client as the game starts it, a character in the world with
// a full backpack, open bags and banks, and many objects around; one game
// frame (the host's tick with every module's) and one overlay frame drawn
// headless (every module's windows, the item search's open). The modules'
// own figures follow: the bestiary's filter and used-in skills, the item
// search's things text and queries, the danger estimate, the death log's page,
// the buff bar's update and frame, the map window's label layout, the cast
// overlay's housekeeping and frame, the Wealth page's figures, one merge of a
// guild of 500 members into the stored rows, one vault search over 400 vaults.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/game/client_records.h"
#include "core/host/cost.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/overlay/menu.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/effects.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "learned/pricebook.h"
#include "learned/vaults.h"
#include "modules/bank_search.h"
#include "modules/bestiary_page.h"
#include "modules/buff_bar.h"
#include "modules/cast_overlay.h"
#include "modules/danger.h"
#include "modules/guild_roster.h"
#include "modules/guild_vaults.h"
#include "modules/map_label_layout.h"
#include "modules/session_history.h"
#include "modules/session_stats.h"
#include "modules/session_stats_goals.h"
#include "modules/wealth.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/server_messages.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeCharacter;
using ashen::sim::FakeGame;
using ashen::sim::FakeGuild;
using ashen::sim::FakeThing;

constexpr uintptr_t kGameWindow = 0x1000;
constexpr uint64_t kFrameMs = 16;

// `count` things named after `prefix`, stacks and single ones.
std::vector<FakeThing> Things(const std::string& prefix, int count) {
    std::vector<FakeThing> things;
    for (int i = 0; i < count; ++i) things.push_back({prefix + " " + std::to_string(i), 1 + i % 7 * 25});
    return things;
}

FakeCharacter BusyCharacter() {
    FakeCharacter busy{.name = "Wren", .server = "Dawnmere"};
    busy.carried = Things("Ore", 30);
    for (int bag = 0; bag < 6; ++bag)
        busy.carried.push_back({.name = "Bag " + std::to_string(bag), .inside = Things("Gem " + std::to_string(bag), 40)});
    busy.carried.push_back({"Gold", 12345});
    for (uint32_t slot = 0; slot < 14; ++slot) busy.worn[slot] = {"Armour " + std::to_string(slot)};
    busy.bank = Things("Bank thing", 320);
    busy.sharedBank = Things("Shared thing", 320);
    busy.bankOpen = busy.sharedBankOpen = true;
    return busy;
}

// A guild of 500 members, one in three online.
FakeGuild BusyGuild() {
    FakeGuild guild{.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well", .number = 3, .level = 4,
                    .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
                    .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}}, .ownRank = 2};
    guild.members.push_back({1001, "Wren", 2, true});
    for (uint32_t i = 1; i < 500; ++i)
        guild.members.push_back({2000 + i, "Member " + std::to_string(i), 1 + int32_t(i % 3), i % 3 == 0});
    return guild;
}

// The system started in a game folder of its own over the busy world, its
// first frames run; stopped and cleaned up at the end.
class Session {
public:
    // `creatures`: that many creatures of ten of the `kinds` besides, on the
    // player's map around her.
    explicit Session(int creatures = 0, std::span<const ashen::lore::BuiltInRow> kinds = {}) {
        m_folder = platform::TempFolder() + "tarnwick-bench-modules-" + std::to_string(platform::ProcessId());
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_clock.tickMs = 5000000;
        m_clock.machineCounter = true;
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        platform::UseFakeInput(true);
        platform::SetFakeOwnWindow(kGameWindow);
        platform::SetFakeForegroundWindow(kGameWindow);
        m_game.keepCalls = false;
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        m_game.PlayCharacter(BusyCharacter());
        // Fifty skills, the first at level 50.
        std::vector<int32_t> levels;
        for (int32_t level = 0; level <= 103; ++level) levels.push_back(1000 * level);
        m_game.SetSkillTable(levels);
        for (int skill = 0; skill < 50; ++skill)
            m_game.SetSkill(skill, "Craft " + std::to_string(skill), 50 - skill % 40, 1000 * (50 - skill % 40) + 300);
        m_game.SetGuild(BusyGuild());
        for (uint32_t id = 0; id < 300; ++id)
            m_game.AddObject({.id = 7000 + id, .type = 1, .x = 90 + int32_t(id % 20), .y = 90 + int32_t(id / 20),
                              .map = 1, .health = 10, .maxHealth = 10, .flags = 1, .name = "Passer-by"});
        for (int32_t kind = 0; kind < 10 && creatures > 0; ++kind)
            m_game.AddType(60 + kind, "creature", ashen::game::kClassNpc);
        for (int32_t i = 0; i < creatures; ++i)
            m_game.AddObject({.id = 8000 + uint32_t(i), .type = 60 + i % 10, .x = 80 + i % 40, .y = 80 + i / 40,
                              .map = 1, .health = 40, .maxHealth = 40,
                              .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100 + i % 2,
                              .level = 5 + i % 30, .attackable = true,
                              .name = kinds.empty() ? "Creature" : kinds[size_t(i % 10) * 7 % kinds.size()].name});
        m_game.Play();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        // Each benchmark starts the system anew in this process, as a new
        // load of the library would: without this, later sessions make no
        // modules.
        ashen::internal::detail::ForgetSession();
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
        ashen::test::EndPlayedOverlay();
        ashen::files::Flush(15000);
        FakeGame::StopPlaying();
        platform::UseFakeClock(nullptr);
        platform::UseFakeInput(false);
        std::filesystem::current_path(platform::TempFolder());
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
    std::string m_folder;
    platform::FakeClock m_clock;
    FakeGame m_game;
    loader::LoaderBlock m_block{};
    bool m_started = false;
};

void BM_ModulesGameFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
    }
    for (auto _ : state) session.Frame();
}
BENCHMARK(BM_ModulesGameFrame);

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
BENCHMARK(BM_ModulesOverlayFrame);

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
BENCHMARK(BM_BestiaryFilterADrop)->Unit(benchmark::kMicrosecond);

// Found nowhere: every name, kind and drop of every row is searched.
void BM_BestiaryFilterNothing(benchmark::State& state) {
    BestiaryFilter(state, "no such thing", ashen::bestiary::kMonster);
}
BENCHMARK(BM_BestiaryFilterNothing)->Unit(benchmark::kMicrosecond);

void BM_BestiaryFilterEmpty(benchmark::State& state) { BestiaryFilter(state, "", ashen::bestiary::kNotes); }
BENCHMARK(BM_BestiaryFilterEmpty)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_BestiaryFirstFilter)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_BestiaryUsedIn)->Unit(benchmark::kMicrosecond);

// ---- the item search

// A place's things text from `kinds` different things (above 300 the least
// valuable go).
void BM_ItemSearchThingsText(benchmark::State& state) {
    std::vector<ashen::game::Item> items;
    for (int i = 0; i < state.range(0); ++i)
        items.push_back({.name = "Thing of kind " + std::to_string(i), .count = 1 + i % 50});
    for (auto _ : state) benchmark::DoNotOptimize(bank_search::ThingsText(items));
}
BENCHMARK(BM_ItemSearchThingsText)->Arg(300)->Arg(400);

// 400 rows of 100 characters, 30 things each.
std::vector<holdings::Row> FullStore() {
    std::vector<holdings::Row> rows;
    for (int i = 0; i < 400; ++i) {
        std::string things;
        for (int t = 0; t < 30; ++t) {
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
BENCHMARK(BM_ItemSearchFind)->ArgName("query")->Arg(0)->Arg(1)->Arg(2);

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
BENCHMARK(BM_ItemSearchIndex);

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
BENCHMARK(BM_ItemSearchRefresh);

// The same when the store changed: the index made again too.
void BM_ItemSearchRefreshStoreChanged(benchmark::State& state) {
    const std::vector<holdings::Row> rows = FullStore();
    bank_search::Search search;
    std::snprintf(search.query, sizeof search.query, "%s", kQueries[0]);
    const bank_search::Player player{true, "Dawnmere", "Character 3"};
    int32_t generation = 0;
    for (auto _ : state) bank_search::Refresh(search, rows, ++generation, 0, player, 0);
}
BENCHMARK(BM_ItemSearchRefreshStoreChanged);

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
BENCHMARK(BM_SessionStatsPass);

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
BENCHMARK(BM_SkillGoalAdvice);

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
BENCHMARK(BM_PastSessionsTotals);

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
BENCHMARK(BM_DangerEstimate)->Unit(benchmark::kMicrosecond);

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
    ImGuiContextHook noReadBack;
    noReadBack.Type = ImGuiContextHookType_NewFramePost;
    noReadBack.Callback = [](ImGuiContext*, ImGuiContextHook*) { ImGui::LogFinish(); };
    const ImGuiID hook = ImGui::AddContextHook(ImGui::GetCurrentContext(), &noReadBack);
    for (auto _ : state) ashen::test::HeadlessFrame();
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hook);
    ashen::overlay::OpenMenuAt("");
    deathlog::g_store.m_rows.clear();
}
BENCHMARK(BM_DeathLogPage)->Unit(benchmark::kMicrosecond);

// ---- the buff bar

constexpr int64_t kBuffNow = 1773489600000;  // Unix ms

// A full board of 64 effects of every kind, none about to end, and a full
// store of 400 learned lengths, a quarter of them lengths of those effects.
void FillBuffs(int64_t now) {
    effects::g_store.m_rows.clear();
    for (int i = 0; i < 400; ++i)
        buffbar::LearnLength((i % 4 == 0 ? "Buff " : "Other ") + std::to_string(i / 4), 60000 + i, now / 1000 * 1000);
    std::vector<effects::Active>& active = effects::TheBoard().active;
    active.clear();
    for (int i = 0; i < 64; ++i) {
        effects::Active a;
        a.kind = i % 8 < 4 ? effects::kSpell : i % 8 - 3;
        a.name = "Buff " + std::to_string(i);
        a.by = i % 3 ? "Spider" : "";
        a.detail = a.kind == effects::kSpell ? "Strength +5" : "";
        a.since = i % 5 ? now - 1000 * i : 0;
        a.noticed = now - 1000 * i;
        a.until = i % 2 ? now + 3600000 + i : 0;
        a.told = true;
        active.push_back(a);
    }
}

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
BENCHMARK(BM_BuffBarUpdate);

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
BENCHMARK(BM_MapLabelLayout)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// ---- the cast overlay with 20 creatures winding up, each drawn on screen,
// half of their kinds timed: the housekeeping pass of its tick (stale
// wind-ups, travel, cooldowns, status), and the overlay frame with its two
// windows and 20 markers (goal: the module's drawing under 0.05 ms; the
// counter "cast_draw_ms" is the host's cost record of it).

constexpr uint32_t kFirstCaster = 9000;
constexpr int kCasters = 20;

void LayCasters(FakeGame& game) {
    game.AddType(45, "wolf", ashen::game::kClassNpc);
    game.SetView(3900, 2600, 21, 23);
    game.SetWorldWindow(0, 0, 803, 619);
    for (int i = 0; i < kCasters; ++i) {
        const uint32_t id = kFirstCaster + static_cast<uint32_t>(i);
        game.AddObject({.id = id, .type = 45, .x = 95 + i % 10, .y = 98 + i / 10, .map = 1, .health = 50,
                        .maxHealth = 50, .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                        .attackable = true, .name = "Caster " + std::to_string(i)});
        game.AddSprite(id, 1, 40 + 36 * i, 200 + 60 * (i % 3), 72 + 36 * i, 250 + 60 * (i % 3));
        if (i % 2 == 0)
            casttimes::RecordTiming(casttimes::kCreatureSpell, "Caster " + std::to_string(i), 2000, "Frost Bolt",
                                    1773489600000);
    }
}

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
BENCHMARK(BM_CastOverlayHousekeeping)->Unit(benchmark::kMicrosecond);

void BM_CastOverlayFrame(benchmark::State& state) {
    Session session;
    if (!session.Started()) {
        state.SkipWithError("the system did not start");
        return;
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
        return;
    }
    std::vector<ashen::sim::ServerMessage> windups;
    for (int i = 0; i < kCasters; ++i)
        windups.push_back(ashen::sim::WindupMessage(kFirstCaster + static_cast<uint32_t>(i), 3));
    session.Game().Receive(windups);
    for (int i = 0; i < 60; ++i) session.Frame();
    for (auto _ : state) ashen::test::HeadlessFrame();
    const ashen::internal::ModuleCostView cost = ashen::internal::ModuleCostOf(module);
    state.counters["cast_draw_ms"] =
        cost.drawing.count ? cost.drawing.totalMs / static_cast<double>(cost.drawing.count) : 0.0;
}
BENCHMARK(BM_CastOverlayFrame)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_WealthFigures)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_GuildRosterMerge)->Unit(benchmark::kMillisecond);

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
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<guildvaults::FoundThing> things = guildvaults::FindThings(query, false);
        found = things.size();
        benchmark::DoNotOptimize(things.data());
    }
    state.counters["things found"] = static_cast<double>(found);
    vaults::g_store.m_rows = kept;
}
void BM_GuildVaultSearchOneThing(benchmark::State& state) { GuildVaultSearch(state, "=gold bar 101"); }
BENCHMARK(BM_GuildVaultSearchOneThing)->Unit(benchmark::kMillisecond);
void BM_GuildVaultSearchAWord(benchmark::State& state) { GuildVaultSearch(state, "ore 1"); }
BENCHMARK(BM_GuildVaultSearchAWord)->Unit(benchmark::kMillisecond);
void BM_GuildVaultSearchMost(benchmark::State& state) { GuildVaultSearch(state, "ore, =gold bar 101, \"gem"); }
BENCHMARK(BM_GuildVaultSearchMost)->Unit(benchmark::kMillisecond);

}  // namespace
