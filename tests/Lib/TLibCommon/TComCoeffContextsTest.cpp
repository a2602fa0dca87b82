/*
 * Pins down how contexts for significance flags are chosen. deriveTuCodingParameters picks the
 * scan and the first context of a transform unit; getSigCtxInc turns a scan position and a
 * neighbour pattern into a context index, and sigGroupNeighbourPattern supplies such a pattern
 * from the flags of the 4x4 groups to the right and below. The tests take these steps one at a
 * time, first with hand-built parameters and then with parameters derived from a coding unit. The
 * SigCtxTest cases read global scan tables, which must exist before params is called.
 */
#include "TLibCommon/TComCoeffContexts.h"

#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComTU.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps the global scan tables alive for one test; what params returns points into them and must
// not outlive it.
class SigCtxTest : public testing::Test
{
protected:
  void SetUp() override { buildScanTables(); }
  void TearDown() override { freeScanTables(); }

  static TUCodingParameters params(ScanType scanType, int log2Width, int log2Height, int32_t firstSigCtx)
  {
    TUCodingParameters p;
    p.scanType = scanType;
    p.positionScan = g_scanOrderTables[SCAN_GROUPED_4x4][scanType][log2Width][log2Height];
    p.groupsWide = (1u << log2Width) >> 2;
    p.groupsHigh = (1u << log2Height) >> 2;
    p.firstSigCtx = firstSigCtx;
    return p;
  }

  // Scan position of raster position (x, y) in the TU's position scan.
  static int scanPositionOf(const TUCodingParameters& p, int log2Width, int log2Height, uint32_t x, uint32_t y)
  {
    // The scan maps position to raster index, so the inverse is found by search: (5, 2) in an 8x8
    // TU is looked up as 2 * 8 + 5 = 21.
    const uint32_t raster = (y << log2Width) + x;
    for (int pos = 0; pos < (1 << (log2Width + log2Height)); pos++)
    {
      if (p.positionScan[pos] == raster)
      {
        return pos;
      }
    }
    // Fatal gtest assertions need a void function, so a miss is recorded here and position 0 lets
    // the test run on.
    ADD_FAILURE() << "position (" << x << ", " << y << ") not in scan";
    return 0;
  }

  static int sigCtx(int pattern, ScanType scanType, int log2Width, int log2Height, int32_t firstSigCtx, uint32_t x,
                    uint32_t y, ChannelKind chType)
  {
    const TUCodingParameters p = params(scanType, log2Width, log2Height, firstSigCtx);
    return getSigCtxInc(pattern, p, scanPositionOf(p, log2Width, log2Height, x, y), log2Width, log2Height, chType);
  }
};

struct SigCtxCase
{
  int pattern;
  ScanType scanType;
  int log2Width;
  int log2Height;
  int32_t firstSigCtx;
  uint32_t x;
  uint32_t y;
  ChannelKind chType;
  int expected;
};

