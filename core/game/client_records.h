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
inline constexpr uintptr_t kObjectWord84 = 84;
inline constexpr uintptr_t kObjectLevel = 88;
inline constexpr uintptr_t kObjectAttackable = 172;  // byte
inline constexpr uintptr_t kObjectStatus = 216;  // the status marker, as the game state's
inline constexpr uintptr_t kObjectWord220 = 220;
inline constexpr uintptr_t kObjectEquipment = 224;  // pointer to 14 words
inline constexpr uintptr_t kObjectSecondText = 240;  // ClientString
inline constexpr uintptr_t kObjectName = 264;  // ClientString
inline constexpr uintptr_t kObjectWord280 = 280;
inline constexpr uintptr_t kObjectStatusText = 288;  // ClientString
inline constexpr uintptr_t kObjectRecordBytes = 320;

// Bits of the object's flag word.
inline constexpr uint32_t kFlagListed = 1u << 0;
inline constexpr uint32_t kFlagInContainer = 1u << 2;
inline constexpr uint32_t kFlagBit5 = 1u << 5;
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
inline constexpr uintptr_t kGameHealth = 704;
inline constexpr uintptr_t kGameMaxHealth = 708;
inline constexpr uintptr_t kGameWeight = 712;
inline constexpr uintptr_t kGameWord716 = 716;
inline constexpr uintptr_t kGameWords740 = 740;  // four words
inline constexpr uintptr_t kGameWord760 = 760;
inline constexpr uintptr_t kGameStatus = 908;  // 1 "AFK", 2 "LFP", 3 "LFG", 4 own text
inline constexpr uintptr_t kGameLevel = 1216;
inline constexpr uintptr_t kGameExperience = 1220;
inline constexpr uintptr_t kGameWord1236 = 1236;
inline constexpr uintptr_t kGameAttributes = 1240;  // four blocks of 16 bytes
inline constexpr uintptr_t kGameAttributeBytes = 16;
inline constexpr uintptr_t kGameCarryNumber = 1248;  // the first block's third number
inline constexpr uintptr_t kGameAttributeExtra = 1304;
inline constexpr uintptr_t kGameStamina = 1308;
inline constexpr uintptr_t kGameFifthBar = 1312;
inline constexpr uintptr_t kGameMaxStamina = 1316;
inline constexpr uintptr_t kGamePairFirsts = 1396;  // eleven words
inline constexpr uintptr_t kGamePairSeconds = 1456;  // eleven words
inline constexpr uintptr_t kGameWords1512 = 1512;  // five words
inline constexpr uintptr_t kGamePoisoned = 1536;  // byte
inline constexpr uintptr_t kGameDiseased = 1537;  // byte
inline constexpr uintptr_t kGameEquipment = 1336;  // 14 object ids
inline constexpr uintptr_t kGameRightHand = 1360;
inline constexpr uintptr_t kGameTargetingKind = 1644;
inline constexpr uintptr_t kGameTargeting = 1648;
inline constexpr uintptr_t kGameFlag1660 = 1660;
inline constexpr uintptr_t kGameChosenSpell = 1676;
inline constexpr uintptr_t kGameDead = 1700;
inline constexpr uintptr_t kGameCursorBusy = 1848;
inline constexpr uintptr_t kGameWord1960 = 1960;
inline constexpr uintptr_t kGameFlag1964 = 1964;  // byte
inline constexpr uintptr_t kGameWord1976 = 1976;
inline constexpr uintptr_t kGameStateBytes = 2048;
inline constexpr int kPairCount = 11;

// The guild block inside the game state.
inline constexpr uintptr_t kGuildName = 768;  // ClientString
inline constexpr uintptr_t kGuildTag = 792;  // ClientString
inline constexpr uintptr_t kGuildMotd = 816;  // ClientString
inline constexpr uintptr_t kGuildNumber = 848;
inline constexpr uintptr_t kGuildLevel = 852;
inline constexpr uintptr_t kGuildExperience = 856;  // 64-bit
inline constexpr uintptr_t kGuildNextLevel = 864;  // 64-bit
inline constexpr uintptr_t kGuildLevelStart = 872;  // 64-bit
inline constexpr uintptr_t kGuildRanks = 880;  // ordered map: rank number -> name
inline constexpr uintptr_t kGuildMembers = 888;  // ordered map: member id -> member
inline constexpr uintptr_t kGuildIn = 896;  // byte
inline constexpr uintptr_t kGuildOwnRank = 904;

