#include "tests/core/game/fake_game.h"

#include <algorithm>
#include <cstring>

namespace ashen::game::test {

namespace {

// A push of a value unique to the name, to make its byte rows match once.
Bytes Tag(size_t name) { return {0x68, 0x11, static_cast<uint8_t>(name), 0x5A, 0x3C}; }

bool HasBuiltInRow(size_t name) {
    const AddressInfo& info = kAddressInfo[name];
    for (uint32_t r = 0; r < info.patternCount; ++r)
        if (!kAddressPatterns[info.firstPattern + r].text.empty()) return true;
    return false;
}

// The first row of the name of one of the kinds, or -1.
int RowOfKind(size_t name, std::initializer_list<PatternKind> kinds) {
    const AddressInfo& info = kAddressInfo[name];
    for (uint32_t r = 0; r < info.patternCount; ++r)
        if (std::find(kinds.begin(), kinds.end(), kAddressPatterns[info.firstPattern + r].kind) != kinds.end())
            return static_cast<int>(info.firstPattern + r);
    return -1;
}

}  // namespace

const char* FakeGame::Keep(const std::string& text) { return m_texts.emplace_back(text).c_str(); }

FakeGame::FakeGame(const FakeGameOptions& options)
    : image(0x10000, 0x8000, 0x2000), rows(kAddressPatterns.begin(), kAddressPatterns.end()) {
    image.SetStamp(options.stamp);
    auto index = [](const char* name) { return static_cast<size_t>(AddressIndex(name)); };
    auto leftOut = [&](size_t name) {
        return std::find(options.leftOut.begin(), options.leftOut.end(), kAddressInfo[name].name) !=
               options.leftOut.end();
    };
    auto setRow = [&](int row, const Bytes& bytes, PatternKind kind, int16_t offset) {
        rows[row] = AddressPattern{Keep(PatternText(bytes)), kind, offset, 0};
    };

    // Functions: a body on a 16-byte boundary, found by a byte row.
    for (size_t i = 0; i < kAddressCount; ++i) {
        if (kAddressInfo[i].kind != AddressKind::Function || leftOut(i)) continue;
        Bytes body = Join({{0x55, 0x8B, 0xEC}, Tag(i), {0xC3}});
        if (i == index("fnClientUpdate")) body = PatternBytes(std::string(kAddressPatterns[kAddressInfo[i].firstPattern].text));
        expected[i] = image.Code(body, 16);
        if (HasBuiltInRow(i)) continue;
        if (const int row = RowOfKind(i, {PatternKind::Match}); row >= 0) {
            setRow(row, Join({{0x55, 0x8B, 0xEC}, Tag(i)}), PatternKind::Match, 0);
        } else {
            // Only call-target rows: a call from elsewhere.
            const uint32_t tag = 0x3C5A0000u | static_cast<uint32_t>(i);
            image.CallFrom(tag, expected[i]);
            setRow(RowOfKind(i, {PatternKind::CallTarget}), Join({{0x68}, Le32(tag), {0xE8}}), PatternKind::CallTarget, 6);
        }
    }

    // Pointers in writable data and tables in read-only data, read by code.
    for (size_t i = 0; i < kAddressCount; ++i) {
        const AddressKind kind = kAddressInfo[i].kind;
        if ((kind != AddressKind::Pointer && kind != AddressKind::Table) || leftOut(i) || HasBuiltInRow(i)) continue;
        expected[i] = kind == AddressKind::Pointer ? image.Data(Le32(0)) : image.RData(Le32(0));
        const Bytes code = Join({Tag(i), {0xA1}});
        image.Code(Join({code, Le32(expected[i])}));
        setRow(RowOfKind(i, {PatternKind::Absolute}), code, PatternKind::Absolute, 6);
    }

    // The rows the table itself carries.
    const size_t client = index("pClient");
    expected[client] = image.Data(Le32(0));
    image.Code(Join({{0xA1}, Le32(expected[client]), {0x33, 0xC9, 0x66, 0x89, 0x48, 0x18}}));

    if (!leftOut(index("kClassNames"))) {
        Bytes table;
        for (const char* name : {"Default", "Portal", "Npc", "Ammo", "Weapon", "Armor", "Corpse"}) {
            const Bytes w = Le32(image.String(name));
            table.insert(table.end(), w.begin(), w.end());
        }
        expected[index("kClassNames")] = image.RData(table);
    }

    const struct {
        const char* name;
        const char* type;
    } classes[] = {{"vtContainerGUI", "CContainerGUI"},
                   {"vtConnectionMenu", "ConnectionMenu"},
                   {"vtNormalShop", "NormalShop"},
                   {"vtPvPShop", "PvPShop"},
                   {"vtClientCommandParam", "ClientCommandParam"}};
    for (const auto& c : classes)
        expected[index(c.name)] = image.Class(std::string(".?AV") + c.type + "@@", {0x00401000, 0x00401010});

    std::vector<uint32_t> partySlots(44, 0x00401000);
    partySlots[43] = expected[index("fnPartyAcceptInvite")];
    image.Class(".?AVPartyGump@@", partySlots);
    std::vector<uint32_t> chatSlots(6, 0x00401000);
    chatSlots[5] = expected[index("fnChatPrintWindow")];
    image.Class(".?AVChatManager@@", chatSlots);
    const uint32_t toggle =
        image.Class(".?AVInputCommand_ToggleAttack@@", {0x00401000, expected[index("fnToggleAttackExecute")]});
    expected[index("vtToggleAttack")] = toggle;
    image.Code(Join({PatternBytes("84 C9 0F 84 ?? ?? ?? ?? E8 ?? ?? ?? ?? 8B F0 83 C4 04 85 F6 74 ?? C7 06"),
                     Le32(toggle)}));

    // Call sites.
    const uint32_t update = expected[index("fnClientUpdate")];
    expected[index("callClientUpdate")] = image.CallFrom(0x3C5A1300, update);
    for (const char* name : {"callHandlePacket", "callModalPump"}) {
        const char* target = std::strcmp(name, "callHandlePacket") == 0 ? "fnHandlePacket" : "fnModalPump";
        const uint32_t tag = 0x3C5A1400u + static_cast<uint32_t>(index(name));
        expected[index(name)] = image.CallFrom(tag, expected[index(target)]);
        setRow(static_cast<int>(kAddressInfo[index(name)].firstPattern), Join({{0x68}, Le32(tag)}), PatternKind::Match,
               5);
    }
    const uint32_t checksum = expected[index("fnComputeOutChecksum")];
    for (int f = 0; f < 8; ++f) {
        const size_t name = index(("callsFlush[" + std::to_string(f) + "]").c_str());
        const uint32_t tag = 0x3C5A1500u + static_cast<uint32_t>(f);
        expected[name] = image.CallFrom(tag, checksum);
        if (options.ninthFlushCall)
            setRow(static_cast<int>(kAddressInfo[name].firstPattern), Join({{0x68}, Le32(tag)}), PatternKind::Match, 5);
    }
    if (options.ninthFlushCall) image.CallFrom(0x3C5A1600, checksum);

    const uint32_t begin = image.Code(
        Join({{0x8B, 0x8D, 0x10, 0x20, 0x30, 0x40, 0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00, 0x8B, 0x35},
              Le32(0x00777777)}));
    expected[index("midMessageBegin")] = begin + 6;
    const size_t move = index("midSendMove");
    expected[move] = image.Code(Join({Tag(move), {0x8B, 0x35}, Le32(expected[client])})) + 5;
    setRow(static_cast<int>(kAddressInfo[move].firstPattern), Tag(move), PatternKind::Match, 5);

    for (const std::string& name : options.leftOut) expected[AddressIndex(name)] = 0;
}

}  // namespace ashen::game::test
