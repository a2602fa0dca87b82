/*
 * Deblocks synthetic pictures with TComLoopFilter and compares the result with a second derivation
 * of the H.265 deblocking process. A DeblockCase fixes format, slices, tiles and offsets;
 * DeblockScene builds the picture from it and keeps a grid of BlockInfo that both sides use. paint
 * writes the grid into the CTU records for the filter, while referenceResult reads the grid
 * directly. The filter works in place, so the order is blocks, paint, samples, referenceResult,
 * deblock, and the comparison last. Two further tests place blocks and edges by hand to pin single
 * boundary strengths and edges inside CUs.
 */
#include "CuNeighbourhood.h"
#include "DeblockReference.h"

#include "TLibCommon/TComDeblockKernels.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComPicYuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace cutest;

namespace
{
// Indexed by component number, so that loops can stop at getNumberValidComponents and skip chroma
// in 4:0:0.
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// One 2Nx2N CU of a uniform grid, its transform unit the whole CU.
struct BlockInfo
{
  bool intra = false;
  bool cbf = false;
  int interDir = 1; // bit 0 list 0, bit 1 list 1
  TComMotionVector mv[2];
  int refIdx[2] = {0, -1};
  int qp = 32;
  bool pcm = false;
  bool bypass = false;
};

// Tests fill this by position: start, acrossSlices, disabled, beta offset, tc offset. Starts count
// CTUs in tile scan, and the entries must ascend from 0, since xSliceOf takes the last one that
// does not start after the CTU.
struct SliceSetup
{
  uint32_t startCtuTsAddr = 0;
  bool acrossSlices = true;
  bool disabled = false;
  int betaOffsetDiv2 = 0;
  int tcOffsetDiv2 = 0;
};

struct DeblockCase
{
  ChromaFormatIdc format = CHROMA_420;
  int bitDepth = 8;
  int width = 192;
  int height = 128;
  // Must divide the width and height, because the block grid has width / cuSize columns, and must
  // be a CU size of the CTU quadtree: 64, 32, 16 or 8.
  int cuSize = 16;
  std::vector<SliceSetup> slices{SliceSetup()};
  int tileColumns = 1;
  bool acrossTiles = true;
  bool pcmLoopFilterDisabled = false;
  bool bypassEnabled = false;
  int cbQpOffset = 0;
  int crQpOffset = 0;
  // Deblocking controls in the PPS; slices override them only when overrideSlices is set.
  bool overrideSlices = true;
  int ppsBetaOffsetDiv2 = 0;
  int ppsTcOffsetDiv2 = 0;
};

// Reference lists of every slice: list 0 = {A, B}, list 1 = {B, A}; picture identity of an entry.
int refPicId(int list, int refIdx)
{
  // The lists hold the same two pictures in opposite order, so list 0 index 1 and list 1 index 0
  // are both picture 1. This lets two blocks use one picture through different lists.
  return (list == 0) == (refIdx == 0) ? 0 : 1;
}

bool mvFar(const TComMotionVector& a, const TComMotionVector& b)
{
  // Vectors are in quarter samples, so 4 is one whole sample. (0, 0) against (3, 0) is close,
  // against (0, -4) it is far.
  return std::abs(a.getHor() - b.getHor()) >= 4 || std::abs(a.getVer() - b.getVer()) >= 4;
}

// Boundary strength in the terms of H.265 8.7.2.4: intra, coded coefficients on a transform
// edge, then the sets of reference pictures and the motion vectors that refer to them.
int referenceBs(const BlockInfo& p, const BlockInfo& q, bool transformEdge)
{
  // The order is part of the rule: an intra side gives 2 whatever else holds, and coefficients
  // give 1 before motion is looked at.
  if (p.intra || q.intra)
  {
    return 2;
  }
  if (transformEdge && (p.cbf || q.cbf))
  {
    return 1;
  }
  struct Mv
  {
    int pic;
    TComMotionVector mv;
  };
  auto used = [](const BlockInfo& b)
  {
    std::vector<Mv> mvs;
    for (int list = 0; list < 2; list++)
    {
      if (b.interDir & (1 << list))
      {
        mvs.push_back({refPicId(list, b.refIdx[list]), b.mv[list]});
      }
    }
    return mvs;
  };
  const std::vector<Mv> mp = used(p);
  const std::vector<Mv> mq = used(q);
  // A block with two vectors never matches one with a single vector, even if the pictures agree.
  // Past this point both sides have one or both have two.
  if (mp.size() != mq.size())
  {
    return 1;
  }
  if (mp.size() == 1)
  {
    return (mp[0].pic != mq[0].pic || mvFar(mp[0].mv, mq[0].mv)) ? 1 : 0;
  }
  // Pictures are compared as sets, not by list or index, so a pair that merely swaps its lists can
  // still reach strength 0.
  const bool samePics =
      (mp[0].pic == mq[0].pic && mp[1].pic == mq[1].pic) || (mp[0].pic == mq[1].pic && mp[1].pic == mq[0].pic);
  if (!samePics)
  {
    return 1;
  }
  // Two different pictures leave one valid pairing. If P has (8, 0) to picture 0 and (0, 8) to
  // picture 1, and Q holds the same two in swapped lists, q0 is Q's second vector and the result
  // is 0.
  if (mp[0].pic != mp[1].pic)
  {
    // The vectors that refer to the same picture are compared.
    const Mv& q0 = mq[0].pic == mp[0].pic ? mq[0] : mq[1];
    const Mv& q1 = mq[0].pic == mp[0].pic ? mq[1] : mq[0];
    return (mvFar(mp[0].mv, q0.mv) || mvFar(mp[1].mv, q1.mv)) ? 1 : 0;
  }
  // Both vectors point into the same picture, so neither pairing is preferred and the strength is
  // 1 only if both fail. P with (0, 0), (8, 0) and Q with (8, 0), (0, 0) fail straight but match
  // crossed, giving 0.
  const bool straight = mvFar(mp[0].mv, mq[0].mv) || mvFar(mp[1].mv, mq[1].mv);
  const bool crossed = mvFar(mp[0].mv, mq[1].mv) || mvFar(mp[1].mv, mq[0].mv);
  return (straight && crossed) ? 1 : 0;
}

class DeblockScene
{
public:
  explicit DeblockScene(const DeblockCase& dc) : m_case(dc)
  {
    PictureParams pp;
    pp.width = dc.width;
    pp.height = dc.height;
    pp.chromaFormat = dc.format;
    pp.bitDepth = dc.bitDepth;
    pp.tileColumns = dc.tileColumns;
    pp.loopFilterAcrossTiles = dc.acrossTiles;
    TComSPS sps = makeFixtureSps(pp);
    sps.setUsePCM(dc.pcmLoopFilterDisabled);
    sps.setPCMFilterDisableFlag(dc.pcmLoopFilterDisabled);
    TComPPS pps = makeFixturePps(pp);
    pps.setTransquantBypassEnabledFlag(dc.bypassEnabled);
    pps.setQpOffset(COMPONENT_Cb, dc.cbQpOffset);
    pps.setQpOffset(COMPONENT_Cr, dc.crQpOffset);
    pps.setLoopFilterAcrossSlicesEnabledFlag(true);
    pps.setDeblockingFilterControlPresentFlag(true);
    pps.setDeblockingFilterOverrideEnabledFlag(true);
    pps.setDeblockingFilterBetaOffsetDiv2(dc.ppsBetaOffsetDiv2);
    pps.setDeblockingFilterTcOffsetDiv2(dc.ppsTcOffsetDiv2);
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_refA = std::make_unique<RefPicture>(sps, pps, 4);
    m_refB = std::make_unique<RefPicture>(sps, pps, 8);

    std::vector<FixtureSlice> split;
    for (const SliceSetup& s : dc.slices)
    {
      split.push_back({s.startCtuTsAddr, s.acrossSlices});
    }
    m_fixture->splitIntoSlices(split);
    for (uint32_t i = 0; i < dc.slices.size(); i++)
    {
      TComSlice& slice = *pic().getSlice(i);
      slice.setSliceType(B_SLICE);
      slice.setDeblockingFilterOverrideFlag(dc.overrideSlices);
      // Without an override the slice fields must not count.
      slice.setDeblockingFilterDisable(dc.slices[i].disabled != !dc.overrideSlices);
      // Without an override the slice gets decoys: offsets 3 and -3, and an inverted disable flag,
      // which reads true for a slice whose setup says false. The picture then matches only if the
      // filter takes its controls from the PPS.
      slice.setDeblockingFilterBetaOffsetDiv2(dc.overrideSlices ? dc.slices[i].betaOffsetDiv2 : 3);
      slice.setDeblockingFilterTcOffsetDiv2(dc.overrideSlices ? dc.slices[i].tcOffsetDiv2 : -3);
      for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
      {
        slice.setNumRefIdx(list, 2);
        setRef(slice, list, 0, list == REF_PIC_LIST_0 ? m_refA->pic() : m_refB->pic());
        setRef(slice, list, 1, list == REF_PIC_LIST_0 ? m_refB->pic() : m_refA->pic());
      }
    }
    m_cols = dc.width / dc.cuSize;
    m_rows = dc.height / dc.cuSize;
    m_blocks.resize(size_t(m_cols * m_rows));
  }

