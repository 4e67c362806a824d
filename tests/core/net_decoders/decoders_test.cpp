/*
 * Tests the network message decoders. Each Read function takes a Message of opcode, data pointer
 * and length, fills a record, and returns whether it accepted the message. Payloads are built with
 * net::Writer through Build, or given as raw bytes. The tests then check the decoded fields, that
 * bytes missing at the end read as 0xFF, and which opcodes and lengths are refused with the record
 * left as it was or reset. Combat events also read the player's object id from a fake game state,
 * which the Combat fixture installs through the global game::Addresses and restores afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/net/decoders.h"
#include "sim/kit/fake_game.h"

namespace {

using namespace ashen;
using net::Message;
using Bytes = std::vector<unsigned char>;

Message Of(uint8_t opcode, const Bytes& bytes) {
    // The message points into bytes, so the vector has to outlive its use; a temporary such as {}
    // lasts to the end of the full expression, which covers one decoder call.
    return Message{opcode, bytes.data(), static_cast<uint32_t>(bytes.size())};
}

// The same bytes, one message for each shorter count.
std::vector<Bytes> Prefixes(const Bytes& bytes) {
    std::vector<Bytes> prefixes;
    // n runs from 0 to the full size, so three bytes give four prefixes, including the empty one
    // and the whole.
    for (size_t n = 0; n <= bytes.size(); ++n) prefixes.emplace_back(bytes.begin(), bytes.begin() + n);
    return prefixes;
}

Bytes Build(const std::function<void(net::Writer&)>& fill) {
    net::Writer writer;
    fill(writer);
    // Raw-byte tests such as AttackMode show fields read low byte first, and Build's payloads
    // decode to the values put, so the writer lays fields out the same way.
    return writer.bytes;
}

TEST(StartShop, ReadsEveryField) {
    Bytes bytes = Build([](net::Writer& w) {
        // Field order: a zero-terminated title, a kind byte, a 32-bit number, a 24-bit keeper, a
        // 32-bit currency and two flag bytes.
        w.PutString("Smithy");
        w.PutByte(0);
        w.PutU32(0xFFFFFFFE);
        w.PutU24(0x123456);
        w.PutU32(119);
        w.PutByte(2);
        w.PutByte(0);
    });
    net::StartShop shop;
    ASSERT_TRUE(net::ReadStartShop(Of(31, bytes), shop));
    EXPECT_EQ(shop.title, "Smithy");
    EXPECT_EQ(shop.kind, 0);
    // The 32-bit number is read as signed, so 0xFFFFFFFE gives -2.
    EXPECT_EQ(shop.number, -2);
    EXPECT_EQ(shop.keeper, 0x123456u);
    EXPECT_EQ(shop.currency, 119u);
    EXPECT_TRUE(shop.firstFlag);
    EXPECT_FALSE(shop.secondFlag);
}

TEST(StartShop, ShortMessagesReadEndValues) {
    // Only the title is present; every later field reads as if its missing bytes were 0xFF: kind
    // 255, number -1, keeper 0xFFFFFF, currency 0xFFFFFFFF, and both flags true.
    Bytes bytes = {'A', 0};
    net::StartShop shop;
    ASSERT_TRUE(net::ReadStartShop(Of(31, bytes), shop));
    EXPECT_EQ(shop.title, "A");
    EXPECT_EQ(shop.kind, 255);
    EXPECT_EQ(shop.number, -1);
    EXPECT_EQ(shop.keeper, 0xFFFFFFu);
    EXPECT_EQ(shop.currency, 0xFFFFFFFFu);
    EXPECT_TRUE(shop.firstFlag);
    EXPECT_TRUE(shop.secondFlag);
}

TEST(SetItem, KeyFlagAndByType) {
    struct Case {
        uint16_t key;
        uint8_t byType;
        int32_t wantKey;
        bool wantByType;
        bool wantListed;
    } cases[] = {
        {0x8005, 1, 5, true, false},
        {0x0005, 1, 5, true, true},
        {0x0005, 0, 5, false, false},
        {0x8005, 0, 5, false, false},
        {0xFFFF, 7, 0x7FFF, true, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = Build([&](net::Writer& w) {
            // The key's low 15 bits give key and its top bit is a flag: 0x8005 and 0x0005 both
            // give 5, and 0xFFFF gives 0x7FFF.
            w.PutU16(c.key);
            w.PutU24(0xABCDEF);
            w.PutU16(0xFFFE);
            w.PutU64(123456);
            // byType is true for 1 and 7 and false for 0; listed needs byType with the top key bit
            // clear, which only the second case has.
            w.PutByte(c.byType);
        });
        net::SetItem item;
        ASSERT_TRUE(net::ReadSetItem(Of(32, bytes), item));
        EXPECT_EQ(item.key, c.wantKey) << c.key;
        EXPECT_EQ(item.byType, c.wantByType) << c.key;
        EXPECT_EQ(item.listed, c.wantListed) << c.key;
        EXPECT_EQ(item.item, 0xABCDEFu);
        // The 16-bit count is signed: 0xFFFE gives -2, and priceUnits is price over 100, so 123456
        // gives 1234.56.
        EXPECT_EQ(item.count, -2);
        EXPECT_EQ(item.price, 123456u);
        EXPECT_DOUBLE_EQ(item.priceUnits, 1234.56);
    }
}

TEST(SetItem, PriceIsUnsigned) {
    Bytes bytes = Build([](net::Writer& w) {
        w.PutU16(1);
        w.PutU24(1);
        w.PutU16(1);
        w.PutU64(0x8000000000000000ull);
        w.PutByte(0);
    });
    net::SetItem item;
    ASSERT_TRUE(net::ReadSetItem(Of(32, bytes), item));
    // 2^63 stays positive, where a signed read would be negative, and priceUnits is
    // 9223372036854775808 / 100, above 9.2e16.
    EXPECT_EQ(item.price, 0x8000000000000000ull);
    EXPECT_GT(item.priceUnits, 9.2e16);
    EXPECT_DOUBLE_EQ(item.priceUnits, 9223372036854775808.0 / 100.0);
}

TEST(SetItem, OneByteDecodesWithEndValues) {
    Bytes bytes = {0x05};
    net::SetItem item;
    ASSERT_TRUE(net::ReadSetItem(Of(32, bytes), item));
    EXPECT_EQ(item.key, 0x7F05);  // FF05, flag bit set
    // The missing bytes read as 0xFF: item 0xFFFFFF, count -1 from 0xFFFF, price all ones.
    EXPECT_EQ(item.item, 0xFFFFFFu);
    EXPECT_EQ(item.count, -1);
    EXPECT_EQ(item.price, ~0ull);
    // The missing byType byte reads as 0xFF and counts as true, yet listed stays false because the
    // flag bit of 0xFF05 is set.
    EXPECT_TRUE(item.byType);
    EXPECT_FALSE(item.listed);
}

TEST(SmallDecoders, TransactionAck) {
    struct Case {
        uint8_t first;
        uint32_t result;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {9, 3}, {255, 3}};
    // The first byte is the result up to 3, and higher values tried give 3; the second byte 0x77
    // plays no part, and the preset 99 shows result is written even for 0.
    for (const Case& c : cases) {
        Bytes bytes = {c.first, 0x77};
        uint32_t result = 99;
        ASSERT_TRUE(net::ReadTransactionAck(Of(36, bytes), result));
        EXPECT_EQ(result, c.result) << int(c.first);
    }
}

TEST(SmallDecoders, AttackMode) {
    // The first three bytes are the object, low byte first (56 34 12 gives 0x123456); the fourth
    // turns attack mode on when 1.
    Bytes bytes = {0x56, 0x34, 0x12, 0x01};
    net::AttackMode mode;
    ASSERT_TRUE(net::ReadAttackMode(Of(50, bytes), mode));
    EXPECT_EQ(mode.object, 0x123456u);
    EXPECT_TRUE(mode.on);
    bytes[3] = 0;
    ASSERT_TRUE(net::ReadAttackMode(Of(50, bytes), mode));
    EXPECT_FALSE(mode.on);

    // Three bytes are enough; the missing switch reads as FF.
    bytes.pop_back();
    ASSERT_TRUE(net::ReadAttackMode(Of(50, bytes), mode));
    EXPECT_TRUE(mode.on);
}

TEST(SmallDecoders, Bars) {
    Bytes bytes = Build([](net::Writer& w) {
        w.PutU16(100);
        w.PutU16(120);
        w.PutU16(0xFFF6);  // -10
        w.PutU16(80);
        // Five signed 16-bit values, so 0x8000 reads as -32768; all ten bytes are needed, as the
        // short-message test shows.
        w.PutU16(0x8000);
    });
    game::Bars bars;
    ASSERT_TRUE(net::ReadBars(Of(69, bytes), bars));
    EXPECT_EQ(bars.health, 100);
    EXPECT_EQ(bars.maxHealth, 120);
    EXPECT_EQ(bars.stamina, -10);
    EXPECT_EQ(bars.maxStamina, 80);
    EXPECT_EQ(bars.fifth, -32768);
}

TEST(SmallDecoders, Question) {
    Bytes zero = {0}, one = {1};
    // True comes from opcode 82 with a first byte of 0; a first byte of 1, another opcode or an
    // empty message gives false.
    EXPECT_TRUE(net::ReadQuestion(Of(82, zero)));
    EXPECT_FALSE(net::ReadQuestion(Of(82, one)));
    EXPECT_FALSE(net::ReadQuestion(Of(83, zero)));
    EXPECT_FALSE(net::ReadQuestion(Of(82, {})));
}

TEST(SmallDecoders, ServerStringCode) {
    struct Case {
        uint8_t first;
        uint32_t code;
    } cases[] = {{93, 0}, {94, 94}, {100, 100}, {104, 104}, {105, 0}, {111, 0}, {112, 112}, {113, 0}, {0, 0}};
    // Of the cases, 94, 100, 104 and 112 pass through, while 93, 105, 111, 113 and 0 give 0; the
    // wrong opcode and an empty message also give 0.
    for (const Case& c : cases) {
        Bytes bytes = {c.first};
        EXPECT_EQ(net::ReadServerStringCode(Of(182, bytes)), c.code) << int(c.first);
    }
    Bytes bytes = {104};
    EXPECT_EQ(net::ReadServerStringCode(Of(181, bytes)), 0u);
    EXPECT_EQ(net::ReadServerStringCode(Of(182, {})), 0u);
}

TEST(StatusChange, StatusesAndText) {
    struct Case {
        uint8_t raw;
        int32_t status;
        std::string text;
    } cases[] = {{1, 1, ""}, {3, 3, ""}, {4, 4, "brb"}, {0, 0, ""}, {5, 0, ""}, {7, 0, ""}, {255, 0, ""}};
    // Raw values 0, 1, 3 and 4 pass into status, and 5, 7 and 255 become 0, while rawStatus keeps
    // the byte. Of the cases, only raw 4 keeps the text; the others clear the preset "old".
    for (const Case& c : cases) {
        Bytes bytes = Build([&](net::Writer& w) {
            w.PutU24(0x010203);
            w.PutByte(c.raw);
            w.PutString("brb");
        });
        net::StatusChange change;
        change.text = "old";
        ASSERT_TRUE(net::ReadStatusChange(Of(174, bytes), change)) << int(c.raw);
        EXPECT_EQ(change.object, 0x010203u);
        EXPECT_EQ(change.status, c.status) << int(c.raw);
        EXPECT_EQ(change.rawStatus, c.raw);
        EXPECT_EQ(change.text, c.text) << int(c.raw);
    }
}

TEST(SpellCommand, SubCommands) {
    Bytes one = Build([](net::Writer& w) {
        w.PutByte(1);
        w.PutByte(0x11);
        w.PutU32(0xFFFFFFFF);
        w.PutByte(0x22);
    });
    // The same record c is reused across sub-commands, so zeros such as firstByte after 3 and
    // target after 6 show that fields are reset before each decode.
    net::SpellCommand c;
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, one), c));
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.firstByte, 0x11);
    // The 32-bit field is signed: 0xFFFFFFFF gives -1, as stage does below.
    EXPECT_EQ(c.number, -1);
    EXPECT_EQ(c.secondByte, 0x22);

    Bytes three = Build([](net::Writer& w) {
        w.PutByte(3);
        w.PutU32(0xFFFFFFFF);
        w.PutU24(0x00AB12);
    });
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, three), c));
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.stage, -1);
    EXPECT_EQ(c.caster, 0xAB12);
    EXPECT_EQ(c.firstByte, 0);  // reset from the message before

    Bytes four = Build([](net::Writer& w) {
        w.PutByte(4);
        w.PutU32(321);
        w.PutU24(77);
    });
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, four), c));
    EXPECT_EQ(c.kind, 4);
    EXPECT_EQ(c.spell, 321);
    EXPECT_EQ(c.caster, 77);

    Bytes five = Build([](net::Writer& w) {
        w.PutByte(5);
        w.PutU32(42);
        w.PutU24(7);
        w.PutU24(9);
        w.PutByte(100);
    });
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, five), c));
    EXPECT_EQ(c.kind, 5);
    EXPECT_EQ(c.spell, 42);
    EXPECT_EQ(c.caster, 7);
    EXPECT_EQ(c.target, 9);
    EXPECT_EQ(c.lastByte, 100);

    Bytes six = Build([](net::Writer& w) {
        w.PutByte(6);
        w.PutU32(43);
        w.PutU24(7);
        w.PutU24(0x100001);
        w.PutU24(0x200002);
    });
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, six), c));
    EXPECT_EQ(c.kind, 6);
    EXPECT_EQ(c.spell, 43);
    EXPECT_EQ(c.caster, 7);
    EXPECT_EQ(c.firstId, 0x100001);
    EXPECT_EQ(c.secondId, 0x200002);
    EXPECT_EQ(c.target, 0);

    Bytes twelve = {12, 0x0A, 0x0B};
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, twelve), c));
    EXPECT_EQ(c.kind, 12);
    EXPECT_EQ(c.firstByte, 0x0A);
    EXPECT_EQ(c.secondByte, 0x0B);
}

TEST(SpellCommand, BareSubCommandsAndRefusals) {
    // Sub-commands 7 and 8 are accepted but take nothing from the trailing bytes: spell, caster
    // and lastByte stay 0.
    for (uint8_t sub : {7, 8}) {
        Bytes bytes = {sub, 1, 2, 3, 4, 5, 6, 7, 8};
        net::SpellCommand c;
        c.spell = 5;
        c.caster = 5;
        ASSERT_TRUE(net::ReadSpellCommand(Of(153, bytes), c));
        EXPECT_EQ(c.kind, sub);
        EXPECT_EQ(c.spell, 0);
        EXPECT_EQ(c.caster, 0);
        EXPECT_EQ(c.lastByte, 0);
    }
    // These sub-commands are refused, yet the preset spell and target are still cleared.
    for (int sub : {0, 2, 9, 10, 11, 13, 100, 255}) {
        Bytes bytes = {static_cast<uint8_t>(sub), 1, 2, 3, 4, 5, 6, 7, 8};
        net::SpellCommand c;
        c.spell = 5;
        c.target = 6;
        EXPECT_FALSE(net::ReadSpellCommand(Of(153, bytes), c)) << sub;
        EXPECT_EQ(c.kind, 8) << sub;  // reset before the sub-command is looked at
        EXPECT_EQ(c.spell, 0);
        EXPECT_EQ(c.target, 0);
    }
}

TEST(SpellCommand, CutShortFieldsReadEndValues) {
    // Sub-command 5 with only spell bytes 42 and 0: the two missing spell bytes read as 0xFF,
    // giving 0xFFFF002A, and caster, target and lastByte are end values.
    Bytes bytes = {5, 42, 0};
    net::SpellCommand c;
    ASSERT_TRUE(net::ReadSpellCommand(Of(153, bytes), c));
    EXPECT_EQ(c.spell, static_cast<int32_t>(0xFFFF002A));
    EXPECT_EQ(c.caster, 0xFFFFFF);
    EXPECT_EQ(c.target, 0xFFFFFF);
    EXPECT_EQ(c.lastByte, 255);
}

// Every decoder refuses another opcode or too few bytes and leaves its record
// as it was (the combat event and the spell command reset theirs as stated).
TEST(Decoders, RefuseOtherOpcodesAndShortMessages) {
    // Twenty bytes are more than any least count below, so here a refusal can come only from the
    // opcode.
    Bytes full(20, 0x01);
    for (int op = 0; op < 256; ++op) {
        const uint8_t opcode = static_cast<uint8_t>(op);
        net::StartShop shop;
        shop.title = "kept";
        net::SetItem item;
        item.key = 77;
        uint32_t ack = 77;
        net::AttackMode mode;
        mode.object = 77;
        game::Bars bars;
        bars.health = 77;
        net::SpellCommand spell;
        spell.spell = 77;
        net::StatusChange status;
        status.object = 77;

        // Each decoder accepts its own opcode among all 256 and refuses the rest, leaving its
        // preset 77 or "kept" in place.
        EXPECT_EQ(net::ReadStartShop(Of(opcode, full), shop), op == 31);
        EXPECT_EQ(net::ReadSetItem(Of(opcode, full), item), op == 32);
        EXPECT_EQ(net::ReadTransactionAck(Of(opcode, full), ack), op == 36);
        EXPECT_EQ(net::ReadAttackMode(Of(opcode, full), mode), op == 50);
        EXPECT_EQ(net::ReadBars(Of(opcode, full), bars), op == 69);
        EXPECT_EQ(net::ReadSpellCommand(Of(opcode, full), spell), op == 153);
        EXPECT_EQ(net::ReadStatusChange(Of(opcode, full), status), op == 174);
        EXPECT_TRUE(op == 31 || shop.title == "kept") << op;
        EXPECT_TRUE(op == 32 || item.key == 77) << op;
        EXPECT_TRUE(op == 36 || ack == 77u) << op;
        EXPECT_TRUE(op == 50 || mode.object == 77u) << op;
        EXPECT_TRUE(op == 69 || bars.health == 77) << op;
        EXPECT_TRUE(op == 153 || spell.spell == 77) << op;
        EXPECT_TRUE(op == 174 || status.object == 77u) << op;
    }

    struct Least {
        uint8_t opcode;
        size_t count;
    } leasts[] = {{31, 1}, {32, 1}, {36, 1}, {50, 3}, {69, 10}, {153, 1}, {174, 4}};
    // The fewest bytes each opcode accepts: bars need the ten bytes of five 16-bit values, and the
    // status change needs its 24-bit object and status byte, while one byte is enough where later
    // fields can read as end values.
    for (const Least& least : leasts) {
        // Prefixes run up to the least count itself, so the longest one must be accepted and every
        // shorter one refused.
        for (const Bytes& prefix : Prefixes(Bytes(least.count, 0x01))) {
            const Message message = Of(least.opcode, prefix);
            const bool enough = prefix.size() >= least.count;
            net::StartShop shop;
            shop.title = "kept";
            net::SetItem item;
            item.key = 77;
            uint32_t ack = 77;
            net::AttackMode mode;
            mode.object = 77;
            game::Bars bars;
            bars.health = 77;
            net::SpellCommand spell;
            spell.spell = 77;
            net::StatusChange status;
            status.object = 77;
            bool answer = false;
            switch (least.opcode) {
                case 31: answer = net::ReadStartShop(message, shop); break;
                case 32: answer = net::ReadSetItem(message, item); break;
                case 36: answer = net::ReadTransactionAck(message, ack); break;
                case 50: answer = net::ReadAttackMode(message, mode); break;
                case 69: answer = net::ReadBars(message, bars); break;
                case 153: answer = net::ReadSpellCommand(message, spell); break;
                case 174: answer = net::ReadStatusChange(message, status); break;
            }
            EXPECT_EQ(answer, enough) << int(least.opcode) << " with " << prefix.size();
            if (!enough) {
                EXPECT_EQ(shop.title, "kept");
                EXPECT_EQ(item.key, 77);
                EXPECT_EQ(ack, 77u);
                EXPECT_EQ(mode.object, 77u);
                EXPECT_EQ(bars.health, 77);
                // The spell command also keeps 77 when refused for length, so an empty message is
                // turned away before its reset.
                EXPECT_EQ(spell.spell, 77);
                EXPECT_EQ(status.object, 77u);
            }
        }
    }
}

TEST(Decoders, MessagesWithoutDataAreRefused) {
    net::StartShop shop;
    net::SetItem item;
    net::CombatEvent event;
    for (uint8_t opcode : {31, 32, 85, 104, 154, 185}) {
        // A null data pointer is refused even with a nonzero length.
        const Message message{opcode, nullptr, 40};
        EXPECT_FALSE(net::ReadStartShop(message, shop));
        EXPECT_FALSE(net::ReadSetItem(message, item));
        EXPECT_FALSE(net::ReadCombatEvent(message, event));
    }
    EXPECT_EQ(net::ReadServerStringCode(Message{182, nullptr, 5}), 0u);
    EXPECT_FALSE(net::ReadQuestion(Message{82, nullptr, 5}));
}

// Combat events are read against the game state's player object id at +672.
class Combat : public testing::Test {
protected:
    static constexpr uint32_t kPlayer = 0x4321;

    void SetUp() override {
        // game::Addresses is global, so it is saved here and put back in TearDown, keeping the
        // fake game's addresses out of other tests.
        m_saved = game::Addresses;
        game::Addresses = m_game.Addresses();
        game::Write<uint32_t>(m_game.GameState() + 672, kPlayer);
    }
    void TearDown() override { game::Addresses = m_saved; }

    static net::CombatEvent Read(uint8_t opcode, const Bytes& bytes, bool* answer = nullptr) {
        net::CombatEvent event;
        // These values differ from the reset state, so ExpectReset proves the decoder cleared
        // them.
        event.kind = 99;
        event.amount = 99;
        event.missed = true;
        const bool decoded = net::ReadCombatEvent(Of(opcode, bytes), event);
        if (answer) *answer = decoded;
        return event;
    }

    sim::FakeGame m_game;
    game::AddressSlots m_saved;
};

void ExpectReset(const net::CombatEvent& e) {
    // The reset state: ids, kind and flags 0; amount, attackByte and missByte -1.
    EXPECT_EQ(e.kind, 0u);
    EXPECT_EQ(e.subject, 0u);
    EXPECT_EQ(e.source, 0u);
    EXPECT_EQ(e.target, 0u);
    EXPECT_FALSE(e.missed);
    EXPECT_EQ(e.amount, -1);
    EXPECT_EQ(e.attackByte, -1);
    EXPECT_EQ(e.missByte, -1);
    EXPECT_FALSE(e.missFlag);
}

TEST_F(Combat, AttackSwing) {
    bool answer = false;
    // Opcode 85: the 24-bit id is both subject and source, with kind 0 and no amount.
    net::CombatEvent e = Read(85, {0x01, 0x02, 0x03, 6}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(e.kind, 0u);
    EXPECT_EQ(e.subject, 0x030201u);
    EXPECT_EQ(e.source, 0x030201u);
    EXPECT_EQ(e.target, 0u);
    EXPECT_EQ(e.attackByte, 6);
    EXPECT_EQ(e.amount, -1);
    // An attack byte of 255 reads as 7, while 254 passes unchanged.
    EXPECT_EQ(Read(85, {1, 2, 3, 255}).attackByte, 7);
    EXPECT_EQ(Read(85, {1, 2, 3, 254}).attackByte, 254);

    // Three bytes are too few for opcode 85, so it is refused and the record is reset.
    e = Read(85, {1, 2, 3}, &answer);
    EXPECT_FALSE(answer);
    ExpectReset(e);
}

TEST_F(Combat, GotHitAndMissed) {
    bool answer = false;
    // Opcode 154 is kind 1, with the id as subject and target, and needs three bytes.
    net::CombatEvent e = Read(154, {0x10, 0x20, 0x30}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(e.kind, 1u);
    EXPECT_EQ(e.subject, 0x302010u);
    EXPECT_EQ(e.target, 0x302010u);
    EXPECT_EQ(e.source, 0u);
    ExpectReset(Read(154, {0x10, 0x20}, &answer));
    EXPECT_FALSE(answer);

    // Opcode 185 is kind 2: a fourth byte of 1 sets missFlag and missed, the fifth is missByte, a
    // 2 leaves missFlag false, and four bytes are refused.
    e = Read(185, {0x10, 0x20, 0x30, 1, 9}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(e.kind, 2u);
    EXPECT_EQ(e.subject, 0x302010u);
    EXPECT_TRUE(e.missFlag);
    EXPECT_TRUE(e.missed);
    EXPECT_EQ(e.missByte, 9);
    EXPECT_FALSE(Read(185, {0x10, 0x20, 0x30, 2, 9}).missFlag);

    e = Read(185, {0x10, 0x20, 0x30, 1}, &answer);
    EXPECT_FALSE(answer);
    ExpectReset(e);
}

TEST_F(Combat, CombatTextTable) {
    const uint32_t id = 0x0A0B0C;
    struct Case {
        uint8_t type;
        bool answer;
        uint32_t kind, source, target;
        bool missed;
        int32_t amount;
    } cases[] = {
        {1, true, 3, kPlayer, id, false, -300},
        {9, true, 3, kPlayer, id, false, -300},
        {2, true, 4, id, kPlayer, false, -300},
        {3, true, 5, kPlayer, id, true, -1},
        {4, true, 6, id, kPlayer, true, -1},
        {6, true, 7, 0, kPlayer, false, -300},
        {0, false, 0, 0, 0, false, -1},
        {5, false, 0, 0, 0, false, -1},
        {7, false, 0, 0, 0, false, -1},
        {8, false, 0, 0, 0, false, -1},
        {10, false, 0, 0, 0, false, -1},
        {12, false, 0, 0, 0, false, -1},
        {255, false, 0, 0, 0, false, -1},
    };
    // Message 104 carries a type byte, a 24-bit id and a 32-bit amount. Types 1 and 9 give kind 3
    // from the player to the id, and 2 gives kind 4 the other way. Types 3 and 4 give the missed
    // kinds 5 and 6 without an amount, and 6 gives kind 7 to the player with no source. The other
    // types tried are refused.
    for (const Case& c : cases) {
        Bytes bytes = Build([&](net::Writer& w) {
            w.PutByte(c.type);
            w.PutU24(id);
            w.PutU32(static_cast<uint32_t>(-300));
        });
        bool answer = false;
        net::CombatEvent e = Read(104, bytes, &answer);
        EXPECT_EQ(answer, c.answer) << int(c.type);
        EXPECT_EQ(e.subject, id) << int(c.type);  // also when refused
        EXPECT_EQ(e.kind, c.kind) << int(c.type);
        EXPECT_EQ(e.source, c.source) << int(c.type);
        EXPECT_EQ(e.target, c.target) << int(c.type);
        EXPECT_EQ(e.missed, c.missed) << int(c.type);
        EXPECT_EQ(e.amount, c.amount) << int(c.type);
    }
}

TEST_F(Combat, CombatTextCounts) {
    bool answer = true;
    // A type that carries an amount needs 8 bytes.
    net::CombatEvent e = Read(104, {1, 5, 0, 0, 100, 0, 0}, &answer);
    EXPECT_FALSE(answer);
    ExpectReset(e);
    // With the eighth byte present, the amount 100 is read and type 1 gives kind 3.
    e = Read(104, {1, 5, 0, 0, 100, 0, 0, 0}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(e.kind, 3u);
    EXPECT_EQ(e.amount, 100);

    // The others need 4.
    e = Read(104, {3, 5, 0, 0}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(e.kind, 5u);
    EXPECT_TRUE(e.missed);
    EXPECT_EQ(e.amount, -1);
    EXPECT_EQ(e.subject, 5u);
    e = Read(104, {3, 5, 0}, &answer);
    EXPECT_FALSE(answer);
    ExpectReset(e);
}

TEST_F(Combat, WithoutAGameStateThePlayerIsZero) {
    // Zero is written into the game-state pointer, so the player id reads as 0: type 2 gets source
    // 5 and target 0.
    game::Write<uint32_t>(game::Addresses.pGame, 0);
    net::CombatEvent e = Read(104, {2, 5, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(e.kind, 4u);
    EXPECT_EQ(e.source, 5u);
    EXPECT_EQ(e.target, 0u);
    // With the pGame slot itself 0, the player is 0 as well, and the amount still reads.
    game::Addresses.pGame = 0;
    e = Read(104, {1, 5, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(e.source, 0u);
    EXPECT_EQ(e.amount, 1);
}

TEST_F(Combat, OtherOpcodesResetAndRefuse) {
    // Unlike the records in the opcode sweep above, a combat event is reset even for an opcode it
    // does not take.
    for (uint8_t opcode : {0, 84, 86, 103, 105, 153, 184, 186, 255}) {
        bool answer = true;
        ExpectReset(Read(opcode, {1, 2, 3, 4, 5, 6, 7, 8, 9}, &answer));
        EXPECT_FALSE(answer) << int(opcode);
    }
}

// ---- party and guild messages -------------------------------------------------

// A party command's members, as one comparable row.
std::vector<uint32_t> Row(const net::PartyCommand& c) {
    // One vector per command lets a single EXPECT_EQ compare every member and print them all on a
    // mismatch.
    return {c.kind,       c.subCommand, c.id,       c.number,   c.packedHigh, c.packedMiddle,
            c.packedLow,  c.highHalf,   c.lowHalf,  c.lastByte, c.flagA,      c.flagB};
}

TEST(PartyCommand, SubCommands) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<uint32_t> row;  // kind, sub-command, id, number, packed high/middle/low, halves, last byte, flags
        std::string text;
    };
    // Sub-commands 0 to 7 give kinds 1 to 8, except 6 with a nonzero id, which gives 0; 9 and 12
    // give 9 and 10, and 8 and 13 read nothing and give 0. Sub-command 2 holds flagA in bit 3 and
    // flagB in bit 2, so 0x0C sets both and 0x04 sets flagB only.
    const Case cases[] = {
        {"0: id and text", {0, 5, 0, 0, 'A', 'n', 'n', 0}, {1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Ann"},
        {"1: id and text", {1, 6, 0, 0, 0}, {2, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"2: flag bits", {2, 0x0C}, {3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, ""},
        {"2: bit 2 only", {2, 0x04}, {3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, ""},
        {"3: all bits packed", {3, 5, 0, 0, 0xFF, 0xFF}, {4, 3, 5, 0, 1023, 15, 3, 0, 0, 0, 0, 0}, ""},
        {"3: some bits packed", {3, 5, 0, 0, 0x46, 0x00}, {4, 3, 5, 0, 1, 1, 2, 0, 0, 0, 0, 0}, ""},
        {"4: id", {4, 7, 0, 0}, {5, 4, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"5: id and number", {5, 7, 0, 0, 9}, {6, 5, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"6: id 0", {6, 0, 0, 0}, {7, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"6: another id", {6, 5, 0, 0}, {0, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"7: id", {7, 8, 0, 0}, {8, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"9: halves", {9, 1, 0, 0, 52, 0, 18, 0, 3}, {9, 9, 1, 0, 0, 0, 0, 18, 52, 3, 0, 0}, ""},
        {"12: halves", {12, 1, 0, 0, 0xFF, 0xFF, 0x01, 0x00, 4}, {10, 12, 1, 0, 0, 0, 0, 1, 0xFFFF, 4, 0, 0}, ""},
        {"8: nothing", {8, 1, 2, 3}, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"13: nothing", {13}, {0, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"cut short: end values", {5, 7}, {6, 5, 0xFFFF07, 255, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"empty: sub-command 255", {}, {0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        net::PartyCommand command;
        command.text = "stale";
        command.number = 77;
        // Sub-command 3 splits a 16-bit value into 10, 4 and 2 bits: 0x0046 gives high 0x46 >> 6 =
        // 1, middle (0x46 >> 2) & 15 = 1, and low 0x46 & 3 = 2. Sub-commands 9 and 12 read the
        // first 16 bits into lowHalf, the next into highHalf, then lastByte. "stale" and 77 are
        // cleared where unset, and {5, 7} reads id 0xFFFF07 and number 255.
        ASSERT_TRUE(net::ReadPartyCommand(Of(166, c.bytes), command)) << c.what;
        EXPECT_EQ(Row(command), c.row) << c.what;
        EXPECT_EQ(command.text, c.text) << c.what;
    }
}

TEST(GuildMember, FlagCases) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t kind;
        bool hasName, hasRank, hasOnline;
        std::string name;
        uint32_t rank;
        bool online, second;
    };
    // Flag bit 0 gives kind 0, a full entry, and wins over bit 1; bit 1 alone gives kind 1 with no
    // fields. Otherwise kind 2 reads only the fields flagged, 0x04 name, 0x08 rank and 0x10
    // online, so 0x14 reads name and online.
    const Case cases[] = {
        {"a full entry", {0x01, 5, 0, 0, 'B', 'o', 'b', 0, 3, 1, 1}, 0, true, true, true, "Bob", 3, true, true},
        {"bit 0 wins over bit 1", {0x03, 5, 0, 0, 'B', 0, 2, 0, 0}, 0, true, true, true, "B", 2, false, false},
        {"removed", {0x02, 5, 0, 0, 'B', 0}, 1, false, false, false, "", 0, false, false},
        {"name and online", {0x14, 5, 0, 0, 'B', 'o', 'b', 0, 1}, 2, true, false, true, "Bob", 0, true, false},
        {"rank only", {0x08, 5, 0, 0, 4}, 2, false, true, false, "", 4, false, false},
        {"no fields", {0x00, 5, 0, 0}, 2, false, false, false, "", 0, false, false},
        {"a full entry cut short", {0x01, 5, 0, 0}, 0, true, true, true, "", 255, true, true},
    };
    for (const Case& c : cases) {
        net::GuildMemberUpdate update;
        update.name = "stale";
        // A full entry cut short after the id reads an empty name, rank 255, and both flags true
        // from 0xFF.
        ASSERT_TRUE(net::ReadGuildMember(Of(179, c.bytes), update)) << c.what;
        EXPECT_EQ(update.kind, c.kind) << c.what;
        EXPECT_EQ(update.memberId, 5u) << c.what;
        EXPECT_EQ(update.hasName, c.hasName) << c.what;
        EXPECT_EQ(update.hasRank, c.hasRank) << c.what;
        EXPECT_EQ(update.hasOnline, c.hasOnline) << c.what;
        EXPECT_EQ(update.name, c.name) << c.what;
        EXPECT_EQ(update.rank, c.rank) << c.what;
        EXPECT_EQ(update.online, c.online) << c.what;
        EXPECT_EQ(update.secondFlag, c.second) << c.what;
    }
    net::GuildMemberUpdate update;
    ASSERT_TRUE(net::ReadGuildMember(Of(179, {}), update));
    EXPECT_EQ(update.memberId, 0xFFFFFFu) << "an empty message reads end values";
    EXPECT_EQ(update.kind, 0u) << "a flags byte of 255 has bit 0";
}

TEST(GuildMotd, ReplacesTheText) {
    std::string motd = "old";
    // The text stops at the zero byte, so the trailing 'x' is ignored; an empty message clears it.
    ASSERT_TRUE(net::ReadGuildMotd(Of(180, {'M', 'e', 'e', 't', 0, 'x'}), motd));
    EXPECT_EQ(motd, "Meet");
    ASSERT_TRUE(net::ReadGuildMotd(Of(180, {}), motd));
    EXPECT_EQ(motd, "");
}

TEST(PartyAndGuild, OtherOpcodesLeaveTheRecords) {
    const Bytes bytes = {1, 5, 0, 0, 'B', 0, 1, 1, 1};
    for (int op = 0; op < 256; ++op) {
        const uint8_t opcode = static_cast<uint8_t>(op);
        net::PartyCommand command;
        command.text = "kept";
        net::GuildMemberUpdate update;
        update.name = "kept";
        std::string motd = "kept";
        EXPECT_EQ(net::ReadPartyCommand(Of(opcode, bytes), command), opcode == 166) << op;
        EXPECT_EQ(net::ReadGuildMember(Of(opcode, bytes), update), opcode == 179) << op;
        EXPECT_EQ(net::ReadGuildMotd(Of(opcode, bytes), motd), opcode == 180) << op;
        EXPECT_EQ(command.text, opcode == 166 ? "B" : "kept") << op;
        EXPECT_EQ(update.name, opcode == 179 ? "B" : "kept") << op;
        // As a message of the day, these bytes stop at the zero at index 2, giving "\x01\x05"; as
        // a party command they are sub-command 1 with text "B", and as a guild update a full entry
        // named "B".
        EXPECT_EQ(motd, opcode == 180 ? std::string("\x01\x05") : "kept") << op;
    }
}

}  // namespace
