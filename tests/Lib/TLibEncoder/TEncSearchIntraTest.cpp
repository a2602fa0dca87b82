// The intra searches: chosen modes and trees on hand-made blocks, reconstructions equal to a
// decoder's from the stored decisions, and bit estimates equal to what the CU writer writes.
#include "SearchTestRig.h"
#include "TEncSearchTestPeer.h"

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibEncoder/TEncSvmState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

using namespace searchtest;

namespace
{
// H.265 Table 8-3: the chroma mode of 4:2:2 for intra_chroma_pred_mode derived modes 0..34.
constexpr uint32_t MODE_422[35] = {0,  1,  2,  2,  2,  2,  3,  5,  7,  8,  10, 12, 13, 15, 17, 18, 19, 20,
                                   21, 22, 23, 23, 24, 24, 25, 25, 26, 27, 27, 28, 28, 29, 29, 30, 31};

// Seeded texture: smooth waves plus a little noise, different per component.
int texture(ColourComponent c, int x, int y)
{
  // Unsigned arithmetic wraps, so the hash gives the same value in every run. The waves stay
  // within 75 of 128 and the noise within 12, so samples lie between 41 and 215 and the clamp does
  // not flatten the texture.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const double wave = 45.0 * std::sin(x * 0.31 + int(c)) + 30.0 * std::cos(y * 0.23 - x * 0.07);
  return std::clamp(int(128 + wave) + int(h % 25) - 12, 0, 255);
}

// Constant along y: each column its own value.
int verticalStripes(ColourComponent c, int x, int)
{
  // Neighbouring columns differ clearly: luma column 0 is 30, column 1 is 67 and column 6 is 30 +
  // 222 % 190 = 62. The range is 30 to 219.
  return 30 + int((uint32_t(x) * 37u + uint32_t(c) * 11u) % 190u);
}

int horizontalStripes(ColourComponent c, int, int y)
{
  // The same values as the vertical stripes, but by row, so each row is constant.
  return 30 + int((uint32_t(y) * 37u + uint32_t(c) * 11u) % 190u);
}

// Re-creates the CU's samples from its stored modes, flags and coefficients, TU by TU in
// decoding order, into the picture's reconstruction (whose CU area is wiped first).
class IntraReconstructor
{
public:
  IntraReconstructor(SearchRig& rig) : m_rig(rig), m_cu(rig.cu()), m_format(rig.cu().getChromaFormat())
  {
    // The reconstructor owns a predictor of its own, so nothing the search left in its buffers can
    // leak into the result.
    m_pred.allocateBuffers(m_format);
  }

  // Rebuilds the CU inside the picture, which also supplies the reference samples of later blocks.
  // Wiping the area first means that a block predicted too early reads zeros instead of the
  // search's finished samples. Afterwards the picture holds the decoded version and rig.reco() the
  // search's.
  void run()
  {
    TComPicYuv* rec = m_rig.pic().getReconstructionYuv();
    for (uint32_t c = 0; c < validComponentCount(m_format); c++)
    {
      const ColourComponent compID = ColourComponent(c);
      Sample* origin = rec->getCtuOrigin(compID, int(CU_CTU));
      for (uint32_t y = 0; y < m_rig.reco().getHeight(compID); y++)
      {
        std::fill_n(origin + y * uint32_t(rec->getStride(compID)), m_rig.reco().getWidth(compID), Sample(0));
      }
    }
    TComTUIterator root(&m_cu, 0);
    xTree(root);
  }

private:
  void xTree(TComTU& tu)
  {
    if (m_cu.getTransformIdx(tu.getTuAbsPartIdx(COMPONENT_Y)) > tu.getTransformDepth(COMPONENT_Y))
    {
      TComTUIterator child(tu, true);
      do
      {
        xTree(child);
      } while (child.advance(tu));
      return;
    }
    for (uint32_t c = 0; c < validComponentCount(m_format); c++)
    {
      const ColourComponent compID = ColourComponent(c);
      // Skips chroma where it is not coded with this TU, as happens when several small luma blocks
      // share one chroma block.
      if (!tu.ProcessComponentSection(compID))
      {
        continue;
      }
      const TComRect& rect = tu.getComponentRect(compID);
      // In 4:2:2 a chroma block is twice as high as wide and is coded as two squares. The upper
      // one must be finished first, because the lower one predicts from it. Their cbfs are stored
      // one depth further down, hence the offset of 1.
      if (rect.width != rect.height)
      {
        TComTUIterator half(tu, false, TU_VERTICAL_SPLIT, true, compID);
        do
        {
          xBlock(half, compID, 1);
        } while (half.advance(tu));
      }
      else
      {
        xBlock(tu, compID, 0);
      }
    }
  }

  uint32_t xMode(const TComTU& tu, ColourComponent compID) const
  {
    const uint32_t partIdx = tu.getTuAbsPartIdx(compID);
    if (compID == COMPONENT_Y)
    {
      return m_cu.getIntraDir(CHANNEL_LUMA, partIdx);
    }
    uint32_t mode = m_cu.getIntraDir(CHANNEL_CHROMA, partIdx);
    // The derived index is no direction but a reference to the luma mode, so it is resolved before
    // the 4:2:2 mapping. In that mapping 10 and 26 stay as they are, while 34 becomes 31.
    if (mode == INTRA_DERIVED_CHROMA_IDX)
    {
      // Outside 4:4:4 a CU has one chroma PU, which follows the first luma PU.
      mode = m_cu.getIntraDir(CHANNEL_LUMA, m_format == CHROMA_444 ? partIdx : 0);
    }
    return m_format == CHROMA_422 ? MODE_422[mode] : mode;
  }

