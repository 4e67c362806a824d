// The address table of the known build and the slots behind it.
#include "core/game/addresses.h"

#include <cstring>

#include "core/game/memory.h"

namespace ashen::game {

// One row per name, in the order the cache lines and SlotNames follow. The last two numbers of
// each row are a start and a count, each start being the previous start plus the previous count (0
// and 3, then 3 and 3, then 6 and 3, and fnClientUpdate's 21 and 2 is followed by 23), so the rows
// cover consecutive ranges ending at 335 plus 1. Renaming a row also makes every written cache
// fail its name check in ReadAddressCache. A name holding one '/' fills two slots.
const std::array<AddressInfo, kAddressCount> kAddressInfo = {{
    {"pClient", AddressKind::Pointer, 0x00747D50, 1, 0, 3},
    {"pApp", AddressKind::Pointer, 0x00747EF4, 1, 3, 3},
    {"pGame", AddressKind::Pointer, 0x00747F14, 1, 6, 3},
    {"pObjectMgr", AddressKind::Pointer, 0x007470D8, 1, 9, 3},
    {"pTypeTable", AddressKind::Pointer, 0x007A88C0, 1, 12, 3},
    {"pView", AddressKind::Pointer, 0x007470B8, 1, 15, 3},
    {"pFollowerPanel/pFollowers", AddressKind::Pointer, 0x00747D64, 1, 18, 3},
    {"fnClientUpdate", AddressKind::Function, 0x00431490, 1, 21, 2},
    {"fnHandlePacket", AddressKind::Function, 0x00431E80, 1, 23, 2},
    {"fnComputeOutChecksum", AddressKind::Function, 0x00518520, 1, 25, 3},
    {"fnSendPacket", AddressKind::Function, 0x005183D0, 0, 28, 3},
    {"fnSetAttackTarget", AddressKind::Function, 0x00435A60, 0, 31, 3},
    {"fnToggleAttackExecute", AddressKind::Function, 0x00468640, 0, 34, 3},
    {"vtToggleAttack", AddressKind::Table, 0x006DEF0C, 0, 37, 3},
    {"fnPassesTargetProtection", AddressKind::Function, 0x0046CB70, 1, 40, 3},
    {"fnSendTargetProtection", AddressKind::Function, 0x004FD700, 0, 43, 3},
    {"fnIsFollower", AddressKind::Function, 0x0043E700, 1, 46, 3},
    {"fnTypeTableGetDef", AddressKind::Function, 0x00408E30, 1, 49, 3},
    {"fnObjMgrFindById", AddressKind::Function, 0x00408DF0, 1, 52, 3},
    {"callClientUpdate", AddressKind::Site, 0x0044ED05, 1, 55, 3},
    {"callHandlePacket", AddressKind::Site, 0x004317C6, 1, 58, 3},
    {"midMessageBegin", AddressKind::Site, 0x00431F86, 1, 61, 2},
    {"callsFlush[0]", AddressKind::Site, 0x00431A8B, 1, 63, 4},
    {"callsFlush[1]", AddressKind::Site, 0x00432C0D, 1, 67, 4},
    {"callsFlush[2]", AddressKind::Site, 0x00438396, 1, 71, 3},
    {"callsFlush[3]", AddressKind::Site, 0x0046740A, 1, 74, 4},
    {"callsFlush[4]", AddressKind::Site, 0x004800DD, 1, 78, 2},
    {"callsFlush[5]", AddressKind::Site, 0x0048023F, 1, 80, 2},
    {"callsFlush[6]", AddressKind::Site, 0x004FD6E8, 1, 82, 3},
    {"callsFlush[7]", AddressKind::Site, 0x004FD774, 1, 85, 3},
    {"kDamageTypeNames", AddressKind::Table, 0x006D8F00, 1, 88, 3},
    {"kClassNames", AddressKind::Table, 0x0071E050, 1, 91, 1},
    {"fnSendObjectInfoRequest", AddressKind::Function, 0x004B9060, 0, 92, 3},
    {"fnOwnsExpansion", AddressKind::Function, 0x00431410, 1, 95, 3},
    {"pWorldWindow", AddressKind::Pointer, 0x00747F18, 1, 98, 3},
    {"pImageCache", AddressKind::Pointer, 0x007470E4, 1, 101, 3},
    {"fnImageGet", AddressKind::Function, 0x00408720, 1, 104, 3},
    {"pSkillTable", AddressKind::Pointer, 0x007A88EC, 1, 107, 3},
    {"pCraftWindow", AddressKind::Pointer, 0x007A887C, 0, 110, 3},
    {"pMacroCheckWindow", AddressKind::Pointer, 0x00747D70, 0, 113, 3},
    {"pDragBlockerA/pShopBox", AddressKind::Pointer, 0x007A88E8, 1, 116, 3},
    {"pDragBlockerB/pTradeBox", AddressKind::Pointer, 0x007A895C, 0, 119, 3},
    {"kLevelExpTable", AddressKind::Table, 0x006D3B60, 1, 122, 3},
    {"kSkillExpTable", AddressKind::Table, 0x006D3D14, 1, 125, 3},
    {"pDispatcher/pWindowMgr", AddressKind::Pointer, 0x00747EF0, 1, 128, 3},
    {"pMouse/pCursor", AddressKind::Pointer, 0x007A8874, 1, 131, 3},
    {"vtContainerGUI", AddressKind::Table, 0x006D9464, 1, 134, 3},
    {"pRangeBox", AddressKind::Pointer, 0x007A88E0, 1, 137, 2},
    {"fnUseObject", AddressKind::Function, 0x00473C30, 0, 139, 3},
    {"fnContainerCapacity", AddressKind::Function, 0x004B63A0, 1, 142, 3},
    {"fnSendUseEquipSlot", AddressKind::Function, 0x0048F720, 0, 145, 3},
    {"fnSendObjectBoxSelect", AddressKind::Function, 0x004B6530, 0, 148, 1},
    {"fnObjectBoxClose", AddressKind::Function, 0x004B7970, 0, 149, 3},
    {"fnMacroCheckAnswer", AddressKind::Function, 0x004FD610, 0, 152, 3},
    {"fnMacroCheckDestroy", AddressKind::Function, 0x004407A0, 0, 155, 3},
    {"fnRangeBoxOnButton", AddressKind::Function, 0x004DA700, 0, 158, 3},
    {"pConnectionMenu", AddressKind::Pointer, 0x00747D54, 1, 161, 3},
    {"vtConnectionMenu", AddressKind::Table, 0x006D92A8, 1, 164, 2},
    {"pMapMgr", AddressKind::Pointer, 0x007470E0, 1, 166, 3},
    {"pChunkCache", AddressKind::Pointer, 0x00747D4C, 1, 169, 3},
    {"pTileTable", AddressKind::Pointer, 0x00B3FBC4, 1, 172, 3},
    {"pAutoMap", AddressKind::Pointer, 0x007470F0, 0, 175, 3},
    {"fnChunkGet", AddressKind::Function, 0x004308F0, 1, 178, 3},
    {"fnChunkGetColour", AddressKind::Function, 0x00430980, 1, 181, 3},
    {"fnMapGetTile", AddressKind::Function, 0x004A1FD0, 0, 184, 3},
    {"pQuestLog", AddressKind::Pointer, 0x007A88DC, 1, 187, 3},
    {"vtNormalShop", AddressKind::Table, 0x006E94A4, 1, 190, 2},
    {"vtPvPShop", AddressKind::Table, 0x006E956C, 1, 192, 2},
    {"fnShopClose", AddressKind::Function, 0x004ED710, 0, 194, 3},
    {"pPartyGump", AddressKind::Pointer, 0x007A88C4, 1, 197, 3},
    {"fnPartySendInvite", AddressKind::Function, 0x004C6AA0, 0, 200, 3},
    {"fnPartyAcceptInvite", AddressKind::Function, 0x004C53C0, 0, 203, 3},
    {"fnPartyDropInvite", AddressKind::Function, 0x004C5430, 0, 206, 3},
    {"fnPartySetTakeLoot", AddressKind::Function, 0x004C5680, 0, 209, 3},
    {"fnPartySetTakeGold", AddressKind::Function, 0x004C56B0, 0, 212, 3},
    {"fnPartySetSplitLoot", AddressKind::Function, 0x004C5700, 0, 215, 3},
    {"fnPartySetSplitGold", AddressKind::Function, 0x004C5730, 0, 218, 3},
    {"fnGameFollow", AddressKind::Function, 0x0046CAA0, 0, 221, 3},
    {"pSpells", AddressKind::Pointer, 0x007A8950, 1, 224, 3},
    {"pSpellBox", AddressKind::Pointer, 0x007A894C, 0, 227, 3},
    {"pParticles", AddressKind::Pointer, 0x007470C0, 1, 230, 3},
    {"pSound", AddressKind::Pointer, 0x007A8948, 1, 233, 3},
    {"pUnknown7A88C8/pPathFinder", AddressKind::Pointer, 0x007A88C8, 1, 236, 3},
    {"fnSpellCanCast", AddressKind::Function, 0x004F6710, 1, 239, 3},
    {"fnSpellSelect", AddressKind::Function, 0x004F68A0, 0, 242, 2},
    {"fnSpellCastObject", AddressKind::Function, 0x004F6C80, 0, 244, 3},
    {"fnSpellCastLocation", AddressKind::Function, 0x004F6EF0, 0, 247, 2},
    {"fnSpellSendSelect", AddressKind::Function, 0x004F6050, 0, 249, 2},
    {"fnSpellSendCast", AddressKind::Function, 0x004F60D0, 0, 251, 3},
    {"fnSpellWindupShown", AddressKind::Function, 0x004F71E0, 1, 254, 3},
    {"fnWorldLineOfSight", AddressKind::Function, 0x004CF9C0, 1, 257, 3},
    {"fnSpellReset", AddressKind::Function, 0x004F7420, 0, 260, 3},
    {"fnSpellCancelWindup", AddressKind::Function, 0x004F70D0, 0, 263, 3},
    {"fnCancelServerTargeting/fnCancelTargeting", AddressKind::Function, 0x00473BC0, 0, 266, 3},
    {"pChatManager", AddressKind::Pointer, 0x00B3FBD8, 1, 269, 3},
    {"pSlashHandler", AddressKind::Pointer, 0x00B3FBDC, 1, 272, 3},
    {"pConversation", AddressKind::Pointer, 0x00747D68, 1, 275, 3},
    {"pModalGui2", AddressKind::Pointer, 0x00747F1C, 0, 278, 3},
    {"pMessageBox", AddressKind::Pointer, 0x007A801C, 1, 281, 3},
    {"pTextPromptBusy", AddressKind::Pointer, 0x00747F78, 0, 284, 3},
    {"callModalPump", AddressKind::Site, 0x0044835D, 1, 287, 3},
    {"fnModalPump", AddressKind::Function, 0x00514120, 1, 290, 2},
    {"vtClientCommandParam", AddressKind::Table, 0x006EAC0C, 0, 292, 2},
    {"fnChatSay", AddressKind::Function, 0x00429C90, 0, 294, 3},
    {"fnChatPrintWindow", AddressKind::Function, 0x0042A1E0, 1, 297, 3},
    {"fnChatPrintChannel", AddressKind::Function, 0x0042A280, 1, 300, 3},
    {"fnChatIsListening", AddressKind::Function, 0x0042BCF0, 1, 303, 3},
    {"fnChatWindowListen", AddressKind::Function, 0x004FFC50, 0, 306, 3},
    {"fnSlashDispatch", AddressKind::Function, 0x00516DF0, 0, 309, 2},
    {"fnSendMove", AddressKind::Function, 0x00435B60, 0, 311, 3},
    {"midSendMove", AddressKind::Site, 0x00435B6D, 1, 314, 3},
    {"fnChatActiveEdit", AddressKind::Function, 0x00427370, 0, 317, 3},
    {"fnPathMoveTo", AddressKind::Function, 0x0046C710, 0, 320, 3},
    {"fnConversationCommand", AddressKind::Function, 0x0043F540, 0, 323, 3},
    {"fnMessageBoxButton", AddressKind::Function, 0x004AE5C0, 0, 326, 3},
    {"fnEndTargeting", AddressKind::Function, 0x00473B70, 0, 329, 3},
    {"fnSendTargetObject", AddressKind::Function, 0x00439520, 0, 332, 3},
    {"fnSendTargetLocation", AddressKind::Function, 0x00467210, 0, 335, 1},
}};

// Filled by FillSlots and read through its members, for instance by GameState; as a
// namespace-scope object its slots start at zero.
AddressSlots Addresses;

// The order must follow kAddressInfo row by row, each name with a '/' giving two adjacent entries,
// its part before the slash first. SlotNames is built on that order, so an entry out of place
// makes FillSlots store a value in the wrong slot. The table has seven such names, so the slot
// count is the name count plus seven. The pointers point into `t` and are valid only while it
// lives.
std::array<uintptr_t*, kSlotCount> SlotsOf(AddressSlots& t) {
    return {
        &t.pClient,
        &t.pApp,
        &t.pGame,
        &t.pObjectMgr,
        &t.pTypeTable,
        &t.pView,
        &t.pFollowerPanel,
        &t.pFollowers,
        &t.fnClientUpdate,
        &t.fnHandlePacket,
        &t.fnComputeOutChecksum,
        &t.fnSendPacket,
        &t.fnSetAttackTarget,
        &t.fnToggleAttackExecute,
        &t.vtToggleAttack,
        &t.fnPassesTargetProtection,
        &t.fnSendTargetProtection,
        &t.fnIsFollower,
        &t.fnTypeTableGetDef,
        &t.fnObjMgrFindById,
        &t.callClientUpdate,
        &t.callHandlePacket,
        &t.midMessageBegin,
        &t.callsFlush[0],
        &t.callsFlush[1],
        &t.callsFlush[2],
        &t.callsFlush[3],
        &t.callsFlush[4],
        &t.callsFlush[5],
        &t.callsFlush[6],
        &t.callsFlush[7],
        &t.kDamageTypeNames,
        &t.kClassNames,
        &t.fnSendObjectInfoRequest,
        &t.fnOwnsExpansion,
        &t.pWorldWindow,
        &t.pImageCache,
        &t.fnImageGet,
        &t.pSkillTable,
        &t.pCraftWindow,
        &t.pMacroCheckWindow,
        &t.pDragBlockerA,
        &t.pShopBox,
        &t.pDragBlockerB,
        &t.pTradeBox,
        &t.kLevelExpTable,
        &t.kSkillExpTable,
        &t.pDispatcher,
        &t.pWindowMgr,
        &t.pMouse,
        &t.pCursor,
        &t.vtContainerGUI,
        &t.pRangeBox,
        &t.fnUseObject,
        &t.fnContainerCapacity,
        &t.fnSendUseEquipSlot,
        &t.fnSendObjectBoxSelect,
        &t.fnObjectBoxClose,
        &t.fnMacroCheckAnswer,
        &t.fnMacroCheckDestroy,
        &t.fnRangeBoxOnButton,
        &t.pConnectionMenu,
        &t.vtConnectionMenu,
        &t.pMapMgr,
        &t.pChunkCache,
        &t.pTileTable,
        &t.pAutoMap,
        &t.fnChunkGet,
        &t.fnChunkGetColour,
        &t.fnMapGetTile,
        &t.pQuestLog,
        &t.vtNormalShop,
        &t.vtPvPShop,
        &t.fnShopClose,
        &t.pPartyGump,
        &t.fnPartySendInvite,
        &t.fnPartyAcceptInvite,
        &t.fnPartyDropInvite,
        &t.fnPartySetTakeLoot,
        &t.fnPartySetTakeGold,
        &t.fnPartySetSplitLoot,
        &t.fnPartySetSplitGold,
        &t.fnGameFollow,
        &t.pSpells,
        &t.pSpellBox,
        &t.pParticles,
        &t.pSound,
        &t.pUnknown7A88C8,
        &t.pPathFinder,
        &t.fnSpellCanCast,
        &t.fnSpellSelect,
        &t.fnSpellCastObject,
        &t.fnSpellCastLocation,
        &t.fnSpellSendSelect,
        &t.fnSpellSendCast,
        &t.fnSpellWindupShown,
        &t.fnWorldLineOfSight,
        &t.fnSpellReset,
        &t.fnSpellCancelWindup,
        &t.fnCancelServerTargeting,
        &t.fnCancelTargeting,
        &t.pChatManager,
        &t.pSlashHandler,
        &t.pConversation,
        &t.pModalGui2,
        &t.pMessageBox,
        &t.pTextPromptBusy,
        &t.callModalPump,
        &t.fnModalPump,
        &t.vtClientCommandParam,
        &t.fnChatSay,
        &t.fnChatPrintWindow,
        &t.fnChatPrintChannel,
        &t.fnChatIsListening,
        &t.fnChatWindowListen,
        &t.fnSlashDispatch,
        &t.fnSendMove,
        &t.midSendMove,
        &t.fnChatActiveEdit,
        &t.fnPathMoveTo,
        &t.fnConversationCommand,
        &t.fnMessageBoxButton,
        &t.fnEndTargeting,
        &t.fnSendTargetObject,
        &t.fnSendTargetLocation
    };
}

const std::array<uint8_t, kSlotCount>& SlotNames() {
    // Built once, on the first call, as a function-local static.
    static const std::array<uint8_t, kSlotCount> names = [] {
        std::array<uint8_t, kSlotCount> out{};
        size_t slot = 0;
        for (size_t i = 0; i < kAddressCount; ++i) {
            // Maps each slot to its row: rows 0 to 5 give slots 0 to 5, row 6
            // ("pFollowerPanel/pFollowers") gives slots 6 and 7, and row 7 (fnClientUpdate) gives
            // slot 8, as in SlotsOf.
            out[slot++] = static_cast<uint8_t>(i);
            // Only whether a slash is present counts, so a name with two slashes would still give
            // two slots.
            if (std::strchr(kAddressInfo[i].name, '/')) out[slot++] = static_cast<uint8_t>(i);
        }
        return out;
    }();
    return names;
}

void FillSlots(AddressSlots& table, const AddressValues& values) {
    const auto slots = SlotsOf(table);
    const auto& names = SlotNames();
    // Both halves of a slash name get the same row's value, for example pMouse and pCursor. Every
    // slot is overwritten, none is kept from before.
    for (size_t s = 0; s < kSlotCount; ++s) *slots[s] = values[names[s]];
}

// Reads through the pGame slot, so it depends on FillSlots having been run on Addresses.
uintptr_t GameState() { return ReadPointer(Addresses.pGame); }

uint32_t ValueOf(const AddressValues& values, const char* name) {
    const int index = AddressIndex(name);
    // An unknown name gives 0, which cannot be told apart from a stored 0. Names must be given
    // whole: "pMouse/pCursor" is found, "pMouse" alone is not.
    return index < 0 ? 0 : values[index];
}

// Linear search with an exact comparison; the first matching row wins, and -1 means no row has
// that name.
int AddressIndex(const std::string& name) {
    for (size_t i = 0; i < kAddressCount; ++i)
        if (name == kAddressInfo[i].name) return static_cast<int>(i);
    return -1;
}

void NoteAddressFailure(AddressFailures& failures, uint32_t nameIndex, const std::string& reason) {
    // Appends without checking, so a row noted twice is listed twice by MissingAddressNames.
    failures.push_back({nameIndex, reason});
}

std::string MissingAddressNames(const AddressFailures& failures, bool needed) {
    std::string text;
    for (const AddressFailure& f : failures) {
        // Failures with an index outside the table are skipped, and so are those whose row's
        // 0-or-1 column does not match `needed`. With failures {10,"a"}, {16,"b"}, {10,"c"}, false
        // gives "fnSendPacket (a); fnSendPacket (c)" and true gives "fnIsFollower (b)".
        if (f.nameIndex >= kAddressCount || (kAddressInfo[f.nameIndex].needed != 0) != needed) continue;
        // Entries keep the order they were noted in; the separator goes only between them, and no
        // match at all gives an empty text.
        if (!text.empty()) text += "; ";
        text += kAddressInfo[f.nameIndex].name;
        text += " (" + f.reason + ")";
    }
    return text;
}

}  // namespace ashen::game
