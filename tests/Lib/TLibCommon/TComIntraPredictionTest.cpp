// Intra prediction checked against a direct transcription of H.265 8.4.4.2: availability in
// z-scan order (6.4.1), substitution (8.4.4.2.2), filtering (8.4.4.2.3) and the planar, DC and
// angular predictors (8.4.4.2.4 to 8.4.4.2.6), on real pictures and TU walkers.
#include "CuNeighbourhood.h"
#include "IntraReference.h"

#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

using namespace cutest;

namespace
{
// One CU to predict, named by its CTU's raster address and its first 4x4 unit in z-order, 0 to 255
// inside a 64x64 CTU. For {5, 48, 2}, 48 has bits 4 and 5 set, so the unit is (4, 4) and the 16x16
// CU starts 16 samples right of and below the CTU's corner.
struct Position
{
  uint32_t ctuRsAddr;
  uint32_t zIdx;
  uint32_t depth; // CU depth; 3 also predicts the four 4x4 luma TUs of an NxN split
};

// Interleaved bits of the 4x4 unit inside the CTU (6.5.2 z-scan order).
uint32_t zScanOfUnit(uint32_t ux, uint32_t uy)
{
  // Bit b of ux goes to position 2b and bit b of uy to 2b + 1, so unit (3, 1) gives 1 + 4 + 2 = 7.
  // Four bits cover the 16 units along a CTU side.
  uint32_t z = 0;
  for (uint32_t bit = 0; bit < 4; bit++)
  {
    z |= ((ux >> bit) & 1) << (2 * bit);
    z |= ((uy >> bit) & 1) << (2 * bit + 1);
  }
  return z;
}

enum class Content
{
  Noise,
  Gradient // nearly flat edges: strong smoothing applies
};

// A picture of 232 x 176 (4 x 3 CTUs, the last column and row cut), intra everywhere.
class IntraPredictionTest : public testing::Test
{
protected:
  void build(ChromaFormatIdc fmt, int bitDepth, bool strong, bool constrainedIntra = false, bool implicitRdpcm = false,
             const std::vector<FixtureSlice>& slices = {{0}})
  {
    PictureParams params;
    params.width = 232;
    params.height = 176;
    params.chromaFormat = fmt;
    params.bitDepth = bitDepth;
    TComSPS sps = makeFixtureSps(params);
    sps.setUseStrongIntraSmoothing(strong);
    sps.getSpsRangeExtension().setImplicitRdpcmEnabledFlag(implicitRdpcm);
    TComPPS pps = makeFixturePps(params);
    pps.setConstrainedIntraPred(constrainedIntra);
    // Dropping the boundary filters takes both the SPS flag and a CU coded in bypass, so this one
    // parameter enables the two tools together.
    pps.setTransquantBypassEnabledFlag(implicitRdpcm);
    // The stack was built from the old picture, so it is dropped before the fixture that holds
    // that picture.
    m_stack.reset();
    m_fixture.reset();
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices(slices);
    TComPic& pic = m_fixture->pic();
    for (uint32_t a = 0; a < pic.getNumberOfCtusInFrame(); a++)
    {
      paintIntra(*pic.getCtu(a), 0, 0, 0);
    }
    m_stack = std::make_unique<CuStack>(pic);
    m_prediction.allocateBuffers(fmt);
  }

  void fill(Content content, uint32_t seed)
  {
    TComPic& pic = m_fixture->pic();
    TComPicYuv* recon = pic.getReconstructionYuv();
    std::mt19937 rng(seed);
    for (uint32_t c = 0; c < recon->getNumberValidComponents(); c++)
    {
      const ColourComponent comp = ColourComponent(c);
      const int bitDepth = pic.getBitDepth(toChannelKind(comp));
      const int maxValue = (1 << bitDepth) - 1;
      std::uniform_int_distribution<int> noise(0, maxValue);
      std::uniform_int_distribution<int> jitter(-1, 1);
      for (int y = 0; y < recon->getHeight(comp); y++)
      {
        for (int x = 0; x < recon->getWidth(comp); x++)
        {
          // The ramp is linear along the top row and the left column, so corner + far end - 2 *
          // middle stays near zero. At 8 bits rounding adds at most 1 and the jitter at most 4,
          // below the limit of 8 that strong smoothing sets for a 32x32 luma block.
          const int value = content == Content::Noise
                                ? noise(rng)
                                : std::clamp((((x + 2 * y) / 3) << (bitDepth - 8)) + jitter(rng), 0, maxValue);
          recon->getPlaneOrigin(comp)[y * recon->getStride(comp) + x] = static_cast<Sample>(value);
        }
      }
    }
  }