  void xBlock(TComTU& tu, ColourComponent compID, uint32_t cbfDepthOffset)
  {
    const TComRect& rect = tu.getComponentRect(compID);
    const uint32_t w = rect.width;
    const uint32_t h = rect.height;
    const uint32_t partIdx = tu.getTuAbsPartIdx(compID);
    const uint32_t mode = xMode(tu, compID);
    // The same filter decision goes to the gathering of the references and to the prediction,
    // which must agree on which set of samples is in use.
    const bool filter = TComPrediction::useFilteredReference(compID, mode, w, h, m_format, false);
    std::vector<Sample> pred(w * h);
    // Starts at zero, so a block without coefficients is its prediction alone, plus whatever the
    // luma residual contributes below.
    std::vector<Sample> resi(w * h, 0);
    // Reads neighbours from the picture, so all earlier blocks in decoding order must already have
    // been written back.
    m_pred.gatherIntraReferenceSamples(tu, compID, filter);
    m_pred.predictIntra(compID, mode, nullptr, 0, pred.data(), w, tu, filter, false);
    if (m_cu.getCbf(partIdx, compID, tu.getTransformDepth(COMPONENT_Y) + cbfDepthOffset) != 0)
    {
      m_rig.trQuant().dequantiseAndInverseTransform(tu, compID, resi.data(), w,
                                                    m_cu.getCoeff(compID) + tu.getCoeffOffset(compID),
                                                    QuantParams::fromCodingUnit(m_cu, compID));
    }
    // The weight is in eighths: alpha 4 adds half the luma residual, so 10 contributes 40 >> 3 =
    // 5. The shift rounds down, so -20 >> 3 is -3.
    const int alpha = m_cu.getCrossComponentPredictionAlpha(partIdx, compID);
    for (uint32_t y = 0; y < h; y++)
    {
      for (uint32_t x = 0; x < w; x++)
      {
        Sample& r = resi[y * w + x];
        if (compID == COMPONENT_Y)
        {
          // Luma comes first in each TU and stores its residual even when it is zero, so the
          // chroma blocks find the matching values. The plane has a fixed stride of 64, enough for
          // the largest CU used here.
          m_lumaResidual[(rect.y0 + y) * 64 + rect.x0 + x] = r;
        }
        else if (alpha != 0)
        {
          r = Sample(r + ((alpha * m_lumaResidual[(rect.y0 + y) * 64 + rect.x0 + x]) >> 3));
        }
      }
    }
    TComPicYuv* rec = m_rig.pic().getReconstructionYuv();
    Sample* dst = rec->getPartOrigin(compID, int(CU_CTU), int(partIdx));
    for (uint32_t y = 0; y < h; y++)
    {
      for (uint32_t x = 0; x < w; x++)
      {
        // The sum is formed in int and clamped to 8 bits before it is stored, since prediction
        // plus residual can leave that range.
        dst[y * uint32_t(rec->getStride(compID)) + x] = Sample(std::clamp(pred[y * w + x] + resi[y * w + x], 0, 255));
      }
    }
  }