  TComPic& pic() { return m_fixture->pic(); }
  BlockInfo& block(int bx, int by) { return m_blocks[size_t(by * m_cols + bx)]; }
  int cols() const { return m_cols; }
  int rows() const { return m_rows; }

  // Writes the blocks into the CTU records.
  void paint()
  {
    uint32_t depth = 0;
    // Finds the quadtree depth whose CU size equals cuSize: 64 halves to 32 and then 16, so 16
    // gives depth 2.
    while ((CTU_SIZE >> depth) > uint32_t(m_case.cuSize))
    {
      depth++;
    }
    const uint32_t ctusPerRow = pic().getFrameWidthInCtus();
    for (int by = 0; by < m_rows; by++)
    {
      for (int bx = 0; bx < m_cols; bx++)
      {
        const BlockInfo& b = block(bx, by);
        const uint32_t x = uint32_t(bx * m_case.cuSize);
        const uint32_t y = uint32_t(by * m_case.cuSize);
        TComDataCU& cu = *pic().getCtu((y / CTU_SIZE) * ctusPerRow + x / CTU_SIZE);
        const uint32_t z = zAt(x, y);
        paintCu(cu, z, depth, b.intra ? MODE_INTRA : MODE_INTER);
        if (!b.intra)
        {
          for (int list = 0; list < 2; list++)
          {
            if (b.interDir & (1 << list))
            {
              addMotion(cu, z, partsAtDepth(depth), RefPicList(list), b.mv[list], b.refIdx[list]);
            }
          }
        }
        cu.setQPSubParts(b.qp, z, depth);
        cu.setTrIdxSubParts(0, z, depth);
        cu.setCbfSubParts(b.cbf ? 1 : 0, COMPONENT_Y, z, depth);
        cu.setIPCMFlagSubParts(b.pcm, z, depth);
        cu.setCUTransquantBypassSubParts(b.bypass, z, depth);
      }
    }
  }