// ---- the client's ordered map: the map's first word points at its head node
inline constexpr uintptr_t kMapNodeLeft = 0;  // for the head: the first node in key order
inline constexpr uintptr_t kMapNodeParent = 4;
inline constexpr uintptr_t kMapNodeRight = 8;
inline constexpr uintptr_t kMapNodeIsNil = 13;  // byte: non-zero for the head
inline constexpr uintptr_t kMapNodeKey = 16;
inline constexpr uintptr_t kMapNodeValue = 20;
// Values of the guild's maps, as offsets from the node.
inline constexpr uintptr_t kRankNodeName = 20;  // ClientString
inline constexpr uintptr_t kMemberNodeId = 20;
inline constexpr uintptr_t kMemberNodeName = 24;  // ClientString
inline constexpr uintptr_t kMemberNodeRank = 48;
inline constexpr uintptr_t kMemberNodeOnline = 52;  // byte
inline constexpr uintptr_t kMemberNodeBytes = 56;

// ---- ClientView: the view (pView)
inline constexpr uintptr_t kViewDrawSentinel = 16;
inline constexpr uintptr_t kViewDrawCount = 20;
inline constexpr uintptr_t kViewCombatTarget = 248;
inline constexpr uintptr_t kViewMap = 300;
inline constexpr uintptr_t kViewFlagA = 304;  // two flag words after the map number
inline constexpr uintptr_t kViewFlagB = 308;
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

// ---- the spell book block (pSpells): spell records by number, the cast and the rune bar
inline constexpr uintptr_t kSpellRecords = 8;
inline constexpr uintptr_t kSpellStride = 648;
inline constexpr int32_t kMostSpellNumber = 511;
inline constexpr uintptr_t kSpellCasting = 331784;
inline constexpr uintptr_t kRuneBarSlots = 331792;
inline constexpr uintptr_t kRuneTypes = 331800;  // slot s at + 4 (s - 1)
inline constexpr uintptr_t kRuneCounts = 331840;
inline constexpr uintptr_t kSpellInProgress = 331916;
inline constexpr uintptr_t kSpellBookBytes = 331920;
inline constexpr int kRuneSlotCount = 9;
// A spell record.
inline constexpr uintptr_t kSpellNumber = 0;
inline constexpr uintptr_t kSpellName = 4;  // up to 32 characters
inline constexpr uintptr_t kSpellDescription = 36;  // up to 512 characters
inline constexpr uintptr_t kSpellFlag = 628;
inline constexpr unsigned kSpellNameMost = 32;
inline constexpr unsigned kSpellDescriptionMost = 512;

// ---- the party panel (pPartyGump) and its circular list of entries
inline constexpr uintptr_t kPartyHead = 340;
inline constexpr uintptr_t kPartyCount = 344;
inline constexpr uintptr_t kPartyIn = 373;  // byte
inline constexpr uintptr_t kPartyOptions = 374;  // four bytes
inline constexpr uintptr_t kPartyPanelBytes = 380;
inline constexpr uintptr_t kPartyNodeNext = 0;
inline constexpr uintptr_t kPartyNodeEntry = 8;
inline constexpr uintptr_t kPartyNodeBytes = 12;
// A party entry.
inline constexpr uintptr_t kPartyEntryId = 0;
inline constexpr uintptr_t kPartyEntryName = 4;  // up to 48 characters
inline constexpr uintptr_t kPartyEntryBar = 52;  // 16-bit
inline constexpr uintptr_t kPartyEntrySecondBar = 54;  // 16-bit
inline constexpr uintptr_t kPartyEntryX = 60;
inline constexpr uintptr_t kPartyEntryY = 64;
inline constexpr uintptr_t kPartyEntryMap = 68;
inline constexpr uintptr_t kPartyEntryWords = 72;  // three words
inline constexpr uintptr_t kPartyEntryArrived = 84;  // the tick count when it arrived
inline constexpr uintptr_t kPartyEntryBytes = 88;
inline constexpr unsigned kPartyNameMost = 48;
inline constexpr int kMostPartyEntries = 64;

// ---- the shop window (pDragBlockerA/pShopBox): a ClientWindow with these fields
inline constexpr uintptr_t kShopControls = 36;  // a chain of windows linked by kWindowNext
inline constexpr uintptr_t kShopTitle = 324;  // up to 64 characters
inline constexpr uintptr_t kShopNumber = 388;
inline constexpr uintptr_t kShopAmount = 392;
inline constexpr uintptr_t kShopCurrency = 396;
inline constexpr uintptr_t kShopNormalFlag = 400;  // byte
inline constexpr uintptr_t kShopFlag = 401;  // byte
inline constexpr uintptr_t kShopOtherList = 404;
inline constexpr uintptr_t kShopPvPWares = 432;
inline constexpr uintptr_t kShopWares = 440;
inline constexpr uintptr_t kShopSecondWares = 444;
inline constexpr uintptr_t kShopWindowBytes = 448;
inline constexpr unsigned kShopTitleMost = 64;
inline constexpr uint32_t kShopHiddenControlId = 0x7A00;
// A ware list and its 28-byte entries.
inline constexpr uintptr_t kWareEntries = 156;
inline constexpr uintptr_t kWareStride = 28;
inline constexpr uintptr_t kWareCount = 1944;
inline constexpr uintptr_t kWareListNumber = 1968;
inline constexpr uintptr_t kWareListBytes = 1972;
inline constexpr uintptr_t kWarePrice = 0;  // 32-bit float
inline constexpr uintptr_t kWareNumber = 4;
inline constexpr uintptr_t kWareId = 8;
inline constexpr uintptr_t kWareType = 12;
inline constexpr uintptr_t kWareFlag = 16;
inline constexpr uintptr_t kWareOtherFlag = 20;
inline constexpr int kMostWares = 64;