  // The standard's reference samples of the component block at (xTbCmp, yTbCmp).
  h265::RefSamples standardReferences(ColourComponent comp, int xTbCmp, int yTbCmp, int nTbS)
  {
    TComPic& pic = m_fixture->pic();
    const TComPicYuv* recon = pic.getReconstructionYuv();
    const int csx = static_cast<int>(recon->getComponentScaleX(comp));
    const int csy = static_cast<int>(recon->getComponentScaleY(comp));
    const int xTbY = xTbCmp << csx;
    const int yTbY = yTbCmp << csy;
    // The reference line has 4 * nTbS + 1 positions: the corner, 2 * nTbS going down the left and
    // 2 * nTbS along the top. A 4x4 block has 17.
    const size_t count = static_cast<size_t>(2 * nTbS + 1);
    h265::RefSamples samples{std::vector<int>(count), std::vector<int>(count)};
    h265::RefSamples avail{std::vector<int>(count), std::vector<int>(count)};
    auto visit = [&](int x, int y)
    {
      const int xNbY = (xTbCmp + x) << csx;
      const int yNbY = (yTbCmp + y) << csy;
      avail.p(x, y) = available(xTbY, yTbY, xNbY, yNbY) ? 1 : 0;
      // A sample is read only once its position is known to be available, which keeps the read
      // inside the picture. Other positions keep their initial zero until substitute fills them.
      if (avail.p(x, y))
      {
        samples.p(x, y) = recon->getPlaneOrigin(comp)[(yTbCmp + y) * recon->getStride(comp) + xTbCmp + x];
      }
    };
    for (int y = -1; y < 2 * nTbS; y++)
    {
      visit(-1, y);
    }
    for (int x = 0; x < 2 * nTbS; x++)
    {
      visit(x, -1);
    }
    // The bit depth matters when no position is available, because the whole line then takes the
    // mid value 1 << (bitDepth - 1), 128 at 8 bits.
    return h265::substitute(samples, avail, nTbS, pic.getBitDepth(toChannelKind(comp)));
  }

  // 6.4.1 for one tile, plus the constrained-intra rule of 8.4.4.2.2.
  bool available(int xCurr, int yCurr, int xNbY, int yNbY)
  {
    TComPic& pic = m_fixture->pic();
    // The bounds come first because the later checks turn the position into a CTU address and look
    // that CTU up.
    if (xNbY < 0 || yNbY < 0 || xNbY >= m_fixture->sps().getPicWidthInLumaSamples() ||
        yNbY >= m_fixture->sps().getPicHeightInLumaSamples())
    {
      return false;
    }
    auto minTbAddrZs = [&](int x, int y)
    {
      // CTU address times 256 units plus the z-order inside it gives one number in decoding order,
      // since raster and decoding order of CTUs agree within a single tile. For the CU at luma
      // (80, 80) this is 5 * 256 + 48 = 1328, and its above-right neighbour at (96, 79) gets 1280
      // + 74 = 1354, so it is not decoded yet.
      const uint32_t ctu = static_cast<uint32_t>(y / 64) * pic.getFrameWidthInCtus() + static_cast<uint32_t>(x / 64);
      return ctu * 256 + zScanOfUnit(static_cast<uint32_t>(x % 64 / 4), static_cast<uint32_t>(y % 64 / 4));
    };
    auto ctuOf = [&](int x, int y)
    { return static_cast<uint32_t>(y / 64) * pic.getFrameWidthInCtus() + static_cast<uint32_t>(x / 64); };
    if (minTbAddrZs(xNbY, yNbY) > minTbAddrZs(xCurr, yCurr) ||
        pic.getCtu(ctuOf(xNbY, yNbY))->getSlice() != pic.getCtu(ctuOf(xCurr, yCurr))->getSlice())
    {
      return false;
    }
    if (m_fixture->pps().getConstrainedIntraPred())
    {
      const uint32_t ctu =
          static_cast<uint32_t>(yNbY / 64) * pic.getFrameWidthInCtus() + static_cast<uint32_t>(xNbY / 64);
      // With constrained intra prediction an inter neighbour counts as unavailable even though it
      // is decoded, so substitution replaces its samples.
      return pic.getCtu(ctu)->isIntra(zAt(static_cast<uint32_t>(xNbY), static_cast<uint32_t>(yNbY)));
    }
    return true;
  }