  // The deblocked picture as H.265 derives it from the blocks, on a copy of the planes.
  std::vector<std::vector<Sample>> referenceResult()
  {
    TComPicYuv* rec = pic().getReconstructionYuv();
    std::vector<std::vector<Sample>> planes;
    for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
    {
      const ColourComponent comp = kComponents[c];
      // The copy starts 4 rows above and 4 samples left of the picture, so sample (x, y) is at (y
      // + 4) * stride + x + 4. expectMatchesReference and xReferenceEdges use the same offset and
      // must change with it.
      planes.emplace_back(rec->getPlaneOrigin(comp) - 4 * rec->getStride(comp) - 4,
                          rec->getPlaneOrigin(comp) + (rec->getHeight(comp) + 4) * rec->getStride(comp));
    }
    // All vertical edges of the picture are filtered before the first horizontal one, because
    // horizontal edges take the already filtered samples as input.
    for (int dir = 0; dir < 2; dir++)
    {
      for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
      {
        xReferenceEdges(planes[c], kComponents[c], dir == 0);
      }
    }
    return planes;
  }

  void expectMatchesReference(const std::vector<std::vector<Sample>>& expected)
  {
    TComPicYuv* rec = pic().getReconstructionYuv();
    for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
    {
      const ColourComponent comp = kComponents[c];
      const int stride = rec->getStride(comp);
      const Sample* base = rec->getPlaneOrigin(comp) - 4 * stride - 4;
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          const size_t at = size_t((y + 4) * stride + x + 4);
          ASSERT_EQ(base[at], expected[c][at]) << "component " << c << " at " << x << "," << y;
        }
      }
    }
  }

  void deblock()
  {
    TComLoopFilter filter;
    filter.allocateEdgeMaps(pic().getTotalDepth());
    filter.setAcrossTilesEnabled(m_case.acrossTiles);
    filter.deblockPicture(&pic());
    filter.releaseEdgeMaps();
  }