  SearchRig& m_rig;
  TComDataCU& m_cu;
  ChromaFormatIdc m_format;
  TComPrediction m_pred;
  std::vector<Sample> m_lumaResidual = std::vector<Sample>(64 * 64, 0);
};

// Samples of the CU's area in the picture that differ from the reconstruction buffer.
int countReconstructionMismatches(SearchRig& rig)
{
  // Counts differing samples over all components instead of stopping at the first. Call it after
  // IntraReconstructor::run() to compare with a decoder's result; without that it checks what the
  // search itself put into the picture.
  int mismatches = 0;
  TComPicYuv* rec = rig.pic().getReconstructionYuv();
  for (uint32_t c = 0; c < validComponentCount(rig.cu().getChromaFormat()); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    const Sample* origin = rec->getCtuOrigin(compID, int(CU_CTU));
    for (uint32_t y = 0; y < rig.reco().getHeight(compID); y++)
    {
      for (uint32_t x = 0; x < rig.reco().getWidth(compID); x++)
      {
        mismatches += origin[y * uint32_t(rec->getStride(compID)) + x] != rig.reco().getSampleAddr(compID, x, y)[0];
      }
    }
  }
  return mismatches;
}

// The CU's syntax as the CU writer codes it: partition mode, PCM flag, modes, transform tree.
void writeCu(TEncEntropy& entropy, TComDataCU& cu)
{
  if (cu.getSlice()->getSliceType() != I_SLICE)
  {
    if (cu.getSlice()->getPPS()->getTransquantBypassEnabledFlag())
    {
      entropy.encodeTransquantBypassFlag(&cu, 0);
    }
    entropy.encodeCuSkipFlag(&cu, 0);
    entropy.encodePredModeFlag(&cu, 0);
  }
  entropy.encodePartMode(&cu, 0, 0);
  entropy.encodePcmBlock(&cu, 0);
  // A PCM CU ends here: its samples stand in place of modes and transform tree.
  if (cu.getIPCMFlag(0))
  {
    return;
  }
  entropy.encodePredictionInfo(&cu, 0);
  bool codeDqp = false;
  bool codeChromaQpAdj = false;
  entropy.encodeCuResidual(&cu, 0, 0, codeDqp, codeChromaQpAdj);
}

// Bits of the decided CU through the search's writers, per PU as the searches price it.
uint32_t searchWriterBits(SearchRig& rig)
{
  TComDataCU& cu = rig.cu();
  TEncSearch& search = rig.search();
  // Pricing adapts the contexts, so this count and countingWriterBits both reload the state from
  // before the CU. This also makes the two independent of the order in which they are called.
  rig.goOn().copyStateFrom(rig.state(0, CODER_STATE_CU_BEST));
  rig.goOn().resetBitCount();
  const bool nxn = cu.getPartitionSize(0) == SIZE_NxN;
  const uint32_t quarter = cu.getNumPartitions() / 4;
  // With NxN there are four luma PUs, one quarter of the partitions apart, and each header is
  // written at depth 1.
  for (uint32_t pu = 0; pu < (nxn ? 4u : 1u); pu++)
  {
    TEncSearchTestPeer(search).xWriteIntraHeader(&cu, nxn ? 1 : 0, pu * quarter, true, false);
  }
  if (cu.getChromaFormat() != CHROMA_400)
  {
    // Four chroma modes exist only for NxN in 4:4:4. The other formats have a single one for the
    // whole CU.
    const bool fourChroma = nxn && cu.getChromaFormat() == CHROMA_444;
    for (uint32_t pu = 0; pu < (fourChroma ? 4u : 1u); pu++)
    {
      TEncSearchTestPeer(search).xWriteIntraHeader(&cu, fourChroma ? 1 : 0, pu * quarter, false, true);
    }
  }
  TComTUIterator root(&cu, 0);
  // Writes all flags first and then the coefficients component by component, while the CU writer
  // interleaves them TU by TU. The totals agree as long as the order does not change how shared
  // contexts adapt.
  TEncSearchTestPeer(search).xWriteTransformFlags(root, true, true);
  for (uint32_t c = 0; c < validComponentCount(cu.getChromaFormat()); c++)
  {
    TEncSearchTestPeer(search).xWriteCoefficients(root, ColourComponent(c), true);
  }
  return rig.goOn().getWrittenBitCount();
}

uint32_t countingWriterBits(SearchRig& rig)
{
  rig.goOn().copyStateFrom(rig.state(0, CODER_STATE_CU_BEST));
  rig.goOn().resetBitCount();
  // Uses the same counting engine as the search but the full CU syntax, so a difference from
  // searchWriterBits points at the syntax or its order and not at the pricing of bins.
  writeCu(rig.entropy(), rig.cu());
  return rig.goOn().getWrittenBitCount();
}

uint32_t cabacWriterBits(SearchRig& rig)
{
  TComOutputBitstream bitstream;
  TEncBinCABAC bin;
  TEncSbac sbac;
  sbac.setBinIf(&bin);
  sbac.bindBitstream(&bitstream);
  // The coder needs its bin engine and its bitstream connected before the reset. finishSubstream()
  // then flushes what the arithmetic coder still holds, which would otherwise be missing from the
  // count.
  sbac.resetCodingState(rig.pic().getSlice(0));
  TEncEntropy entropy;
  entropy.setEntropyCoder(&sbac);
  writeCu(entropy, rig.cu());
  sbac.finishSubstream();
  return bitstream.getWrittenBitCount();
}

struct IntraCase
{
  const char* name;
  ChromaFormatIdc format;
  uint32_t ctuSize;
  uint32_t totalDepth;
  PartitionSize partSize;
  bool transformSkip;
  bool rdoq;
  bool crossComponent;
  int qp;
  // Cb and Cr share their residual contexts: with several chroma TUs the search, which prices
  // one component at a time, sees them adapt in another order than the writer.
  bool exactBits;
  // The defaults let most rows of the table end after exactBits.
  SliceType sliceType = I_SLICE;
  bool lossless = false;
};

// The test name: fixed from build to build.
void PrintTo(const IntraCase& c, std::ostream* os)
{
  *os << c.name;
}

// Leaves out partSize and exactBits, which are not settings of the rig but are used by the tests
// directly.
SearchSetup setupOf(const IntraCase& c)
{
  SearchSetup s;
  s.chromaFormat = c.format;
  s.ctuSize = c.ctuSize;
  s.totalDepth = c.totalDepth;
  s.transformSkip = c.transformSkip;
  s.rdoq = c.rdoq;
  s.crossComponent = c.crossComponent;
  s.qp = c.qp;
  s.sliceType = c.sliceType;
  s.lossless = c.lossless;
  return s;
}

class IntraSearchCases : public testing::TestWithParam<IntraCase>
{
};

// The rows are positional, so a new member of IntraCase must go at the end or every row needs
// editing. NxN appears with 8x8 CUs of depth 1, which leaves one 4x4 block per PU.
const IntraCase kIntraCases[] = {
    {"c420_16", CHROMA_420, 16, 2, SIZE_2Nx2N, false, false, false, 27, true},
    {"c420_8_NxN", CHROMA_420, 8, 1, SIZE_NxN, false, false, false, 7, true},
    {"c420_32_rdoq", CHROMA_420, 32, 3, SIZE_2Nx2N, false, true, false, 22, true},
    {"c420_64", CHROMA_420, 64, 4, SIZE_2Nx2N, false, false, false, 32, true},
    {"c422_16", CHROMA_422, 16, 2, SIZE_2Nx2N, false, false, false, 22, true},
    {"c422_8_NxN_skip", CHROMA_422, 8, 1, SIZE_NxN, true, false, false, 7, true},
    {"c444_8_NxN_ccp_rdoq", CHROMA_444, 8, 1, SIZE_NxN, true, true, true, 17, false},
    {"c444_16_ccp", CHROMA_444, 16, 2, SIZE_2Nx2N, false, true, true, 22, true},
    {"c400_16_skip", CHROMA_400, 16, 2, SIZE_2Nx2N, true, false, false, 27, true},
    {"c420_16_P", CHROMA_420, 16, 2, SIZE_2Nx2N, true, false, false, 22, true, P_SLICE},
    {"c420_8_NxN_B_lossless", CHROMA_420, 8, 1, SIZE_NxN, false, false, false, 22, true, B_SLICE, true},
};

TEST_P(IntraSearchCases, ReconstructionEqualsDecoderReconstruction)
{
  SearchRig rig(setupOf(GetParam()), texture);
  rig.searchIntra(GetParam().partSize);
  // The noisy texture cannot be coded without error at these QPs, so a zero distortion is expected
  // of the lossless case and of no other.
  EXPECT_EQ(rig.cu().getTotalDistortion() > 0, !GetParam().lossless);
  IntraReconstructor(rig).run();
  EXPECT_EQ(countReconstructionMismatches(rig), 0);
}

TEST_P(IntraSearchCases, SearchBitsEqualTheCuWriter)
{
  SearchRig rig(setupOf(GetParam()), texture);
  rig.searchIntra(GetParam().partSize);
  const uint32_t estimated = searchWriterBits(rig);
  const uint32_t counted = countingWriterBits(rig);
  if (GetParam().exactBits)
  {
    EXPECT_EQ(estimated, counted);
  }
  // Applies to every case, and for those without exactBits it is the only bound on the estimate.
  EXPECT_NEAR(double(estimated), double(counted), 0.01 * counted);
  // The counting engine prices bins by their entropy; the arithmetic coder stays close.
  const double written = cabacWriterBits(rig);
  // The constant allows for flushing the coder and the percentage for its approximations: at 1000
  // estimated bits the limit is 34.
  EXPECT_NEAR(written, double(estimated), 4.0 + 0.03 * estimated);
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, IntraSearchCases, testing::ValuesIn(kIntraCases),
                         [](const testing::TestParamInfo<IntraCase>& info) { return std::string(info.param.name); });

TEST(TEncSearchIntraTest, DirectionalBlocksPickTheirDirection)
{
  struct Case
  {
    SampleSource source;
    uint32_t mode;
  };
  // Stripes continue into the neighbouring blocks, so the matching pure direction predicts them
  // exactly and any other mode leaves an error.
  const Case cases[] = {{verticalStripes, INTRA_VER_IDX}, {horizontalStripes, INTRA_HOR_IDX}};
  for (const Case& c : cases)
  {
    SearchRig rig(SearchSetup(), c.source);
    rig.searchIntra(SIZE_2Nx2N);
    EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_LUMA, 0), c.mode);
    EXPECT_EQ(rig.cu().getCbf(0, COMPONENT_Y, 0), 0u) << "exact prediction leaves no residual";
  }
}