  // Predicts the TU's component block for every mode and compares with the standard.
  void checkTu(const TComTU& tu, ColourComponent comp, const std::vector<uint32_t>& modes)
  {
    const TComDataCU& cu = *tu.getCu();
    const TComRect& rect = tu.getComponentRect(comp);
    const int nTbS = static_cast<int>(rect.width);
    ASSERT_EQ(rect.width, rect.height);
    const ChromaFormatIdc fmt = cu.getChromaFormat();
    const int xTbCmp = static_cast<int>((cu.getCUPelX() >> componentScaleX(comp, fmt)) + rect.x0);
    const int yTbCmp = static_cast<int>((cu.getCUPelY() >> componentScaleY(comp, fmt)) + rect.y0);
    const int bitDepth = m_fixture->pic().getBitDepth(toChannelKind(comp));
    // The reference line depends on the block and not on the mode, and prediction writes to a
    // separate buffer, so one derivation serves every mode.
    const h265::RefSamples p = standardReferences(comp, xTbCmp, yTbCmp, nTbS);
    const bool smoothingApplies = isLumaComponent(comp) || fmt == CHROMA_444;
    const bool disableBoundary = cu.getSlice()->getSPS()->getSpsRangeExtension().getImplicitRdpcmEnabledFlag() &&
                                 cu.getCUTransquantBypass(tu.getTuAbsPartIdx(COMPONENT_Y));
    for (uint32_t mode : modes)
    {
      SCOPED_TRACE(testing::Message() << "component " << comp << " at (" << xTbCmp << "," << yTbCmp << ") size " << nTbS
                                      << " mode " << mode);
      const bool useFiltered = TComPrediction::useFilteredReference(comp, mode, rect.width, rect.height, fmt, false);
      const bool standardFilter = smoothingApplies && h265::filterFlag(static_cast<int>(mode), nTbS);
      // The filter decision is checked on its own first, because a disagreement here would
      // otherwise only show up as differing samples.
      ASSERT_EQ(useFiltered, standardFilter);
      bool strongUsed = false;
      const h265::RefSamples refs =
          standardFilter ? h265::filter(p, nTbS, isLumaComponent(comp),
                                        cu.getSlice()->getSPS()->getUseStrongIntraSmoothing(), bitDepth, strongUsed)
                         : p;
      // Counted on the reference side, so a test can tell whether its content reached strong
      // smoothing at all.
      m_strongCount += strongUsed ? 1 : 0;
      const std::vector<int> expected =
          h265::predict(refs, nTbS, static_cast<int>(mode), isLumaComponent(comp), bitDepth, disableBoundary);

      // predictIntra works from the references held in m_prediction, so they must be gathered for
      // the same TU, component and filter choice before it runs.
      m_prediction.gatherIntraReferenceSamples(tu, comp, useFiltered);
      // The row pitch of 72 exceeds the largest block tested, 32, which leaves room for a guard
      // column. Predicted samples are never negative, so -1 marks positions that were not written.
      std::vector<Sample> actual(static_cast<size_t>(nTbS * 72), -1);
      m_prediction.predictIntra(comp, mode, nullptr, 0, actual.data(), 72, tu, useFiltered, false);
      for (int y = 0; y < nTbS; y++)
      {
        for (int x = 0; x < nTbS; x++)
        {
          ASSERT_EQ(actual[static_cast<size_t>(y * 72 + x)], expected[static_cast<size_t>(y * nTbS + x)])
              << "sample (" << x << "," << y << ")";
        }
        ASSERT_EQ(actual[static_cast<size_t>(y * 72 + nTbS)], -1) << "written beyond the block";
      }
    }
  }

