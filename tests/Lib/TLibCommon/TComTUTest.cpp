/*
 * Checks how a coding unit is divided into transform units and which block a colour component
 * reports in each section, for 4:0:0, 4:2:0, 4:2:2 and 4:4:4. A test places one CU in a 64x64 CTU
 * with makeCu, builds a root iterator on it, and lets walk step a child iterator through one split
 * while viewOf records each section. The records are compared with positions, partition indices
 * and coefficient offsets worked out by hand. The fixture owns the picture, so the pointer from
 * makeCu is good only until the next makeCu call or the end of the test.
 */
#include "TLibCommon/TComTU.h"

#include "TLibCommon/TComDataCU.h"

#include "support/PictureFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint32_t CTU_SIZE = 64;
constexpr uint32_t CTU_DEPTH = 4; // 4x4 partitions, 256 per CTU

// What a walker reports for one component in one section.
struct SectionView
{
  uint32_t width, height, x0, y0;
  uint32_t relPartIdx, absPartIdx, coeffOffset, transformDepth;
  bool coversAll;

  bool operator==(const SectionView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SectionView& v)
{
  return os << "{" << v.width << "x" << v.height << " at (" << v.x0 << "," << v.y0 << ") rel " << v.relPartIdx
            << " abs " << v.absPartIdx << " coeff " << v.coeffOffset << " depth " << v.transformDepth
            << (v.coversAll ? " all" : " one") << "}";
}

SectionView viewOf(const TComTU& tu, ColourComponent compId)
{
  const TComRect& rect = tu.getComponentRect(compId);
  // The values fill SectionView by position, so their order has to follow the field declarations;
  // two swapped uint32_t values would still compile.
  return {rect.width,
          rect.height,
          rect.x0,
          rect.y0,
          tu.getTuRelPartIdx(compId),
          tu.getTuAbsPartIdx(compId),
          tu.getCoeffOffset(compId),
          tu.getTransformDepth(compId),
          tu.coversAllSections(compId)};
}

// Walks every section of one split of parent and records the component in each.
std::vector<SectionView> walk(const TComTU& parent, ColourComponent compId, bool processLast,
                              TuSplitMode splitMode = TU_QUAD_SPLIT, bool keepDepth = false,
                              ColourComponent sourceComp = COMPONENT_Y)
{
  std::vector<SectionView> views;
  TComTUIterator child(parent, processLast, splitMode, keepDepth, sourceComp);
  uint32_t expectedSection = 0;
  // A new iterator already stands on section 0, so the view is taken before the first advance.
  // advance returns false after the last section.
  do
  {
    EXPECT_EQ(child.getSection(), expectedSection++);
    views.push_back(viewOf(child, compId));
  } while (child.advance(parent));
  EXPECT_EQ(views.size(), child.getSectionCount());
  return views;
}

// One 64x64 picture of one CTU; makeCu marks a CU of the given size at a z-order index.
class TComTUTest : public testing::Test
{
protected:
  // Builds a new fixture on each call and returns its CTU with one CU described in it. cuPartIdx
  // counts 4x4 partitions in z-order, so 64 is the top-right 32x32 quarter of the CTU and 12 the
  // last 8x8 block of the first 16x16 one.
  TComDataCU* makeCu(ChromaFormatIdc chromaFormat, uint32_t cuSize, uint32_t cuPartIdx,
                     PredictionMode predMode = MODE_INTRA, bool rotation = false)
  {
    PictureParams params;
    params.width = CTU_SIZE;
    params.height = CTU_SIZE;
    params.chromaFormat = chromaFormat;
    params.ctuSize = CTU_SIZE;
    params.totalDepth = CTU_DEPTH;
    TComSPS sps = makeFixtureSps(params);
    sps.getSpsRangeExtension().setTransformSkipRotationEnabledFlag(rotation);
    // Releasing the old fixture first keeps two from existing at once; assigning directly would
    // build the new one while the old is still alive.
    m_fixture.reset();
    m_fixture = std::make_unique<PictureFixture>(sps, makeFixturePps(params));
    TComDataCU* ctu = m_fixture->pic().getCtu(0);
    ctu->resetForCtu(&m_fixture->pic(), 0);
    uint32_t depth = 0;
    // Finds the quadtree depth that belongs to the CU size: 32 stops at depth 1, 8 at depth 3.
    while ((CTU_SIZE >> depth) > cuSize)
    {
      depth++;
    }
    ctu->setDepthSubParts(depth, cuPartIdx);
    ctu->setSizeSubParts(cuSize, cuSize, cuPartIdx, depth);
    ctu->setPredModeSubParts(predMode, cuPartIdx, depth);
    return ctu;
  }