TEST(TEncSearchIntraTest, FlatBlockPicksPlanarOrDc)
{
  for (const bool useMpm : {true, false})
  {
    SearchSetup setup;
    setup.fastUdiUseMpm = useMpm;
    SearchRig rig(setup, [](ColourComponent, int, int) { return 97; });
    rig.searchIntra(SIZE_2Nx2N);
    // Planar is 0 and DC is 1, so the bound accepts just these two. On a flat block every mode
    // predicts exactly, and the choice falls to the mode bits.
    EXPECT_LE(rig.cu().getIntraDir(CHANNEL_LUMA, 0), INTRA_DC_IDX);
    EXPECT_EQ(rig.cu().getTotalDistortion(), 0u);
  }
}

TEST(TEncSearchIntraTest, NxNPartsPredictFromTheirReconstructedNeighbours)
{
  // The lower PUs are predicted exactly only from the reconstruction of the upper ones (the
  // CU's area of the picture starts out as 0).
  struct Case
  {
    SampleSource source;
    uint32_t mode;
  };
  const Case cases[] = {{verticalStripes, INTRA_VER_IDX}, {horizontalStripes, INTRA_HOR_IDX}};
  for (const Case& c : cases)
  {
    SearchSetup setup;
    setup.ctuSize = 8;
    setup.totalDepth = 1;
    SearchRig rig(setup, c.source);
    rig.searchIntra(SIZE_NxN);
    const uint32_t quarter = rig.cu().getNumPartitions() / 4;
    for (uint32_t pu = 0; pu < 4; pu++)
    {
      EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_LUMA, pu * quarter), c.mode) << pu;
      // NxN forces one transform split, so every PU has its own TU at depth 1 even though nothing
      // is left to code.
      EXPECT_EQ(rig.cu().getTransformIdx(pu * quarter), 1u);
    }
    EXPECT_EQ(rig.cu().getCbf(0, COMPONENT_Y, 0), 0u);
    IntraReconstructor(rig).run();
    EXPECT_EQ(countReconstructionMismatches(rig), 0);
  }
}

// Four flat quadrants that agree with the neighbours above and to the left.
int quadrants(ColourComponent, int x, int y)
{
  // Makes a checkerboard of 16x16 squares: 50 at top left and bottom right, 200 in the other two.
  // A 32x32 block contains one of each position.
  const bool right = (x % 32) >= 16;
  const bool bottom = (y % 32) >= 16;
  return right == bottom ? 50 : 200;
}

TEST(TEncSearchIntraTest, TreeSplitsDifferingQuadrantsAndKeepsFlatBlocksWhole)
{
  SearchSetup setup;
  setup.ctuSize = 32;
  setup.totalDepth = 3;
  setup.qp = 32;
  {
    SearchRig rig(setup, quadrants);
    rig.searchIntra(SIZE_2Nx2N);
    // The sharp edges run along the middle of the CU, so splitting there makes each part flat,
    // which is worth the extra flags.
    EXPECT_GE(rig.cu().getTransformIdx(0), 1u);
    IntraReconstructor(rig).run();
    EXPECT_EQ(countReconstructionMismatches(rig), 0);
  }
  {
    SearchRig rig(setup, [](ColourComponent, int, int) { return 140; });
    rig.searchIntra(SIZE_2Nx2N);
    const uint8_t* trIdx = rig.cu().getTransformIdx();
    EXPECT_TRUE(std::all_of(trIdx, trIdx + rig.cu().getNumPartitions(), [](uint8_t t) { return t == 0; }));
  }
}