  // Every component of the CU at pos, luma through an NxN split at depth 3; 4:2:2 chroma as
  // its two squares; chroma modes mapped for 4:2:2 as the caller does.
  void checkCu(const Position& pos, const std::vector<uint32_t>& modes, bool transquantBypass = false)
  {
    TComDataCU& cu = m_stack->at(pos.ctuRsAddr, pos.zIdx, pos.depth);
    cu.setPartSizeSubParts(pos.depth == 3 ? SIZE_NxN : SIZE_2Nx2N, 0, pos.depth);
    cu.setPredModeSubParts(MODE_INTRA, 0, pos.depth);
    cu.setCUTransquantBypassSubParts(transquantBypass, 0, pos.depth);
    const ChromaFormatIdc fmt = cu.getChromaFormat();
    TComTUIterator root(&cu, 0);
    if (pos.depth == 3)
    {
      TComTUIterator quad(root, true);
      do
      {
        checkTu(quad, COMPONENT_Y, modes);
      } while (quad.advance(root));
    }
    else
    {
      checkTu(root, COMPONENT_Y, modes);
    }
    if (fmt == CHROMA_400)
    {
      return;
    }
    std::vector<uint32_t> chromaModes = modes;
    if (fmt == CHROMA_422)
    {
      std::transform(modes.begin(), modes.end(), chromaModes.begin(),
                     [](uint32_t m) { return g_aucIntraMode422Map[m]; });
    }
    for (ColourComponent comp : {COMPONENT_Cb, COMPONENT_Cr})
    {
      if (fmt == CHROMA_422)
      {
        // checkTu requires a square block, and a 4:2:2 chroma block is twice as high as it is
        // wide. A 16x16 CU has 8x16 chroma, visited as two 8x8 squares, and the lower one takes
        // its above row from the area of the upper one.
        TComTUIterator square(root, true, TU_VERTICAL_SPLIT, true, comp);
        do
        {
          checkTu(square, comp, chromaModes);
        } while (square.advance(root));
      }
      else
      {
        checkTu(root, comp, chromaModes);
      }
    }
  }

  static std::vector<uint32_t> allModes()
  {
    std::vector<uint32_t> modes(NUM_INTRA_LUMA_MODES);
    for (uint32_t m = 0; m < NUM_INTRA_LUMA_MODES; m++)
    {
      modes[m] = m;
    }
    return modes;
  }

  // Members are destroyed in reverse order, so m_stack goes before the picture it was built on.
  std::unique_ptr<PictureFixture> m_fixture;
  std::unique_ptr<CuStack> m_stack;
  TComPrediction m_prediction;
  int m_strongCount = 0;
};

// CTUs: 4 per row; CTU 3 and the third row are cut by the picture edges.
const Position POSITIONS[] = {
    {0, 0, 1},   // picture top-left: nothing available
    {0, 64, 1},  // top edge: left and below-left only
    {4, 0, 2},   // left edge: above and above-right only
    {5, 0, 1},   // inside: everything available
    {5, 48, 2},  // above-right and below-left not yet coded
    {5, 96, 2},  // above-right from the CTU above is coded
    {7, 0, 1},   // above-right partly beyond the right picture edge
    {9, 128, 2}, // bottom edge: below-left beyond the picture
    {6, 28, 3},  // 8x8 CU with four 4x4 luma TUs
    {10, 0, 3},  // bottom-row 8x8 CU
};
} // namespace

TEST_F(IntraPredictionTest, EveryModeMatchesTheStandardAtEveryFormatAndPosition)
{
  for (ChromaFormatIdc fmt : {CHROMA_420, CHROMA_422, CHROMA_444})
  {
    for (int bitDepth : {8, 10})
    {
      build(fmt, bitDepth, true);
      for (Content content : {Content::Noise, Content::Gradient})
      {
        fill(content, static_cast<uint32_t>(fmt * 10 + bitDepth));
        for (const Position& pos : POSITIONS)
        {
          SCOPED_TRACE(testing::Message() << "format " << fmt << " bit depth " << bitDepth << " CTU " << pos.ctuRsAddr
                                          << " z " << pos.zIdx << " depth " << pos.depth);
          checkCu(pos, allModes());
          // An ASSERT inside checkTu returns only from checkTu, so the test has to look for the
          // failure itself to stop before the next position.
          if (HasFatalFailure())
          {
            return;
          }
        }
      }
    }
  }
  // Without this the test could pass with strong smoothing never reached. Only the depth 1
  // positions, with their 32x32 luma blocks, can reach it.
  EXPECT_GT(m_strongCount, 0) << "the gradient pictures exercise strong smoothing";
}