  std::unique_ptr<PictureFixture> m_fixture;
};
} // namespace

TEST_F(TComTUTest, RootOfCuInsideCtu)
{
  TComDataCU* cu = makeCu(CHROMA_420, 32, 64);
  const TComTUIterator root(cu, 64);
  // A 32x32 CU covers 8 x 8 = 64 partitions. A partition holds 16 luma coefficients, or 4 per
  // chroma component in 4:2:0, so partition 64 puts the offsets at 1024 and 256.
  EXPECT_EQ(root.getPartIdxStep(), 64u);
  EXPECT_EQ(root.getLog2LumaSize(), 5);
  EXPECT_EQ(root.getCuDepth(), 1u);
  EXPECT_EQ(root.getSplitMode(), TU_NO_SPLIT);
  EXPECT_EQ(root.getParent(), nullptr);
  EXPECT_EQ(root.getChromaFormat(), CHROMA_420);
  EXPECT_EQ(viewOf(root, COMPONENT_Y), (SectionView{32, 32, 0, 0, 0, 64, 64 * 16, 0, true}));
  EXPECT_EQ(viewOf(root, COMPONENT_Cr), (SectionView{16, 16, 0, 0, 0, 64, 64 * 4, 0, true}));

  const TComTU child(root, true);
  EXPECT_EQ(child.getLog2LumaSize(), 4);
  EXPECT_EQ(child.getPartIdxStep(), 16u);
  EXPECT_EQ(child.getTransformDepthTotal(COMPONENT_Y), 2u);
  EXPECT_EQ(child.getParent(), &root);
}

TEST_F(TComTUTest, Chroma420FourByFourFollowsLastLumaSectionWhenProcessingLast)
{
  TComDataCU* cu = makeCu(CHROMA_420, 8, 12);
  const TComTUIterator root(cu, 12);
  EXPECT_EQ(walk(root, COMPONENT_Y, true), (std::vector<SectionView>{{4, 4, 0, 0, 0, 12, 192, 1, true},
                                                                     {4, 4, 4, 0, 1, 13, 208, 1, true},
                                                                     {4, 4, 0, 4, 2, 14, 224, 1, true},
                                                                     {4, 4, 4, 4, 3, 15, 240, 1, true}}));
  // The 4x4 chroma block is not divided into 2x2 blocks, so it stays whole at depth 0 and
  // partition 12. Width 0 marks the sections that must skip it, and coversAll is false because the
  // block is handled in one section only.
  const std::vector<SectionView> expectedChroma = {{0, 4, 0, 0, 0, 12, 48, 0, false},
                                                   {0, 4, 0, 0, 0, 12, 48, 0, false},
                                                   {0, 4, 0, 0, 0, 12, 48, 0, false},
                                                   {4, 4, 0, 0, 0, 12, 48, 0, false}};
  EXPECT_EQ(walk(root, COMPONENT_Cb, true), expectedChroma);
  EXPECT_EQ(walk(root, COMPONENT_Cr, true), expectedChroma);
}

TEST_F(TComTUTest, Chroma420FourByFourGoesWithFirstLumaSectionOtherwise)
{
  TComDataCU* cu = makeCu(CHROMA_420, 8, 12);
  const TComTUIterator root(cu, 12);
  // The block now comes with section 0. From section 1 on the width is 0 and the offset is already
  // past the block: 48 + 16 = 64.
  EXPECT_EQ(walk(root, COMPONENT_Cb, false), (std::vector<SectionView>{{4, 4, 0, 0, 0, 12, 48, 0, false},
                                                                       {0, 4, 0, 0, 0, 12, 64, 0, false},
                                                                       {0, 4, 0, 0, 0, 12, 64, 0, false},
                                                                       {0, 4, 0, 0, 0, 12, 64, 0, false}}));
  EXPECT_EQ(walk(root, COMPONENT_Y, false)[3], (SectionView{4, 4, 4, 4, 3, 15, 240, 1, true}));
}

