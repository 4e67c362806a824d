// The fake game memory kit: plays the game client on a 64-bit build, for the
// tests of the game's readers and for the simulated session.
//
// Client records lie at the client's own offsets in memory below 4 GB, so the
// 32-bit pointers inside them are real pointers. The client's code is a block
// of fake code: each client function is a place in it played by a function of
// the program, each call site an E8 call of such a place. The system patches
// the sites with the real code patcher; a 64-bit build cannot run the thunks
// it leaves there, so the fake client runs a patched call through the
// patcher's thunk record (the hooks around the function it calls). An address
// table points at all of it, and FindAddresses takes it as the known build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/played_game.h"

namespace ashen::sim {

// Zeroed memory below 4 GB, freed with the object.
class LowBlock {
public:
    explicit LowBlock(size_t bytes);
    ~LowBlock();
    LowBlock(const LowBlock&) = delete;
    LowBlock& operator=(const LowBlock&) = delete;
    uintptr_t At(size_t offset = 0) const { return reinterpret_cast<uintptr_t>(m_block) + offset; }
    size_t Size() const { return m_bytes; }

private:
    size_t m_bytes;
    void* m_block;
};

// An object as a test lays it out; the fields not given stay zero.
struct FakeObject {
    uint32_t id = 0;
    int32_t type = 0;
    int32_t x = 0;  // for an object in a container: its slot there
    int32_t y = 0;
    int32_t map = 0;
    int32_t health = 0;
    int32_t maxHealth = 0;
    uint32_t flags = 0;
    int32_t standing = 0;
    int32_t stack = 0;
    uint32_t container = 0;  // the container's id, with the in-container flag bit
    int32_t level = 0;
    bool attackable = false;
    std::string name = {};  // empty: no name text
};

// A client function's call as the fake client received it.
struct ClientCall {
    std::string function;
    uintptr_t self = 0;  // ECX; for a function whose object is an id word, that word's address
    // The stack arguments in order, or for a function whose object is an id
    // word the word ECX points at; `argument` is the first of them.
    uint32_t argument = 0;
    std::vector<uint32_t> arguments = {};
};

// A party panel entry as a test lays it out.
struct FakePartyEntry {
    uint32_t id = 0;
    std::string name = {};
    uint16_t bar = 0;
    uint16_t secondBar = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t map = 0;
    std::array<uint32_t, 3> words = {};
    uint32_t arrived = 0;  // the 32-bit tick count when it arrived
};

// The client's ordered map as the kit lays it out: a head node and the nodes
// in key order, linked as a balanced tree whose leaves lead to the head.
struct FakeMap {
    uintptr_t head = 0;
    std::vector<uintptr_t> nodes;
};

struct FakeGuildMember {
    uint32_t id = 0;
    std::string name = {};
    int32_t rank = 0;
    bool online = false;
};

struct FakeGuild {
    std::string name = {};
    std::string tag = {};
    std::string motd = {};
    int32_t number = 0;
    int32_t level = 0;
    int64_t experience = 0;
    int64_t nextLevel = -1;
    int64_t levelStart = 0;
    std::map<int32_t, std::string> ranks = {};
    std::vector<FakeGuildMember> members = {};
    int32_t ownRank = 0;
};

// One ware of a shop window's list.
struct FakeWare {
    int32_t typeId = 0;
    float price = 0.0f;
    uint32_t entryId = 0;
    int32_t number = 0;
    bool flag = false;
    bool otherFlag = false;
};

struct FakeStage {
    int32_t number = 0;
    int32_t type = 0;
    int32_t mark = 0;
    int32_t word8 = 0;
    int32_t word12 = 0;
    int32_t word20 = 0;
    int32_t word24 = 0;
    int32_t word28 = 0;
    std::string text = {};  // empty: no text
    std::vector<std::string> texts = {};  // the further texts; none: no list
};

struct FakeQuest {
    uint32_t id = 0;
    std::string name = {};
    int32_t stage = 0;
    bool active = true;
    std::vector<FakeStage> stages = {};
};

// One record of the client's tile-type table.
struct FakeTileType {
    std::string name = {};  // empty: no name text
    int32_t walkClass = 0;
    bool blocked = false;
};

// One thing a character holds: `count` of it (a stack when above 1), or a
// bag (a container) holding `inside`.
struct FakeThing {
    std::string name = {};
    int32_t count = 1;
    std::vector<FakeThing> inside = {};
    bool bag = false;     // a container even when nothing is inside
    bool closed = false;  // a bag whose window the client does not have
    int32_t type = 0;     // an object type of the client's (119: gold); 0: the kit's type of a thing, a stack or a bag
};

// A character as a test lays it out: its server, what it carries in its
// backpack, wears by equipment slot, and keeps in its bank and its account's
// shared bank, each listed by its window while that is open.
struct FakeCharacter {
    std::string name = {};
    std::string server = {};
    uint32_t id = 1001;
    std::vector<FakeThing> carried = {};
    std::map<uint32_t, FakeThing> worn = {};
    std::vector<FakeThing> bank = {};
    std::vector<FakeThing> sharedBank = {};
    bool bankOpen = false;
    bool sharedBankOpen = false;
};

// The fake world's characters, as the simulated session and the pictures
// play them: Wren and Moss of one account on "Dawnmere", Tamsin of another on
// "Halloway", each with its banks open.
std::vector<FakeCharacter> SampleCharacters();
// The connection menu of Wren's and Moss's account.
std::vector<std::string> SampleSlots();

// A container standing in the world (a vault, a crate) as a test lays it
// out: its object on a map tile, and what its window lists while it is open.
struct FakeVault {
    uint32_t id = 0;
    int32_t type = 6581;
    std::string name = "Guild Vault";
    int32_t map = 1;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<FakeThing> inside = {};
    bool open = true;
    int32_t cells = 0;  // the client's slot count; 0: not given
};

// One server message as the fake server sends it.
struct ServerMessage {
    uint8_t opcode = 0;
    std::string body;
};

// A spell of the spell book as a test lays it out: the record's numbers by
// what they mean (core/game/spells.h).
struct FakeSpell {
    int32_t number = 0;  // 1..511
    std::string name = {};
    std::string text = {};
    int32_t school = 0;
    int32_t range = 0;
    int32_t area = 0;
    int32_t targets = 0;
    int32_t castTime = 0;
    bool attack = false;
    int32_t runes = 0;
    int32_t damage = 0;
    int32_t stamina = 0;
};

// The player's conditions as the game state holds them.
struct FakeConditions {
    bool poisoned = false;
    bool diseased = false;
    bool dead = false;
    bool encumbered = false;  // carrying more than the capacity
};

// One line the client's chat printer was asked to show.
struct FakeChatLine {
    uint32_t channel = 0;
    std::string format;
    std::string text;  // the argument after the format
};

// A shop listing (server message 32): the key (the thing's type number, bit
// 15 set when a ware is not offered), the object id of the thing, its number,
// its price in hundredths and the flag byte (non-zero: one of the shop's
// wares). Laid out in fake_player.cpp with the shop window.
ServerMessage ShopListing(uint16_t key, uint32_t objectId, int16_t number, uint64_t price, uint8_t flag);
// A shop opening (server message 31): the window's title, the shop type
// byte, the keeper's object id, the currency (0 or 119: gold) and whether
// the shop buys and sells.
ServerMessage ShopOpening(const std::string& title, uint8_t kind, uint32_t keeper, uint32_t currency, bool buys,
                          bool sells);

class FakeGame {
public:
    FakeGame();
    ~FakeGame();
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    // Hands this game to FindAddresses in this process; StopPlaying takes it back.
    void Play();
    static void StopPlaying();
    // The game being played; null when none.
    static FakeGame* Current();
    // What a program exports (as kPlayedGameExport) for a main library it loads.
    const game::PlayedGame& Played() const { return m_played; }
    // The address table FindAddresses will take. Slots of names the kit does
    // not play are 0.
    game::AddressSlots& Addresses() { return m_played.addresses; }