// The content is the kind that triggers strong smoothing when the flag is on, and all four modes
// ask for filtered luma references at 32x32.
TEST_F(IntraPredictionTest, StrongSmoothingOffUsesTheThreeTapFilter)
{
  build(CHROMA_420, 8, false);
  fill(Content::Gradient, 3);
  checkCu({5, 0, 1}, {0, 2, 18, 34});
  EXPECT_EQ(m_strongCount, 0);
}

TEST_F(IntraPredictionTest, ConstrainedIntraSkipsInterNeighboursAndFillsTheGaps)
{
  build(CHROMA_420, 8, false, true);
  fill(Content::Noise, 4);
  TComPic& pic = m_fixture->pic();
  // Inter blocks around CTU 5 leave gaps in its reference line: above-left corner CTU 0, part
  // of the above CTU and of the left CTU.
  paintInter(*pic.getCtu(0), 192, 1, REF_PIC_LIST_0, TComMotionVector(), 0);
  // Unit 160 is the 16x16 block at (0, 48) of CTU 1 and unit 232 the 8x8 block at (32, 56). Both
  // touch the bottom row of that CTU, so columns 0 to 15 and 32 to 39 above CTU 5 become gaps.
  paintInter(*pic.getCtu(1), 160, 2, REF_PIC_LIST_0, TComMotionVector(), 0);
  paintInter(*pic.getCtu(1), 232, 3, REF_PIC_LIST_0, TComMotionVector(), 0);
  // In CTU 4, unit 80 is the 16x16 block at (48, 0) and unit 116 the 8x8 block at (56, 16).
  // Together they blank rows 0 to 23 of the left column.
  paintInter(*pic.getCtu(4), 80, 2, REF_PIC_LIST_0, TComMotionVector(), 0);
  paintInter(*pic.getCtu(4), 116, 3, REF_PIC_LIST_0, TComMotionVector(), 0);
  // The same corner at three sizes meets the gaps differently. At depth 3 the first 4x4 TU needs
  // only rows and columns 0 to 7, which are all inter like the corner, so its whole line becomes
  // 128. The 32x32 CU finds intra samples from row 24 downwards and fills upwards from there.
  for (const Position& pos : {Position{5, 0, 1}, Position{5, 0, 2}, Position{5, 0, 3}})
  {
    SCOPED_TRACE(testing::Message() << "depth " << pos.depth);
    checkCu(pos, allModes());
  }
}

TEST_F(IntraPredictionTest, SliceBoundariesCutTheReferenceLine)
{
  // The second slice starts at CTU 5: CTU 5 sees no CTU of the first slice, CTU 6 only its left.
  build(CHROMA_420, 8, true, false, false, {{0}, {5}});
  fill(Content::Noise, 7);
  // CTU 5 at unit 0 has no neighbour in its own slice, while unit 96 lies at (32, 16) inside the
  // CTU and finds decoded neighbours there. Both CUs of CTU 6 start on its top row, so the row
  // above them belongs to the first slice.
  for (const Position& pos : {Position{5, 0, 1}, Position{5, 96, 2}, Position{6, 0, 2}, Position{6, 80, 3}})
  {
    SCOPED_TRACE(testing::Message() << "CTU " << pos.ctuRsAddr << " z " << pos.zIdx);
    checkCu(pos, {0, 1, 2, 10, 18, 26, 34});
  }
}

TEST_F(IntraPredictionTest, LosslessImplicitRdpcmDropsTheAngularBoundaryFilterOnly)
{
  build(CHROMA_420, 8, false, false, true);
  fill(Content::Noise, 5);
  // The reference leaves DC filtered and turns the mode 10 and 26 filters off.
  checkCu({5, 0, 2}, {1, 10, 26}, true);
  // Luma sizes 16 and 4 are both covered. The boundary filters apply to luma blocks smaller than
  // 32x32, so a larger one would show no difference.
  checkCu({5, 0, 3}, {1, 10, 26}, true);
}

