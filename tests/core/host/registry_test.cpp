/*
 * Tests the module registry: how SplitFormerNames parses former names, the defaults FillEntry
 * gives, how FillEntry copes when a module's answers throw, how TakeIntoHost orders hosted
 * modules, the order in which ModuleNamed searches, lookups of modules that are not hosted, the
 * order of factory registration and the host lock. The Registry fixture empties the global Entries
 * and Modules lists on both sides of each test, so no test sees modules hosted by another. Its
 * Host helper fills one Entry per module, gives an empty name the title, and passes every entry to
 * TakeIntoHost in a single call.
 */
#include "core/host/registry.h"

#include <gtest/gtest.h>

#include "core/host/guard.h"
#include "tests/core/host/fakes.h"

namespace ashen::internal {
namespace {

using test::BareModule;
using test::FakeModule;
using test::Lasting;

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The guard goes in first because several tests make a module's calls throw and expect the
        // fault to be recorded rather than escape.
        InstallGuard();
        // Clearing at the start as well as in TearDown means a test begins empty even after a
        // plain TEST that hosted nothing through this fixture.
        Entries().clear();
        Modules().clear();
    }
    void TearDown() override {
        Entries().clear();
        Modules().clear();
    }

    // Builds an Entry for each module as the creation does, and hosts them.
    static void Host(std::vector<Module*> modules) {
        std::vector<Entry> entries;
        for (Module* module : modules) {
            Entry entry;
            entry.module = module;
            FillEntry(entry);
            // An entry whose name is still empty after FillEntry takes its title, the same
            // fallback creation applies, so ModuleNamed can find such a module by its title
            // through the name pass.
            if (entry.name.empty()) entry.name = entry.title;
            entries.push_back(std::move(entry));
        }
        // All entries go in at once so that TakeIntoHost can sort them together by run order.
        TakeIntoHost(std::move(entries));
    }
};

// Each piece between commas has its blanks trimmed and is dropped if nothing is left, so null,
// empty or comma-only text gives no names, while inner spaces and a leading tab stay.
TEST(FormerNames, SplitsTrimsAndDropsEmptyPieces) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"  Old Map , ,Atlas,", {"Old Map", "Atlas"}},
        {nullptr, {}},
        {"", {}},
        {"One", {"One"}},
        {",,", {}},
        {" a b ", {"a b"}},
        {"\tTab", {"\tTab"}},  // only blanks are trimmed
    };
    for (const auto& c : cases) {
        // A null case is reported as "(null)" because streaming a null char pointer is undefined.
        EXPECT_EQ(SplitFormerNames(c.text), c.names) << (c.text ? c.text : "(null)");
    }
}

// These are the values a module gets when it overrides nothing: group "Other", menu order 100, run
// order 1000, kind 1, no switch, and a page name returned for any key, a null key included.
TEST_F(Registry, BaseDefaults) {
    BareModule& module = Lasting<BareModule>();
    Host({&module});
    const Entry& entry = Entries().at(0);
    EXPECT_EQ(entry.title, "Bare");
    EXPECT_EQ(entry.name, "bare");
    EXPECT_EQ(entry.group, "Other");
    EXPECT_EQ(entry.description, "");
    EXPECT_EQ(entry.menuOrder, 100);
    EXPECT_EQ(entry.runOrder, 1000);
    EXPECT_EQ(entry.kind, 1);
    EXPECT_FALSE(entry.hasSwitch);
    EXPECT_TRUE(entry.formerNames.empty());
    EXPECT_EQ(LogNameOf(module), "Bare");
    EXPECT_STREQ(module.PageName(), "bare");
    EXPECT_STREQ(module.PageFor("anything"), "bare");
    EXPECT_STREQ(module.PageFor(nullptr), "bare");
    EXPECT_TRUE(module.Listed());
    EXPECT_STREQ(module.StatusText(), "");
    EXPECT_EQ(module.StateNow(), 0);
    EXPECT_FALSE(module.IsOn());
}

// FillEntry keeps any kind the module answers except 0, which it stores as 1; each case asks a
// fresh module.
TEST_F(Registry, KindZeroCountsAsOne) {
    const struct {
        int answered;
        int kept;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 5}};
    for (const auto& c : cases) {
        FakeModule& module = Lasting<FakeModule>("K");
        module.kind = c.answered;
        Entry entry;
        entry.module = &module;
        FillEntry(entry);
        EXPECT_EQ(entry.kind, c.kept) << c.answered;
    }
}

TEST_F(Registry, FormerNamesOfAModule) {
    // A module's former names are split by the same rules as SplitFormerNames, so this text gives
    // two names.
    FakeModule& module = Lasting<FakeModule>("Map", "Map");
    module.formerNames = "  Old Map , ,Atlas,";
    Host({&module});
    EXPECT_EQ(Entries()[0].formerNames, (std::vector<std::string>{"Old Map", "Atlas"}));
}