TEST(TEncSearchIntraTest, LargestCuIsAlwaysSplitToTheLargestTu)
{
  SearchSetup setup;
  setup.ctuSize = 64;
  setup.totalDepth = 4;
  SearchRig rig(setup, [](ColourComponent, int, int) { return 140; });
  rig.searchIntra(SIZE_2Nx2N);
  const uint8_t* trIdx = rig.cu().getTransformIdx();
  // A 64x64 CU exceeds the 32x32 transform limit, so depth 1 is the least it can have. On flat
  // content nothing justifies going deeper, so every partition must show exactly 1.
  EXPECT_TRUE(std::all_of(trIdx, trIdx + rig.cu().getNumPartitions(), [](uint8_t t) { return t == 1; }));
}

TEST(TEncSearchIntraTest, RdPenaltyTwoNeverCodesA32x32TuWholeOutsideISlices)
{
  for (const SliceType type : {I_SLICE, P_SLICE})
  {
    SearchSetup setup;
    setup.ctuSize = 32;
    setup.totalDepth = 3;
    setup.sliceType = type;
    setup.rdPenalty = 2;
    SearchRig rig(setup, [](ColourComponent, int, int) { return 140; });
    rig.searchIntra(SIZE_2Nx2N);
    EXPECT_EQ(rig.cu().getTransformIdx(0), type == I_SLICE ? 0u : 1u);
  }
}

TEST(TEncSearchIntraTest, PlanarEstimateCodesTheWholeTuAndReportsItsCost)
{
  SearchSetup setup;
  // Without chroma the CU's bits are those of the luma estimate alone, which the comparison of
  // rates below relies on.
  setup.chromaFormat = CHROMA_400;
  setup.ctuSize = 32;
  setup.totalDepth = 3;
  setup.qp = 32;
  SearchRig rig(setup, quadrants);
  rig.resetCu(SIZE_2Nx2N);
  // Cleared first, so the positive value checked later must come from this call and not from an
  // earlier test.
  g_planarLumaDistortion = 0.0;
  const double cost = rig.search().estimatePlanarLumaCost(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi());
  EXPECT_EQ(cost, rig.cu().getTotalCost());
  EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_LUMA, 0), PLANAR_IDX);
  EXPECT_EQ(rig.cu().getTransformIdx(0), 0u) << "check-first keeps a TU of the largest size whole";
  EXPECT_GT(g_planarLumaDistortion, 0.0);

  // The cost's rate is the CU's bits as the writer codes them.
  TComTUIterator root(&rig.cu(), 0);
  // Moves the estimate's result into the CU and the picture. It has to happen before the bits are
  // counted and the block is rebuilt, since both read the stored coefficients.
  TEncSearchTestPeer(rig.search()).xStoreIntraLumaResult(&rig.reco(), root);
  // Solves cost = distortion + lambda * bits for the bits: a cost of 1500 with distortion 500 and
  // lambda 20 would mean 50 bits.
  const double bits = (cost - g_planarLumaDistortion) / rig.lambda();
  EXPECT_NEAR(bits, double(countingWriterBits(rig)), 1e-6);
  IntraReconstructor(rig).run();
  EXPECT_EQ(countReconstructionMismatches(rig), 0);
}

TEST(TEncSearchIntraTest, ChromaTakesTheDerivedModeWhenOnlyItFollowsTheLuma)
{
  // Luma picks 26, which replaces the vertical chroma candidate by 34: only the derived mode
  // predicts the vertical chroma exactly.
  for (const ChromaFormatIdc format : {CHROMA_420, CHROMA_422, CHROMA_444})
  {
    SearchSetup setup;
    setup.chromaFormat = format;
    SearchRig rig(setup, verticalStripes);
    rig.searchIntra(SIZE_2Nx2N);
    // The reasoning about the replaced candidate holds only if luma really chose the vertical
    // mode, so anything else ends the test.
    ASSERT_EQ(rig.cu().getIntraDir(CHANNEL_LUMA, 0), INTRA_VER_IDX);
    EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_CHROMA, 0), INTRA_DERIVED_CHROMA_IDX) << format;
    EXPECT_EQ(rig.cu().getTotalDistortion(), 0u) << format;
  }
}

TEST(TEncSearchIntraTest, ChromaPicksTheCandidateThatPredictsBest)
{
  // Luma vertical, chroma horizontal.
  const auto source = [](ColourComponent c, int x, int y)
  { return c == COMPONENT_Y ? verticalStripes(c, x, y) : horizontalStripes(c, x, y); };
  SearchRig rig(SearchSetup(), source);
  rig.searchIntra(SIZE_2Nx2N);
  // The derived mode would follow luma and predict vertically, so chroma has to choose the
  // explicit horizontal candidate even though it costs more bits.
  EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_CHROMA, 0), INTRA_HOR_IDX);
}