    // ---- fake memory
    // A client record of `bytes` zeroed bytes below 4 GB, owned by the game.
    uintptr_t Record(size_t bytes);
    // A global of the client: a place holding a 32-bit pointer, set to `record`.
    uintptr_t Global(uintptr_t record = 0);

    // ---- fake code
    // A client function played by `body`: its address in the fake code.
    uintptr_t Function(std::function<void()> body);
    // A call site in the fake code: an E8 call of `function`.
    uintptr_t CallSite(uintptr_t function);
    // Runs the call at `site` as the client does: the function that its call
    // leads to, or the hooks of the thunk that the system put there around the
    // function they wrap.
    void Call(uintptr_t site);
    // Runs the instruction at a detour site, `work` playing the client's own
    // bytes there, then the hook the system inserted after them, if any.
    void RunAt(uintptr_t site, const std::function<void()>& work);
    // The function the E8 call at `site` leads to now.
    uintptr_t CallTarget(uintptr_t site) const;
    // The site holds the client's own code.
    bool Unpatched(uintptr_t site) const;

    // ---- the client's records
    uintptr_t Client() const { return m_client; }
    // The application record, which holds the logged-in character's name.
    uintptr_t App() const { return m_app; }
    void SetCharacterName(const std::string& name);
    // The game state, the object manager (with an empty list), the view and
    // the type table.
    uintptr_t GameState() const { return m_gameState; }
    uintptr_t ObjectManager() const { return m_objectManager; }
    uintptr_t View() const { return m_view; }
    uintptr_t TypeTable() const { return m_typeTable; }

