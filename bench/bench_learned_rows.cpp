// Loading and fully saving each store of the combat and holdings rows, at a
// quarter of its capacity and at its capacity, through the settings layer's
// sections in memory. "per_row" is the time per row: about the same at both
// sizes, since no store's load compares a row with every row before it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/settings/config.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/fightrecord.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"

namespace {

using ashen::learned::Store;

constexpr int64_t T0 = 1700000000;

std::string N(int64_t i) { return std::to_string(i); }

fightrecord::Row MakeFight(int64_t i) {
    fightrecord::Row r;
    r.monster = "Goblin warrior " + N(i / 2);
    r.by = static_cast<int32_t>(i % 2);
    r.name = i % 2 ? "Hero" : "";
    r.fights = 40;
    r.kills = 38;
    r.kill_ms = 400000;
    r.damage = 12345;
    r.seen = T0 + i;
    return r;
}

deathlog::Death MakeDeath(int64_t i) {
    deathlog::Death d;
    d.when = T0 + i * 60;
    d.server = "Main";
    d.character = "Hero";
    d.level = 40;
    d.map = 3;
    d.x = 120;
    d.y = 340;
    d.place = "Deep Mines";
    d.killer = "Orc chief";
    d.damage = "Orc chief 40, Orc 12, Orc 9";
    d.note = "ran into the pack at the gate";
    d.noted = T0;
    return d;
}

effects::Length MakeLength(int64_t i) { return effects::Length{"Blessing of the grove " + N(i), 12, 60000, 90000, 75000, T0 + i}; }

casttimes::Timing MakeTiming(int64_t i) {
    casttimes::Timing t;
    t.what = static_cast<int32_t>(i % 4);
    t.name = "Fire bolt " + N(i);
    t.times = 30;
    t.shortest = 1200;
    t.recent = {1200, 1250, 1300, 1210, 1280, 1240, 1260, 1230, 1290};
    t.seen = T0 + i;
    return t;
}

guildlog::Event MakeEvent(int64_t i) {
    // Members of a small guild coming online and going offline over days.
    return guildlog::MakeEvent("Main", "Knights of the Tarn", static_cast<int32_t>(1 + i % 2), T0 + i * 3600,
                               "Member " + N(i % 40));
}

guildlog::Member MakeMember(int64_t i) {
    return guildlog::Member{"Main", "Knights of the Tarn", "Member " + N(i), 3, T0, T0 + i, T0 + i, T0, 0, false, "", 0};
}

holdings::Day MakeDay(int64_t i) {
    return holdings::Day{"Main", "Hero " + N(i % 8), false, static_cast<int32_t>(19000 + i / 8), 150000, 90000, 40000,
                         60000, 20000, T0 + i};
}

holdings::Row MakeHolding(int64_t i) {
    return holdings::Row{"Main", "Hero " + N(i / 4), static_cast<int32_t>(i % 4),
                         "Gold=15200;Arrow=200;Iron Sword=1;Bread=12;Healing Potion=30;Ruby=4", T0 + i};
}

droprates::Monster MakeMonster(int64_t i) {
    droprates::Monster m;
    m.name = "Goblin " + N(i);
    m.kills = 200;
    m.corpses = 150;
    m.seen = T0 + i;
    for (int d = 0; d < 20; ++d) m.drops.push_back(droprates::Drop{"Thing " + N(d), 30, 120});
    return m;
}

// The store's section holding exactly n rows of distinct keys, and the store
// loaded from it.
template <class T>
void Fill(Store<T>& store, T (*make)(int64_t), int64_t n) {
    ashen::settings::g_worldSections.erase(store.Title());
    store.m_rows.clear();
    store.m_gone.clear();
    store.Load();
    for (int64_t i = 0; i < n; ++i) store.m_rows.push_back(make(i));
    store.Changed(nullptr, true);
    store.SaveIfChanged(1, true);
}

void PerRow(benchmark::State& state, int64_t n) {
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}

template <class T>
void BM_Load(benchmark::State& state, Store<T>* store, T (*make)(int64_t)) {
    const int64_t n = state.range(0);
    Fill(*store, make, n);
    for (auto _ : state) {
        state.PauseTiming();
        store->m_rows.clear();
        store->m_gone.clear();
        state.ResumeTiming();
        store->Load();
        state.PauseTiming();
        if (static_cast<int64_t>(store->Size()) != n) state.SkipWithError("the load did not give every row");
        state.ResumeTiming();
    }
    PerRow(state, n);
}

template <class T>
void BM_FullSave(benchmark::State& state, Store<T>* store, T (*make)(int64_t)) {
    const int64_t n = state.range(0);
    Fill(*store, make, n);
    uint64_t now = 2;
    for (auto _ : state) {
        store->Changed(nullptr, true);  // every row rendered again, as after a load
        store->SaveIfChanged(++now, true);
    }
    PerRow(state, n);
}

template <class T>
void Register(const std::string& name, Store<T>& store, T (*make)(int64_t), int64_t capacity) {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_Load<T>, &store, make),
          benchmark::RegisterBenchmark(("FullSave/" + name).c_str(), BM_FullSave<T>, &store, make)})
        b->Arg(capacity / 4)->Arg(capacity)->Unit(benchmark::kMicrosecond);
}

const bool g_registered = [] {
    Register("fight_record", fightrecord::g_store, MakeFight, 2400);
    Register("death_log", deathlog::g_store, MakeDeath, 400);
    Register("effect_lengths", effects::g_store, MakeLength, 400);
    Register("cast_times", casttimes::g_store, MakeTiming, 600);
    Register("guild_events", guildlog::g_eventStore, MakeEvent, 800);
    Register("guild_members", guildlog::g_memberStore, MakeMember, 600);
    Register("wealth_by_day", holdings::g_dayStore, MakeDay, 3000);
    Register("holdings", holdings::g_rowStore, MakeHolding, 400);
    Register("drop_rates", droprates::g_store, MakeMonster, 600);
    return true;
}();

}  // namespace