TEST(TEncSearchIntraTest, PcmCopiesSamplesAndCostsTheirBits)
{
  for (const int pcmBitDepth : {8, 5})
  {
    SearchSetup setup;
    setup.pcm = true;
    setup.pcmBitDepth = pcmBitDepth;
    SearchRig rig(setup, texture);
    rig.resetCu(SIZE_2Nx2N);
    rig.cu().setIPCMFlagSubParts(true, 0, 0);
    rig.search().searchPcm(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.reco());

    // With 5-bit PCM the shift is 3: a source sample of 203 is stored as 25 and reconstructed as
    // 200. With 8 bits the shift is 0 and the copy is exact.
    const int shift = 8 - pcmBitDepth;
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      const uint32_t w = rig.org().getWidth(compID);
      for (uint32_t y = 0; y < rig.org().getHeight(compID); y++)
      {
        for (uint32_t x = 0; x < w; x++)
        {
          const Sample src = rig.org().getSampleAddr(compID, x, y)[0];
          ASSERT_EQ(rig.cu().getPCMSample(compID)[y * w + x], src >> shift);
          ASSERT_EQ(rig.reco().getSampleAddr(compID, x, y)[0], (src >> shift) << shift);
          // PCM uses neither prediction nor residual, and both buffers must be cleared so that
          // later users do not pick up old samples.
          ASSERT_EQ(rig.pred().getSampleAddr(compID, x, y)[0], 0);
          ASSERT_EQ(rig.resi().getSampleAddr(compID, x, y)[0], 0);
        }
      }
    }
    EXPECT_EQ(countReconstructionMismatches(rig), 0);
    // A 16x16 CU in 4:2:0 has 256 + 128 = 384 samples, which makes 3072 bits at depth 8 and 1920
    // at depth 5. The 8 bits of slack below leave room for the header and alignment.
    const uint32_t sampleBits = (16 * 16 + 2 * 8 * 8) * uint32_t(pcmBitDepth);
    EXPECT_GE(rig.cu().getTotalBits(), sampleBits);
    EXPECT_LE(rig.cu().getTotalBits(), sampleBits + 8);
    // The reported distortion is zero even at 5 bits, so the cost checked next consists of the
    // rate alone.
    EXPECT_EQ(rig.cu().getTotalDistortion(), 0u);
    EXPECT_DOUBLE_EQ(rig.cu().getTotalCost(), rig.cu().getTotalBits() * rig.lambda());
    EXPECT_TRUE(rig.pic().getCtu(CU_CTU)->getIPCMFlag(0)) << "the CU is stored into the CTU";
    EXPECT_EQ(rig.cu().getTotalBits(), countingWriterBits(rig));
  }
}

TEST(TEncSearchIntraTest, SortedInsertionKeepsTheEarlierOfEqualCosts)
{
  uint32_t modes[3] = {};
  // Empty places hold the largest cost, so the first three candidates always get in.
  double costs[3] = {MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE};
  struct Step
  {
    uint32_t mode;
    double cost;
    uint32_t inserted;
  };
  // The list of costs grows from 50 to 30, 50 and then 30, 50, 50. Mode 3 ties with the last entry
  // and is refused. Mode 4 enters at the front with 10 and pushes out mode 2, and mode 5 is too
  // expensive.
  const Step steps[] = {{0, 50.0, 1}, {1, 30.0, 1}, {2, 50.0, 1}, {3, 50.0, 0}, {4, 10.0, 1}, {5, 60.0, 0}};
  for (const Step& s : steps)
  {
    EXPECT_EQ(TEncSearchTestPeer::xInsertSortedCandidate(s.mode, s.cost, 3, modes, costs), s.inserted) << s.mode;
  }
  EXPECT_EQ(modes[0], 4u);
  EXPECT_EQ(modes[1], 1u);
  EXPECT_EQ(modes[2], 0u) << "mode 2 of equal cost stays behind mode 0";
  EXPECT_EQ(costs[2], 50.0);
}

TEST(TEncSearchIntraTest, CrossComponentWeightQuantisesTheLeastSquaresRatio)
{
  SearchSetup setup;
  setup.chromaFormat = CHROMA_444;
  setup.crossComponent = true;
  SearchRig rig(setup, texture);
  rig.resetCu(SIZE_2Nx2N);
  struct Case
  {
    double ratio;
    int8_t alpha;
  };
  // The weight is the ratio times 8, brought to an allowed step and limited to 8. A ratio of 0.3
  // gives 2.4 and becomes 2, 0.1 gives 0.8 and becomes 1, and 2.0 would give 16 but stops at 8.
  const Case cases[] = {{0.0, 0}, {1.0, 8}, {0.3, 2}, {-0.5, -4}, {2.0, 8}, {0.1, 1}};
  const Sample luma[4] = {10, -20, 30, 40};
  for (const Case& c : cases)
  {
    Sample chroma[4] = {};
    for (int i = 0; i < 4; i++)
    {
      chroma[i] = Sample(std::lround(luma[i] * c.ratio));
    }
    TComTUIterator root(&rig.cu(), 0);
    EXPECT_EQ(TEncSearchTestPeer(rig.search()).xCrossComponentAlpha(root, COMPONENT_Cb, luma, chroma, 2, 2, 2, 2),
              c.alpha)
        << c.ratio;
    // Reads the last partition to make sure the weight was stored over the whole TU and not just
    // at its first address.
    EXPECT_EQ(rig.cu().getCrossComponentPredictionAlpha(rig.cu().getNumPartitions() - 1, COMPONENT_Cb), c.alpha);
  }
  // With no luma energy the least-squares divisor is zero, and the weight must then be 0.
  const Sample zeros[4] = {};
  const Sample chroma[4] = {5, 6, 7, 8};
  TComTUIterator root(&rig.cu(), 0);
  EXPECT_EQ(TEncSearchTestPeer(rig.search()).xCrossComponentAlpha(root, COMPONENT_Cr, zeros, chroma, 2, 2, 2, 2), 0);
}