TEST_F(SigCtxTest, HandCheckedContexts)
{
  // Outside 4x4 TUs, DC and single-context mode, the result is firstSigCtx plus 0 to 2 from the
  // pattern and the place inside the group, plus 3 for luma outside the first group. Pattern 1 at
  // (5, 1): row 1 of the group gives 1, so 9 + 1 + 3 = 13. Pattern 0 at (4, 0): the group's corner
  // gives 2, so 15 + 2 + 3 = 20.
  const SigCtxCase cases[] = {
      // 4x4: the ctxIdxMap alone, whatever the neighbour pattern.
      {0, SCAN_DIAGONAL, 2, 2, 0, 0, 0, CHANNEL_LUMA, 0},
      {0, SCAN_DIAGONAL, 2, 2, 0, 1, 0, CHANNEL_LUMA, 1},
      {0, SCAN_DIAGONAL, 2, 2, 0, 3, 3, CHANNEL_LUMA, 8},
      {3, SCAN_VERTICAL, 2, 2, 0, 2, 1, CHANNEL_LUMA, 4},
      {0, SCAN_HORIZONTAL, 2, 2, 0, 0, 3, CHANNEL_CHROMA, 7},
      // 8x8 luma with a horizontal scan (set 15..20); DC stays 0.
      {0, SCAN_HORIZONTAL, 3, 3, 15, 0, 0, CHANNEL_LUMA, 0},
      {0, SCAN_HORIZONTAL, 3, 3, 15, 1, 0, CHANNEL_LUMA, 16},
      {0, SCAN_HORIZONTAL, 3, 3, 15, 3, 0, CHANNEL_LUMA, 15},
      {0, SCAN_HORIZONTAL, 3, 3, 15, 4, 0, CHANNEL_LUMA, 20},
      // 8x8 luma diagonal (9..14) under each neighbour pattern.
      {1, SCAN_DIAGONAL, 3, 3, 9, 5, 1, CHANNEL_LUMA, 13},
      {1, SCAN_DIAGONAL, 3, 3, 9, 1, 3, CHANNEL_LUMA, 9},
      {2, SCAN_DIAGONAL, 3, 3, 9, 1, 6, CHANNEL_LUMA, 13},
      {2, SCAN_DIAGONAL, 3, 3, 9, 2, 4, CHANNEL_LUMA, 12},
      {3, SCAN_DIAGONAL, 3, 3, 9, 6, 6, CHANNEL_LUMA, 14},
      // Chroma has no offset outside the first group.
      {0, SCAN_DIAGONAL, 3, 3, 9, 4, 0, CHANNEL_CHROMA, 11},
      {0, SCAN_DIAGONAL, 3, 3, 9, 1, 0, CHANNEL_CHROMA, 10},
      // Larger and non-square TUs.
      {3, SCAN_DIAGONAL, 4, 4, 21, 15, 15, CHANNEL_LUMA, 26},
      {0, SCAN_DIAGONAL, 4, 3, 21, 2, 0, CHANNEL_LUMA, 22},
      {1, SCAN_DIAGONAL, 5, 5, 12, 31, 29, CHANNEL_CHROMA, 13},
      {0, SCAN_DIAGONAL, 2, 3, 12, 0, 4, CHANNEL_CHROMA, 14},
      // Single-context mode: every position, DC included.
      {0, SCAN_DIAGONAL, 3, 3, 27, 0, 0, CHANNEL_LUMA, 27},
      {3, SCAN_DIAGONAL, 4, 4, 27, 9, 9, CHANNEL_LUMA, 27},
      {0, SCAN_DIAGONAL, 2, 2, 15, 0, 0, CHANNEL_CHROMA, 15},
      {2, SCAN_DIAGONAL, 3, 3, 15, 3, 7, CHANNEL_CHROMA, 15},
  };
  for (const SigCtxCase& c : cases)
  {
    EXPECT_EQ(sigCtx(c.pattern, c.scanType, c.log2Width, c.log2Height, c.firstSigCtx, c.x, c.y, c.chType), c.expected)
        << "pattern " << c.pattern << " scan " << c.scanType << " size " << (1 << c.log2Width) << "x"
        << (1 << c.log2Height) << " first " << c.firstSigCtx << " at (" << c.x << ", " << c.y << ") channel "
        << c.chType;
  }
}

TEST_F(SigCtxTest, ContextsStayInsideTheirChannelRange)
{
  for (ChannelKind chType : {CHANNEL_LUMA, CHANNEL_CHROMA})
  {
    const int limit = chType == CHANNEL_LUMA ? NUM_SIG_FLAG_CTX_LUMA : NUM_SIG_FLAG_CTX_CHROMA;
    for (int log2Size = 3; log2Size <= 5; log2Size++)
    {
      // For 8x8 the start includes the offset for non-diagonal scans although the scan here is
      // diagonal, because that brings the contexts closest to the bound: for luma 15 + 2 + 3 = 20.
      const int32_t first = log2Size == 3 ? g_auiSigCtxSetStart[chType][1] + g_auiSigCtxNonDiag8x8Offset[chType]
                                          : g_auiSigCtxSetStart[chType][2];
      const TUCodingParameters p = params(SCAN_DIAGONAL, log2Size, log2Size, first);
      for (int pattern = 0; pattern < 4; pattern++)
      {
        for (int pos = 0; pos < (1 << (2 * log2Size)); pos++)
        {
          const int ctx = getSigCtxInc(pattern, p, pos, log2Size, log2Size, chType);
          ASSERT_GE(ctx, 0);
          // Entry 3 is the context of single-context mode, which the other sets must not reach.
          ASSERT_LT(ctx, g_auiSigCtxSetStart[chType][3]) << "size " << (1 << log2Size) << " pattern " << pattern;
          ASSERT_LT(ctx, limit);
        }
      }
    }
  }
}

