/*
 * Checks the server and client opcode name tables and their lookups. Every row in each table must
 * have a non-empty name, and the opcodes must rise strictly. Named opcodes map to fixed strings
 * for each direction, and opcodes without a row give nullptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/net/opcodes.h"

namespace {

using namespace ashen::net;

// A strict less-than between neighbours rejects both a descending pair and a repeated opcode in
// one check; the name is streamed so a failure shows which row broke the order.
template <typename Rows>
void ExpectAscendingAndNamed(const Rows& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_NE(rows[i].name, nullptr);
        EXPECT_GT(std::strlen(rows[i].name), 0u);
        if (i > 0) {
            EXPECT_LT(rows[i - 1].opcode, rows[i].opcode) << rows[i].name;
        }
    }
}

TEST(MessageNames, TablesAreAscendingWithoutRepeats) {
    ExpectAscendingAndNamed(ServerMessageNames);
    ExpectAscendingAndNamed(ClientMessageNames);
}

TEST(MessageNames, ServerNames) {
    struct Case {
        uint8_t opcode;
        const char* name;
    } cases[] = {{1, "VersionNum"},   {31, "StartShop"},  {32, "SetItem"},      {69, "Projectile"},
                 {85, "Attack"},      {104, "CombatText"}, {147, "Say2"},       {153, "SpellCommand"},
                 {154, "GotHit"},     {174, "ChangeStatus"}, {182, "ServerString"}, {185, "Missed"},
                 {187, "ProtocolDebuggingClient"}, {191, "Popup"}};
    for (const Case& c : cases) {
        const char* name = ServerMessageName(c.opcode);
        // The opcode is printed as int so a uint8_t failure shows a number rather than a raw
        // character.
        ASSERT_NE(name, nullptr) << int(c.opcode);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(MessageNames, ClientNames) {
    EXPECT_STREQ(ClientMessageName(10), "EnterGame");
    EXPECT_STREQ(ClientMessageName(147), "Say");
    EXPECT_STREQ(ClientMessageName(188), "SetProtectionMode");
    // The same opcode is named differently by the two sides.
    EXPECT_STREQ(ServerMessageName(36), "ShopTransactionAck");
    EXPECT_STREQ(ClientMessageName(36), "ShopTransaction");
}

TEST(MessageNames, UnknownOpcodesHaveNoName) {
    // Opcodes 1 and 187 have server names above but give nullptr on the client side, so each
    // lookup searches only its own table.
    for (uint8_t opcode : {0, 7, 13, 116, 192, 255}) EXPECT_EQ(ServerMessageName(opcode), nullptr) << int(opcode);
    for (uint8_t opcode : {0, 1, 11, 187, 255}) EXPECT_EQ(ClientMessageName(opcode), nullptr) << int(opcode);
}

}  // namespace