TEST(TEncSearchIntraTest, MvpIndexBitsAndTheInitialisationGuard)
{
  SearchRig rig(SearchSetup(), texture);
  // A single candidate needs no index and costs nothing, while two need one bit. Index 1 of one
  // candidate does not exist, and INT_MAX keeps it from ever winning a comparison.
  EXPECT_EQ(rig.search().getMvpIdxBits(0, 1), 0u);
  EXPECT_EQ(rig.search().getMvpIdxBits(0, 2), 1u);
  EXPECT_EQ(rig.search().getMvpIdxBits(1, 2), 1u);
  EXPECT_EQ(rig.search().getMvpIdxBits(1, 1), uint32_t(INT_MAX));
  EXPECT_EQ(rig.search().getAdaptiveSearchRange(1, 32), 64);
  // The exit happens in a child process, so the test itself goes on. The rig has already
  // initialised its search, which makes this a second initialisation.
  EXPECT_EXIT(rig.search().init(nullptr, nullptr, 0, 0, 0, 16, 16, 2, nullptr, nullptr, nullptr, nullptr),
              testing::ExitedWithCode(1), "!m_isInitialized");
  TEncSearch idle;
  EXPECT_EXIT(idle.destroy(), testing::ExitedWithCode(1), "m_isInitialized");
}
TEST(TEncSearchIntraTest, CorrelatedChromaUsesCrossComponentPrediction)
{
  for (const PartitionSize partSize : {SIZE_2Nx2N, SIZE_NxN})
  {
    SearchSetup setup;
    setup.chromaFormat = CHROMA_444;
    setup.crossComponent = true;
    setup.ctuSize = 8;
    setup.totalDepth = 1;
    setup.qp = 12;
    // All components are half the luma texture plus 40, so their residuals move together and
    // chroma can be predicted from luma. The low QP leaves enough residual for that to pay off.
    SearchRig rig(setup, [](ColourComponent, int x, int y) { return texture(COMPONENT_Y, x, y) / 2 + 40; });
    rig.searchIntra(partSize);
    int alphas = 0;
    for (uint32_t p = 0; p < rig.cu().getNumPartitions(); p++)
    {
      alphas += rig.cu().getCrossComponentPredictionAlpha(p, COMPONENT_Cb) != 0;
    }
    // The chroma mode must be the derived one here, because cross-component prediction in intra
    // CUs is available only with it.
    EXPECT_EQ(rig.cu().getIntraDir(CHANNEL_CHROMA, 0), INTRA_DERIVED_CHROMA_IDX);
    EXPECT_GT(alphas, 0);
    IntraReconstructor(rig).run();
    EXPECT_EQ(countReconstructionMismatches(rig), 0);
  }
}

TEST(TEncSearchIntraTest, IsolatedPeaksTakeTransformSkip)
{
  // One bright sample per 4x4 block on a flat ground: cheap without a transform.
  const auto source = [](ColourComponent, int x, int y) { return (x % 4 == 1 && y % 4 == 2) ? 250 : 60; };
  for (const bool transformSkip : {false, true})
  {
    SearchSetup setup;
    setup.ctuSize = 8;
    setup.totalDepth = 1;
    setup.qp = 12;
    setup.transformSkip = transformSkip;
    SearchRig rig(setup, source);
    rig.searchIntra(SIZE_NxN);
    const uint8_t* skip = rig.cu().getTransformSkip(COMPONENT_Y);
    const bool anySkip = std::any_of(skip, skip + rig.cu().getNumPartitions(), [](uint8_t f) { return f != 0; });
    // Must hold both ways: with the tool off no partition may carry the flag, and with it on at
    // least one has to.
    EXPECT_EQ(anySkip, transformSkip);
    for (uint32_t p = 0; p < rig.cu().getNumPartitions(); p++)
    {
      if (skip[p] != 0)
      {
        EXPECT_NE(rig.cu().getCbf(p, COMPONENT_Y, 1), 0u) << "a skipped TU without coefficients is never chosen";
      }
    }
    IntraReconstructor(rig).run();
    EXPECT_EQ(countReconstructionMismatches(rig), 0);
  }
}

TEST(TEncSearchIntraTest, BypassCusReconstructTheSourceExactly)
{
  for (const bool implicitRdpcm : {false, true})
  {
    for (const PartitionSize partSize : {SIZE_2Nx2N, SIZE_NxN})
    {
      SearchSetup setup;
      setup.ctuSize = 8;
      setup.totalDepth = 1;
      setup.lossless = true;
      setup.implicitRdpcm = implicitRdpcm;
      SearchRig rig(setup, texture);
      rig.searchIntra(partSize);
      EXPECT_EQ(rig.cu().getTotalDistortion(), 0u);
      for (uint32_t c = 0; c < 3; c++)
      {
        const ColourComponent compID = ColourComponent(c);
        for (uint32_t y = 0; y < rig.org().getHeight(compID); y++)
        {
          for (uint32_t x = 0; x < rig.org().getWidth(compID); x++)
          {
            // Bypass leaves out transform and quantisation, so prediction plus residual gives back
            // the source sample for sample, with or without the implicit DPCM.
            ASSERT_EQ(rig.reco().getSampleAddr(compID, x, y)[0], rig.org().getSampleAddr(compID, x, y)[0]);
          }
        }
      }
    }
  }
}

// Stripes with a ripple across them: the search takes the stripes' direction, whose residual
// the implicit DPCM differences along that direction.
int rippledVerticalStripes(ColourComponent c, int x, int y)
{
  // Adds 0 to 6, and down column 0 the steps are 0, 5, 3, 1, 6, 4, 2. Vertical prediction stays
  // the best choice but is no longer exact, so there is a residual to difference. The highest
  // value is 219 + 6 = 225.
  return verticalStripes(c, x, y) + (y * 5 + x) % 7;
}

int rippledHorizontalStripes(ColourComponent c, int x, int y)
{
  return horizontalStripes(c, x, y) + (x * 5 + y) % 7;
}