private:
  size_t xSliceOf(int x, int y)
  {
    const uint32_t ctusPerRow = pic().getFrameWidthInCtus();
    // Slices are stored by tile-scan start, so the raster address is converted first. With starts
    // 0, 2, 4 and 5, a CTU at 4 ends the loop at s = 2.
    const uint32_t ts = pic().getSymbolStore()->getCtuRsToTs(uint32_t(y / 64) * ctusPerRow + uint32_t(x / 64));
    size_t s = 0;
    while (s + 1 < m_case.slices.size() && m_case.slices[s + 1].startCtuTsAddr <= ts)
    {
      s++;
    }
    return s;
  }

  uint32_t xTileOf(int x, int y)
  {
    const uint32_t ctusPerRow = pic().getFrameWidthInCtus();
    return pic().getSymbolStore()->getTileIndex(uint32_t(y / 64) * ctusPerRow + uint32_t(x / 64));
  }

  // Luma positions of the two sides: filterEdgeFlag of H.265 8.7.2.3 from the Q side's slice.
  bool xEdgeFiltered(int px, int py, int qx, int qy)
  {
    // The slice of the Q side, right of or below the edge, decides alone. An edge whose P side
    // lies in a disabled slice is still filtered if Q's slice is enabled and allows crossing.
    const SliceSetup& sq = m_case.slices[xSliceOf(qx, qy)];
    const bool disabled = m_case.overrideSlices ? sq.disabled : false;
    if (disabled)
    {
      return false;
    }
    if (xSliceOf(px, py) != xSliceOf(qx, qy) && !sq.acrossSlices)
    {
      return false;
    }
    return m_case.acrossTiles || xTileOf(px, py) == xTileOf(qx, qy);
  }

  void xReferenceEdges(std::vector<Sample>& plane, ColourComponent comp, bool vertical)
  {
    TComPicYuv* rec = pic().getReconstructionYuv();
    const int stride = rec->getStride(comp);
    const int sx = int(rec->getComponentScaleX(comp));
    const int sy = int(rec->getComponentScaleY(comp));
    const int w = rec->getWidth(comp);
    const int h = rec->getHeight(comp);
    const int n = m_case.cuSize;
    const bool luma = comp == COMPONENT_Y;
    const int bitDepth = m_case.bitDepth;
    const bool pcmOff = m_case.pcmLoopFilterDisabled;
    auto untouched = [&](const BlockInfo& b) { return (pcmOff && b.pcm) || (m_case.bypassEnabled && b.bypass); };
    // Edge positions across (on the 8x8 grid of this component) and lines along.
    const int extentAcross = vertical ? w : h;
    const int extentAlong = vertical ? h : w;
    // Starts at 8 because the picture border at 0 is never filtered.
    for (int e = 8; e < extentAcross; e += 8)
    {
      const int lumaE = e << (vertical ? sx : sy);
      // Each block is one CU with one TU, so its borders are the only edges. In 4:2:0 with 8x8
      // CUs, chroma e = 8 is luma 16, which leaves the CU edges at luma 8 and 24 unfiltered in
      // chroma.
      if (lumaE % n != 0)
      {
        continue;
      }
      // Luma decisions are shared by a segment of four lines; chroma is filtered line by line.
      const int step = luma ? 4 : 1;
      for (int a = 0; a < extentAlong; a += step)
      {
        const int lumaA = a << (vertical ? sy : sx);
        const int qx = vertical ? lumaE : lumaA;
        const int qy = vertical ? lumaA : lumaE;
        const int px = vertical ? qx - 1 : qx;
        const int py = vertical ? qy : qy - 1;
        if (!xEdgeFiltered(px, py, qx, qy))
        {
          continue;
        }
        const BlockInfo& bp = block(px / n, py / n);
        const BlockInfo& bq = block(qx / n, qy / n);
        const int bS = referenceBs(bp, bq, true);
        const SliceSetup& sq = m_case.slices[xSliceOf(qx, qy)];
        const int betaOff = m_case.overrideSlices ? sq.betaOffsetDiv2 : m_case.ppsBetaOffsetDiv2;
        const int tcOff = m_case.overrideSlices ? sq.tcOffsetDiv2 : m_case.ppsTcOffsetDiv2;
        const int x = vertical ? e : a;
        const int y = vertical ? a : e;
        // The pointer is the first Q sample; the two steps go across the edge and along it, so the
        // same reference functions serve both directions.
        const deblockref::EdgeLines lines{plane.data() + (y + 4) * stride + x + 4, vertical ? 1 : stride,
                                          vertical ? stride : 1};
        if (luma && bS > 0)
        {
          deblockref::lumaSegment(lines, bS, bq.qp, bp.qp, betaOff, tcOff, bitDepth, untouched(bp), untouched(bq));
        }
        else if (!luma && bS == 2)
        {
          // Chroma is filtered at strength 2 only, with the picture's chroma QP offset and the tc
          // offset but no beta offset.
          const int cQpPicOffset = comp == COMPONENT_Cb ? m_case.cbQpOffset : m_case.crQpOffset;
          deblockref::chromaLine(lines, 0, bq.qp, bp.qp, cQpPicOffset, tcOff, bitDepth, m_case.format, untouched(bp),
                                 untouched(bq));
        }
      }
    }
  }

  DeblockCase m_case;
  std::unique_ptr<PictureFixture> m_fixture;
  std::unique_ptr<RefPicture> m_refA;
  std::unique_ptr<RefPicture> m_refB;
  int m_cols = 0;
  int m_rows = 0;
  std::vector<BlockInfo> m_blocks;
};

// Blocks of a few textures (flat, gentle, rough) at different levels, so that strong, normal and
// no filtering all occur; levels near both ends of the range exercise the clipping.
void fillContent(DeblockScene& scene, std::mt19937& rng, int bitDepth, int cuSize)
{
  TComPicYuv* rec = scene.pic().getReconstructionYuv();
  const int maxVal = (1 << bitDepth) - 1;
  const int scale = 1 << (bitDepth - 8);
  std::vector<int> level(size_t(scene.cols() * scene.rows()));
  std::vector<int> texture(level.size());
  for (size_t i = 0; i < level.size(); i++)
  {
    const int kind = int(rng() % 8);
    level[i] = kind == 0 ? 2 : kind == 1 ? 253 : 110 + int(rng() % 24);
    texture[i] = int(rng() % 3);
  }
  for (uint32_t c = 0; c < rec->getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    const int sx = int(rec->getComponentScaleX(comp));
    const int sy = int(rec->getComponentScaleY(comp));
    for (int y = 0; y < rec->getHeight(comp); y++)
    {
      for (int x = 0; x < rec->getWidth(comp); x++)
      {
        // The component sample is scaled to luma before the division, so chroma follows the same
        // blocks: in 4:2:0 with 16x16 blocks, chroma x = 9 is luma 18 and lies in column 1.
        const size_t b = size_t(((y << sy) / cuSize) * scene.cols() + (x << sx) / cuSize);
        const int noise = texture[b] == 0 ? 0 : texture[b] == 1 ? int(rng() % 3) - 1 : int(rng() % 41) - 20;
        // Above 8 bits the added remainder fills the low bits, so level 110 without noise gives
        // 440 to 443 at 10 bits. At 8 bits the scale is 1 and it adds nothing.
        const int v = (level[b] + noise) * scale + int(rng() % unsigned(scale));
        rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Sample(std::clamp(v, 0, maxVal));
      }
    }
  }
}