// ---- the quest log (pQuestLog), its quest records and their stages
inline constexpr uintptr_t kQuestLogFlag = 0;  // byte
inline constexpr uintptr_t kQuestLogMap = 20;  // an ordered map: key, then a quest record pointer
inline constexpr uintptr_t kQuestLogCount = 24;
inline constexpr uintptr_t kQuestLogCurrent = 28;
inline constexpr uintptr_t kQuestLogBytes = 32;
inline constexpr uintptr_t kQuestName = 0;  // up to 64 characters
inline constexpr uintptr_t kQuestId = 64;
inline constexpr uintptr_t kQuestStagesFirst = 92;  // an array of stage record pointers
inline constexpr uintptr_t kQuestStagesEnd = 96;
inline constexpr uintptr_t kQuestStage = 104;
inline constexpr uintptr_t kQuestActive = 109;  // byte
inline constexpr uintptr_t kQuestBytes = 112;
inline constexpr unsigned kQuestNameMost = 64;
inline constexpr int32_t kQuestFinishedStage = 255;
inline constexpr uintptr_t kStageNumber = 0;
inline constexpr uintptr_t kStageMark = 4;
inline constexpr uintptr_t kStageWord8 = 8;
inline constexpr uintptr_t kStageWord12 = 12;
inline constexpr uintptr_t kStageWord20 = 20;
inline constexpr uintptr_t kStageWord24 = 24;
inline constexpr uintptr_t kStageWord28 = 28;
inline constexpr uintptr_t kStageType = 36;
inline constexpr uintptr_t kStageText = 44;  // ClientString
inline constexpr uintptr_t kStageTextsFirst = 68;  // an array of ClientStrings
inline constexpr uintptr_t kStageTextsEnd = 72;
inline constexpr uintptr_t kStageBytes = 76;
inline constexpr uintptr_t kMostStageListBytes = 4099;
inline constexpr uintptr_t kMostTextListBytes = 1559;

// ---- the map manager (pMapMgr), its circular list of maps and a map record
inline constexpr uintptr_t kMapMgrHead = 16;  // the list's head entry
inline constexpr uintptr_t kMapMgrCount = 48;
inline constexpr uintptr_t kMapEntryNext = 0;
inline constexpr uintptr_t kMapEntryNumber = 8;
inline constexpr uintptr_t kMapEntryRecord = 12;
inline constexpr uintptr_t kMapEntryBytes = 16;
inline constexpr uintptr_t kMapWidth = 16;   // chunks
inline constexpr uintptr_t kMapHeight = 20;  // chunks
inline constexpr uintptr_t kMapChunks = 68;  // ints, one per chunk, row by row; above 0 a loaded chunk's id
inline constexpr uintptr_t kMapChunkFlags = 76;  // bytes, one per chunk; may be null
inline constexpr uintptr_t kMapName = 80;        // ClientString
inline constexpr uintptr_t kMapRecordBytes = 104;
// The tile-type table (pTileTable) and its 160-byte records.
inline constexpr uintptr_t kTileTableFirst = 8;
inline constexpr uintptr_t kTileTableEnd = 12;
inline constexpr uintptr_t kTileTypeStride = 160;
inline constexpr uintptr_t kTileTypeName = 12;  // ClientString
inline constexpr uintptr_t kTileTypeWalkClass = 40;
inline constexpr uintptr_t kTileTypeBlocked = 133;  // byte
inline constexpr uintptr_t kTileTypeFlag134 = 134;  // byte
// A chunk: 16 x 16 tiles, row by row.
inline constexpr int32_t kChunkTiles = 16;
inline constexpr int32_t kChunkEntries = kChunkTiles * kChunkTiles;
// Bounds of the walks over the client's lists and trees.
inline constexpr int kMostListEntries = 65536;  // object list, draw list
inline constexpr int kMostWindows = 4096;  // the game state's window list
inline constexpr int kMostChildren = 1024;  // children or items of one window
inline constexpr int kMostWindowDepth = 16;
inline constexpr int kMostMapNodes = 4096;  // nodes of an ordered map, and steps of one descent or climb
inline constexpr int kMostGameMaps = 4096;  // entries of the map manager's list

}  // namespace ashen::game