TEST_F(TComTUTest, Chroma422QuadSplitThenSquarePairs)
{
  // 16x16 CU at partition 16: chroma 8x16, coefficient offset (16 x 16) >> 1.
  TComDataCU* cu = makeCu(CHROMA_422, 16, 16);
  const TComTUIterator root(cu, 16);
  EXPECT_EQ(root.getEquivalentLog2Size(COMPONENT_Cb), 4);
  TComTUIterator quad(root, false);
  // Each quarter spans 4 partitions and 4 x 8 = 32 chroma coefficients, hence the steps of 4 and
  // 32 from partition 16 and offset 128.
  const SectionView expectedRects[4] = {{4, 8, 0, 0, 0, 16, 128, 1, true},
                                        {4, 8, 4, 0, 4, 20, 160, 1, true},
                                        {4, 8, 0, 8, 8, 24, 192, 1, true},
                                        {4, 8, 4, 8, 12, 28, 224, 1, true}};
  uint32_t section = 0;
  do
  {
    const SectionView& rect = expectedRects[section];
    EXPECT_EQ(viewOf(quad, COMPONENT_Cb), rect);
    EXPECT_EQ(quad.getEquivalentLog2Size(COMPONENT_Cb), 3);
    const uint32_t rel = rect.relPartIdx;
    // Cuts the 4x8 block into two 4x4 squares, one above the other. The lower one starts 16
    // coefficients later and 2 partitions further on, in the lower half of its 8x8 luma section;
    // keepDepth leaves the depth at 1.
    EXPECT_EQ(
        walk(quad, COMPONENT_Cb, false, TU_VERTICAL_SPLIT, true, COMPONENT_Cb),
        (std::vector<SectionView>{{4, 4, rect.x0, rect.y0, rel, 16 + rel, rect.coeffOffset, 1, true},
                                  {4, 4, rect.x0, rect.y0 + 4, rel + 2, 18 + rel, rect.coeffOffset + 16, 1, true}}));
    section++;
  } while (quad.advance(root));
  EXPECT_EQ(section, 4u);
}

TEST_F(TComTUTest, Chroma422UnsplitBlockOfLastSectionSplitsIntoSquaresAtItsOwnPosition)
{
  // 8x8 CU: chroma 4x8 is too small to split with the 4x4 luma sections.
  TComDataCU* cu = makeCu(CHROMA_422, 8, 12);
  const TComTUIterator root(cu, 12);
  TComTUIterator quad(root, true);
  while (quad.getSection() < 3)
  {
    EXPECT_FALSE(quad.ProcessComponentSection(COMPONENT_Cb));
    quad.advance(root);
  }
  EXPECT_EQ(viewOf(quad, COMPONENT_Cb), (SectionView{4, 8, 0, 0, 0, 12, 96, 0, false}));
  // The offset is 12 x 8 = 96, since 4:2:2 has 8 coefficients per partition for each chroma
  // component. Both squares report coversAll true although the 4x8 block itself reported false, so
  // the answer refers to the split just made and not to the one above it.
  EXPECT_EQ(walk(quad, COMPONENT_Cr, true, TU_VERTICAL_SPLIT, true, COMPONENT_Cr),
            (std::vector<SectionView>{{4, 4, 0, 0, 0, 12, 96, 0, true}, {4, 4, 0, 4, 2, 14, 112, 0, true}}));
}