void randomBlocks(DeblockScene& scene, std::mt19937& rng, bool withPcmAndBypass)
{
  // Chosen so that differences fall on both sides of the limit of 4: (0, 0) to (3, 0) is close,
  // (0, 0) to (4, 0) is just far, and (3, 0) to (-1, 3) is far by its horizontal part.
  const TComMotionVector vectors[] = {TComMotionVector(0, 0), TComMotionVector(3, 0), TComMotionVector(4, 0),
                                      TComMotionVector(0, -4), TComMotionVector(-1, 3)};
  for (int by = 0; by < scene.rows(); by++)
  {
    for (int bx = 0; bx < scene.cols(); bx++)
    {
      BlockInfo& b = scene.block(bx, by);
      b.intra = rng() % 5 == 0;
      b.cbf = rng() % 4 == 0;
      b.interDir = 1 + int(rng() % 3);
      for (int list = 0; list < 2; list++)
      {
        b.refIdx[list] = (b.interDir & (1 << list)) ? int(rng() % 2) : -1;
        b.mv[list] = (b.interDir & (1 << list)) ? vectors[rng() % 5] : TComMotionVector();
      }
      b.qp = 22 + int(rng() % 30);
      b.pcm = withPcmAndBypass && rng() % 6 == 0;
      b.bypass = withPcmAndBypass && rng() % 6 == 0;
    }
  }
}

void runRandomCase(const DeblockCase& dc, unsigned seed)
{
  DeblockScene scene(dc);
  // One generator drives the blocks and then the samples, so a seed fixes the whole case.
  std::mt19937 rng(seed);
  randomBlocks(scene, rng, dc.pcmLoopFilterDisabled || dc.bypassEnabled);
  scene.paint();
  fillContent(scene, rng, dc.bitDepth, dc.cuSize);
  // Taken from the unfiltered samples, so it must come before deblock, which overwrites them.
  const auto expected = scene.referenceResult();
  scene.deblock();
  scene.expectMatchesReference(expected);
}
} // namespace

TEST(TComLoopFilterTest, TablesAreThoseOfTheStandard)
{
  for (int q = 0; q < DEBLOCK_BETA_TABLE_SIZE; q++)
  {
    EXPECT_EQ(g_aucDeblockBeta[q], deblockref::BETA_PRIME[q]) << q;
  }
  for (int q = 0; q < DEBLOCK_TC_TABLE_SIZE; q++)
  {
    EXPECT_EQ(g_aucDeblockTc[q], deblockref::TC_PRIME[q]) << q;
  }
  EXPECT_EQ(g_aucDeblockTc[53], 24);
  EXPECT_EQ(g_aucDeblockBeta[51], 64);
}

TEST(TComLoopFilterTest, RandomPicturesMatchTheStandardPerChromaFormatAndBitDepth)
{
  // One DeblockCase is changed step by step, so settings carry over: the 4:0:0 run still has 8x8
  // CUs and 10-bit samples.
  DeblockCase dc;
  runRandomCase(dc, 1);
  dc.cuSize = 8; // chroma grid: 4:2:0 filters only every second CU edge
  runRandomCase(dc, 2);
  dc.format = CHROMA_422;
  dc.bitDepth = 10;
  runRandomCase(dc, 3);
  dc.format = CHROMA_444;
  dc.cbQpOffset = 5;
  dc.crQpOffset = -7;
  runRandomCase(dc, 4);
  dc.format = CHROMA_400;
  runRandomCase(dc, 5);
  // A picture not a multiple of the CTU size: CUs outside are never visited.
  DeblockCase partial;
  partial.width = 200;
  partial.height = 136;
  partial.cuSize = 8;
  partial.cbQpOffset = 12; // chroma QP above the table
  partial.slices = {{0, true, false, 2, -1}};
  runRandomCase(partial, 6);
}

TEST(TComLoopFilterTest, SliceAndTileBoundariesFollowTheFlagsOfTheLaterSlice)
{
  DeblockCase dc;
  // The picture has 3 x 2 CTUs, so the slices cover CTUs 0-1, 2-3, 4 and 5. CTU 3 lies below CTU 0
  // but its slice forbids crossing, so that edge stays. CTU 4 is disabled, yet the edge between 4
  // and 5 is filtered under CTU 5's slice.
  dc.slices = {{0, true, false, 0, 0}, {2, false, false, 1, 2}, {4, true, true, 0, 0}, {5, true, false, -2, -1}};
  runRandomCase(dc, 10);
  dc.tileColumns = 2; // CTU columns 0 and 1-2
  dc.acrossTiles = false;
  // The first tile holds tile-scan CTUs 0 and 1, so a start of 3 puts the slice boundary inside
  // the second tile, at raster CTU 2.
  dc.slices = {{0, true, false, 0, 0}, {3, true, false, 0, 0}};
  runRandomCase(dc, 11);
  dc.acrossTiles = true;
  runRandomCase(dc, 12);
}