// B and E have run order 1000, A and D have 1100, and C has 1101. A stable ascending sort gives B,
// E, A, D, C: equal run orders keep the order they were passed in.
TEST_F(Registry, HostOrderIsStableByRunOrder) {
    FakeModule& a = Lasting<FakeModule>("A");
    FakeModule& b = Lasting<FakeModule>("B");
    FakeModule& c = Lasting<FakeModule>("C");
    FakeModule& d = Lasting<FakeModule>("D");
    FakeModule& e = Lasting<FakeModule>("E");
    a.runOrder = 1100;
    b.runOrder = 1000;
    c.runOrder = 1101;
    d.runOrder = 1100;
    e.runOrder = 1000;
    Host({&a, &b, &c, &d, &e});
    EXPECT_EQ(Modules(), (std::vector<Module*>{&b, &e, &a, &d, &c}));
    ASSERT_EQ(Entries().size(), 5u);
    // Entries is kept in step with Modules, so index i in one describes index i in the other.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Entries()[i].module, Modules()[i]);
    EXPECT_EQ(AllModules(), Modules());
}

// ModuleNamed runs one pass over every module's name in host order, then one over former names,
// then one over titles, so a match in an earlier pass beats a match on an earlier module; the
// match is case-sensitive, and empty text finds nothing.
TEST_F(Registry, ModuleNamedSearchesNamesThenFormerNamesThenTitles) {
    FakeModule& first = Lasting<FakeModule>("First Title", "First");
    first.formerNames = "Second";
    FakeModule& second = Lasting<FakeModule>("Shared", "Second");
    FakeModule& third = Lasting<FakeModule>("Third Title", "Third");
    third.formerNames = "Shared, Old";
    Host({&first, &second, &third});

    EXPECT_EQ(ModuleNamed("Second"), &second);  // a name before an earlier former name
    EXPECT_EQ(ModuleNamed("Shared"), &third);   // a former name before an earlier title
    EXPECT_EQ(ModuleNamed("Old"), &third);
    EXPECT_EQ(ModuleNamed("First Title"), &first);
    EXPECT_EQ(ModuleNamed("first"), nullptr);  // case matters
    EXPECT_EQ(ModuleNamed("SHARED"), nullptr);
    EXPECT_EQ(ModuleNamed(""), nullptr);
    EXPECT_EQ(ModuleNamed("Nobody"), nullptr);
}

// Both modules are named "Twin". Early's run order is lower, so it is hosted first even though it
// is passed second. Both entries are kept, and the first one in host order answers the lookup.
TEST_F(Registry, SameNameFindsTheFirstInHostOrder) {
    FakeModule& late = Lasting<FakeModule>("Late", "Twin");
    FakeModule& early = Lasting<FakeModule>("Early", "Twin");
    late.runOrder = 1100;
    Host({&late, &early});
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(ModuleNamed("Twin"), &early);
}

// A module that is not hosted has no entry and no title and reads as kind 1, but LogNameOf still
// asks the module itself.
TEST_F(Registry, LookupsOfAModuleNotHosted) {
    FakeModule& hosted = Lasting<FakeModule>("Hosted", "hosted");
    hosted.kind = 4;
    FakeModule& stranger = Lasting<FakeModule>("Stranger");
    Host({&hosted});

    EXPECT_EQ(EntryOf(&hosted), &Entries()[0]);
    EXPECT_STREQ(TitleOf(&hosted), "Hosted");
    EXPECT_EQ(KindOf(&hosted), 4);
    EXPECT_EQ(EntryOf(&stranger), nullptr);
    EXPECT_EQ(TitleOf(&stranger), nullptr);
    EXPECT_EQ(KindOf(&stranger), 1);
    EXPECT_EQ(LogNameOf(stranger), "Stranger");  // still asked, from an empty text

    // The id is the entry's name, followed by a slash and the third argument when that argument is
    // not empty, giving "hosted/run". An empty shown name falls back to the title.
    const sdk::Owner forHosted = sdk::OwnerFor(&hosted, "", "run");
    EXPECT_EQ(forHosted.id, "hosted/run");
    EXPECT_EQ(forHosted.name, "Hosted");
    // A shown name replaces the title, and a null third argument adds nothing to the id.
    const sdk::Owner shown = sdk::OwnerFor(&hosted, "the watch", nullptr);
    EXPECT_EQ(shown.id, "hosted");
    EXPECT_EQ(shown.name, "the watch");
    // A module with no entry, no shown name and no third argument gets the id "?" and the name "a
    // module".
    const sdk::Owner unknown = sdk::OwnerFor(&stranger, nullptr, "");
    EXPECT_EQ(unknown.id, "?");
    EXPECT_EQ(unknown.name, "a module");
}