    // ---- the client's objects
    // Appends an object of that id to the client's list: its record, zeroed
    // but for the id.
    uintptr_t AddObject(uint32_t id);
    // Appends a list entry of that id pointing at `record` (which may be 0).
    void AddListEntry(uint32_t id, uintptr_t record);
    // Empties the client's list.
    void ClearObjects();
    // Takes the object's entries out of the client's list.
    void RemoveObject(uint32_t id);
    // The player enters the world: its character object (added when missing)
    // and the id that stands for it in the world, in the game state.
    void EnterWorld(uint32_t characterId = 1001, uint32_t worldId = 1001);
    // The client's own index of its objects (fnObjMgrFindById): by default it
    // answers from the list; `index`, when set, answers in its place.
    std::function<uint32_t(uint32_t id)> index;
    // The record of the first list entry of that id; 0 when there is none.
    uint32_t FindById(uint32_t id);
    // Sets `index` to a hash table of the list as it stands, which answers in
    // constant time as the client's own index does (the walk of the list
    // grows with a busy world); ids it lacks are looked up in the list. Call
    // it again after objects were removed.
    void IndexListedObjects();
    int indexCalls = 0;

    // ---- the client's records that the readers of the world read. Each kind
    // of record is laid out in one place (fake_world.cpp); tests set further
    // fields with game::Write at the record's offsets.
    //
    // A module that needs more of the world adds a layout here: a plain
    // record of what a test chooses (as FakeCharacter), one function that
    // lays it out at the client's offsets in a source file of this folder
    // named after what it lays out, and nothing that reads it back: tests
    // and modules read the world through the game's own readers.
    // Lays out an object record and appends it to the client's list.
    uintptr_t AddObject(const FakeObject& object);
    // A client text (ClientString) at `at`: inline up to 15 characters, else
    // through a pointer to characters of a record of their own.
    void PutClientText(uintptr_t at, const std::string& text);
    // A zero-terminated text at `at`.
    void PutText(uintptr_t at, const std::string& text);
    // A type definition that fnTypeTableGetDef answers for `typeId`.
    uintptr_t AddType(int32_t typeId, const std::string& keyName, int32_t typeClass = 0, uint32_t flags = 0);
    // The client's tables of class and damage-type names.
    void SetClassNames(const std::vector<std::string>& names);
    void SetDamageTypeNames(const std::vector<std::string>& names);
    // The player wears the object `id` in equipment slot `slot`.
    void Wear(uint32_t slot, uint32_t id);