TEST(TComLoopFilterTest, WithoutSliceOverrideThePpsControlsHold)
{
  DeblockCase dc;
  // The scene then puts other offsets and a set disable flag in the slices, so a filter that read
  // them would give a different picture.
  dc.overrideSlices = false;
  dc.ppsBetaOffsetDiv2 = -3;
  dc.ppsTcOffsetDiv2 = 4;
  dc.slices = {{0, true, false, 0, 0}, {3, true, false, 0, 0}};
  runRandomCase(dc, 20);
}

TEST(TComLoopFilterTest, PcmWithoutLoopFilterAndBypassSamplesStayUntouched)
{
  DeblockCase dc;
  dc.pcmLoopFilterDisabled = true;
  dc.bypassEnabled = true;
  runRandomCase(dc, 30);
  dc.format = CHROMA_422;
  dc.cuSize = 8;
  runRandomCase(dc, 31);
}

namespace
{
struct BsCase
{
  const char* name;
  BlockInfo p;
  BlockInfo q;
  int bS;
};

// QP 37 is also the literal passed to the deblockref calls in the tests below, and the two must
// stay equal.
BlockInfo inter(int interDir, int ref0, TComMotionVector mv0, int ref1 = -1, TComMotionVector mv1 = {})
{
  BlockInfo b;
  b.interDir = interDir;
  b.refIdx[0] = ref0;
  b.mv[0] = mv0;
  b.refIdx[1] = ref1;
  b.mv[1] = mv1;
  b.qp = 37;
  return b;
}
} // namespace