TEST_F(TComTUTest, Chroma444SplitsWithLuma)
{
  TComDataCU* cu = makeCu(CHROMA_444, 8, 4);
  const TComTUIterator root(cu, 4);
  // 4x4 luma sections bring 4x4 chroma blocks in 4:4:4, so nothing is left unsplit and processLast
  // makes no difference.
  for (bool processLast : {true, false})
  {
    for (ColourComponent compId : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
    {
      EXPECT_EQ(walk(root, compId, processLast), (std::vector<SectionView>{{4, 4, 0, 0, 0, 4, 64, 1, true},
                                                                           {4, 4, 4, 0, 1, 5, 80, 1, true},
                                                                           {4, 4, 0, 4, 2, 6, 96, 1, true},
                                                                           {4, 4, 4, 4, 3, 7, 112, 1, true}}));
    }
  }
}

TEST_F(TComTUTest, Chroma400HasNoChromaAtAnyLevel)
{
  TComDataCU* cu = makeCu(CHROMA_400, 16, 0);
  const TComTUIterator root(cu, 0);
  EXPECT_FALSE(root.ProcessComponentSection(COMPONENT_Cb));
  EXPECT_TRUE(root.coversAllSections(COMPONENT_Cb));
  TComTUIterator level1(root, true);
  do
  {
    const std::vector<SectionView> luma = walk(level1, COMPONENT_Y, true);
    const std::vector<SectionView> chroma = walk(level1, COMPONENT_Cr, true);
    for (size_t i = 0; i < chroma.size(); i++)
    {
      // Absent chroma shows as an empty rectangle with offset 0, while the partition indices and
      // the depth keep following luma.
      EXPECT_EQ(chroma[i], (SectionView{0, 0, 0, 0, luma[i].relPartIdx, luma[i].absPartIdx, 0, 2, true}));
    }
    EXPECT_EQ(luma[3].absPartIdx, level1.getTuAbsPartIdx(COMPONENT_Y) + 3);
  } while (level1.advance(root));
}

TEST_F(TComTUTest, NoSplitKeepsTheNodeAndDepth)
{
  TComDataCU* cu = makeCu(CHROMA_420, 16, 0);
  const TComTUIterator root(cu, 0);
  EXPECT_EQ(walk(root, COMPONENT_Cb, true, TU_NO_SPLIT), (std::vector<SectionView>{{8, 8, 0, 0, 0, 0, 0, 0, true}}));
  const TComTU same(root, true, TU_NO_SPLIT);
  EXPECT_EQ(same.getLog2LumaSize(), root.getLog2LumaSize());
  EXPECT_EQ(same.getPartIdxStep(), root.getPartIdxStep());
}

TEST_F(TComTUTest, RiceStatisticsSets)
{
  TComDataCU* cu = makeCu(CHROMA_420, 8, 0);
  const TComTUIterator root(cu, 0);
  EXPECT_EQ(root.riceStatisticsSet(COMPONENT_Y), 0u);
  EXPECT_EQ(root.riceStatisticsSet(COMPONENT_Cb), 2u);
  // The flag is set for luma only, so chroma keeps set 2. Bypass below belongs to the whole CU and
  // moves Cr from 2 to 3.
  cu->setTransformSkipSubParts(1, COMPONENT_Y, 0, 3);
  EXPECT_EQ(root.riceStatisticsSet(COMPONENT_Y), 1u);
  EXPECT_EQ(root.riceStatisticsSet(COMPONENT_Cr), 2u);
  cu->setCUTransquantBypassSubParts(true, 0, 3);
  EXPECT_EQ(root.riceStatisticsSet(COMPONENT_Cr), 3u);
}

TEST_F(TComTUTest, DstAndRotationNeedAnIntraCu)
{
  struct Row
  {
    PredictionMode mode;
    bool rotation;
    bool lumaDst;
    bool rotated4x4;
  };
  const Row rows[] = {
      {MODE_INTRA, true, true, true}, {MODE_INTRA, false, true, false}, {MODE_INTER, true, false, false}};
  for (const Row& row : rows)
  {
    TComDataCU* cu = makeCu(CHROMA_420, 8, 8, row.mode, row.rotation);
    const TComTUIterator root(cu, 8);
    // The luma block is 8x8 here and the intra rows still expect true, so this answer does not
    // include a 4x4 size condition.
    EXPECT_EQ(root.usesDst(COMPONENT_Y), row.lumaDst);
    EXPECT_FALSE(root.usesDst(COMPONENT_Cb));
    EXPECT_FALSE(root.isResidualRotated(COMPONENT_Y)); // 8 wide
    // Rotation does depend on size: in the same 8x8 CU the 4:2:0 chroma block is 4x4 and can
    // rotate while luma cannot, until the quad split below makes luma 4x4 too.
    EXPECT_EQ(root.isResidualRotated(COMPONENT_Cb), row.rotated4x4);
    const TComTU quad(root, false);
    EXPECT_EQ(quad.isResidualRotated(COMPONENT_Y), row.rotated4x4);
  }
}
