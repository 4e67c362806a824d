// The address table against the list of names, kinds, needed flags and
// built-in values of the known build, written out again here.
#include "core/game/addresses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "core/game/patterns.h"

namespace ashen::game {
namespace {

struct Expected {
    const char* name;
    const char* kind;
    bool needed;
    uint32_t builtIn;
    const char* patternKinds;
};

const Expected kExpected[] = {
    {"pClient", "pointer", true, 0x00747D50, "1 1 1"},
    {"pApp", "pointer", true, 0x00747EF4, "1 1 1"},
    {"pGame", "pointer", true, 0x00747F14, "1 1 1"},
    {"pObjectMgr", "pointer", true, 0x007470D8, "1 1 1"},
    {"pTypeTable", "pointer", true, 0x007A88C0, "1 1 1"},
    {"pView", "pointer", true, 0x007470B8, "1 1 1"},
    {"pFollowerPanel/pFollowers", "pointer", true, 0x00747D64, "1 1 1"},
    {"fnClientUpdate", "function", true, 0x00431490, "0 2"},
    {"fnHandlePacket", "function", true, 0x00431E80, "0 2"},
    {"fnComputeOutChecksum", "function", true, 0x00518520, "0 2 2"},
    {"fnSendPacket", "function", false, 0x005183D0, "0 2 2"},
    {"fnSetAttackTarget", "function", false, 0x00435A60, "0 2 2"},
    {"fnToggleAttackExecute", "function", false, 0x00468640, "0 3 3"},
    {"vtToggleAttack", "table", false, 0x006DEF0C, "1 1 5"},
    {"fnPassesTargetProtection", "function", true, 0x0046CB70, "0 2 2"},
    {"fnSendTargetProtection", "function", false, 0x004FD700, "0 2 2"},
    {"fnIsFollower", "function", true, 0x0043E700, "0 2 2"},
    {"fnTypeTableGetDef", "function", true, 0x00408E30, "0 2 2"},
    {"fnObjMgrFindById", "function", true, 0x00408DF0, "0 2 2"},
    {"callClientUpdate", "site", true, 0x0044ED05, "0 0 7"},
    {"callHandlePacket", "site", true, 0x004317C6, "0 0 7"},
    {"midMessageBegin", "site", true, 0x00431F86, "0 0"},
    {"callsFlush[0]", "site", true, 0x00431A8B, "0 0 0 7"},
    {"callsFlush[1]", "site", true, 0x00432C0D, "0 0 0 7"},
    {"callsFlush[2]", "site", true, 0x00438396, "0 0 7"},
    {"callsFlush[3]", "site", true, 0x0046740A, "0 0 0 7"},
    {"callsFlush[4]", "site", true, 0x004800DD, "0 7"},
    {"callsFlush[5]", "site", true, 0x0048023F, "0 7"},
    {"callsFlush[6]", "site", true, 0x004FD6E8, "0 0 7"},
    {"callsFlush[7]", "site", true, 0x004FD774, "0 0 7"},
    {"kDamageTypeNames", "table", true, 0x006D8F00, "1 1 1"},
    {"kClassNames", "table", true, 0x0071E050, "4"},
    {"fnSendObjectInfoRequest", "function", false, 0x004B9060, "0 2 2"},
    {"fnOwnsExpansion", "function", true, 0x00431410, "0 2 2"},
    {"pWorldWindow", "pointer", true, 0x00747F18, "1 1 1"},
    {"pImageCache", "pointer", true, 0x007470E4, "1 1 1"},
    {"fnImageGet", "function", true, 0x00408720, "2 2 2"},
    {"pSkillTable", "pointer", true, 0x007A88EC, "1 1 1"},
    {"pCraftWindow", "pointer", false, 0x007A887C, "1 1 1"},
    {"pMacroCheckWindow", "pointer", false, 0x00747D70, "1 1 1"},
    {"pDragBlockerA/pShopBox", "pointer", true, 0x007A88E8, "1 1 1"},
    {"pDragBlockerB/pTradeBox", "pointer", false, 0x007A895C, "1 1 1"},
    {"kLevelExpTable", "table", true, 0x006D3B60, "1 1 1"},
    {"kSkillExpTable", "table", true, 0x006D3D14, "1 1 1"},
    {"pDispatcher/pWindowMgr", "pointer", true, 0x00747EF0, "1 1 1"},
    {"pMouse/pCursor", "pointer", true, 0x007A8874, "1 1 1"},
    {"vtContainerGUI", "table", true, 0x006D9464, "1 1 5"},
    {"pRangeBox", "pointer", true, 0x007A88E0, "1 1"},
    {"fnUseObject", "function", false, 0x00473C30, "0 2 2"},
    {"fnContainerCapacity", "function", true, 0x004B63A0, "0 2 2"},
    {"fnSendUseEquipSlot", "function", false, 0x0048F720, "0 2 2"},
    {"fnSendObjectBoxSelect", "function", false, 0x004B6530, "2"},
    {"fnObjectBoxClose", "function", false, 0x004B7970, "0 3 6"},
    {"fnMacroCheckAnswer", "function", false, 0x004FD610, "0 2 2"},
    {"fnMacroCheckDestroy", "function", false, 0x004407A0, "0 3 6"},
    {"fnRangeBoxOnButton", "function", false, 0x004DA700, "0 3 6"},
    {"pConnectionMenu", "pointer", true, 0x00747D54, "1 1 1"},
    {"vtConnectionMenu", "table", true, 0x006D92A8, "1 5"},
    {"pMapMgr", "pointer", true, 0x007470E0, "1 1 1"},
    {"pChunkCache", "pointer", true, 0x00747D4C, "1 1 1"},
    {"pTileTable", "pointer", true, 0x00B3FBC4, "1 1 1"},
    {"pAutoMap", "pointer", false, 0x007470F0, "1 1 1"},
    {"fnChunkGet", "function", true, 0x004308F0, "0 2 2"},
    {"fnChunkGetColour", "function", true, 0x00430980, "0 2 2"},
    {"fnMapGetTile", "function", false, 0x004A1FD0, "0 2 2"},
    {"pQuestLog", "pointer", true, 0x007A88DC, "1 1 1"},
    {"vtNormalShop", "table", true, 0x006E94A4, "1 5"},
    {"vtPvPShop", "table", true, 0x006E956C, "1 5"},
    {"fnShopClose", "function", false, 0x004ED710, "0 3 3"},
    {"pPartyGump", "pointer", true, 0x007A88C4, "1 1 1"},
    {"fnPartySendInvite", "function", false, 0x004C6AA0, "0 2 2"},
    {"fnPartyAcceptInvite", "function", false, 0x004C53C0, "0 3 6"},
    {"fnPartyDropInvite", "function", false, 0x004C5430, "0 3 6"},
    {"fnPartySetTakeLoot", "function", false, 0x004C5680, "0 3 6"},
    {"fnPartySetTakeGold", "function", false, 0x004C56B0, "0 3 6"},
    {"fnPartySetSplitLoot", "function", false, 0x004C5700, "0 3 6"},
    {"fnPartySetSplitGold", "function", false, 0x004C5730, "0 3 6"},
    {"fnGameFollow", "function", false, 0x0046CAA0, "0 2 2"},
    {"pSpells", "pointer", true, 0x007A8950, "1 1 1"},
    {"pSpellBox", "pointer", false, 0x007A894C, "1 1 1"},
    {"pParticles", "pointer", true, 0x007470C0, "1 1 1"},
    {"pSound", "pointer", true, 0x007A8948, "1 1 1"},
    {"pUnknown7A88C8/pPathFinder", "pointer", true, 0x007A88C8, "1 1 1"},
    {"fnSpellCanCast", "function", true, 0x004F6710, "0 2 2"},
    {"fnSpellSelect", "function", false, 0x004F68A0, "0 2"},
    {"fnSpellCastObject", "function", false, 0x004F6C80, "0 2 2"},
    {"fnSpellCastLocation", "function", false, 0x004F6EF0, "0 2"},
    {"fnSpellSendSelect", "function", false, 0x004F6050, "2 2"},
    {"fnSpellSendCast", "function", false, 0x004F60D0, "0 2 2"},
    {"fnSpellWindupShown", "function", true, 0x004F71E0, "0 2 2"},
    {"fnWorldLineOfSight", "function", true, 0x004CF9C0, "0 2 2"},
    {"fnSpellReset", "function", false, 0x004F7420, "0 2 2"},
    {"fnSpellCancelWindup", "function", false, 0x004F70D0, "0 2 2"},
    {"fnCancelServerTargeting/fnCancelTargeting", "function", false, 0x00473BC0, "0 2 2"},
    {"pChatManager", "pointer", true, 0x00B3FBD8, "1 1 1"},
    {"pSlashHandler", "pointer", true, 0x00B3FBDC, "1 1 1"},
    {"pConversation", "pointer", true, 0x00747D68, "1 1 1"},
    {"pModalGui2", "pointer", false, 0x00747F1C, "1 1 1"},
    {"pMessageBox", "pointer", true, 0x007A801C, "1 1 1"},
    {"pTextPromptBusy", "pointer", false, 0x00747F78, "1 1 1"},
    {"callModalPump", "site", true, 0x0044835D, "0 0 7"},
    {"fnModalPump", "function", true, 0x00514120, "0 2"},
    {"vtClientCommandParam", "table", false, 0x006EAC0C, "1 5"},
    {"fnChatSay", "function", false, 0x00429C90, "0 3 3"},
    {"fnChatPrintWindow", "function", true, 0x0042A1E0, "3 3 6"},
    {"fnChatPrintChannel", "function", true, 0x0042A280, "0 3 3"},
    {"fnChatIsListening", "function", true, 0x0042BCF0, "0 2 2"},
    {"fnChatWindowListen", "function", false, 0x004FFC50, "0 2 2"},
    {"fnSlashDispatch", "function", false, 0x00516DF0, "0 2"},
    {"fnSendMove", "function", false, 0x00435B60, "0 2 2"},
    {"midSendMove", "site", true, 0x00435B6D, "0 0 0"},
    {"fnChatActiveEdit", "function", false, 0x00427370, "0 2 2"},
    {"fnPathMoveTo", "function", false, 0x0046C710, "0 2 2"},
    {"fnConversationCommand", "function", false, 0x0043F540, "0 3 6"},
    {"fnMessageBoxButton", "function", false, 0x004AE5C0, "0 3 6"},
    {"fnEndTargeting", "function", false, 0x00473B70, "0 2 2"},
    {"fnSendTargetObject", "function", false, 0x00439520, "0 2 2"},
    {"fnSendTargetLocation", "function", false, 0x00467210, "2"},
};

const char* KindName(AddressKind kind) {
    switch (kind) {
        case AddressKind::Function: return "function";
        case AddressKind::Site: return "site";
        case AddressKind::Pointer: return "pointer";
        case AddressKind::Table: return "table";
    }
    return "?";
}

TEST(AddressTable, EveryNameAsListed) {
    ASSERT_EQ(std::size(kExpected), kAddressCount);
    size_t needed = 0, row = 0;
    for (size_t i = 0; i < kAddressCount; ++i) {
        const AddressInfo& info = kAddressInfo[i];
        const Expected& want = kExpected[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(info.name, want.name);
        EXPECT_STREQ(KindName(info.kind), want.kind);
        EXPECT_EQ(info.needed != 0, want.needed);
        EXPECT_EQ(info.builtIn, want.builtIn);
        // The rows of a name follow each other, with the kinds listed.
        EXPECT_EQ(info.firstPattern, row);
        std::istringstream kinds(want.patternKinds);
        size_t rowKinds = 0;
        for (int k; kinds >> k;) {
            ASSERT_LT(row, kPatternCount);
            EXPECT_EQ(static_cast<int>(kAddressPatterns[row++].kind), k);
            ++rowKinds;
        }
        EXPECT_EQ(info.patternCount, rowKinds);
        EXPECT_GE(info.patternCount, 1u);
        EXPECT_LE(info.patternCount, 4u);
        needed += want.needed ? 1 : 0;
    }
    EXPECT_EQ(row, kPatternCount);
    EXPECT_EQ(needed, 68u);
}

TEST(AddressTable, SlotsStartWithTheBuiltInValues) {
    AddressSlots table;
    const auto slots = SlotsOf(table);
    const auto& names = SlotNames();
    std::set<uintptr_t*> distinct(slots.begin(), slots.end());
    EXPECT_EQ(distinct.size(), kSlotCount);
    size_t doubled = 0;
    for (size_t s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(*slots[s], kAddressInfo[names[s]].builtIn) << "slot " << s;
        if (s > 0 && names[s] == names[s - 1]) {
            ++doubled;
            EXPECT_NE(std::strchr(kAddressInfo[names[s]].name, '/'), nullptr);
        }
    }
    EXPECT_EQ(doubled, 7u);
    // The global table too, read by member.
    EXPECT_EQ(Addresses.pClient, 0x00747D50u);
    EXPECT_EQ(Addresses.pFollowerPanel, 0x00747D64u);
    EXPECT_EQ(Addresses.pFollowers, 0x00747D64u);
    EXPECT_EQ(Addresses.callsFlush[0], 0x00431A8Bu);
    EXPECT_EQ(Addresses.callsFlush[7], 0x004FD774u);
    EXPECT_EQ(Addresses.fnCancelServerTargeting, 0x00473BC0u);
    EXPECT_EQ(Addresses.fnCancelTargeting, 0x00473BC0u);
    EXPECT_EQ(Addresses.fnSendTargetLocation, 0x00467210u);
}

TEST(AddressTable, FillSlotsGivesBothSlotsOfANameItsValue) {
    AddressSlots table;
    AddressValues values{};
    for (size_t i = 0; i < kAddressCount; ++i) values[i] = 0x1000u + static_cast<uint32_t>(i);
    FillSlots(table, values);
    EXPECT_EQ(table.pClient, 0x1000u);
    EXPECT_EQ(table.pFollowerPanel, 0x1006u);
    EXPECT_EQ(table.pFollowers, 0x1006u);
    EXPECT_EQ(table.callsFlush[3], 0x1000u + 25);
    EXPECT_EQ(table.pUnknown7A88C8, 0x1000u + 82);
    EXPECT_EQ(table.pPathFinder, 0x1000u + 82);
    EXPECT_EQ(table.fnSendTargetLocation, 0x1000u + 117);
}

TEST(AddressTable, MissingNamesListsEachFailureOfTheAskedKind) {
    AddressFailures failures;
    EXPECT_EQ(MissingAddressNames(failures, true), "");
    NoteAddressFailure(failures, 10, "none of its patterns is found once");  // fnSendPacket, not needed
    NoteAddressFailure(failures, 1, "none of its patterns is found once");   // pApp, needed
    NoteAddressFailure(failures, 1, "it is not in the part of the game where it belongs");
    NoteAddressFailure(failures, 19, "it is not a call to what it is said to call");
    EXPECT_EQ(MissingAddressNames(failures, true),
              "pApp (none of its patterns is found once); pApp (it is not in the part of the game where it "
              "belongs); callClientUpdate (it is not a call to what it is said to call)");
    EXPECT_EQ(MissingAddressNames(failures, false), "fnSendPacket (none of its patterns is found once)");
}

TEST(AddressTable, IndexOfAName) {
    EXPECT_EQ(AddressIndex("pClient"), 0);
    EXPECT_EQ(AddressIndex("callsFlush[7]"), 29);
    EXPECT_EQ(AddressIndex("pFollowerPanel/pFollowers"), 6);
    EXPECT_EQ(AddressIndex("fnSendTargetLocation"), 117);
    EXPECT_EQ(AddressIndex("pFollowers"), -1);
}

}  // namespace
}  // namespace ashen::game