TEST(TComLoopFilterTest, BoundaryStrengthOfHandMadeEdges)
{
  using Mv = TComMotionVector;
  BlockInfo intra;
  intra.intra = true;
  intra.qp = 37;
  BlockInfo coded = inter(1, 0, Mv(0, 0));
  coded.cbf = true;
  const BsCase cases[] = {
      {"intra beside inter", intra, inter(1, 0, Mv(0, 0)), 2},
      {"coded coefficients", coded, inter(1, 0, Mv(0, 0)), 1},
      {"same motion", inter(1, 0, Mv(5, 2)), inter(1, 0, Mv(5, 2)), 0},
      {"one integer sample apart", inter(1, 0, Mv(0, 0)), inter(1, 0, Mv(4, 0)), 1},
      {"three quarter samples apart", inter(1, 0, Mv(0, 0)), inter(1, 0, Mv(-3, 3)), 0},
      {"vertical integer sample", inter(1, 0, Mv(1, 0)), inter(1, 0, Mv(1, -4)), 1},
      {"different reference pictures", inter(1, 0, Mv(0, 0)), inter(1, 1, Mv(0, 0)), 1},
      {"same picture through the other list", inter(1, 0, Mv(2, 2)), inter(2, -1, Mv(), 1, Mv(2, 2)), 0},
      {"two vectors against one", inter(3, 0, Mv(0, 0), 0, Mv(0, 0)), inter(1, 0, Mv(0, 0)), 1},
      {"pair with lists swapped", inter(3, 0, Mv(8, 0), 0, Mv(0, 8)), inter(3, 1, Mv(0, 8), 1, Mv(8, 0)), 0},
      {"pair with one vector off", inter(3, 0, Mv(8, 0), 0, Mv(0, 8)), inter(3, 1, Mv(0, 8), 1, Mv(4, 0)), 1},
      {"one picture twice, crossed match", inter(3, 0, Mv(0, 0), 1, Mv(8, 0)), inter(3, 0, Mv(8, 0), 1, Mv(0, 0)), 0},
      {"one picture twice, no match", inter(3, 0, Mv(0, 0), 1, Mv(8, 0)), inter(3, 0, Mv(8, 0), 1, Mv(4, 0)), 1},
  };
  for (const BsCase& bc : cases)
  {
    SCOPED_TRACE(bc.name);
    // The expected strength is written by hand, so it checks referenceBs, which the random tests
    // rely on, before the filter itself is run.
    EXPECT_EQ(referenceBs(bc.p, bc.q, true), bc.bS);

    DeblockCase dc;
    DeblockScene scene(dc);
    for (int by = 0; by < scene.rows(); by++)
    {
      for (int bx = 0; bx < scene.cols(); bx++)
      {
        // Every other block is intra. The case's pair goes to (0, 0) and (1, 0), which share the
        // edge at x = 16, the one that is examined.
        scene.block(bx, by) = intra;
      }
    }
    scene.block(0, 0) = bc.p;
    scene.block(1, 0) = bc.q;
    scene.paint();
    // A flat step across x = 16: the three strengths give three different results.
    TComPicYuv* rec = scene.pic().getReconstructionYuv();
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      const int edge = 16 >> rec->getComponentScaleX(comp);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Sample(x < edge ? 100 : 112);
        }
      }
    }
    std::vector<std::vector<Sample>> byStrength[3];
    const int stride = rec->getStride(COMPONENT_Y);
    const int strideC = rec->getStride(COMPONENT_Cb);
    for (int bS = 0; bS < 3; bS++)
    {
      for (uint32_t c = 0; c < 3; c++)
      {
        const ColourComponent comp = kComponents[c];
        byStrength[bS].emplace_back(rec->getPlaneOrigin(comp), rec->getPlaneOrigin(comp) + 12 * rec->getStride(comp));
      }
      // Three segments of four lines cover the 12 copied luma rows; strength 0 keeps the untouched
      // copy.
      for (int seg = 0; bS > 0 && seg < 3; seg++)
      {
        deblockref::lumaSegment({byStrength[bS][0].data() + seg * 4 * stride + 16, 1, stride}, bS, 37, 37, 0, 0, 8,
                                false, false);
      }
      // Chroma changes at strength 2 only, so for 0 and 1 the chroma copies stay as painted.
      for (int line = 0; bS == 2 && line < 6; line++)
      {
        for (uint32_t c = 1; c < 3; c++)
        {
          deblockref::chromaLine({byStrength[bS][c].data() + 8, 1, strideC}, line, 37, 37, 0, 0, 8, CHROMA_420, false,
                                 false);
        }
      }
    }
    scene.deblock();
    const auto region = [&](const std::vector<std::vector<Sample>>& planes, int c)
    {
      std::vector<Sample> r;
      const int s = c == 0 ? stride : strideC;
      // Twelve rows stop short of the horizontal edge at y = 16, whose filter can change three
      // samples, up to row 13. In x the luma window is 8 to 23, eight samples on each side of the
      // edge.
      const int rows = c == 0 ? 12 : 6;
      const int x0 = c == 0 ? 8 : 4;
      for (int y = 0; y < rows; y++)
      {
        r.insert(r.end(), planes[size_t(c)].begin() + y * s + x0, planes[size_t(c)].begin() + y * s + 2 * x0 + x0);
      }
      return r;
    };
    std::vector<std::vector<Sample>> actual;
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent comp = kComponents[c];
      actual.emplace_back(rec->getPlaneOrigin(comp), rec->getPlaneOrigin(comp) + 12 * rec->getStride(comp));
    }
    // The three results must differ or a match could not tell which strength the filter used.
    // Strength 2 raises the tc table index by 2, here from 37 to 39.
    ASSERT_NE(region(byStrength[0], 0), region(byStrength[1], 0));
    ASSERT_NE(region(byStrength[1], 0), region(byStrength[2], 0));
    for (int c = 0; c < 3; c++)
    {
      EXPECT_EQ(region(actual, c), region(byStrength[bc.bS], c)) << "component " << c;
    }
  }
}

