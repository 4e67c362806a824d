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

#include <cstddef>
#include <cstdint>
#include <functional>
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

// One server message as the fake server sends it.
struct ServerMessage {
    uint8_t opcode = 0;
    std::string body;
};

class FakeGame {
public:
    FakeGame();
    ~FakeGame();
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    // Hands this game to FindAddresses in this process; StopPlaying takes it back.
    void Play();
    static void StopPlaying();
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
    // The player enters the world: its character object (added when missing)
    // and the id that stands for it in the world, in the game state.
    void EnterWorld(uint32_t characterId = 1001, uint32_t worldId = 1001);
    // The client's own index of its objects (fnObjMgrFindById): by default it
    // answers from the list; `index`, when set, answers in its place.
    std::function<uint32_t(uint32_t id)> index;
    // The record of the first list entry of that id; 0 when there is none.
    uint32_t FindById(uint32_t id);
    int indexCalls = 0;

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
    static uint32_t PlayedFindById(const uint32_t* id);
    std::function<void()> m_packetBody;
    game::PlayedGame m_played;
};

}  // namespace ashen::sim