TEST_F(SigCtxTest, InvalidNeighbourPatternEndsTheProcess)
{
  const TUCodingParameters p = params(SCAN_DIAGONAL, 3, 3, 9);
  // The position must be neither DC nor in a 4x4 TU, since those contexts don't depend on the
  // pattern.
  const int pos = scanPositionOf(p, 3, 3, 5, 2);
  EXPECT_EXIT(getSigCtxInc(4, p, pos, 3, 3, CHANNEL_LUMA), testing::ExitedWithCode(1),
              "ERROR: Invalid patternSigCtx \"4\" in getSigCtxInc\n");
  EXPECT_EXIT(getSigCtxInc(-1, p, pos, 3, 3, CHANNEL_LUMA), testing::ExitedWithCode(1),
              "ERROR: Invalid patternSigCtx \"-1\" in getSigCtxInc");
}

TEST(SigCtxChannelOffsetTest, ChromaFollowsTheLumaContexts)
{
  EXPECT_EQ(sigCtxChannelOffset(false), 0u);
  // Chroma context 15, the last one, thus lands on 28 + 15 = 43, the last of the 44.
  EXPECT_EQ(sigCtxChannelOffset(true), 28u);
  EXPECT_EQ(NUM_SIG_FLAG_CTX_LUMA + NUM_SIG_FLAG_CTX_CHROMA, 44);
}

TEST(SigGroupNeighbourTest, OneGroupHasNoCodedNeighbours)
{
  const uint32_t flags[1] = {1};
  EXPECT_EQ(sigGroupNeighbourPattern(flags, 0, 0, 1, 1), 0u);
  EXPECT_EQ(sigGroupContext(flags, 0, 0, 1, 1), 0u);
}

TEST(SigGroupNeighbourTest, RightAndBelowGroupsInsideTheTuOnly)
{
  // 16x16 TU: 4 x 4 groups in raster order.
  std::vector<uint32_t> flags(16, 0);
  EXPECT_EQ(sigGroupNeighbourPattern(flags.data(), 1, 1, 4, 4), 0u);
  EXPECT_EQ(sigGroupContext(flags.data(), 1, 1, 4, 4), 0u);
  // Flags are indexed y * groupsWide + x. A right neighbour adds 1 to the pattern and one below
  // adds 2, while the group context is 1 when either is set.
  flags[1 * 4 + 2] = 1; // right of (1, 1)
  EXPECT_EQ(sigGroupNeighbourPattern(flags.data(), 1, 1, 4, 4), 1u);
  EXPECT_EQ(sigGroupContext(flags.data(), 1, 1, 4, 4), 1u);
  flags[2 * 4 + 1] = 7; // below (1, 1); any nonzero value counts
  EXPECT_EQ(sigGroupNeighbourPattern(flags.data(), 1, 1, 4, 4), 3u);
  flags[1 * 4 + 2] = 0;
  EXPECT_EQ(sigGroupNeighbourPattern(flags.data(), 1, 1, 4, 4), 2u);
  EXPECT_EQ(sigGroupContext(flags.data(), 1, 1, 4, 4), 1u);

  // The first group of the next row is not the right neighbour of the last group of a row.
  std::vector<uint32_t> wrap(16, 0);
  // Index 4 follows index 3, group (3, 0), in memory, so a lookup without a column check would
  // pick it up.
  wrap[1 * 4 + 0] = 1;
  EXPECT_EQ(sigGroupNeighbourPattern(wrap.data(), 3, 0, 4, 4), 0u);
  EXPECT_EQ(sigGroupContext(wrap.data(), 3, 0, 4, 4), 0u);
  // The bottom-right group has neither neighbour.
  std::vector<uint32_t> all(16, 1);
  // With all flags set, a 0 can only come from the bounds checks: the neighbours would sit at
  // indices 16 and 19, past the 16 flags.
  EXPECT_EQ(sigGroupNeighbourPattern(all.data(), 3, 3, 4, 4), 0u);
  EXPECT_EQ(sigGroupContext(all.data(), 3, 3, 4, 4), 0u);
}