    // A window with its edges (right and bottom inclusive), linked nowhere.
    uintptr_t AddWindow(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Appends the window to the game state's window list.
    void ListWindow(uintptr_t window);
    // Makes `child` the last child of `parent`.
    void AddChild(uintptr_t parent, uintptr_t child);
    // A container window listing these objects, appended to the window list.
    uintptr_t AddContainerWindow(uint32_t containerId, const std::vector<uint32_t>& items);
    // Appends an item node of that object id to a container window.
    void AddItemNode(uintptr_t window, uint32_t objectId);
    // The window manager's last top-level window; the hit test may run.
    void SetTopLevel(uintptr_t window);
    void MoveMouse(int32_t x, int32_t y);
    uintptr_t WindowManager() const { return m_windowManager; }
    uintptr_t Mouse() const { return m_mouse; }
    // The world window with these edges (pWorldWindow).
    uintptr_t SetWorldWindow(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // An image of the client's image cache.
    void AddImage(uint32_t imageId, int32_t word4, int32_t word8);

    // The view centred on a world pixel, of a width and height in tiles.
    void SetView(int32_t centreX, int32_t centreY, int32_t widthTiles, int32_t heightTiles);
    // A sprite appended to the view's draw list.
    uintptr_t AddSprite(uint32_t objectId, int32_t kind, int32_t left, int32_t top, int32_t right, int32_t bottom);

    // A conversation window (pConversation) with its last line index set to
    // the last of `lines`; choices are given by number, 0..5.
    uintptr_t OpenConversation(const std::string& speaker, const std::vector<std::string>& lines,
                               const std::map<int, std::string>& choices = {});
    // A follower entry 0..3 of the follower record (pFollowerPanel/pFollowers).
    void SetFollower(int entry, uint32_t id, uint32_t word72, uint32_t word76 = 0, uint32_t word80 = 0,
                     bool flag = false);
    uintptr_t FollowerRecord() const { return m_followers; }
    // The connection menu listing these names (up to four).
    uintptr_t ShowConnectionMenu(const std::vector<std::string>& names);
    uintptr_t OpenMessageBox(uint32_t word340);
    uintptr_t OpenRangeBox(int32_t first, int32_t second);
    // A skill of the skill table (pSkillTable).
    uintptr_t SetSkill(int index, const std::string& name, int32_t level, uint32_t experience = 0, int32_t bonus = 0);

    // ---- the player's state, spells, party, guild, shop and quest log
    // (fake_player.cpp)
    // The level table (kLevelExpTable): entry L for L = 0..109.
    void SetLevelTable(const std::vector<int32_t>& entries);
    void SetLevel(int32_t level, uint32_t experience);
    void SetBars(int32_t health, int32_t maxHealth, int32_t stamina, int32_t maxStamina, int32_t fifth = 0);
    // The skill experience table (kSkillExpTable): entry L for L = 0..103.
    void SetSkillTable(const std::vector<int32_t>& entries);
    // The spell book block (pSpells), laid out at its first use.
    uintptr_t SpellBook();
    uintptr_t SetSpell(int32_t number, const std::string& name, const std::string& description = "");
    uintptr_t SetSpell(const FakeSpell& spell);
    // Poisoned, diseased, dead and the weight carried against the capacity.
    void SetConditions(const FakeConditions& conditions);
    void SetRune(int slot, int32_t typeId, int32_t count);
    // The records the client's casting test needs besides the spell book and
    // the skill table: particles, sound and the path finder.
    void ReadyCasting();
    // The map manager, chunk cache and tile table that line-of-sight needs.
    void LoadMaps();
    std::vector<int32_t> castableSpells;  // fnSpellCanCast answers non-zero for these
    bool windupShown = false;             // fnSpellWindupShown
    // The cast under way: the player targets spell `number` (-1: none) and
    // the spell book's second flag of the cast.
    void SetCasting(int32_t number, bool inProgress = false);
    // fnWorldLineOfSight answers 0 (blocked) for lines to these tiles (x, y).
    std::vector<std::pair<int32_t, int32_t>> blockedTiles;

    // A party panel (pPartyGump) with its entries in a circular list.
    uintptr_t OpenPartyPanel(bool inParty, const std::vector<FakePartyEntry>& entries,
                             const std::array<bool, 4>& options = {});
    // Lays out a client map at `map` (its head pointer and size) with these
    // keys, given in ascending order; nodes of `nodeBytes` bytes, zeroed but
    // for their links and key.
    FakeMap LayClientMap(uintptr_t map, std::vector<uint32_t> keys, size_t nodeBytes);
    // The guild block in the game state; the player is in the guild.
    void SetGuild(const FakeGuild& guild);
    // A ware list object holding the wares (up to 64) and their count.
    uintptr_t WareList(const std::vector<FakeWare>& wares);
    // An open shop window (pDragBlockerA/pShopBox) of the normal or the PvP class.
    uintptr_t OpenShop(bool pvp, const std::string& title, uint32_t currency, const std::vector<FakeWare>& wares,
                       const std::vector<FakeWare>& secondWares = {});
    // The shop window goes.
    void CloseShop();
    // The player in the attack stance against the object `targetId` (0: no
    // target), or out of it.
    void SetFighting(bool fighting, uint32_t targetId = 0);
    // The object `id` stands on that tile of that map.
    void MoveObject(uint32_t id, int32_t x, int32_t y, int32_t map);
    uintptr_t NormalShopClass() const { return m_played.addresses.vtNormalShop; }
    uintptr_t PvPShopClass() const { return m_played.addresses.vtPvPShop; }
    // A quest record with its stages.
    uintptr_t AddQuest(const FakeQuest& quest);
    // The quest log (pQuestLog): the quests keyed 1, 2, ... in the order given.
    uintptr_t OpenQuestLog(const std::vector<FakeQuest>& quests, bool open = true);

    // ---- the maps (fake_maps.cpp)
    // Appends a map of width x height chunks to the map manager's list (both
    // made on first use) and raises the manager's map count past its number:
    // its record, with its name and a chunk table of zeros (nothing loaded).
    uintptr_t AddGameMap(int32_t number, int32_t width, int32_t height, const std::string& name = {});
    // The map record's chunk table names `chunkId` for chunk (cx, cy).
    void PlaceChunk(uintptr_t map, int32_t cx, int32_t cy, int32_t chunkId);
    // What fnChunkGet and fnChunkGetColour hand out for the id on the chunk
    // cache: its tile-type indexes and its colours, row by row.
    void SetChunkTiles(int32_t chunkId, const std::vector<int32_t>& indexes);
    void SetChunkColours(int32_t chunkId, const std::vector<uint16_t>& colours);
    // The tile-type table (pTileTable), record i holding types[i].
    void SetTileTypes(const std::vector<FakeTileType>& types);
    // Calls of fnChunkGet and fnChunkGetColour so far.
    int chunkCalls = 0;
    // The overworld (map 0) and the underground (map 1, where the small world
    // stands) with three tile types and the 3 x 3 chunks around tile
    // (100, 100) of the underground loaded: grass with a rock wall along x 104.
    void LaySmallMaps();

    // A small world: the player (1001) with a backpack holding a bag (2001)
    // with a gem inside, gold and a sword, both windows open; an open bank
    // window; a creature (3001) and another player (3002); a view and a
    // world window where the creature is drawn; the player's level and bars,
    // a guild with members and an open shop.
    void LaySmallWorld();

    // ---- characters and their banks (fake_characters.cpp)
    // The character enters the world in place of whoever played before: the
    // client's objects, container windows and equipment are laid afresh, with
    // the names of the character and its server.
    void PlayCharacter(const FakeCharacter& character);
    // Back at the connection menu: the game state names no world.
    void LeaveWorld();
    void SetServerName(const std::string& name);
    // A container window (BankContainerId, SharedBankContainerId, or a bag's
    // id) listing new objects of these things, appended to the window list.
    uintptr_t OpenContainer(uint32_t containerId, const std::vector<FakeThing>& things);
    // Takes the container's windows out of the window list, or hides them.
    void CloseContainer(uint32_t containerId);
    void HideContainer(uint32_t containerId, bool hidden);
    // The mouse rests on cell `cell` of the container's window, which comes
    // in front of every other.
    void HoverCell(uint32_t containerId, int32_t cell);
    // The connection menu goes (ShowConnectionMenu brings one).
    void HideConnectionMenu();
    // One thing more in the container's open window (the backpack's id is the
    // character's); its object id, 0 when the window is not open.
    uint32_t PutThing(uint32_t containerId, const FakeThing& thing);
    // A thing's stack count; a thing that no window lists any more.
    void SetStack(uint32_t id, int32_t count);
    void TakeThing(uint32_t id);

    // ---- containers standing in the world (fake_vaults.cpp)
    // The container's object (of a container type), and its window when it
    // is open. Its things change with CloseContainer and OpenContainer.
    uint32_t PlaceVault(const FakeVault& vault);

    // The mouse rests on a slot of a container window (OpenContainer's; -1:
    // on none of its slots); window 0: on no window.
    void HoverSlot(uintptr_t window, int32_t slot);

    // What the client's functions answer, and the calls they received.
    std::map<uint32_t, int32_t> capacities;  // fnContainerCapacity by container id; -1 otherwise
    std::vector<uint32_t> ownedExpansions;   // fnOwnsExpansion
    std::vector<uint32_t> followerIds;       // fnIsFollower
    std::vector<uint32_t> protectedIds;      // fnPassesTargetProtection refuses these
    std::vector<ClientCall> clientCalls;
    // On: each call is kept in `clientCalls` (tests that check the calls).
    // Off, the calls are only answered: a session's list would grow without
    // end, and its storage with it.
    bool keepCalls = false;

    // ---- the chat window (fake_chat.cpp)
    // What the client's print function was asked to show through the
    // client's chat manager, and the texts of those printed through "%s".
    std::vector<FakeChatLine> chatPrinted;
    std::vector<std::string> ChatTexts() const;

    // ---- the client's traffic
    // Messages carry a five-byte header (the client's header flag).
    void SetHeaderFlag(bool on);
    // The client receives one packet holding these messages and handles it
    // through its packet-handling call; `during` runs while it is inside.
    void Receive(const std::vector<ServerMessage>& messages, const std::function<void()>& during = {});
    // The client's packet handling with a body of the caller's own (the buffer
    // is the caller's to lay out with ReceiveBytes, BeginMessage, ReadTo).
    void HandlePacket(const std::function<void()>& body);
    void ReceiveBytes(const std::string& bytes);
    // Inside a packet: the client begins a message whose data starts at
    // `position` (its header read), storing the opcode at midMessageBegin.
    void BeginMessage(int32_t position, uint8_t opcode);
    void ReadTo(int32_t position);
    // The client flushes its send buffer holding `bytes` at flush site `site` (0..7).
    void Flush(const std::string& bytes, int site = 0);
    // ---- the client's imports
    // The kit lays out an image of its own whose import table holds the
    // client's imports of d3d9.dll (Direct3DCreate9), USER32.dll (ShowWindow,
    // SetWindowPos) and IPHLPAPI.DLL (GetAdaptersInfo), each played by a
    // function of the kit; the system replaces them there. A program that
    // imports them for real hands its own image here instead.
    void UseImportsOf(uintptr_t image);
    // What the import's slot holds now: the kit's function, or the system's
    // replacement; null when the image does not import it.
    void* Import(const char* dll, const char* function) const;
    // The kit's GetAdaptersInfo plays this many adapters, named "adapter 1"...
    int adapters = 1;
    // The kit's SetWindowPos and ShowWindow: what they were asked.
    struct WindowPosition {
        uintptr_t window = 0;
        int x = 0, y = 0, cx = 0, cy = 0;
        uint32_t flags = 0;
    };
    std::vector<WindowPosition> windowPositions;
    std::vector<std::pair<uintptr_t, int>> shownWindows;

    // One frame: the client's update through its call site.
    void Update();
    // One round of the client's modal loop.
    void ModalPump();

    int updates = 0;
    int pumps = 0;
    int checksums = 0;
    std::function<void()> duringUpdate;

private:
    std::unique_ptr<LowBlock> m_image;
    std::unique_ptr<LowBlock> m_code;
    std::unique_ptr<LowBlock> m_globals;
    std::unique_ptr<LowBlock> m_imports;
    void LayImports();
    std::vector<std::unique_ptr<LowBlock>> m_records;
    std::map<uintptr_t, std::function<void()>> m_functions;
    size_t m_nextFunction = 0;
    size_t m_nextSite = 0;
    size_t m_nextGlobal = 0;
    uintptr_t m_client = 0;
    uintptr_t m_app = 0;
    uintptr_t m_gameState = 0;
    uintptr_t m_objectManager = 0;
    uintptr_t m_sentinel = 0;
    uintptr_t m_view = 0;
    uintptr_t m_typeTable = 0;
    uintptr_t m_arena = 0;
    size_t m_arenaLeft = 0;
    uintptr_t m_windowManager = 0;
    uintptr_t m_topLevelSentinel = 0;
    uintptr_t m_mouse = 0;
    uintptr_t m_imageCache = 0;
    uintptr_t m_followers = 0;
    std::map<int32_t, uintptr_t> m_types;
    std::map<uint32_t, uintptr_t> m_images;
    // The client functions of the world and of the player, played by plain functions.
    struct Played;
    struct PlayedPlayer;
    void PlayWorldFunctions();
    void PlayPlayerFunctions();
    void PlayMapFunctions();
    struct PlayedMaps;
    void PlayChatFunctions();
    struct PlayedChat;
    std::map<int32_t, uintptr_t> m_chunkTiles;
    uint32_t m_nextThingId = 60000;
    // The objects of a thing (and of what is inside it) in `containerId` at `cell`.
    uint32_t AddThing(const FakeThing& thing, uint32_t containerId, int32_t cell);
    std::map<int32_t, uintptr_t> m_chunkColours;
    // Records a call of a client function of the game being played (its
    // arguments copied only while `keepCalls` is on).
    static FakeGame& Called(const char* function, uintptr_t self, std::initializer_list<uint32_t> arguments);
    // The game being played; a client function called while none is stops the program.
    static FakeGame& Playing(const char* function);
    static uint32_t PlayedFindById(uintptr_t self);
    std::function<void()> m_packetBody;
    game::PlayedGame m_played;
};

}  // namespace ashen::sim