TEST_F(IntraPredictionTest, LosslessDpcmPredictsFromTheSourceNeighbour)
{
  build(CHROMA_444, 8, false, false, true);
  fill(Content::Noise, 6);
  TComDataCU& cu = m_stack->at(5, 0, 3);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 3);
  cu.setPredModeSubParts(MODE_INTRA, 0, 3);
  cu.setCUTransquantBypassSubParts(true, 0, 3);
  TComTUIterator root(&cu, 0);
  EXPECT_TRUE(TComPrediction::dpcmForFirstIntraPass(root, INTRA_HOR_IDX));
  EXPECT_TRUE(TComPrediction::dpcmForFirstIntraPass(root, INTRA_VER_IDX));
  EXPECT_FALSE(TComPrediction::dpcmForFirstIntraPass(root, 18));

  Sample source[8 * 8];
  for (int i = 0; i < 64; i++)
  {
    // Values 0 to 189 in steps of 3 are all different, so a copy from the wrong neighbour is
    // noticed.
    source[i] = static_cast<Sample>(i * 3);
  }
  const h265::RefSamples p = standardReferences(COMPONENT_Y, 64, 64, 8);
  m_prediction.gatherIntraReferenceSamples(root, COMPONENT_Y, false);
  Sample pred[8 * 8];
  m_prediction.predictIntra(COMPONENT_Y, INTRA_HOR_IDX, source, 8, pred, 8, root, false, true);
  for (int y = 0; y < 8; y++)
  {
    EXPECT_EQ(pred[y * 8], p.p(-1, y));
    for (int x = 1; x < 8; x++)
    {
      // Column 0 comes from the reference, the rest from the source one to the left: the sample at
      // (3, 2) is source[18] = 54.
      EXPECT_EQ(pred[y * 8 + x], source[y * 8 + x - 1]);
    }
  }
  // No new gather is needed, because the held unfiltered line serves the vertical mode as well.
  m_prediction.predictIntra(COMPONENT_Y, INTRA_VER_IDX, source, 8, pred, 8, root, false, true);
  for (int x = 0; x < 8; x++)
  {
    EXPECT_EQ(pred[x], p.p(x, -1));
    for (int y = 1; y < 8; y++)
    {
      EXPECT_EQ(pred[y * 8 + x], source[(y - 1) * 8 + x]);
    }
  }
  // Without a source only the reference column is written.
  std::fill(std::begin(pred), std::end(pred), Sample(-7));
  m_prediction.predictIntra(COMPONENT_Y, INTRA_HOR_IDX, nullptr, 0, pred, 8, root, false, true);
  for (int y = 0; y < 8; y++)
  {
    EXPECT_EQ(pred[y * 8], p.p(-1, y));
    EXPECT_EQ(pred[y * 8 + 1], -7);
  }
}

TEST_F(IntraPredictionTest, HeldReferencesNameTheLastGatheredBlockOfEachComponent)
{
  build(CHROMA_420, 8, true);
  fill(Content::Noise, 8);
  TComDataCU& cu = m_stack->at(5, 0, 3);
  cu.setPartSizeSubParts(SIZE_NxN, 0, 3);
  cu.setPredModeSubParts(MODE_INTRA, 0, 3);
  TComTUIterator root(&cu, 0);
  TComTUIterator first(root, true);
  TComTUIterator second(root, true);
  second.advance(root);
  // Three of the blocks start at the same sample but differ in size: 4x4 for first, 8x8 for root
  // and 16x16 for parentRoot. A held line must therefore be matched by size as well as by
  // position.
  TComDataCU& parent = m_stack->at(5, 0, 2);
  parent.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
  parent.setPredModeSubParts(MODE_INTRA, 0, 2);
  TComTUIterator parentRoot(&parent, 0);

  struct Probe
  {
    const TComTU* tu;
    ColourComponent comp;
    bool filter;
  };
  const Probe probes[] = {{&first, COMPONENT_Y, false}, {&first, COMPONENT_Y, true},  {&second, COMPONENT_Y, false},
                          {&root, COMPONENT_Y, false},  {&root, COMPONENT_Cb, false}, {&parentRoot, COMPONENT_Y, false}};
  // A step gathers the probe's block (or forgets all with a null TU), then each probe is held or not.
  struct Step
  {
    Probe gather;
    bool held[std::size(probes)];
  };
  // A filtered gather also provides the unfiltered line, as steps 0 and 1 show. Luma and chroma
  // are held separately: the Cb line from step 2 survives the later luma gathers, while a luma
  // gather for another block replaces the one before it.
  const Step steps[] = {
      {{&first, COMPONENT_Y, false}, {true, false, false, false, false, false}},
      {{&first, COMPONENT_Y, true}, {true, true, false, false, false, false}},
      {{&root, COMPONENT_Cb, false}, {true, true, false, false, true, false}},
      {{&second, COMPONENT_Y, true}, {false, false, true, false, true, false}},
      {{&root, COMPONENT_Y, false}, {false, false, false, true, true, false}},
      {{&parentRoot, COMPONENT_Y, true}, {false, false, false, false, true, true}},
      {{nullptr, COMPONENT_Y, false}, {false, false, false, false, false, false}},
  };
  // The steps share one predictor and depend on their order, each row describing the state left by
  // all steps so far.
  for (size_t s = 0; s < std::size(steps); s++)
  {
    const Probe& gather = steps[s].gather;
    if (gather.tu == nullptr)
    {
      m_prediction.forgetReferences();
    }
    else
    {
      m_prediction.gatherIntraReferenceSamples(*gather.tu, gather.comp, gather.filter);
    }
    for (size_t p = 0; p < std::size(probes); p++)
    {
      EXPECT_EQ(m_prediction.holdsReferences(*probes[p].tu, probes[p].comp, probes[p].filter), steps[s].held[p])
          << "step " << s << " probe " << p;
    }
  }
}

