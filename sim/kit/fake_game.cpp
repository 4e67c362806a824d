/*
 * Builds a fake game client in memory below 4 GB and runs its code paths for tests. The
 * constructor lays out an image header, a block of fake code and a block of globals, then fills
 * the address table with function places, E8 call sites and globals that point at records carved
 * from arenas. Call and RunAt run a site either through the kit's own function the E8 leads to or
 * through the patcher's thunk record around it. The object list is a circular singly linked list
 * through a sentinel node, and its count is kept in the object manager. Play publishes the game
 * through a process-wide pointer, which static client functions reach through Playing, Called and
 * PlayedFindById.
 */
#include "sim/kit/fake_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "core/game/find_addresses.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/net/taps.h"
#include "core/patch/patch.h"
#include "core/platform/platform.h"

namespace ashen::sim {

namespace {

constexpr size_t kImageBytes = 0x1000;
constexpr size_t kCodeBytes = 0x10000;
// Each function takes 0x80 bytes, so at most 0x8000 / 0x80 = 256 functions fit. The sites take
// 0x10 bytes each, so (0x10000 - 0x8000) / 0x10 = 2048 sites fit.
constexpr size_t kFunctionArea = 0x8000;  // functions below, call sites above
constexpr size_t kFunctionSpacing = 0x80;
constexpr size_t kSiteSpacing = 0x10;
constexpr size_t kGlobalBytes = 0x1000;
constexpr size_t kClientBytes = 0x41000;

constexpr size_t kAppBytes = 0x2000;
constexpr size_t kManagerBytes = 0x100;
constexpr size_t kNodeBytes = 16;
constexpr size_t kArenaBytes = 0x10000;

constexpr uintptr_t kNtHeaders = 0x80;

// The one game handed over by Play. Static client functions, which get no FakeGame pointer, find
// their game through it.
FakeGame* g_playing = nullptr;

// Stops the program at a call site Call cannot run, printing the site's address.
[[noreturn]] void Broken(const char* what, uintptr_t site) {
    std::fprintf(stderr, "fake game: %s at %llx\n", what, static_cast<unsigned long long>(site));
    std::abort();
}

}  // namespace

LowBlock::LowBlock(size_t bytes) : m_bytes(bytes), m_block(platform::AllocLow(bytes)) {
    if (!m_block) throw std::bad_alloc();
}

LowBlock::~LowBlock() { platform::FreeLow(m_block, m_bytes); }

FakeGame::FakeGame()
    : m_image(new LowBlock(kImageBytes)), m_code(new LowBlock(kCodeBytes)), m_globals(new LowBlock(kGlobalBytes)) {
    // The headers of the known build's executable.
    const uintptr_t image = m_image->At();
    game::Write<uint16_t>(image, 0x5A4D);
    game::Write<uint32_t>(image + 0x3C, kNtHeaders);
    game::Write<uint32_t>(image + kNtHeaders, 0x00004550);
    game::Write<uint32_t>(image + kNtHeaders + 8, game::kKnownStamp);
    game::Write<uint32_t>(image + kNtHeaders + 0x18 + 56, 0x00800000);
    m_played.image = reinterpret_cast<const uint8_t*>(image);
    m_played.base = game::kKnownBase;

    game::AddressSlots& a = m_played.addresses;
    // Every slot is zeroed before any Function, CallSite or Global fills one, so names the kit
    // does not play read 0.
    for (uintptr_t* slot : game::SlotsOf(a)) *slot = 0;

    a.fnClientUpdate = Function([this] {
        ++updates;
        if (duringUpdate) duringUpdate();
    });
    a.callClientUpdate = CallSite(a.fnClientUpdate);
    a.fnModalPump = Function([this] { ++pumps; });
    a.callModalPump = CallSite(a.fnModalPump);
    a.fnHandlePacket = Function([this] {
        if (m_packetBody) m_packetBody();
    });
    a.callHandlePacket = CallSite(a.fnHandlePacket);
    // Takes a site slot for raw bytes instead of an E8 call, so it advances m_nextSite by hand, as
    // CallSite does.
    a.midMessageBegin = m_code->At(kFunctionArea + m_nextSite);
    m_nextSite += kSiteSpacing;
    std::memcpy(reinterpret_cast<void*>(a.midMessageBegin), net::kMessageBeginBytes, sizeof net::kMessageBeginBytes);
    a.fnComputeOutChecksum = Function([this] { ++checksums; });
    // Every flush site calls the same checksum function; Flush picks one of them.
    for (uintptr_t& site : a.callsFlush) site = CallSite(a.fnComputeOutChecksum);

    m_client = Record(kClientBytes);
    game::Write<uint32_t>(m_client + net::kClientConnectionState, 2);
    a.pClient = Global(m_client);
    m_app = Record(kAppBytes);
    a.pApp = Global(m_app);
    m_gameState = Record(game::kGameStateBytes);
    a.pGame = Global(m_gameState);
    m_view = Record(game::kViewBytes);
    a.pView = Global(m_view);
    m_typeTable = Record(kManagerBytes);
    a.pTypeTable = Global(m_typeTable);
    m_objectManager = Record(kManagerBytes);
    a.pObjectMgr = Global(m_objectManager);
    m_sentinel = Record(kNodeBytes);
    // Only the low 32 bits of the address are stored, which loses nothing because Record returns
    // memory below 4 GB.
    game::Write<uint32_t>(m_objectManager + game::kObjectMgrSentinel, static_cast<uint32_t>(m_sentinel));
    // Needs both m_sentinel and m_objectManager set. It makes the sentinel point at itself, which
    // gives an empty list with a count of 0.
    ClearObjects();
    // A plain function of this program plays the client's index: it answers
    // for the game being played.
    a.fnObjMgrFindById = reinterpret_cast<uintptr_t>(&FakeGame::PlayedFindById);
    PlayWorldFunctions();
    PlayPlayerFunctions();
    PlayMapFunctions();
    PlayChatFunctions();
    LayImports();
}

FakeGame::~FakeGame() {
    // Takes the game back when it is the one playing, so static client functions cannot reach a
    // destroyed game.
    if (g_playing == this) StopPlaying();
}

void FakeGame::Play() {
    // Replaces any game already playing without stopping it.
    g_playing = this;
    game::detail::PlayGame(&m_played);
}

FakeGame* FakeGame::Current() { return g_playing; }

void FakeGame::StopPlaying() {
    g_playing = nullptr;
    game::detail::PlayGame(nullptr);
}

uintptr_t FakeGame::Record(size_t bytes) {
    // Sizes round up to a multiple of 16: for example, 20 becomes 32.
    bytes = (bytes + 15) & ~static_cast<size_t>(15);
    // Records of a quarter arena (0x4000 bytes) or more get a block of their own: for example, the
    // 0x41000-byte client record.
    if (bytes >= kArenaBytes / 4) {
        m_records.push_back(std::make_unique<LowBlock>(bytes));
        return m_records.back()->At();
    }
    // When the request does not fit, a fresh arena is started and the old arena's rest is left
    // unused. m_records still owns the old arena, so records carved from it stay valid.
    if (bytes > m_arenaLeft) {
        m_records.push_back(std::make_unique<LowBlock>(kArenaBytes));
        m_arena = m_records.back()->At();
        m_arenaLeft = kArenaBytes;
    }
    const uintptr_t record = m_arena;
    m_arena += bytes;
    m_arenaLeft -= bytes;
    return record;
}

uintptr_t FakeGame::AddObject(uint32_t id) {
    const uintptr_t record = Record(game::kObjectRecordBytes);
    game::Write<uint32_t>(record + game::kObjectId, id);
    AddListEntry(id, record);
    return record;
}

void FakeGame::AddListEntry(uint32_t id, uintptr_t record) {
    // Appended before the sentinel: the last node now leads to the new one.
    const uintptr_t node = Record(kNodeBytes);
    // The node's fields are written before it is linked, so the list never holds a half-written
    // node.
    game::Write<uint32_t>(node + game::kNodeNext, static_cast<uint32_t>(m_sentinel));
    game::Write<uint32_t>(node + game::kNodeId, id);
    game::Write<uint32_t>(node + game::kNodeRecord, static_cast<uint32_t>(record));
    uintptr_t last = m_sentinel;
    while (game::ReadPointer(last + game::kNodeNext) != m_sentinel) last = game::ReadPointer(last + game::kNodeNext);
    game::Write<uint32_t>(last + game::kNodeNext, static_cast<uint32_t>(node));
    const uint32_t count = game::Read<uint32_t>(m_objectManager + game::kObjectMgrCount);
    game::Write<uint32_t>(m_objectManager + game::kObjectMgrCount, count + 1);
}

void FakeGame::ClearObjects() {
    // Only unlinks the nodes: their records stay in the arena.
    game::Write<uint32_t>(m_sentinel + game::kNodeNext, static_cast<uint32_t>(m_sentinel));
    game::Write<uint32_t>(m_objectManager + game::kObjectMgrCount, 0);
}

void FakeGame::RemoveObject(uint32_t id) {
    // The loop removes every entry of that id. After an unlink, `link` stays put, so the next step
    // reads the removed node's successor. The count drops once per removed entry, and an absent id
    // changes nothing.
    uintptr_t link = m_sentinel;
    for (uintptr_t node = game::ReadPointer(link + game::kNodeNext); node != m_sentinel;
         node = game::ReadPointer(link + game::kNodeNext)) {
        if (game::Read<uint32_t>(node + game::kNodeId) != id) {
            link = node;
            continue;
        }
        game::Write<uint32_t>(link + game::kNodeNext, game::Read<uint32_t>(node + game::kNodeNext));
        const uint32_t count = game::Read<uint32_t>(m_objectManager + game::kObjectMgrCount);
        game::Write<uint32_t>(m_objectManager + game::kObjectMgrCount, count - 1);
    }
}

void FakeGame::EnterWorld(uint32_t characterId, uint32_t worldId) {
    // An entry whose record is 0 counts as missing here, so a second object of that id is
    // appended.
    if (FindById(characterId) == 0) AddObject(characterId);
    game::Write<uint32_t>(m_gameState + game::kGameCharacterId, characterId);
    game::Write<uint32_t>(m_gameState + game::kGameWorldId, worldId);
}

// Returns the record of the first entry in list order, truncated to 32 bits.
uint32_t FakeGame::FindById(uint32_t id) {
    for (uintptr_t node = game::ReadPointer(m_sentinel + game::kNodeNext); node != m_sentinel;
         node = game::ReadPointer(node + game::kNodeNext))
        if (game::Read<uint32_t>(node + game::kNodeId) == id)
            return game::Read<uint32_t>(node + game::kNodeRecord);
    return 0;
}

void FakeGame::IndexListedObjects() {
    auto records = std::make_shared<std::unordered_map<uint32_t, uint32_t>>();
    for (uintptr_t node = game::ReadPointer(m_sentinel + game::kNodeNext); node != m_sentinel;
         node = game::ReadPointer(node + game::kNodeNext))
        records->try_emplace(game::Read<uint32_t>(node + game::kNodeId), game::Read<uint32_t>(node + game::kNodeRecord));
    // The table is a snapshot shared by every copy of `index`. Ids missing from it fall back to
    // walking the live list, and the lambda holds `this`, so it must not outlive the game.
    index = [this, records](uint32_t id) {
        const auto found = records->find(id);
        return found != records->end() ? found->second : FindById(id);
    };
}

uint32_t FakeGame::PlayedFindById(uintptr_t self) {
    FakeGame* game = g_playing;
    if (!game || !self) return 0;
    uint32_t id;
    // The object's first 32-bit word is its id. memcpy reads it whatever the alignment of `self`.
    std::memcpy(&id, reinterpret_cast<const void*>(self), sizeof id);
    ++game->indexCalls;
    return game->index ? game->index(id) : game->FindById(id);
}

FakeGame& FakeGame::Playing(const char* function) {
    if (!g_playing) {
        std::fprintf(stderr, "fake game: the client's %s was called while no game plays\n", function);
        std::abort();
    }
    return *g_playing;
}

FakeGame& FakeGame::Called(const char* function, uintptr_t self, std::initializer_list<uint32_t> arguments) {
    FakeGame& game = Playing(function);
    // The first argument, or 0 when there are none; it is recorded even when keepCalls is off,
    // though nothing is pushed then.
    const uint32_t first = arguments.size() == 0 ? 0 : *arguments.begin();
    if (game.keepCalls) game.clientCalls.push_back({function, self, first, std::vector<uint32_t>(arguments)});
    return game;
}

uintptr_t FakeGame::Global(uintptr_t record) {
    // Each global is a 4-byte slot, so 0x1000 bytes hold 1024 globals before this throws.
    if (m_nextGlobal + 4 > kGlobalBytes) throw std::bad_alloc();
    const uintptr_t global = m_globals->At(m_nextGlobal);
    m_nextGlobal += 4;
    game::Write<uint32_t>(global, static_cast<uint32_t>(record));
    return global;
}

uintptr_t FakeGame::Function(std::function<void()> body) {
    if (m_nextFunction + kFunctionSpacing > kFunctionArea) throw std::bad_alloc();
    const uintptr_t function = m_code->At(m_nextFunction);
    m_nextFunction += kFunctionSpacing;
    // The place's bytes are never run: Call looks its address up in m_functions.
    m_functions[function] = std::move(body);
    return function;
}

uintptr_t FakeGame::CallSite(uintptr_t function) {
    if (kFunctionArea + m_nextSite + kSiteSpacing > kCodeBytes) throw std::bad_alloc();
    const uintptr_t site = m_code->At(kFunctionArea + m_nextSite);
    m_nextSite += kSiteSpacing;
    game::Write<uint8_t>(site, 0xE8);
    // E8 takes a displacement from the end of its 5-byte instruction. A site at code+0x8000
    // calling code+0x80 stores 0x80 - 0x8005, which is 0xFFFF807B.
    game::Write<uint32_t>(site + 1, static_cast<uint32_t>(function - (site + 5)));
    return site;
}

uintptr_t FakeGame::CallTarget(uintptr_t site) const {
    if (game::Read<uint8_t>(site) != 0xE8) return 0;
    // Adding in 32 bits wraps the displacement back: 0x8005 + 0xFFFF807B gives 0x80 modulo 2^32.
    // Any byte other than E8 gives 0.
    return static_cast<uint32_t>(static_cast<uint32_t>(site) + 5 + game::Read<uint32_t>(site + 1));
}

bool FakeGame::Unpatched(uintptr_t site) const { return patch::ThunkRecordAt(site) == nullptr; }

void FakeGame::Call(uintptr_t site) {
    // A site whose E8 still leads to a kit function runs it directly, without consulting the thunk
    // records.
    const auto own = m_functions.find(CallTarget(site));
    if (own != m_functions.end()) {
        own->second();
        return;
    }
    const patch::ThunkRecord* thunk = patch::ThunkRecordAt(site);
    if (!thunk) Broken("a call into unknown code", site);
    // Otherwise the site must have a thunk record. Its before hook, the wrapped kit function and
    // its after hook run in that order, and a site with no record, or a wrapped target that is not
    // a kit function, aborts.
    if (thunk->before) thunk->before();
    const auto wrapped = m_functions.find(thunk->target);
    if (wrapped == m_functions.end()) Broken("a thunk around unknown code", site);
    wrapped->second();
    if (thunk->after) thunk->after();
}

void FakeGame::RunAt(uintptr_t site, const std::function<void()>& work) {
    const patch::ThunkRecord* thunk = patch::ThunkRecordAt(site);
    // `work` runs whether or not the site was patched; only an after hook is played, never a
    // before hook.
    work();
    if (thunk && thunk->after) thunk->after();
}

void FakeGame::SetCharacterName(const std::string& name) {
    char* field = reinterpret_cast<char*>(m_app + game::kAppCharacterName);
    // The field is cleared first, so a shorter name ends in zeros. A name of kCharacterNameMost
    // bytes or more is cut to that many, with no zero in the field.
    std::memset(field, 0, game::kCharacterNameMost);
    std::memcpy(field, name.data(), name.size() < game::kCharacterNameMost ? name.size() : game::kCharacterNameMost);
}

void FakeGame::SetHeaderFlag(bool on) { game::Write<uint8_t>(m_client + net::kClientHeaderFlag, on ? 1 : 0); }

void FakeGame::ReceiveBytes(const std::string& bytes) {
    // Capped at 0xFFFF so the length fits the 16-bit receive count.
    const size_t n = bytes.size() < 0xFFFF ? bytes.size() : 0xFFFF;
    std::memcpy(reinterpret_cast<void*>(m_client + net::kClientReceiveBuffer), bytes.data(), n);
    game::Write<uint16_t>(m_client + net::kClientReceiveCount, static_cast<uint16_t>(n));
    game::Write<int32_t>(m_client + net::kClientReadPosition, 0);
}

void FakeGame::BeginMessage(int32_t position, uint8_t opcode) {
    // The read position is at the message's data before the opcode is stored, so the after hook at
    // midMessageBegin sees both.
    ReadTo(position);
    RunAt(m_played.addresses.midMessageBegin,
          [this, opcode] { game::Write<uint32_t>(m_client + net::kClientOpcode, opcode); });
}

void FakeGame::ReadTo(int32_t position) { game::Write<int32_t>(m_client + net::kClientReadPosition, position); }

void FakeGame::HandlePacket(const std::function<void()>& body) {
    // The fnHandlePacket function laid out in the constructor runs m_packetBody, so the body lives
    // there only for this one call.
    m_packetBody = body;
    Call(m_played.addresses.callHandlePacket);
    m_packetBody = nullptr;
}

void FakeGame::Receive(const std::vector<ServerMessage>& messages, const std::function<void()>& during) {
    const bool longHeaders = game::Read<uint8_t>(m_client + net::kClientHeaderFlag) != 0;
    std::string buffer;
    std::vector<int32_t> starts, ends;
    for (const ServerMessage& m : messages) {
        buffer += static_cast<char>(m.opcode);
        // With long headers, each message except kShortHeaderOpcode gets a 4-byte little-endian
        // body length. For example, a 3-byte body becomes opcode, 03 00 00 00, body, so it starts
        // at 5 and ends at 8.
        if (longHeaders && m.opcode != net::kShortHeaderOpcode) {
            const uint32_t length = static_cast<uint32_t>(m.body.size());
            for (int i = 0; i < 4; ++i) buffer += static_cast<char>(length >> (8 * i));
        }
        starts.push_back(static_cast<int32_t>(buffer.size()));
        buffer += m.body;
        ends.push_back(static_cast<int32_t>(buffer.size()));
    }
    ReceiveBytes(buffer);
    HandlePacket([&] {
        for (size_t i = 0; i < messages.size(); ++i) {
            BeginMessage(starts[i], messages[i].opcode);
            ReadTo(ends[i]);
            // `during` runs once, after the first message is read; with no messages it still runs,
            // inside the packet handling.
            if (i == 0 && during) during();
        }
        if (messages.empty() && during) during();
    });
}

void FakeGame::Flush(const std::string& bytes, int site) {
    const size_t n = bytes.size() < 0xFFFF ? bytes.size() : 0xFFFF;
    std::memcpy(reinterpret_cast<void*>(m_client + net::kClientSendBuffer), bytes.data(), n);
    game::Write<uint16_t>(m_client + net::kClientSendCount, static_cast<uint16_t>(n));
    // Only the low three bits choose the flush site: site 9 runs flush site 1.
    Call(m_played.addresses.callsFlush[site & 7]);
}

// The function behind this site counts updates and then runs duringUpdate, if set.
void FakeGame::Update() { Call(m_played.addresses.callClientUpdate); }

void FakeGame::ModalPump() { Call(m_played.addresses.callModalPump); }

}  // namespace ashen::sim
