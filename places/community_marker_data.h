// The community-map table as the build generates it from data/: one flat row
// per marker, whose lists are runs of rows in the four list tables, and the
// record of where the table comes from. CommunityMarkers() joins them up.
#pragma once

#include <cstdint>
#include <span>

#include "places/community_markers.h"

namespace ashen::places {

struct CommunityMarkerRow {
    const char* id;
    int32_t map;
    int32_t kind;
    const char* layer;
    const char* key;
    const char* name;
    const char* title;
    const char* alias;
    const char* region;
    const char* area;
    const char* currency;
    const char* description;
    const char* details;
    const char* bonus;
    const char* image;
    int32_t placeholder;
    int32_t firstPoint;  // the row's points: pointCount rows from firstPoint
    int32_t pointCount;
    int32_t firstFeature;
    int32_t featureCount;
    int32_t firstLink;
    int32_t linkCount;
    int32_t firstQuest;
    int32_t questCount;
    int32_t passage;
    int32_t passageMap;
    int32_t passageX;
    int32_t passageY;
    const char* pairedId;
    const char* sourceFile;
    int32_t sourceIndex;
    const char* pairLabel;
};

extern const std::span<const CommunityMarkerRow> g_communityMarkerRows;
extern const std::span<const MarkerPoint> g_communityMarkerPoints;
extern const std::span<const MarkerFeature> g_communityMarkerFeatures;
extern const std::span<const MarkerLink> g_communityMarkerLinks;
extern const std::span<const MarkerQuest> g_communityMarkerQuests;
// One row, or none while the table is empty.
extern const std::span<const MarkerTableSource> g_communityMarkerSource;

}  // namespace ashen::places