TEST(SigGroupNeighbourTest, NonSquareGroupGrids)
{
  // 32x8 TU: 8 x 2 groups; 4x16 TU: 1 x 4 groups.
  std::vector<uint32_t> wide(16, 0);
  // Group (5, 1), at index 13, is seen from above as 2 and from its left as 1, but doesn't count
  // for itself.
  wide[1 * 8 + 5] = 1;
  EXPECT_EQ(sigGroupNeighbourPattern(wide.data(), 5, 0, 8, 2), 2u);
  EXPECT_EQ(sigGroupNeighbourPattern(wide.data(), 4, 1, 8, 2), 1u);
  EXPECT_EQ(sigGroupNeighbourPattern(wide.data(), 5, 1, 8, 2), 0u);

  // With one column, index + 1 is the group below and not a right neighbour, so (0, 1) gives 2 and
  // not 3.
  const uint32_t tall[4] = {0, 0, 1, 1};
  EXPECT_EQ(sigGroupNeighbourPattern(tall, 0, 1, 1, 4), 2u);
  EXPECT_EQ(sigGroupNeighbourPattern(tall, 0, 3, 1, 4), 0u);
  EXPECT_EQ(sigGroupContext(tall, 0, 0, 1, 4), 0u);
  EXPECT_EQ(sigGroupContext(tall, 0, 2, 1, 4), 1u);
}
} // namespace