TEST(TComLoopFilterTest, PredictionAndTransformEdgesInsideCusOnTheEightSampleGrid)
{
  DeblockCase dc;
  DeblockScene scene(dc);
  for (int by = 0; by < scene.rows(); by++)
  {
    for (int bx = 0; bx < scene.cols(); bx++)
    {
      // Equal motion and no coefficients give strength 0 everywhere, so only the changes made
      // below produce edges to filter.
      scene.block(bx, by) = inter(1, 0, TComMotionVector(0, 0));
    }
  }
  scene.paint();
  TComDataCU& ctu = *scene.pic().getCtu(0);
  const auto setMotion = [&](uint32_t z, uint32_t depth, auto mvOf)
  {
    for (uint32_t i = z; i < z + partsAtDepth(depth); i++)
    {
      // Motion is stored per 4x4 unit in z-order, so each index is turned into its luma position
      // in the CTU for mvOf to choose the vector.
      const uint32_t r = g_auiZOrderToRaster[i];
      ctu.getCUMvField(REF_PIC_LIST_0).setMv(i, mvOf(g_auiRasterToLumaPosX[r], g_auiRasterToLumaPosY[r]));
    }
  };
  // 32x32 2NxnU at (0, 0): prediction edge 8 rows down, the PUs 2 integer samples apart.
  paintInter(ctu, zAt(0, 0), 1, REF_PIC_LIST_0, TComMotionVector(), 0);
  ctu.setPartSizeSubParts(SIZE_2NxnU, zAt(0, 0), 1);
  ctu.setQPSubParts(37, zAt(0, 0), 1);
  setMotion(zAt(0, 0), 1, [](uint32_t, uint32_t y) { return TComMotionVector(y < 8 ? 0 : 8, 0); });
  // 16x16 2NxnU at (32, 0): its prediction edge 4 rows down is off the grid.
  paintInter(ctu, zAt(32, 0), 2, REF_PIC_LIST_0, TComMotionVector(), 0);
  ctu.setPartSizeSubParts(SIZE_2NxnU, zAt(32, 0), 2);
  ctu.setQPSubParts(37, zAt(32, 0), 2);
  setMotion(zAt(32, 0), 2, [](uint32_t, uint32_t y) { return TComMotionVector(y < 4 ? 0 : 8, 0); });
  // 16x16 at (48, 0) split into four 8x8 TUs with coefficients: inner transform edges.
  ctu.setTrIdxSubParts(1, zAt(48, 0), 2);
  // 3 sets bit 0 for the CU and bit 1 for its TUs one level down, in line with transform index 1.
  ctu.setCbfSubParts(3, COMPONENT_Y, zAt(48, 0), 2);
  // 16x16 Nx2N at (32, 16) with coefficients in one TU: the prediction edge is no transform
  // edge and the motion agrees, so it stays.
  ctu.setPartSizeSubParts(SIZE_Nx2N, zAt(32, 16), 2);
  ctu.setCbfSubParts(1, COMPONENT_Y, zAt(32, 16), 2);

  TComPicYuv* rec = scene.pic().getReconstructionYuv();
  const int stride = rec->getStride(COMPONENT_Y);
  Sample* luma = rec->getPlaneOrigin(COMPONENT_Y);
  for (uint32_t c = 0; c < 3; c++)
  {
    const ColourComponent comp = kComponents[c];
    for (int y = 0; y < rec->getHeight(comp); y++)
    {
      std::fill_n(rec->getPlaneOrigin(comp) + y * rec->getStride(comp), rec->getWidth(comp), Sample(90));
    }
  }
  // Each edge of interest gets a small step so that filtering, or its absence, shows in the
  // samples. The steps at y = 4 in the CU at (32, 0) and at x = 40 in the CU at (32, 16) must
  // survive.
  for (int y = 0; y < 32; y++)
  {
    for (int x = 0; x < 64; x++)
    {
      int v = 90;
      if (x < 32 && y >= 8) // step at the AMP edge
        v = 100;
      else if (x >= 32 && x < 48 && y < 16 && y >= 4)
        v = 100;
      else if (x >= 48 && y < 16)
        v = 90 + (x >= 56 ? 10 : 0) + (y >= 8 ? 5 : 0);
      else if (x >= 40 && x < 48 && y >= 16)
        v = 100;
      luma[y * stride + x] = Sample(v);
    }
  }
  std::vector<Sample> expected(luma - 4 * stride - 4, luma + (rec->getHeight(COMPONENT_Y) + 4) * stride);
  Sample* ref = expected.data() + 4 * stride + 4;
  // Edges with bS 1 (all vertical ones first): the inner transform edges at x = 56 and y = 8 of
  // the TU-split CU, the AMP edge at y = 8, the CU edges where a side has coefficients, and where
  // the AMP partitions meet neighbours of other motion.
  struct Edge
  {
    bool vertical;
    int at;
    int from;
    int to;
  };
  // The edge at x = 32 needs only rows 4 to 7 in its upper part. There the left CU still has
  // vector (0, 0) while the right one already has (8, 0); in rows 0 to 3 both have (0, 0), and in
  // rows 8 to 15 both have (8, 0), so the strength is 0.
  const Edge edges[] = {{true, 56, 0, 16},   {true, 48, 0, 16},   {true, 64, 0, 16},   {true, 32, 16, 32},
                        {true, 48, 16, 32},  {true, 32, 4, 8},    {false, 8, 0, 32},   {false, 8, 48, 64},
                        {false, 16, 48, 64}, {false, 16, 32, 48}, {false, 32, 32, 48}, {false, 32, 0, 32}};
  for (const Edge& e : edges)
  {
    for (int pos = e.from; pos < e.to; pos += 4)
    {
      const deblockref::EdgeLines lines = e.vertical ? deblockref::EdgeLines{ref + pos * stride + e.at, 1, stride}
                                                     : deblockref::EdgeLines{ref + e.at * stride + pos, stride, 1};
      deblockref::lumaSegment(lines, 1, 37, 37, 0, 0, 8, false, false);
    }
  }
  // With no intra block in the scene the strength is at most 1, so the Cb plane must come out as
  // it went in. Its 64 rows are half of the 128 luma rows.
  const std::vector<Sample> chromaBefore(rec->getPlaneOrigin(COMPONENT_Cb),
                                         rec->getPlaneOrigin(COMPONENT_Cb) + 64 * rec->getStride(COMPONENT_Cb));
  scene.deblock();
  for (int y = 0; y < rec->getHeight(COMPONENT_Y); y++)
  {
    for (int x = 0; x < rec->getWidth(COMPONENT_Y); x++)
    {
      ASSERT_EQ(luma[y * stride + x], ref[y * stride + x]) << x << "," << y;
    }
  }
  EXPECT_EQ(std::vector<Sample>(rec->getPlaneOrigin(COMPONENT_Cb),
                                rec->getPlaneOrigin(COMPONENT_Cb) + 64 * rec->getStride(COMPONENT_Cb)),
            chromaBefore);
}