// A null log name is read as empty text, while a log name that throws falls back to the title and
// marks the module faulted.
TEST_F(Registry, LogNameOfTakesNullAsEmptyAndKeepsTheTitleOnAFault) {
    FakeModule& silent = Lasting<FakeModule>("Silent");
    // The cast gives the lambda a const char* return type; a bare nullptr would be deduced as
    // nullptr_t.
    silent.logName = [] { return static_cast<const char*>(nullptr); };
    FakeModule& thrower = Lasting<FakeModule>("Thrower");
    thrower.logName = []() -> const char* { throw 1; };
    Host({&silent, &thrower});
    EXPECT_EQ(LogNameOf(silent), "");
    EXPECT_EQ(LogNameOf(thrower), "Thrower");
    EXPECT_TRUE(HasFaulted(&thrower));
}

// Declare throws, yet FillEntry keeps every other answer, including kind 2, run order 1100, the
// switch and the former names, and it marks the module faulted.
TEST_F(Registry, AFaultWhileDeclaringKeepsWhatWasAsked) {
    FakeModule& module = Lasting<FakeModule>("Declarer", "declarer");
    module.formerNames = "Old";
    module.kind = 2;
    module.runOrder = 1100;
    module.hasSwitch = true;
    module.onDeclare = [] { throw 7; };
    Entry entry;
    entry.module = &module;
    FillEntry(entry);
    EXPECT_EQ(entry.title, "Declarer");
    EXPECT_EQ(entry.name, "declarer");
    EXPECT_EQ(entry.group, "Other");
    EXPECT_EQ(entry.runOrder, 1100);
    EXPECT_EQ(entry.formerNames, std::vector<std::string>{"Old"});
    EXPECT_EQ(entry.kind, 2);
    EXPECT_TRUE(entry.hasSwitch);
    EXPECT_TRUE(HasFaulted(&module));
}

// When Title throws, nothing else is kept: the entry keeps the values it was created with, an
// empty title and name, run order 1000 and kind 1.
TEST_F(Registry, AFaultInTheTitleKeepsTheCreationValues) {
    FakeModule& module = Lasting<FakeModule>("Never", "never");
    module.onTitle = [] { throw 1; };
    Entry entry;
    entry.module = &module;
    FillEntry(entry);
    EXPECT_EQ(entry.title, "");
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.runOrder, 1000);
    EXPECT_EQ(entry.kind, 1);
}

// Distinct bodies, so that no two of them share an address.
int g_made[4];
Module* MakeFirst() { return ++g_made[0], nullptr; }
Module* MakeSecond() { return ++g_made[1], nullptr; }
Module* MakeThird() { return ++g_made[2], nullptr; }
Module* MakeFourth() { return ++g_made[3], nullptr; }

TEST(Factories, FollowTheFixedRegistrationOrder) {
    // Factories registered elsewhere in the test binary are already in the list, so the size is
    // checked against the count taken before.
    const size_t before = Factories().size();
    // Registered out of order; the listed keys come first, in list order,
    // then the unlisted ones in the order they came.
    RegisterFactory(&MakeFirst, "Accounts");
    RegisterFactory(&MakeSecond, "Unlisted");
    RegisterFactory(&MakeThird, "Window");
    RegisterFactory(&MakeFourth, "Map");
    const std::vector<ModuleFactory> factories = Factories();
    ASSERT_EQ(factories.size(), before + 4);
    std::vector<ModuleFactory> ours;
    // Only these four factories are kept for comparison, leaving out whatever other files
    // registered.
    for (ModuleFactory factory : factories) {
        if (factory == &MakeFirst || factory == &MakeSecond || factory == &MakeThird || factory == &MakeFourth) {
            ours.push_back(factory);
        }
    }
    // Window, Map and Accounts are listed keys and come first in the list's order; Unlisted
    // follows them in the order it arrived.
    EXPECT_EQ(ours, (std::vector<ModuleFactory>{&MakeThird, &MakeFourth, &MakeFirst, &MakeSecond}));
}

// A second LockHost on the same thread succeeds while the first is still held, so the lock is
// recursive, and both locks are on HostMutex.
TEST(HostLock, IsRecursiveAndShared) {
    auto outer = LockHost();
    {
        auto inner = LockHost();
        EXPECT_TRUE(inner.owns_lock());
    }
    EXPECT_TRUE(outer.owns_lock());
    EXPECT_EQ(outer.mutex(), &HostMutex());
}

}  // namespace
}  // namespace ashen::internal
