// Process-wide lookup tables: coefficient scan orders, the z-order / raster / luma-position
// maps of the partition units of a CTU and the block-size-to-log2 table. They are filled once
// while the encoder is created and read-only afterwards, so one process serves one CTU geometry.
#pragma once

#include "TLibCommon/CommonDef.h"

#include <cstdint>

enum ScanType : int
{
  SCAN_DIAGONAL = 0, // up-right diagonal
  SCAN_HORIZONTAL = 1,
  SCAN_VERTICAL = 2,
  SCAN_NUMBER_OF_TYPES = 3
};

// First index of g_scanOrderTables.
enum ScanGrouping : int
{
  SCAN_UNGROUPED = 0,  // every position of the block in scan order
  SCAN_GROUPED_4x4 = 1, // 4x4 groups in scan order, positions inside each group in scan order
  SCAN_NUMBER_OF_GROUP_TYPES = 2
};

constexpr int MAX_LOG2_SCAN_SIZE = 6; // log2 block sides 0..5 (1 to 32 samples)
constexpr int SCAN_GROUP_SIDE = 4;

// Raster index (unit row x units per row + unit column) of the z-th partition unit of a CTU.
extern uint32_t g_auiZOrderToRaster[MAX_PARTS_PER_CTU];
extern uint32_t g_auiRasterToZOrder[MAX_PARTS_PER_CTU];
// Luma offset inside the CTU of the unit with a given raster index.
extern uint32_t g_auiRasterToLumaPosX[MAX_PARTS_PER_CTU];
extern uint32_t g_auiRasterToLumaPosY[MAX_PARTS_PER_CTU];
// log2(size) - 2 for sizes 4, 8, 16, 32, 64; -1 for every other size.
extern int8_t g_aucConvertToBit[MAX_CTU_SIZE + 1];
// [grouping][ScanType][log2 width][log2 height]: width x height raster positions (y x width + x)
// in coding order. Grouped arrays of blocks narrower or shorter than 4 hold zeros.
extern uint32_t* g_scanOrderTables[SCAN_NUMBER_OF_GROUP_TYPES][SCAN_NUMBER_OF_TYPES][MAX_LOG2_SCAN_SIZE]
                                  [MAX_LOG2_SCAN_SIZE];

// Walks a block in one scan order; used while the scan tables are built.
class ScanGenerator
{
public:
  ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, ScanType scanType);

  uint32_t GetCurrentX() const { return m_column; }
  uint32_t GetCurrentY() const { return m_line; }

  // Returns (line + blockOffsetY) x stride + column + blockOffsetX, then advances. An unknown
  // scan type ends the process with status 1.
  uint32_t GetNextIndex(uint32_t blockOffsetX, uint32_t blockOffsetY);

private:
  uint32_t m_line = 0;
  uint32_t m_column = 0;
  uint32_t m_blockWidth = 0;
  uint32_t m_blockHeight = 0;
  uint32_t m_stride = 0;
  ScanType m_scanType = SCAN_DIAGONAL;
};

// Fills g_aucConvertToBit and allocates and fills every scan array; arrays of an earlier call
// are released first.
void buildScanTables();
// Releases the scan arrays and nulls their pointers; safe to call twice.
void freeScanTables();

// Ends the process with an "Error: ..." message on standard error and status 1 unless a square
// CTU of ctuWidth x ctuHeight luma samples (at most MAX_CTU_SIZE) split totalDepth times gives a
// grid of whole partition units that fits the MAX_PARTS_PER_CTU entries of the CTU tables.
void checkCtuGeometry(int ctuWidth, int ctuHeight, int totalDepth);

// Recursive filler of g_auiZOrderToRaster for a grid of (1 << (maxDepth - 1)) units per row;
// the top-level call (depth 1) rejects grids larger than the table. The cursor advances by one
// per written entry.
void fillZscanToRaster(int maxDepth, int depth, uint32_t startValue, uint32_t*& cursor);
// Inverse of g_auiZOrderToRaster; maxDepth is the total depth + 1.
void fillRasterToZscan(int ctuWidth, int ctuHeight, int maxDepth);
// The two luma position tables; maxDepth is the total depth + 1.
void fillRasterToPelXY(int ctuWidth, int ctuHeight, int maxDepth);
// Checks the geometry, then fills the four CTU tables for a CTU split totalDepth times.
void initCtuTables(int ctuWidth, int ctuHeight, int totalDepth);
