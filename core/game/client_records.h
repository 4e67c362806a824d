// The game client's records as the readers find them: each field read, as an
// offset from the record's start. The records are the client's; the readers
// reach them through the pointer addresses of the address table.
#pragma once

#include <cstdint>

namespace ashen::game {

// ---- the client record (pClient)
inline constexpr uintptr_t kClientConnection = 12;
inline constexpr uint32_t kConnectedInGame = 2;

// ---- the application record (pApp)
inline constexpr uintptr_t kAppServerName = 3614;  // up to 32 characters
inline constexpr uintptr_t kAppCharacterName = 6748;  // up to 64 characters
inline constexpr uintptr_t kAppText6920 = 6920;  // pointer to a zero-terminated text
inline constexpr unsigned kServerNameMost = 32;
inline constexpr unsigned kCharacterNameMost = 64;

// ---- ClientObject: an object record
inline constexpr uintptr_t kObjectId = 4;
inline constexpr uintptr_t kObjectTypeId = 8;
inline constexpr uintptr_t kObjectX = 12;  // for an object in a container: its slot there
inline constexpr uintptr_t kObjectY = 16;
inline constexpr uintptr_t kObjectMap = 20;
inline constexpr uintptr_t kObjectHealth = 24;
inline constexpr uintptr_t kObjectMaxHealth = 28;
inline constexpr uintptr_t kObjectFlags = 36;
inline constexpr uintptr_t kObjectWord40 = 40;
inline constexpr uintptr_t kObjectStanding = 48;
inline constexpr uintptr_t kObjectWord52 = 52;
inline constexpr uintptr_t kObjectStack = 64;
inline constexpr uintptr_t kObjectContainer = 80;
inline constexpr uintptr_t kObjectLevel = 88;
inline constexpr uintptr_t kObjectAttackable = 172;  // byte
inline constexpr uintptr_t kObjectWord220 = 220;
inline constexpr uintptr_t kObjectEquipment = 224;  // pointer to 14 words
inline constexpr uintptr_t kObjectSecondText = 240;  // ClientString
inline constexpr uintptr_t kObjectName = 264;  // ClientString
inline constexpr uintptr_t kObjectRecordBytes = 320;

// Bits of the object's flag word.
inline constexpr uint32_t kFlagListed = 1u << 0;
inline constexpr uint32_t kFlagInContainer = 1u << 2;
inline constexpr uint32_t kFlagNotUsable = 1u << 8;
inline constexpr uint32_t kFlagNotAttackable = 1u << 12;
inline constexpr uint32_t kFlagBit23 = 1u << 23;
inline constexpr uint32_t kFlagBit24 = 1u << 24;
inline constexpr uint32_t kFlagMobile = 1u << 29;
inline constexpr uint32_t kFlagCharacter = 1u << 30;

// ---- the object manager (pObjectMgr) and its circular list
inline constexpr uintptr_t kObjectMgrSentinel = 16;
inline constexpr uintptr_t kObjectMgrCount = 20;
inline constexpr uintptr_t kNodeNext = 0;
inline constexpr uintptr_t kNodeId = 8;
inline constexpr uintptr_t kNodeRecord = 12;

// ---- ClientGameState: the game state (pGame)
inline constexpr uintptr_t kGameWindowList = 36;
inline constexpr uintptr_t kGameCharacterId = 672;
inline constexpr uintptr_t kGameWorldId = 676;
inline constexpr uintptr_t kGameFighting = 680;
inline constexpr uintptr_t kGameLevel = 1216;
inline constexpr uintptr_t kGameAttributes = 1240;  // four blocks of 16 bytes
inline constexpr uintptr_t kGameAttributeExtra = 1304;
inline constexpr uintptr_t kGameEquipment = 1336;  // 14 object ids
inline constexpr uintptr_t kGameRightHand = 1360;
inline constexpr uintptr_t kGameTargetingKind = 1644;
inline constexpr uintptr_t kGameTargeting = 1648;
inline constexpr uintptr_t kGameFlag1660 = 1660;
inline constexpr uintptr_t kGameChosenSpell = 1676;
inline constexpr uintptr_t kGameCursorBusy = 1848;
inline constexpr uintptr_t kGameStateBytes = 2048;

// ---- ClientView: the view (pView)
inline constexpr uintptr_t kViewDrawSentinel = 16;
inline constexpr uintptr_t kViewDrawCount = 20;
inline constexpr uintptr_t kViewCombatTarget = 248;
inline constexpr uintptr_t kViewCentreX = 312;
inline constexpr uintptr_t kViewCentreY = 316;
inline constexpr uintptr_t kViewWidth = 336;  // tiles
inline constexpr uintptr_t kViewHeight = 340;
inline constexpr uintptr_t kViewBytes = 512;
// A node of the draw list and its sprite.
inline constexpr uintptr_t kDrawNodeNext = 0;
inline constexpr uintptr_t kDrawNodeSprite = 12;
inline constexpr uintptr_t kSpriteObject = 8;
inline constexpr uintptr_t kSpriteX = 12;
inline constexpr uintptr_t kSpriteY = 16;
inline constexpr uintptr_t kSpriteKind = 24;
inline constexpr uintptr_t kSpriteLeft = 80;
inline constexpr uintptr_t kSpriteTop = 84;
inline constexpr uintptr_t kSpriteRight = 88;
inline constexpr uintptr_t kSpriteBottom = 92;
inline constexpr uintptr_t kSpriteBytes = 96;
// An image record of the image cache (pImageCache; the client's lookup takes
// the cache + 4 as its object).
inline constexpr uintptr_t kImageCacheLookup = 4;
inline constexpr uintptr_t kImageLeftWidth = 4;
inline constexpr uintptr_t kImageTopHeight = 8;

// ---- ClientTypeDef: a type definition (fnTypeTableGetDef)
inline constexpr uintptr_t kTypeKeyName = 0;  // 32 bytes
inline constexpr uintptr_t kTypeDisplayName = 32;
inline constexpr uintptr_t kTypeDescription = 64;  // 128 bytes
inline constexpr uintptr_t kTypeWord192 = 192;
inline constexpr uintptr_t kTypeWord196 = 196;
inline constexpr uintptr_t kTypeClass = 204;
inline constexpr uintptr_t kTypeFlags = 208;
inline constexpr uintptr_t kTypeRequiredSkill = 220;
inline constexpr uintptr_t kTypeWord232 = 232;
inline constexpr uintptr_t kTypeWord236 = 236;
inline constexpr uintptr_t kTypeRequiredLevel = 240;
inline constexpr uintptr_t kTypeAttribute1 = 244;
inline constexpr uintptr_t kTypeAttribute3 = 248;
inline constexpr uintptr_t kTypeAttribute2 = 252;
inline constexpr uintptr_t kTypeAttribute4 = 256;
inline constexpr uintptr_t kTypeContainerNumber = 268;
inline constexpr uintptr_t kTypeWord272 = 272;
inline constexpr uintptr_t kTypeDistance = 308;
inline constexpr uintptr_t kTypeSlotMask = 332;  // 16-bit
inline constexpr uintptr_t kTypeSecondMask = 334;  // 16-bit
inline constexpr uintptr_t kTypeExpansion = 356;
inline constexpr uintptr_t kTypeWeaponKind = 364;
inline constexpr uintptr_t kTypeWord368 = 368;
inline constexpr uintptr_t kTypeNumber376 = 376;  // 64-bit float
inline constexpr uintptr_t kTypeWord384 = 384;
inline constexpr uintptr_t kTypeWord388 = 388;
inline constexpr uintptr_t kTypeDamageType = 392;
inline constexpr uintptr_t kTypeWord396 = 396;
inline constexpr uintptr_t kTypeWeaponFractions = 416;  // 12 64-bit floats
inline constexpr uintptr_t kTypeArmorFractions = 536;  // 12 64-bit floats
inline constexpr uintptr_t kTypeWord664 = 664;
inline constexpr uintptr_t kTypeWord668 = 668;
inline constexpr uintptr_t kTypeWord672 = 672;
inline constexpr uintptr_t kTypeWord708 = 708;
inline constexpr uintptr_t kTypeRecordBytes = 712;
inline constexpr unsigned kTypeKeyNameMost = 32;
inline constexpr unsigned kTypeDescriptionMost = 128;

// Classes of a type definition.
inline constexpr int32_t kClassNpc = 2;
inline constexpr int32_t kClassAmmo = 3;
inline constexpr int32_t kClassWeapon = 4;
inline constexpr int32_t kClassArmor = 5;
inline constexpr int32_t kClass11 = 11;
// Bits of the type flags.
inline constexpr uint32_t kTypeFlagContainer = 1u << 0;
inline constexpr uint32_t kTypeFlagStackable = 1u << 3;
inline constexpr uint32_t kTypeFlag15 = 1u << 15;
inline constexpr uint32_t kTypeFlag21 = 1u << 21;

// ---- ClientWindow: an interface window
inline constexpr uintptr_t kWindowClass = 0;
inline constexpr uintptr_t kWindowNext = 4;  // in the game state's window list
inline constexpr uintptr_t kWindowSibling = 8;
inline constexpr uintptr_t kWindowControlId = 32;
inline constexpr uintptr_t kWindowFirstChild = 40;
inline constexpr uintptr_t kWindowParent = 48;
inline constexpr uintptr_t kWindowHidden = 56;
inline constexpr uintptr_t kWindowLeft = 72;
inline constexpr uintptr_t kWindowTop = 76;
inline constexpr uintptr_t kWindowRight = 80;  // inclusive
inline constexpr uintptr_t kWindowBottom = 84;  // inclusive
inline constexpr uintptr_t kWindowTopFrame = 184;
inline constexpr uintptr_t kWindowLeftFrame = 196;
// A container window (class CContainerGUI) and the nodes of its item list.
inline constexpr uintptr_t kContainerId = 324;
inline constexpr uintptr_t kContainerHovered = 328;
inline constexpr uintptr_t kContainerItems = 364;
inline constexpr uintptr_t kWindowBytes = 368;
inline constexpr uintptr_t kItemNodeNext = 4;
inline constexpr uintptr_t kItemNodeObject = 16;
// Container ids that belong to no object.
inline constexpr uint32_t BankContainerId = 2000000000u;
inline constexpr uint32_t SharedBankContainerId = 2000000001u;

// ---- the window manager (pDispatcher/pWindowMgr) and the mouse (pMouse/pCursor)
inline constexpr uintptr_t kManagerFront = 28;
inline constexpr uintptr_t kManagerMouseHolder = 32;
inline constexpr uintptr_t kManagerTopLevel = 40;  // sentinel of the top-level list
inline constexpr uintptr_t kManagerReady = 44;
inline constexpr uintptr_t kTopLevelLast = 4;  // the sentinel's last node
inline constexpr uintptr_t kTopLevelWindow = 8;  // a node's window
inline constexpr uintptr_t kMouseX = 52;
inline constexpr uintptr_t kMouseY = 56;

// ---- the conversation window (pConversation)
inline constexpr uintptr_t kConversationLastLine = 332;
inline constexpr uintptr_t kConversationLines = 336;
inline constexpr uintptr_t kConversationChoices = 132432;
inline constexpr uintptr_t kConversationSpeaker = 135528;
inline constexpr uintptr_t kConversationBytes = 135592;
inline constexpr uintptr_t kConversationTextStride = 516;
inline constexpr int kConversationMostLines = 256;
inline constexpr int kConversationChoiceCount = 6;
inline constexpr unsigned kConversationTextMost = 512;
inline constexpr unsigned kConversationSpeakerMost = 64;
inline constexpr uint32_t kChoiceControlId = 452;  // + choice number

// ---- small boxes, followers and the connection menu
inline constexpr uintptr_t kMessageBoxWord = 340;
inline constexpr uintptr_t kRangeBoxFirst = 332;
inline constexpr uintptr_t kRangeBoxSecond = 336;
inline constexpr int kFollowerCount = 4;
inline constexpr uintptr_t kFollowerStride = 88;
inline constexpr uintptr_t kFollowerId = 0;
inline constexpr uintptr_t kFollowerWord72 = 72;
inline constexpr uintptr_t kFollowerWord76 = 76;
inline constexpr uintptr_t kFollowerWord80 = 80;
inline constexpr uintptr_t kFollowerFlag = 84;
inline constexpr uintptr_t kMenuClass = 0;
inline constexpr uintptr_t kMenuCharacters = 348;
inline constexpr uintptr_t kMenuCharacterStride = 268;
inline constexpr int kMenuCharacterCount = 4;
inline constexpr uintptr_t kMenuCharacterWord = 40;
inline constexpr unsigned kMenuCharacterNameMost = 32;
inline constexpr uintptr_t kMenuBytes = kMenuCharacters + kMenuCharacterStride * kMenuCharacterCount;

// ---- the skill table (pSkillTable): 256 records
inline constexpr int kSkillCount = 256;
inline constexpr uintptr_t kSkillStride = 392;
inline constexpr uintptr_t kSkillName = 4;  // up to 64 characters
inline constexpr uintptr_t kSkillIcon = 112;
inline constexpr uintptr_t kSkillLevel = 380;
inline constexpr uintptr_t kSkillBonus = 384;
inline constexpr uintptr_t kSkillExperience = 388;
inline constexpr unsigned kSkillNameMost = 64;

// Bounds of the walks over the client's lists and trees.
inline constexpr int kMostListEntries = 65536;  // object list, draw list
inline constexpr int kMostWindows = 4096;  // the game state's window list
inline constexpr int kMostChildren = 1024;  // children or items of one window
inline constexpr int kMostWindowDepth = 16;

}  // namespace ashen::game
