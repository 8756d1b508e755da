// The records of a laid-out descendant tree: rows (one per chart), nodes (one per box), bands
// (one per generation) and chart slots, with the node accessors the view draws and hit-tests by.
//
// Units are 1/2400 inch. A family unit is one descendant with its spouse nodes in consecutive
// slots: with n spouses, n / 2 stand before the descendant and the rest after it, so parents,
// spouses and children are found by index arithmetic rather than by search.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// Built-in distances.
inline constexpr std::int32_t kDescBandGap = 480;     // between bands, stack indentation
inline constexpr std::int32_t kDescUnitGap = 240;     // between units and between siblings
inline constexpr std::int32_t kDescStackStep = 120;   // between stacked children, uniform sizes
inline constexpr std::uint16_t kDescMaxBands = 256;   // bands 1 ... 255
inline constexpr std::uint32_t kDescNodeStep = 1024;  // node array growth
inline constexpr std::uint16_t kDescContMessage = 6608;

// Row flags.
inline constexpr std::uint16_t kDescCompact = 1u << 1;
inline constexpr std::uint16_t kDescOneColumn = 1u << 2;
inline constexpr std::uint16_t kDescAskFirst = 1u << 4;
inline constexpr std::uint16_t kDescAutomatic = 1u << 5;
inline constexpr std::uint16_t kDescNoRepeat = 1u << 6;
inline constexpr std::uint16_t kDescHasTitle = 1u << 7;
inline constexpr std::uint16_t kDescCaptions = 1u << 8;
inline constexpr std::uint16_t kDescMinimum = 1u << 9;
inline constexpr std::uint16_t kDescSizesCached = 1u << 10;
inline constexpr std::uint16_t kDescVariable = 1u << 11;
inline constexpr std::uint16_t kDescDirectLine = 1u << 12;
inline constexpr std::uint16_t kDescDirectOthers = 1u << 13;
inline constexpr std::uint16_t kDescValid = 1u << 14;
inline constexpr std::uint16_t kDescMainRow = 1u << 15;

// Row state.
inline constexpr std::uint16_t kDescInUse = 1u << 0;
inline constexpr std::uint16_t kDescFromPlaced = 1u << 1;
inline constexpr std::uint16_t kDescFinal = 1u << 2;
inline constexpr std::uint16_t kDescStoredApplied = 1u << 3;

// Node flags. Bits 8 and above are kept for the marks other modules set on a laid-out chart.
inline constexpr std::uint16_t kDescNodeDescendant = 1u << 0;
inline constexpr std::uint16_t kDescNodeHasSpouses = 1u << 1;
inline constexpr std::uint16_t kDescNodeCouple = 1u << 2;
inline constexpr std::uint16_t kDescNodeStacked = 1u << 3;
inline constexpr std::uint16_t kDescNodeAnchored = 1u << 4;
inline constexpr std::uint16_t kDescNodeDuplicate = 1u << 5;
inline constexpr std::uint16_t kDescNodeContRoot = 1u << 6;
inline constexpr std::uint16_t kDescNodeFirstSeen = 1u << 7;
inline constexpr std::uint16_t kDescNodeRelationship = 1u << 8;
inline constexpr std::uint16_t kDescNodeMoved = 1u << 9;
inline constexpr std::uint16_t kDescNodeNaturalParents = 1u << 10;
// The unit's first slot holds a continued-from box, its last slot a continued-on box, both hung
// off the descendant (set on the descendant node; the slot arithmetic of the unit reads them).
inline constexpr std::uint16_t kDescNodeUnitFrom = 1u << 11;
inline constexpr std::uint16_t kDescNodeUnitOn = 1u << 12;

// Continuation flags.
inline constexpr std::uint16_t kDescContFrom = 1u << 0;
inline constexpr std::uint16_t kDescContOn = 1u << 1;
inline constexpr std::uint16_t kDescContHangs = 1u << 2;
inline constexpr std::uint16_t kDescContHigher = 1u << 3;

struct DescNode {
  // Individual node (kind 1): individual, owner node, first child, last child.
  // Continuation node (kind 0): node it belongs to, chart numbers (low 16 bits shown, high 16
  // second), target row with the message id (low 16 bits target), continuation flags.
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  std::uint32_t word3 = 0;
  std::uint32_t word4 = 0;
  std::uint16_t naturalFlags = 0;
  std::uint32_t marriage = 0;
  std::uint32_t prevInBand = 0;
  std::uint32_t nextInBand = 0;
  std::uint32_t duplicateNumber = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t relX = 0;
  std::int32_t blockWidth = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // How far page breaks moved a stacked box of uniform size down (the stack's own y is reckoned
  // from the band of the box it hangs from, which may stay above the break).
  std::int32_t breakShift = 0;
  std::uint16_t generation = 0;
  std::uint16_t band = 0;
  std::uint16_t childCount = 0;
  std::uint16_t spouseCount = 0;
  std::int16_t kind = 0;
  std::uint16_t nodeFlags = 0;
};

