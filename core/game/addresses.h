// The table of the game's addresses: 118 named places in the client's code
// and data, filled with the values of the one known build, "ae-code-builder
// 228", and replaced as a whole by FindAddresses on any other build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

enum class AddressKind : uint32_t {
    Function = 0,  // the start of a client function
    Site = 1,      // an instruction inside a function: a call site or a detour place
    Pointer = 2,   // a global that holds a pointer to a client object
    Table = 3,     // a constant table: a method table or a data table
};

struct AddressInfo {
    const char* name;
    AddressKind kind;
    uint32_t builtIn;       // the value in "ae-code-builder 228"
    uint16_t needed;        // the system cannot run without it
    uint16_t firstPattern;  // first row in the pattern table
    uint32_t patternCount;  // consecutive rows of the name (1 to 4)
};

inline constexpr size_t kAddressCount = 118;
inline constexpr size_t kSlotCount = 125;

// The names in table order; the order is also the order of the cache file.
extern const std::array<AddressInfo, kAddressCount> kAddressInfo;

// One value per name, in table order; 0 means not found.
using AddressValues = std::array<uint32_t, kAddressCount>;

// The slots. A name with a "/" fills two slots that always hold the same
// value. Every slot starts with its built-in value.
struct AddressSlots {
    uintptr_t pClient = 0x00747D50;
    uintptr_t pApp = 0x00747EF4;
    uintptr_t pGame = 0x00747F14;
    uintptr_t pObjectMgr = 0x007470D8;
    uintptr_t pTypeTable = 0x007A88C0;
    uintptr_t pView = 0x007470B8;
    uintptr_t pFollowerPanel = 0x00747D64;
    uintptr_t pFollowers = 0x00747D64;
    uintptr_t fnClientUpdate = 0x00431490;
    uintptr_t fnHandlePacket = 0x00431E80;
    uintptr_t fnComputeOutChecksum = 0x00518520;
    uintptr_t fnSendPacket = 0x005183D0;
    uintptr_t fnSetAttackTarget = 0x00435A60;
    uintptr_t fnToggleAttackExecute = 0x00468640;
    uintptr_t vtToggleAttack = 0x006DEF0C;
    uintptr_t fnPassesTargetProtection = 0x0046CB70;
    uintptr_t fnSendTargetProtection = 0x004FD700;
    uintptr_t fnIsFollower = 0x0043E700;
    uintptr_t fnTypeTableGetDef = 0x00408E30;
    uintptr_t fnObjMgrFindById = 0x00408DF0;
    uintptr_t callClientUpdate = 0x0044ED05;
    uintptr_t callHandlePacket = 0x004317C6;
    uintptr_t midMessageBegin = 0x00431F86;
    uintptr_t callsFlush[8] = {0x00431A8B, 0x00432C0D, 0x00438396, 0x0046740A, 0x004800DD, 0x0048023F, 0x004FD6E8, 0x004FD774};
    uintptr_t kDamageTypeNames = 0x006D8F00;
    uintptr_t kClassNames = 0x0071E050;
    uintptr_t fnSendObjectInfoRequest = 0x004B9060;
    uintptr_t fnOwnsExpansion = 0x00431410;
    uintptr_t pWorldWindow = 0x00747F18;
    uintptr_t pImageCache = 0x007470E4;
    uintptr_t fnImageGet = 0x00408720;
    uintptr_t pSkillTable = 0x007A88EC;
    uintptr_t pCraftWindow = 0x007A887C;
    uintptr_t pMacroCheckWindow = 0x00747D70;
    uintptr_t pDragBlockerA = 0x007A88E8;
    uintptr_t pShopBox = 0x007A88E8;
    uintptr_t pDragBlockerB = 0x007A895C;
    uintptr_t pTradeBox = 0x007A895C;
    uintptr_t kLevelExpTable = 0x006D3B60;
    uintptr_t kSkillExpTable = 0x006D3D14;
    uintptr_t pDispatcher = 0x00747EF0;
    uintptr_t pWindowMgr = 0x00747EF0;
    uintptr_t pMouse = 0x007A8874;
    uintptr_t pCursor = 0x007A8874;
    uintptr_t vtContainerGUI = 0x006D9464;
    uintptr_t pRangeBox = 0x007A88E0;
    uintptr_t fnUseObject = 0x00473C30;
    uintptr_t fnContainerCapacity = 0x004B63A0;
    uintptr_t fnSendUseEquipSlot = 0x0048F720;
    uintptr_t fnSendObjectBoxSelect = 0x004B6530;
    uintptr_t fnObjectBoxClose = 0x004B7970;
    uintptr_t fnMacroCheckAnswer = 0x004FD610;
    uintptr_t fnMacroCheckDestroy = 0x004407A0;
    uintptr_t fnRangeBoxOnButton = 0x004DA700;
    uintptr_t pConnectionMenu = 0x00747D54;
    uintptr_t vtConnectionMenu = 0x006D92A8;
    uintptr_t pMapMgr = 0x007470E0;
    uintptr_t pChunkCache = 0x00747D4C;
    uintptr_t pTileTable = 0x00B3FBC4;
    uintptr_t pAutoMap = 0x007470F0;
    uintptr_t fnChunkGet = 0x004308F0;
    uintptr_t fnChunkGetColour = 0x00430980;
    uintptr_t fnMapGetTile = 0x004A1FD0;
    uintptr_t pQuestLog = 0x007A88DC;
    uintptr_t vtNormalShop = 0x006E94A4;
    uintptr_t vtPvPShop = 0x006E956C;
    uintptr_t fnShopClose = 0x004ED710;
    uintptr_t pPartyGump = 0x007A88C4;
    uintptr_t fnPartySendInvite = 0x004C6AA0;
    uintptr_t fnPartyAcceptInvite = 0x004C53C0;
    uintptr_t fnPartyDropInvite = 0x004C5430;
    uintptr_t fnPartySetTakeLoot = 0x004C5680;
    uintptr_t fnPartySetTakeGold = 0x004C56B0;
    uintptr_t fnPartySetSplitLoot = 0x004C5700;
    uintptr_t fnPartySetSplitGold = 0x004C5730;
    uintptr_t fnGameFollow = 0x0046CAA0;
    uintptr_t pSpells = 0x007A8950;
    uintptr_t pSpellBox = 0x007A894C;
    uintptr_t pParticles = 0x007470C0;
    uintptr_t pSound = 0x007A8948;
    uintptr_t pUnknown7A88C8 = 0x007A88C8;
    uintptr_t pPathFinder = 0x007A88C8;
    uintptr_t fnSpellCanCast = 0x004F6710;
    uintptr_t fnSpellSelect = 0x004F68A0;
    uintptr_t fnSpellCastObject = 0x004F6C80;
    uintptr_t fnSpellCastLocation = 0x004F6EF0;
    uintptr_t fnSpellSendSelect = 0x004F6050;
    uintptr_t fnSpellSendCast = 0x004F60D0;
    uintptr_t fnSpellWindupShown = 0x004F71E0;
    uintptr_t fnWorldLineOfSight = 0x004CF9C0;
    uintptr_t fnSpellReset = 0x004F7420;
    uintptr_t fnSpellCancelWindup = 0x004F70D0;
    uintptr_t fnCancelServerTargeting = 0x00473BC0;
    uintptr_t fnCancelTargeting = 0x00473BC0;
    uintptr_t pChatManager = 0x00B3FBD8;
    uintptr_t pSlashHandler = 0x00B3FBDC;
    uintptr_t pConversation = 0x00747D68;
    uintptr_t pModalGui2 = 0x00747F1C;
    uintptr_t pMessageBox = 0x007A801C;
    uintptr_t pTextPromptBusy = 0x00747F78;
    uintptr_t callModalPump = 0x0044835D;
    uintptr_t fnModalPump = 0x00514120;
    uintptr_t vtClientCommandParam = 0x006EAC0C;
    uintptr_t fnChatSay = 0x00429C90;
    uintptr_t fnChatPrintWindow = 0x0042A1E0;
    uintptr_t fnChatPrintChannel = 0x0042A280;
    uintptr_t fnChatIsListening = 0x0042BCF0;
    uintptr_t fnChatWindowListen = 0x004FFC50;
    uintptr_t fnSlashDispatch = 0x00516DF0;
    uintptr_t fnSendMove = 0x00435B60;
    uintptr_t midSendMove = 0x00435B6D;
    uintptr_t fnChatActiveEdit = 0x00427370;
    uintptr_t fnPathMoveTo = 0x0046C710;
    uintptr_t fnConversationCommand = 0x0043F540;
    uintptr_t fnMessageBoxButton = 0x004AE5C0;
    uintptr_t fnEndTargeting = 0x00473B70;
    uintptr_t fnSendTargetObject = 0x00439520;
    uintptr_t fnSendTargetLocation = 0x00467210;
};

// The table every reader of the game goes through. Written only by
// FindAddresses.
extern AddressSlots Addresses;

// The client's game state record, or 0 before there is one.
uintptr_t GameState();

// The slots of a table in table order (the second slot of a "/" name right
// after its first), and the name index of each slot.
std::array<uintptr_t*, kSlotCount> SlotsOf(AddressSlots& table);
const std::array<uint8_t, kSlotCount>& SlotNames();
// Every slot gets the value of its name.
void FillSlots(AddressSlots& table, const AddressValues& values);
// The index of a name in the table, or -1.
int AddressIndex(const std::string& name);
// The value of a name, or 0 for a name not in the table.
uint32_t ValueOf(const AddressValues& values, const char* name);

// One reason why a name was not taken.
struct AddressFailure {
    uint32_t nameIndex = 0;
    std::string reason;
};
using AddressFailures = std::vector<AddressFailure>;

void NoteAddressFailure(AddressFailures& failures, uint32_t nameIndex, const std::string& reason);
// The failures of names whose needed flag equals `needed`, in list order, as
// "name (reason)" joined by "; ".
std::string MissingAddressNames(const AddressFailures& failures, bool needed);

}  // namespace ashen::game