TEST(TEncSearchIntraTest, BypassCusWithImplicitDpcmCodeTheResidualOfTheTruePrediction)
{
  struct Case
  {
    SampleSource source;
    uint32_t mode;
    PartitionSize partSize;
    ChromaFormatIdc format;
  };
  const Case cases[] = {{rippledVerticalStripes, INTRA_VER_IDX, SIZE_2Nx2N, CHROMA_420},
                        {rippledHorizontalStripes, INTRA_HOR_IDX, SIZE_2Nx2N, CHROMA_420},
                        {rippledVerticalStripes, INTRA_VER_IDX, SIZE_NxN, CHROMA_444},
                        {rippledHorizontalStripes, INTRA_HOR_IDX, SIZE_2Nx2N, CHROMA_422}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", format " + std::to_string(int(c.format)));
    SearchSetup setup;
    setup.chromaFormat = c.format;
    setup.ctuSize = 8;
    setup.totalDepth = 1;
    setup.lossless = true;
    setup.implicitRdpcm = true;
    SearchRig rig(setup, c.source);
    rig.searchIntra(c.partSize);
    // Implicit DPCM applies to the pure horizontal and vertical modes. With any other mode the
    // case would pass without exercising it.
    ASSERT_EQ(rig.cu().getIntraDir(CHANNEL_LUMA, 0), c.mode);
    EXPECT_EQ(rig.cu().getTotalDistortion(), 0u);
    IntraReconstructor(rig).run();
    // Rebuilt from the stored coefficients, so a search that kept the right samples but stored a
    // residual against another prediction fails here although its distortion is zero.
    EXPECT_EQ(countReconstructionMismatches(rig), 0) << "a decoder's reconstruction differs from the search's";
  }
}

TEST(TEncSearchIntraTest, ChosenLumaModeCostsNoMoreThanTheMostProbableModesAndTheFirstPassBest)
{
  // A 32x32 CU keeps three first-pass candidates: a most probable mode can fall outside them.
  for (const uint32_t leftMode : {2u, 6u, 14u, 18u, 22u, 30u, 34u})
  {
    // Mode 2 doubles as the run without the most probable modes, where only the first-pass
    // favourite has to be beaten.
    const bool useMpm = leftMode != 2;
    SearchSetup setup;
    setup.ctuSize = 32;
    setup.totalDepth = 3;
    setup.qp = 22;
    setup.fastUdiUseMpm = useMpm;
    SearchRig rig(setup, texture);
    // The neighbour's mode steers the list of most probable modes, so it must be in place before
    // the search runs.
    rig.pic().getCtu(2)->setIntraDirSubParts(CHANNEL_LUMA, leftMode, 0, 0);
    rig.searchIntra(SIZE_2Nx2N);
    TComDataCU& cu = rig.cu();
    // Read before rdCost is called, because that lambda overwrites the CU's luma mode with the one
    // it prices.
    const uint32_t chosen = cu.getIntraDir(CHANNEL_LUMA, 0);

    const auto rdCost = [&](uint32_t mode, bool checkFirst)
    {
      cu.setIntraDirSubParts(CHANNEL_LUMA, mode, 0, 0);
      // Every mode is priced from the same context state; otherwise the result would depend on
      // which mode was measured before it.
      rig.goOn().copyStateFrom(rig.state(0, CODER_STATE_CU_BEST));
      TComTUIterator root(&cu, 0);
      TComTUIterator pu(root, false, TU_NO_SPLIT);
      uint32_t distortion = 0;
      double cost = 0.0;
      TEncSearchTestPeer(rig.search())
          .xIntraLumaTreeRD(&rig.org(), &rig.pred(), &rig.resi(), rig.resiLuma(), distortion, checkFirst, cost, pu);
      return cost;
    };
    // The first-pass favourite, measured independently: Hadamard cost plus weighted mode bits.
    TComPrediction prediction;
    prediction.allocateBuffers(CHROMA_420);
    TComTUIterator root(&cu, 0);
    std::vector<Sample> pred(32 * 32);
    double bestFirstPass = MAX_DOUBLE;
    uint32_t firstPassMode = 0;
    for (uint32_t mode = 0; mode < NUM_INTRA_LUMA_MODES; mode++)
    {
      const bool filter = TComPrediction::useFilteredReference(COMPONENT_Y, mode, 32, 32, CHROMA_420, false);
      prediction.gatherIntraReferenceSamples(root, COMPONENT_Y, filter);
      prediction.predictIntra(COMPONENT_Y, mode, nullptr, 0, pred.data(), 32, root, filter, false);
      // Each mode bit weighs the square root of lambda, as suits a Hadamard cost that sums
      // absolute values and not squares. With lambda 100, five bits add 50.
      const double cost =
          TComRdCost::hadamardCostOfBlock(8, rig.org().getPlane(COMPONENT_Y), 32, pred.data(), 32, 32, 32) +
          TEncSearchTestPeer(rig.search()).xIntraModeBits(&cu, mode, 0, 0) * std::sqrt(rig.lambda());
      // The strict comparison keeps the lower mode number when two costs are equal.
      if (cost < bestFirstPass)
      {
        bestFirstPass = cost;
        firstPassMode = mode;
      }
    }
    std::vector<uint32_t> mustBeTried = {firstPassMode};
    if (useMpm)
    {
      uint32_t mpm[TComDataCU::NUM_MOST_PROBABLE_MODES] = {};
      int count = 0;
      cu.deriveMostProbableModes(0, mpm, &count);
      mustBeTried.insert(mustBeTried.end(), mpm, mpm + count);
    }
    // The search may have ended with either variant of the transform tree for its chosen mode, so
    // the cheaper one counts. The rivals are priced with the check-first variant alone.
    const double chosenCost = std::min(rdCost(chosen, true), rdCost(chosen, false));
    for (const uint32_t mode : mustBeTried)
    {
      EXPECT_LE(chosenCost, rdCost(mode, true)) << "mode " << mode << " chosen " << chosen;
    }
  }
}
} // namespace