struct DescBand {
  std::int32_t y = 0;
  std::int32_t height = 0;
  std::int32_t gapBelow = 0;
  std::int32_t maxWidth = 0;
  std::int32_t unitGap = 0;
  std::int32_t siblingGap = 0;
  std::uint32_t firstNode = 0;
  std::array<std::int32_t, 3> lineWidths = {0, 0, 0};
};

// What a continuation chart continues: one per row, parallel to the rows.
struct DescChartMember {
  std::uint16_t first_child = 1;     // the first child to show
  std::uint16_t first_marriage = 1;  // the first marriage to show; 0: only `marriage`
  std::uint16_t marriage_position = 0;
  std::uint16_t child_position = 0;
  std::uint16_t depth = 0;
  bool split = false;  // already split in this pass
  std::uint32_t marriage = 0;
};

struct DescChartSlot {
  std::map<std::uint32_t, DescChartMember> members;
  std::vector<std::uint32_t> queue;  // individuals waiting to be placed (book layout)
  std::uint32_t root = 0;
  std::uint32_t marriage = 0;
  std::uint16_t maxGenerations = 0;
  std::uint16_t captionOffset = 0;
  std::uint16_t generations = 0;
  std::uint16_t parentRow = 0;  // 0 for a main row
};

struct DescView;

struct DescLayoutRow {
  std::uint16_t maxGenerations = 0;
  std::uint16_t generations = 0;
  std::uint32_t nodeLimit = 0;
  std::uint32_t nodeCapacity = 0;
  std::uint32_t rootNode = 0;
  std::vector<DescNode> nodes;  // index 0 is a zeroed sentinel
  std::vector<DescBand> bands;  // kDescMaxBands entries once prepared, numbered from 1
  std::uint32_t nodeCount = 0;
  std::uint16_t generationsBuilt = 0;
  std::uint16_t bandsUsed = 0;
  float compactFactor = 1.0f;
  std::int32_t leftOffset = 0;
  std::int32_t captionWidth = 0;
  std::int32_t captionHeight = 0;
  std::int32_t titleX = 0;
  std::int32_t titleY = 0;
  std::int32_t titleWidth = 0;
  std::int32_t titleHeight = 0;
  std::int32_t totalWidth = 0;
  std::int32_t totalHeight = 0;
  std::uint32_t continuationHeight = 0;
  std::uint32_t lineEnd = 0;
  std::uint16_t captionOffset = 0;
  // What a build at one generation gave up to fit (DescLayout_GiveUpAtMinimum): box items, shown
  // no more in memory until the build keeps or restores them, and the title.
  std::uint16_t itemsGivenUp = 0;
  bool titleGivenUp = false;
  DescView* view = nullptr;
  std::uint16_t number = 0;
  std::uint16_t flags = 0;
  std::uint16_t state = 0;
};

// Node accessors: all take a row and a node index and answer 0 for an index out of range.
std::uint32_t DscTree_GetParentNode(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetAnchorNode(const DescLayoutRow& row, std::uint32_t node);
bool DscTree_IsNaturalChild(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetFirstChild(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetLastChild(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetNodeIndividual(const DescLayoutRow& row, std::uint32_t node);
std::int32_t DscTree_GetNodeBox(const DescLayoutRow& row, std::uint32_t node);
// The y of a stacked node: its band's with variable sizes; with uniform sizes the y of the band
// of the box its family hangs from, its place down the stack and its page-break shift. Any other
// node's own y.
std::int32_t DscTree_GetStackedY(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetParentNodeRaw(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetAnchorNodeRaw(const DescLayoutRow& row, std::uint32_t node);
std::uint16_t DscTree_GetContTarget(const DescLayoutRow& row, std::uint32_t node);
std::uint16_t DscTree_GetContMessage(const DescLayoutRow& row, std::uint32_t node);
std::uint16_t DscTree_GetContNumber(const DescLayoutRow& row, std::uint32_t node);
std::uint16_t DscTree_GetContNumber2(const DescLayoutRow& row, std::uint32_t node);
bool DscTree_IsContFrom(const DescLayoutRow& row, std::uint32_t node);
bool DscTree_IsContOn(const DescLayoutRow& row, std::uint32_t node);
std::uint32_t DscTree_GetContHeight(const DescLayoutRow& row);
