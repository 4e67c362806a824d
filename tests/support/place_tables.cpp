/*
 * Builds the made-up place tables from counts and index arithmetic. Each file's layer runs are
 * walked in order, making one draft row per marker; keys, regions and currencies come from running
 * counts, and other texts come from the row index. Texts live in a deque, so their pointers stay
 * put. Points, features, links and quests go into their own vectors, and rows get pointers into
 * them only after every vector is complete. The scoped marker table hands itself to the places
 * module while it lives, and entrances and quest notes are built row by row in the same way.
 */
#include "tests/support/place_tables.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

namespace ashen::test {

namespace {

// A text and how many consecutive positions it covers; ByCount walks a list of these as runs.
struct Count {
    const char* text;
    int rows;
};

// A layer name and how many rows it adds, in the order the rows are made.
struct LayerRun {
    const char* layer;
    int rows;
};

// A source file's map, kind and layer runs. Rows of kind 2 use the layer name as their key; the
// others take one from KeysOf.
struct FileRun {
    const char* file;
    int32_t map;
    int32_t kind;
    std::vector<LayerRun> layers;
};

// The runs in row order. Their rows add up to kCommunityRows (927 + 215 on map 0, 115 + 51 on map
// 1), so every index below stays under it.
const std::vector<FileRun>& Files() {
    static const std::vector<FileRun> files = {
        {"js/markers.js",
         0,
         1,
         {{"portals", 68}, {"services_npcs", 314}, {"shops", 350}, {"spawns", 34}, {"undergrounds", 161}}},
        {"js/labels.js",
         0,
         2,
         {{"landmarks", 7}, {"cities", 43}, {"islands", 28}, {"dungeons", 2}, {"caves", 8}, {"interests", 94},
          {"waterBodies", 31}, {"mountains", 2}}},
        {"js/underworld-markers.js", 1, 1, {{"portals", 5}, {"shops", 1}, {"services_npcs", 4}, {"undergrounds", 105}}},
        {"js/underworld-labels.js",
         1,
         2,
         {{"upperstairs", 1}, {"cities", 1}, {"dungeons", 2}, {"crypts", 7}, {"caves", 10}, {"mines", 5},
          {"basements", 6}, {"catacombs", 2}, {"tunnels", 5}, {"pits", 11}, {"question", 1}}},
    };
    return files;
}

// The icon keys of the marker layers, handed out in order over the layer's
// rows on map 0 and then on map 1.
const std::vector<Count>& KeysOf(const std::string& layer) {
    // Each list's counts add up to its layer's rows over both maps (shops: 350 + 1 = 351), so
    // ByCount never runs out. keysHandedOut carries each layer's position across the change of
    // map.
    static const std::vector<Count> shops = {
        {"shop_pub", 43},      {"shop_provisioner", 41}, {"shop_magic", 37},       {"shop_weaponry", 37},
        {"shop_armory", 28},   {"shop_carpentry", 28},   {"shop_leather", 28},     {"shop_blacksmith", 27},
        {"shop_farming", 26},  {"shop_jewelry", 17},     {"shop_shipyard", 15},    {"shop_generic", 12},
        {"shop_scrolls", 5},   {"shop_runecrafting", 2}, {"shop_survey", 2},       {"shop_bakery", 1},
        {"shop_evil_trinket", 1}, {"shop_storage", 1}};
    static const std::vector<Count> services = {
        {"quest", 94},         {"dock", 65},         {"trainer", 51},        {"bank", 36},
        {"inn_keeper", 16},    {"information_npc", 15}, {"town_guardian", 13}, {"town_wizard_of_insight", 10},
        {"game_of_chance", 6}, {"obelisk", 5},       {"town_steward", 3},    {"event_judge", 2},
        {"altar", 1},          {"event_ticket", 1}};
    static const std::vector<Count> undergrounds = {
        {"ladder", 100}, {"stairs", 58}, {"cave", 32}, {"hole", 20},  {"dungeon", 19},   {"mine", 11},
        {"crypt", 10},   {"snake", 5},   {"ant", 3},   {"sewer", 2},  {"closed", 1},     {"portal_lsp", 1},
        {"scorpion", 1}, {"spider", 1},  {"termigon", 1}, {"well", 1}};
    static const std::vector<Count> portals = {
        {"portal_small", 26}, {"portal_lsp", 23}, {"portal_whirlpool", 12}, {"portal_blue", 8}, {"portal_housing", 4}};
    static const std::vector<Count> spawns = {{"spawn_good", 29}, {"spawn_evil", 5}};
    // Label layers use their own name as key and never look here; any other layer gets no keys.
    static const std::vector<Count> none;
    if (layer == "shops") return shops;
    if (layer == "services_npcs") return services;
    if (layer == "undergrounds") return undergrounds;
    if (layer == "portals") return portals;
    if (layer == "spawns") return spawns;
    return none;
}

const std::vector<Count>& Regions() {
    // The counts add up to 1308. Each row asks for position (i * 31) % kCommunityRows, and 31
    // shares no factor with 1308, so the positions form a permutation and each region gets exactly
    // its count.
    static const std::vector<Count> regions = {
        {"Darkwoods", 244},       {"Krythan", 164},        {"Highlands", 152},     {"Western Isles", 151},
        {"Black Swamp", 101},     {"Sands of Creation", 101}, {"Valinor", 79},     {"Breakwater", 76},
        {"Battle Plains", 62},    {"Silvest Valley", 52},  {"Tundria", 44},        {"Heartwood Coast", 38},
        {"Hearwood Coast", 20},   {"Broken Finger", 12},   {"Hell", 5},            {"Valley of Giants", 2},
        {"Badlands", 1},          {"Krythan Island", 1},   {"Necropolis", 1},      {"Sand of Creation", 1},
        {"Special", 1}};
    return regions;
}

// The text whose cumulative count first passes `position`.
const char* ByCount(const std::vector<Count>& counts, int position) {
    // Example: with counts {a 2, b 3} and position 3, a's 2 is not above 3, so the position drops
    // to 1 and b is returned. A position past the total gets the empty text.
    for (const Count& c : counts) {
        if (position < c.rows) return c.text;
        position -= c.rows;
    }
    return "";
}

std::string Hex20(uint64_t value) {
    char text[32];
    // Twenty zero-padded hex digits; a 64-bit value needs at most 16, so every id starts with at
    // least four zeros.
    std::snprintf(text, sizeof text, "%020llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Numbered(const char* prefix, size_t n, int width = 3) {
    char text[64];
    // The number is padded to width digits and never cut: Numbered("Place ", 7, 4) gives "Place
    // 0007", while 12345 keeps all five digits.
    std::snprintf(text, sizeof text, "%s%0*zu", prefix, width, n);
    return text;
}

// kLinkedRows caps the rows that get a link; kPlaceholders is the threshold used at the
// placeholder step.
constexpr int kLinkedRows = 108;
constexpr int kPlaceholders = 1079;

}  // namespace

const char* MadeUpCommunityMarkers::Keep(std::string text) {
    // A deque's push_back never moves the elements already held, so pointers handed out earlier
    // stay good.
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
}

MadeUpCommunityMarkers::MadeUpCommunityMarkers() {
    // A row under construction, together with the offsets of its slices in the shared lists.
    // Pointers wait until the lists stop growing, because growing a vector moves its elements.
    struct Draft {
        places::CommunityMarker row{};
        size_t firstPoint = 0;
        size_t firstFeature = 0;
        size_t firstLink = 0;
        size_t firstQuest = 0;
    };
    std::vector<Draft> drafts;
    drafts.reserve(kCommunityRows);
    std::map<std::string, int> keysHandedOut;  // by layer
    int banks = 0;
    int shopRows = 0;
    int links = 0;
    int cities = 0;
    int mountains = 0;
    int undergroundDetails = 0;
    bool questsGiven = false;
    for (const FileRun& file : Files()) {
        for (const LayerRun& run : file.layers) {
            for (int k = 0; k < run.rows; ++k) {
                const size_t i = drafts.size();
                Draft d;
                places::CommunityMarker& m = d.row;
                const std::string layer = run.layer;
                // Every 200th row (i = 199, 399, ... 1199, six in all) reuses the previous row's
                // hash with "-2" appended.
                const bool six = i % 200 == 199;
                m.id = Keep("map-" + Hex20((six ? i - 1 : i) * 0x9E3779B97F4A7C15ull) + (six ? "-2" : ""));
                m.map = file.map;
                m.kind = file.kind;
                m.layer = Keep(layer);
                // Labels (kind 2) take the layer text already kept as their key; markers take the
                // next key of their layer.
                m.key = file.kind == 2 ? m.layer : Keep(ByCount(KeysOf(layer), keysHandedOut[layer]++));
                const std::string key = m.key;
                std::string name = Numbered("Place ", i, 4);
                // Only the first 29 bank markers are named Bank; the rest keep their numbered
                // names.
                if (key == "bank" && banks < 29) {
                    name = "Bank";
                    ++banks;
                }
                m.name = Keep(name);
                m.title = m.name;
                // Only rows 100 and 1000 have an alias; every other row gets an empty text.
                m.alias = Keep(i == 100 || i == 1000 ? "Also " + name : "");
                m.region = Keep(ByCount(Regions(), static_cast<int>((i * 31) % kCommunityRows)));
                // Every fourth row (i % 4 == 3) has no area, and each block of ten consecutive
                // rows shares one area number.
                m.area = Keep(i % 4 == 3 ? "" : Numbered("Area ", i / 10));
                std::string currency;
                if (layer == "shops") {
                    // Shops are counted over both maps: the first 348 use gold, the next two
                    // Soluri Coin, and map 1's one shop Rune Fragment.
                    currency = shopRows < 348 ? "gold" : shopRows < 350 ? "Soluri Coin" : "Rune Fragment";
                    ++shopRows;
                }
                m.currency = Keep(currency);
                // 7 shares no factor with 1308, so (i * 7) % kCommunityRows is a permutation and
                // exactly 1079 rows are placeholders.
                m.placeholder = static_cast<int32_t>((i * 7) % kCommunityRows) < kPlaceholders ? 1 : 0;
                m.description = Keep(m.placeholder ? "More information about " + name + " is coming soon."
                                                   : "A made-up description of " + name + ".");
                // Only the first 17 underground rows get details, and all of them lie on map 0.
                const bool details = layer == "undergrounds" && undergroundDetails < 17;
                if (details) ++undergroundDetails;
                m.details = Keep(details ? "It lies below " + Numbered("Area ", i) + "." : "");
                const bool city = layer == "cities";
                // The first four cities get bonus texts from +2 to +5 pct. The count covers city
                // labels on both maps and is raised below, after the features.
                m.bonus = Keep(city && cities < 4 ? "City Bonus: +" + std::to_string(cities + 2) + " pct Made-up" : "");
                // Every third row, starting at row 0, names an image.
                m.image = Keep(i % 3 == 0 ? Numbered("images/place-", i) + ".png" : "");

                d.firstPoint = m_points.size();
                // The two mountain labels get 4 and then 5 points; every other row gets one.
                const int points = layer == "mountains" ? 4 + mountains++ : 1;
                for (int p = 0; p < points; ++p) {
                    // Example: row 10's second point uses n = 17, giving (654, 926). All
                    // coordinates stay within 25 to 4062.
                    const size_t n = i + 7 * static_cast<size_t>(p);
                    m_points.push_back(
                        {static_cast<int32_t>(25 + (n * 37) % 4038), static_cast<int32_t>(25 + (n * 53) % 4038)});
                }
                m.pointCount = points;

                d.firstFeature = m_features.size();
                // The first five cities get the three features, and the very first city's pub has
                // an empty description.
                if (city && cities < 5) {
                    m_features.push_back({Keep("Pub"), Keep(cities == 0 ? "" : "A made-up pub.")});
                    m_features.push_back({Keep("Weapon shop"), Keep("Made-up blades.")});
                    m_features.push_back({Keep("Bank"), Keep("A made-up bank.")});
                    m.featureCount = 3;
                }
                if (city) ++cities;

                d.firstLink = m_links.size();
                // 109 indices satisfy i % 12 == 5, so the cap of 108 leaves the last one without a
                // link. Links 10 and 20 keep "#", and link 30 gets an empty address.
                if (i % 12 == 5 && links < kLinkedRows) {
                    const char* address = "#";
                    if (links == 30) address = "";
                    if (links != 10 && links != 20 && links != 30) {
                        address = Keep(Numbered("https://zqaddress.invalid/page-", i));
                    }
                    m_links.push_back({Keep("Page about " + name), address});
                    m.linkCount = 1;
                    ++links;
                }

                d.firstQuest = m_quests.size();
                // Only the first row keyed quest gets the two quests.
                if (key == "quest" && !questsGiven) {
                    m_quests.push_back({Keep("Made-up Errand"), Keep("https://zqaddress.invalid/errand")});
                    m_quests.push_back({Keep("Made-up Chore"), Keep("https://zqaddress.invalid/chore")});
                    m.questCount = 2;
                    questsGiven = true;
                }

                // Every row starts with no passage; the two ends are filled in after all drafts
                // exist.
                m.passage = 0;
                m.passageMap = -1;
                m.pairedId = Keep("");
                m.sourceFile = Keep(file.file);
                m.sourceIndex = k;
                m.pairLabel = Keep("");
                drafts.push_back(d);
            }
        }
    }
    // One two-way passage: the first underground marker of each map.
    places::CommunityMarker* ends[2] = {nullptr, nullptr};
    // ends points into drafts, which no longer grows. endPoints keeps each end's first point
    // offset for the other side to read.
    size_t endPoints[2] = {0, 0};
    for (Draft& d : drafts) {
        places::CommunityMarker& m = d.row;
        // Map is 0 or 1 here and indexes ends directly; the first underground row of each map
        // wins. Both maps have undergrounds, so neither end stays null.
        if (std::string(m.layer) == "undergrounds" && !ends[m.map]) {
            ends[m.map] = &m;
            endPoints[m.map] = d.firstPoint;
        }
    }
    // Each end gets the other map, the other end's first point and its id; the labels 001 and 002
    // tell the sides apart.
    for (int side = 0; side < 2; ++side) {
        places::CommunityMarker& m = *ends[side];
        const places::MarkerPoint& there = m_points[endPoints[1 - side]];
        m.passage = 3;
        m.passageMap = 1 - side;
        m.passageX = there.x;
        m.passageY = there.y;
        m.pairedId = ends[1 - side]->id;
        m.pairLabel = Keep(side == 0 ? "001" : "002");
    }

    // The lists are complete: their rows no longer move.
    m_rows.reserve(drafts.size());
    // Copies each draft into m_rows and turns offsets into pointers. An empty slice gets nullptr
    // rather than a pointer to its list's end.
    for (Draft& d : drafts) {
        places::CommunityMarker m = d.row;
        m.points = m.pointCount ? m_points.data() + d.firstPoint : nullptr;
        m.features = m.featureCount ? m_features.data() + d.firstFeature : nullptr;
        m.links = m.linkCount ? m_links.data() + d.firstLink : nullptr;
        m.quests = m.questCount ? m_quests.data() + d.firstQuest : nullptr;
        m_rows.push_back(m);
    }
}

ScopedCommunityMarkers::ScopedCommunityMarkers(std::span<const places::CommunityMarker> rows) : m_table(rows) {
    // UseMarkers receives the address of this object's own m_table, so the object has to stay
    // where it is; copying is deleted.
    places::detail::UseMarkers(&m_table);
}

ScopedCommunityMarkers::~ScopedCommunityMarkers() { places::detail::UseMarkers(nullptr); }

MadeUpEntrances::MadeUpEntrances() {
    // Each entrance pushes two texts and takes a pointer right after each push; the deque keeps
    // the earlier texts where they are.
    for (size_t i = 0; i < kEntranceRows; ++i) {
        m_texts.push_back(Numbered("Entrance ", i));
        const char* name = m_texts.back().c_str();
        // Whereabouts cycle through 87 numbers, so rows 0 and 87 share one.
        m_texts.push_back(Numbered("Near Town ", i % 87));
        // 17 shares no factor with 169 (13 squared), so (i * 17) % 169 is a permutation and
        // exactly 71 rows land on map 1. Names are padded to three digits, so their text order
        // matches i.
        const int16_t map = (i * 17) % kEntranceRows < 71 ? 1 : 0;
        m_rows.push_back({map, static_cast<int16_t>(30 + (i * 41) % 3000), static_cast<int16_t>(30 + (i * 59) % 3000),
                          name, m_texts.back().c_str()});
    }
}

MadeUpQuestNotes::MadeUpQuestNotes() {
    for (size_t i = 0; i < kQuestNoteRows; ++i) {
        // Letters by index: 0 to 12 e, 13 to 14 a, 15 to 20 w, 21 to 101 n, 102 to 107 w.
        const char* letter = i < 13 ? "e" : i < 15 ? "a" : i < 21 ? "w" : i < 102 ? "n" : "w";
        const bool noted = letter[0] == 'n';
        m_texts.push_back(Numbered("Quest Person ", i));
        const char* name = m_texts.back().c_str();
        // Noted rows alternate between two texts and take radius 10. The rest get a numbered text
        // and a radius of 8 plus (i * 5) % 41, so from 8 to 48.
        m_texts.push_back(noted ? (i % 2 ? "one of us saw them there" : "one of us spoke to them there")
                                : Numbered("read off a made-up guide, mark ", i));
        // Maps alternate by parity, and x and y step by 13 and 17. Row 107 reaches (1491, 2019),
        // well within int16.
        m_rows.push_back({name, static_cast<int16_t>(i % 2), static_cast<int16_t>(100 + 13 * i),
                          static_cast<int16_t>(200 + 17 * i), static_cast<int16_t>(noted ? 10 : 8 + (i * 5) % 41),
                          m_texts.back().c_str(), letter});
    }
}

}  // namespace ashen::test
