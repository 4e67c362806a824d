// Knowledge: one tabbed menu page of what the characters saw of the world
// (spawns and listed places checked, drops, stations, shops and banks,
// prices, players and map names), and the host of the recorders that are
// not registered modules of their own. The module host knows only
// Knowledge; Knowledge hands the host's load, save, tick, message and flush
// calls to each hosted recorder in the order of Hosted(), inside the one
// guarded call the host made: a fault in a recorder is a fault of
// Knowledge, which the host then switches off, and its recorders with it.
//
// A hosted recorder is an ashen::Module made once by its own Instance
// function and never registered. Its settings live in the section named by
// its Name.
//
// The list pages of the tabs (knowledge_pages.cpp) are static functions
// here, so recorders' own pages can draw them too. Game's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sdk.h"

class Knowledge : public ashen::Module {
public:
    // The hosted recorders in the order they receive every call:
    // SightingsRecorder, DropsRecorder, StationsRecorder, PriceBookModule,
    // UseRecorder. Built on first use, never changed.
    static const std::vector<ashen::Module*>& Hosted();
    static ashen::Module* Create();

    // Hosting Hosted(), or the recorders given.
    Knowledge();
    explicit Knowledge(const std::vector<ashen::Module*>& recorders);

    // The tabs in page order.
    enum Tab : int32_t {
        kSpawns = 0,
        kDrops = 1,
        kStations = 2,
        kShopsAndBanks = 3,
        kPrices = 4,
        kPlayers = 5,
        kMapNames = 6,
    };

    // PageFor: a name that names one of the recorder tabs (any case) selects
    // it for the next drawing; answers "Knowledge" whatever it was asked.
    const char* OpenTab(const char* asked);
    int32_t CurrentTab() const { return m_tab; }

    const char* Title() override { return "Knowledge"; }
    const char* Name() override { return "Knowledge"; }
    const char* FormerNames() override { return "Spawns Seen,Drops,Stations,Prices,World Links"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 90; }
    const char* PageFor(const char* asked) override { return OpenTab(asked); }
    const char* Description() override;
    int StateNow() override { return 2; }
    void Declare(ashen::settings::Schema& schema) override;
    void OnLoad(ashen::Config& section) override;
    void OnSave(ashen::Config& section) override;
    int RunOrder() override { return 1101; }
    void OnTick() override;
    void OnMessage(const ashen::net::Message& message) override;
    void OnFlush(const unsigned char* data, unsigned int size) override;
    void OnMenu() override;

    // ---- list pages (knowledge_pages.cpp)

    // "12.50", "12.05", "12", "0.07": hundredths of gold as gold.
    static std::string GoldText(int64_t hundredths);
    static void SpawnsPage();
    static void StationsPage();
    static void DropsPage();
    static void ShopsAndBanksPage();
    // `selection` holds the lower-cased name of the selected player; null
    // uses players::g_editedName and offers the button to edit that player.
    static void PlayersPage(std::string* selection);
    static void PricesPage();

    // What the pages keep while the library runs.
    static inline std::string g_selectedMonster;  // drops page
    static inline int32_t g_selectedPerson = 0;   // shops and banks page: a running number, 0 none
    static inline bool g_onlyMarked = false;      // players page
    static inline bool g_onlyOffers = false;      // prices page

private:
    int32_t m_tab = 0;
    bool m_selectTab = false;
    const std::vector<ashen::Module*>* m_recorders;
};