namespace
{
struct TuCase
{
  std::string name;
  ChromaFormatIdc chromaFormat;
  uint32_t ctuSize; // one CU covering the CTU, coded as one TU
  PredictionMode predMode;
  uint32_t lumaMode;
  // A value of 36 reuses the luma mode, as the rows named "derived" show.
  uint32_t chromaMode;
  ColourComponent compId;
  ScanType expectedScan;
  int32_t expectedFirstSigCtx;
};

// Derives the parameters of component compId of the root TU of CTU 0, coded as one CU.
TUCodingParameters deriveForCase(const TuCase& c, bool contextFlag, bool transformSkip, bool bypass)
{
  PictureParams params;
  params.width = 64;
  params.height = 64;
  params.chromaFormat = c.chromaFormat;
  params.ctuSize = c.ctuSize;
  // Both sizes then end at 4 samples: 8 >> 1 and 16 >> 2.
  params.totalDepth = c.ctuSize == 8 ? 1 : 2;
  TComSPS sps = makeFixtureSps(params);
  sps.getSpsRangeExtension().setTransformSkipContextEnabledFlag(contextFlag);
  PictureFixture fixture(sps, makeFixturePps(params));
  fixture.splitIntoSlices({{0, false}});
  TComDataCU* cu = fixture.pic().getCtu(0);
  cu->setPredModeSubParts(c.predMode, 0, 0);
  cu->setIntraDirSubParts(CHANNEL_LUMA, c.lumaMode, 0, 0);
  cu->setIntraDirSubParts(CHANNEL_CHROMA, c.chromaMode, 0, 0);
  cu->setTransformSkipSubParts(transformSkip ? 1 : 0, c.compId, 0, 0);
  cu->setCUTransquantBypassSubParts(bypass, 0, 0);

  TComTU tu(cu, 0, 0);
  TUCodingParameters result;
  deriveTuCodingParameters(result, tu, c.compId);

  const TComRect& rect = tu.getComponentRect(c.compId);
  // g_aucConvertToBit counts from size 4, so 8 gives 1 + 2 = 3. The group scan takes 2 off again,
  // since an 8x8 TU has 2x2 groups.
  const int log2Width = g_aucConvertToBit[rect.width] + 2;
  const int log2Height = g_aucConvertToBit[rect.height] + 2;
  EXPECT_EQ(result.groupsWide, rect.width / 4);
  EXPECT_EQ(result.groupsHigh, rect.height / 4);
  EXPECT_EQ(result.positionScan, g_scanOrderTables[SCAN_GROUPED_4x4][result.scanType][log2Width][log2Height]);
  EXPECT_EQ(result.groupScan, g_scanOrderTables[SCAN_UNGROUPED][result.scanType][log2Width - 2][log2Height - 2]);
  return result;
}

// In small intra TUs, modes 6 to 14 scan vertically and 22 to 30 horizontally; other modes, inter
// and larger TUs are diagonal. Small means luma up to 8x8 or the chroma belonging to such a block,
// so 8x8 chroma qualifies in 4:4:4 but not in 4:2:0. The first context is 0 for 4x4 and 9 for 8x8,
// or 15 for luma with a non-diagonal scan; other sizes, 4x8 included, start at 21 for luma and 12
// for chroma.
const TuCase kTuCases[] = {
    {"8x8 luma, intra 26", CHROMA_420, 8, MODE_INTRA, 26, 36, COMPONENT_Y, SCAN_HORIZONTAL, 15},
    {"8x8 luma, intra 30", CHROMA_420, 8, MODE_INTRA, 30, 36, COMPONENT_Y, SCAN_HORIZONTAL, 15},
    {"8x8 luma, intra 31", CHROMA_420, 8, MODE_INTRA, 31, 36, COMPONENT_Y, SCAN_DIAGONAL, 9},
    {"8x8 luma, intra 14", CHROMA_420, 8, MODE_INTRA, 14, 36, COMPONENT_Y, SCAN_VERTICAL, 15},
    {"8x8 luma, inter", CHROMA_420, 8, MODE_INTER, 26, 36, COMPONENT_Y, SCAN_DIAGONAL, 9},
    {"4x4 chroma 4:2:0, derived 6", CHROMA_420, 8, MODE_INTRA, 6, 36, COMPONENT_Cb, SCAN_VERTICAL, 0},
    {"4x4 chroma 4:2:0, derived 26", CHROMA_420, 8, MODE_INTRA, 26, 36, COMPONENT_Cr, SCAN_HORIZONTAL, 0},
    {"4x8 chroma 4:2:2, derived 6 maps to 3", CHROMA_422, 8, MODE_INTRA, 6, 36, COMPONENT_Cb, SCAN_DIAGONAL, 12},
    {"8x8 chroma 4:4:4, intra 10", CHROMA_444, 8, MODE_INTRA, 26, 10, COMPONENT_Cb, SCAN_VERTICAL, 9},
    {"8x8 chroma 4:2:0 of a 16x16 CU", CHROMA_420, 16, MODE_INTRA, 26, 36, COMPONENT_Cr, SCAN_DIAGONAL, 9},
    {"16x16 luma, intra 26", CHROMA_420, 16, MODE_INTRA, 26, 36, COMPONENT_Y, SCAN_DIAGONAL, 21},
    {"16x16 chroma 4:4:4", CHROMA_444, 16, MODE_INTRA, 26, 26, COMPONENT_Cr, SCAN_DIAGONAL, 12},
};

TEST(DeriveTuCodingParametersTest, ScanAndFirstContextByModeSizeAndFormat)
{
  for (const TuCase& c : kTuCases)
  {
    SCOPED_TRACE(c.name);
    const TUCodingParameters params = deriveForCase(c, false, false, false);
    EXPECT_EQ(params.scanType, c.expectedScan);
    EXPECT_EQ(params.firstSigCtx, c.expectedFirstSigCtx);
  }
}

TEST(DeriveTuCodingParametersTest, TransformSkipContextGivesTheSingleContext)
{
  for (const TuCase& c : kTuCases)
  {
    SCOPED_TRACE(c.name);
    // These are the last of the 28 luma and of the 16 chroma contexts.
    const int32_t single = c.compId == COMPONENT_Y ? 27 : 15;
    // With the SPS flag on, either transform skip or bypass is enough; the flag alone changes
    // nothing.
    EXPECT_EQ(deriveForCase(c, true, true, false).firstSigCtx, single);
    EXPECT_EQ(deriveForCase(c, true, false, true).firstSigCtx, single);
    EXPECT_EQ(deriveForCase(c, true, false, false).firstSigCtx, c.expectedFirstSigCtx);
    // Without the SPS flag transform skip and bypass change nothing here.
    EXPECT_EQ(deriveForCase(c, false, true, true).firstSigCtx, c.expectedFirstSigCtx);
  }
}

TEST(DeriveTuCodingParametersTest, SingleContextForEveryPosition)
{
  const TuCase& c = kTuCases[0];
  const TUCodingParameters params = deriveForCase(c, true, true, false);
  // Covers the 64 positions of the 8x8 TU while pos % 4 runs through the four patterns; position 0
  // shows that DC is no exception in this mode.
  for (int pos = 0; pos < 64; pos++)
  {
    EXPECT_EQ(getSigCtxInc(pos % 4, params, pos, 3, 3, CHANNEL_LUMA), 27);
  }
}
} // namespace