TEST(TComPredictionTest, SmoothingDecisionFollowsTheDistanceThresholds)
{
  buildScanTables(); // the block-size table
  // 8x8: only planar and the diagonals 2, 18, 34; 4x4 never; 32x32 all but 10 and 26.
  for (uint32_t mode = 0; mode < NUM_INTRA_LUMA_MODES; mode++)
  {
    SCOPED_TRACE(mode);
    // A mode is smoothed when its distance to the nearer of 10 and 26 exceeds a limit set by the
    // size, 7 for 8x8. Mode 18 is 8 away from both and passes, mode 17 is 7 away from 10 and does
    // not.
    const bool diagonalOrPlanar = mode == 0 || mode == 2 || mode == 18 || mode == 34;
    EXPECT_EQ(TComPrediction::useFilteredReference(COMPONENT_Y, mode, 8, 8, CHROMA_420, false), diagonalOrPlanar);
    EXPECT_FALSE(TComPrediction::useFilteredReference(COMPONENT_Y, mode, 4, 4, CHROMA_420, false));
    EXPECT_EQ(TComPrediction::useFilteredReference(COMPONENT_Y, mode, 32, 32, CHROMA_420, false),
              mode != 1 && mode != 10 && mode != 26);
    EXPECT_EQ(TComPrediction::useFilteredReference(COMPONENT_Cb, mode, 16, 16, CHROMA_444, false),
              h265::filterFlag(static_cast<int>(mode), 16));
    // Chroma is smoothed in 4:4:4 only, and a true last argument switches smoothing off for every
    // mode.
    EXPECT_FALSE(TComPrediction::useFilteredReference(COMPONENT_Cb, mode, 16, 16, CHROMA_422, false));
    EXPECT_FALSE(TComPrediction::useFilteredReference(COMPONENT_Y, mode, 32, 32, CHROMA_420, true));
  }
  freeScanTables();
}

TEST(TComPredictionTest, BuffersFollowTheChromaFormat)
{
  TComPrediction prediction;
  prediction.allocateBuffers(CHROMA_420);
  Sample* first = prediction.referenceBuffer(COMPONENT_Cr, true);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, prediction.referenceBuffer(COMPONENT_Cr, false));
  prediction.allocateBuffers(CHROMA_420);
  // A second call with the same format keeps the buffer where it was.
  EXPECT_EQ(prediction.referenceBuffer(COMPONENT_Cr, true), first);
  prediction.allocateBuffers(CHROMA_444);
  EXPECT_NE(prediction.referenceBuffer(COMPONENT_Cr, true), nullptr);
  prediction.releaseBuffers();
  EXPECT_EQ(prediction.referenceBuffer(COMPONENT_Y, false), nullptr);
}
