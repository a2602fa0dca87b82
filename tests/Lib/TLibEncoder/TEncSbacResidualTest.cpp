// residual_coding written by the CABAC syntax coder and read back by a decoder written from the
// standard, over hand-made and random coefficient blocks.
#include "TLibEncoder/TEncSbac.h"

#include "support/CabacReferenceDecoder.h"
#include "support/PictureFixture.h"
#include "support/ResidualReferenceDecoder.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncBitEstimates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSliceQp = 30;

struct ResidualSetup
{
  ChromaFormatIdc format = CHROMA_420;
  uint32_t cuSize = 8;
  bool splitTu = false;         // code section 0 of a quad split of the CU instead of the whole CU
  bool chromaUpperHalf = false; // 4:2:2: code the upper square of the chroma blocks
  PredictionMode predMode = MODE_INTRA;
  uint32_t lumaDir = PLANAR_IDX;
  uint32_t chromaDir = INTRA_DERIVED_CHROMA_IDX;
  bool transformSkip = false; // every component
  bool bypass = false;
  DpcmMode explicitRdpcmMode = DPCM_OFF;
  bool ppsTransformSkip = false;
  uint32_t log2MaxTransformSkipSize = 2;
  bool signHiding = false;
  bool implicitRdpcm = false;
  bool explicitRdpcm = false;
  bool transformSkipContext = false;
  bool persistentRice = false;
  bool extendedPrecision = false;
  bool bypassAlignment = false;
  int bitDepth = 8;
  uint32_t maxTrSize = 0; // 0: the fixture's
};

struct Block
{
  ColourComponent comp;
  std::vector<Coefficient> coeff; // raster, row stride = TU side of the component
};

// One CU filling CTU 0 of a picture, its TU and a syntax coder over the real CABAC engine.
class ResidualHarness
{
public:
  // Codes into engine when given, else into the real CABAC engine and its bitstream.
  explicit ResidualHarness(const ResidualSetup& s, TEncBinIf* engine = nullptr) : m_setup(s)
  {
    PictureParams params;
    params.width = 64;
    params.height = 64;
    params.chromaFormat = s.format;
    params.ctuSize = s.cuSize;
    params.totalDepth = uint32_t(std::countr_zero(s.cuSize) - 2); // 4x4 partitions
    params.bitDepth = s.bitDepth;
    TComSPS sps = makeFixtureSps(params);
    TComSPSRExt& rext = sps.getSpsRangeExtension();
    rext.setImplicitRdpcmEnabledFlag(s.implicitRdpcm);
    rext.setExplicitRdpcmEnabledFlag(s.explicitRdpcm);
    rext.setTransformSkipContextEnabledFlag(s.transformSkipContext);
    rext.setPersistentRiceAdaptationEnabledFlag(s.persistentRice);
    rext.setExtendedPrecisionProcessingFlag(s.extendedPrecision);
    rext.setCabacBypassAlignmentEnabledFlag(s.bypassAlignment);
    if (s.maxTrSize != 0)
      sps.setMaxTrSize(s.maxTrSize);
    TComPPS pps = makeFixturePps(params);
    pps.setUseTransformSkip(s.ppsTransformSkip);
    pps.getPpsRangeExtension().setLog2MaxTransformSkipBlockSize(s.log2MaxTransformSkipSize);
    pps.setSignDataHidingEnabledFlag(s.signHiding);
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0, false}});
    TComSlice* slice = m_fixture->pic().getSlice(0);
    slice->setSliceType(s.predMode == MODE_INTRA ? I_SLICE : P_SLICE);
    slice->setSliceQp(kSliceQp);

    TComDataCU* cu = m_fixture->pic().getCtu(0);
    cu->setPredModeSubParts(s.predMode, 0, 0);
    cu->setIntraDirSubParts(CHANNEL_LUMA, s.lumaDir, 0, 0);
    cu->setIntraDirSubParts(CHANNEL_CHROMA, s.chromaDir, 0, 0);
    cu->setCUTransquantBypassSubParts(s.bypass, 0, 0);
    for (ColourComponent comp : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
    {
      cu->setTransformSkipSubParts(s.transformSkip ? 1 : 0, comp, 0, 0);
      cu->setExplicitRdpcmModePartRange(s.explicitRdpcmMode, comp, 0, cu->getNumPartitions());
    }
    m_root = std::make_unique<TComTU>(cu, 0, 0);
    if (s.splitTu)
    {
      m_child = std::make_unique<TComTU>(*m_root, false, TU_QUAD_SPLIT);
    }
    else if (s.chromaUpperHalf)
    {
      m_child = std::make_unique<TComTU>(*m_root, false, TU_VERTICAL_SPLIT, true, COMPONENT_Cb);
    }

    m_sbac.setBinIf(engine != nullptr ? engine : &m_engine);
    m_sbac.bindBitstream(&m_bitstream);
    m_sbac.resetCodingState(slice);
  }

  TComTU& tu() { return m_child ? *m_child : *m_root; }
  TEncSbac& sbac() { return m_sbac; }
  int initType() const { return m_setup.predMode == MODE_INTRA ? 0 : 1; }
  uint32_t side(ColourComponent comp) { return tu().getComponentRect(comp).width; }

  void code(Block& b)
  {
    const TComRect& rect = tu().getComponentRect(b.comp);
    ASSERT_EQ(rect.width, rect.height);
    ASSERT_EQ(b.coeff.size(), size_t(rect.width * rect.height));
    m_sbac.codeCoeffNxN(tu(), b.coeff.data(), b.comp);
  }

  std::vector<uint8_t> finish()
  {
    m_sbac.codeTerminatingFlag(1);
    m_sbac.finishSubstream();
    m_bitstream.putBits(1, 1);
    m_bitstream.padWithZeros();
    return m_bitstream.getByteVector();
  }

  // What the decoder knows of the TU, from the standard's point of view.
  ResidualCodingConditions conditions(ColourComponent comp)
  {
    ResidualCodingConditions c;
    c.log2TrafoSize = g_aucConvertToBit[side(comp)] + 2;
    c.cIdx = int(comp);
    c.chromaArrayType = int(m_setup.format);
    c.intra = m_setup.predMode == MODE_INTRA;
    uint32_t dir = m_setup.lumaDir;
    if (comp != COMPONENT_Y)
    {
      dir = m_setup.chromaDir == INTRA_DERIVED_CHROMA_IDX ? m_setup.lumaDir : m_setup.chromaDir;
      if (m_setup.format == CHROMA_422)
        dir = g_aucIntraMode422Map[dir];
    }
    c.predModeIntra = int(dir);
    c.transquantBypass = m_setup.bypass;
    c.transformSkipEnabled = m_setup.ppsTransformSkip;
    c.log2MaxTransformSkipSize = int(m_setup.log2MaxTransformSkipSize);
    c.signDataHiding = m_setup.signHiding;
    c.implicitRdpcm = m_setup.implicitRdpcm;
    c.explicitRdpcm = m_setup.explicitRdpcm;
    c.transformSkipContext = m_setup.transformSkipContext;
    c.persistentRice = m_setup.persistentRice;
    c.extendedPrecision = m_setup.extendedPrecision;
    c.bypassAlignment = m_setup.bypassAlignment;
    c.bitDepth = m_setup.bitDepth;
    return c;
  }

private:
  ResidualSetup m_setup;
  std::unique_ptr<PictureFixture> m_fixture;
  std::unique_ptr<TComTU> m_root;
  std::unique_ptr<TComTU> m_child;
  TEncBinCABAC m_engine;
  TComOutputBitstream m_bitstream;
  TEncSbac m_sbac;
};

// The value a decoder reconstructs when the sign of the first coefficient of a group is hidden:
// its sign follows the parity of the group's sum of levels.
std::vector<Coefficient> resolveHiddenSigns(const std::vector<Coefficient>& coeff, const ResidualCodingConditions& c,
                                            bool hidingActive)
{
  std::vector<Coefficient> out = coeff;
  if (!hidingActive)
    return out;
  const int side = 1 << c.log2TrafoSize;
  const int scanIdx = ResidualReferenceDecoder::scanIdxFor(c);
  const auto subScan = ResidualReferenceDecoder::scanOrder(side >> 2, scanIdx);
  const auto posScan = ResidualReferenceDecoder::scanOrder(4, scanIdx);
  for (const auto& [xS, yS] : subScan)
  {
    int firstN = -1;
    int lastN = -1;
    int firstIdx = 0;
    int sum = 0;
    for (int n = 0; n < 16; n++)
    {
      const int idx = ((yS << 2) + posScan[n].second) * side + (xS << 2) + posScan[n].first;
      if (out[idx] != 0)
      {
        if (firstN == -1)
        {
          firstN = n;
          firstIdx = idx;
        }
        lastN = n;
        sum += std::abs(out[idx]);
      }
    }
    if (firstN != -1 && lastN - firstN > 3)
      out[firstIdx] = (sum % 2) ? -std::abs(out[firstIdx]) : std::abs(out[firstIdx]);
  }
  return out;
}

struct RoundTrip
{
  std::vector<DecodedResidual> decoded;
  std::array<int, 4> statCoeff{};
  CoeffBitEstimates estimates;
};

// Codes the blocks into one slice substream, decodes them with the reference decoder and checks
// the values, the flags and the end of the substream.
RoundTrip roundTrip(const ResidualSetup& s, std::vector<Block> blocks, bool expectHiddenSigns = false)
{
  ResidualHarness h(s);
  for (Block& b : blocks)
    h.code(b);
  RoundTrip result;
  h.sbac().fillBitEstimateTables(&result.estimates, 4, 4, CHANNEL_LUMA);
  const std::vector<uint8_t> bytes = h.finish();
  CabacReferenceDecoder engine(bytes);
  ResidualReferenceDecoder decoder(engine, h.initType(), kSliceQp);
  for (const Block& b : blocks)
  {
    const ResidualCodingConditions c = h.conditions(b.comp);
    DecodedResidual d = decoder.decode(c);
    const bool hidingActive = expectHiddenSigns && !d.explicitRdpcmFlag;
    EXPECT_EQ(d.coeff, resolveHiddenSigns(b.coeff, c, hidingActive)) << "component " << b.comp;
    const bool tsCoded = s.ppsTransformSkip && !s.bypass && c.log2TrafoSize <= int(s.log2MaxTransformSkipSize);
    EXPECT_EQ(d.transformSkipFlag, tsCoded && s.transformSkip ? 1 : 0);
    const bool rdpcmCoded = s.predMode == MODE_INTER && s.explicitRdpcm && (s.transformSkip || s.bypass);
    EXPECT_EQ(d.explicitRdpcmFlag, rdpcmCoded && s.explicitRdpcmMode != DPCM_OFF ? 1 : 0);
    EXPECT_EQ(d.explicitRdpcmDir, rdpcmCoded && s.explicitRdpcmMode == DPCM_VERTICAL ? 1 : 0);
    result.decoded.push_back(std::move(d));
  }
  EXPECT_EQ(engine.decodeTerminate(), 1u) << "substream out of step";
  result.statCoeff = decoder.statCoeff();
  return result;
}

std::vector<Coefficient> zeros(uint32_t side)
{
  return std::vector<Coefficient>(side * side, 0);
}

// Raster index of scan position pos (0..side*side-1) of the standard's scan.
int rasterOfScan(int side, int scanIdx, int pos)
{
  const auto subScan = ResidualReferenceDecoder::scanOrder(side >> 2, scanIdx);
  const auto posScan = ResidualReferenceDecoder::scanOrder(4, scanIdx);
  const auto [xS, yS] = subScan[pos >> 4];
  const auto [x, y] = posScan[pos & 15];
  return ((yS << 2) + y) * side + (xS << 2) + x;
}

TEST(ResidualCodingTest, SingleDcCoefficientIn4x4)
{
  ResidualSetup s;
  s.splitTu = true;
  std::vector<Coefficient> c = zeros(4);
  c[0] = 1;
  roundTrip(s, {{COMPONENT_Y, c}});
  c[0] = -1;
  roundTrip(s, {{COMPONENT_Y, c}});
}

TEST(ResidualCodingTest, LastPositionOfEveryScan)
{
  struct Case
  {
    std::string name;
    uint32_t cuSize;
    uint32_t lumaDir;
    int x;
    int y;
  };
  // Intra 10 gives the vertical scan of 8x8 luma (coded with x and y swapped), 26 the
  // horizontal one; 32x32 exercises the suffixes of every prefix.
  const Case cases[] = {
      {"8x8 vertical", 8, INTRA_HOR_IDX, 5, 1},   {"8x8 vertical far", 8, INTRA_HOR_IDX, 1, 7},
      {"8x8 horizontal", 8, INTRA_VER_IDX, 6, 2}, {"8x8 diagonal", 8, PLANAR_IDX, 7, 7},
      {"32x32 diagonal", 32, PLANAR_IDX, 29, 13}, {"32x32 suffix", 32, PLANAR_IDX, 17, 31},
      {"16x16 diagonal", 16, PLANAR_IDX, 11, 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ResidualSetup s;
    s.cuSize = c.cuSize;
    s.lumaDir = c.lumaDir;
    std::vector<Coefficient> coeff = zeros(c.cuSize);
    coeff[c.y * c.cuSize + c.x] = 3;
    coeff[0] = -2;
    roundTrip(s, {{COMPONENT_Y, coeff}});
  }
}

TEST(ResidualCodingTest, DcOfACodedGroupIsInferred)
{
  // 16x16, diagonal scan: groups 1 and 2 hold only their DC, group 3 holds the last coefficient.
  ResidualSetup s;
  s.cuSize = 16;
  std::vector<Coefficient> coeff = zeros(16);
  for (int group = 1; group <= 3; group++)
    coeff[rasterOfScan(16, 0, 16 * group)] = group == 2 ? -1 : 4;
  coeff[rasterOfScan(16, 0, 16 * 3 + 9)] = 1;
  roundTrip(s, {{COMPONENT_Y, coeff}});
}

TEST(ResidualCodingTest, GreaterOneContextSetCarriesAcrossEmptyGroups)
{
  // The last group ends with a greater-1 flag of 1 (c1 = 0); the groups between it and the next
  // coded group are empty, so that group's context set is raised.
  ResidualSetup s;
  s.cuSize = 32;
  std::vector<Coefficient> coeff = zeros(32);
  coeff[rasterOfScan(32, 0, 16 * 10 + 2)] = 5;
  coeff[rasterOfScan(32, 0, 16 * 10 + 1)] = 2;
  coeff[rasterOfScan(32, 0, 16 * 4 + 3)] = 1;
  coeff[rasterOfScan(32, 0, 16 * 4 + 0)] = -1;
  coeff[rasterOfScan(32, 0, 5)] = 1;
  roundTrip(s, {{COMPONENT_Y, coeff}});
  // The same in chroma (4:4:4, one context set per carry).
  ResidualSetup chroma = s;
  chroma.format = CHROMA_444;
  roundTrip(chroma, {{COMPONENT_Cb, coeff}, {COMPONENT_Cr, coeff}});
}

TEST(ResidualCodingTest, MoreThanEightCoefficientsInAGroup)
{
  ResidualSetup s;
  s.splitTu = true;
  for (int levels : {1, 2})
  {
    std::vector<Coefficient> coeff = zeros(4);
    for (int pos = 0; pos < 12; pos++)
      coeff[rasterOfScan(4, 0, pos)] = (pos % 3 == 0 ? -1 : 1) * (levels == 1 ? 1 : 1 + pos % 3);
    roundTrip(s, {{COMPONENT_Y, coeff}});
  }
  std::vector<Coefficient> full(16, 1);
  roundTrip(s, {{COMPONENT_Y, full}});
}

TEST(ResidualCodingTest, RiceParameterCapAndPersistentAdaptation)
{
  // Falling levels (coded from the largest) push the Rice parameter beyond 4 only with
  // persistent adaptation.
  std::vector<Coefficient> coeff = zeros(8);
  const int levels[] = {3, 7, 20, 60, 150, 400, 900, 2000, 5000, 9000, 12000, 30000};
  for (int i = 0; i < 12; i++)
    coeff[rasterOfScan(8, 0, i)] = (i % 2 ? -1 : 1) * levels[i];
  for (bool persistent : {false, true})
  {
    SCOPED_TRACE(persistent ? "persistent" : "capped");
    ResidualSetup s;
    s.persistentRice = persistent;
    std::vector<Block> blocks(5, Block{COMPONENT_Y, coeff});
    blocks.push_back({COMPONENT_Cb, zeros(4)});
    blocks.back().coeff[0] = 40;
    const RoundTrip r = roundTrip(s, blocks);
    // The coder's statistics sets (luma, luma skip, chroma, chroma skip) against the standard's
    // StatCoeff[sbType] (sbType 2 luma, 0 chroma).
    EXPECT_EQ(r.estimates.riceStatistics[0], r.statCoeff[2]);
    EXPECT_EQ(r.estimates.riceStatistics[2], r.statCoeff[0]);
    EXPECT_EQ(r.estimates.riceStatistics[0] > 0, persistent);
  }
}

TEST(ResidualCodingTest, PersistentStatisticsPerTransformSkipSet)
{
  ResidualSetup s;
  s.splitTu = true;
  s.persistentRice = true;
  s.ppsTransformSkip = true;
  s.transformSkip = true;
  std::vector<Coefficient> coeff = zeros(4);
  coeff[0] = 300;
  coeff[1] = -70;
  coeff[4] = 1;
  const RoundTrip r = roundTrip(s, std::vector<Block>(4, Block{COMPONENT_Y, coeff}));
  EXPECT_EQ(r.estimates.riceStatistics[1], r.statCoeff[3]);
  EXPECT_GT(r.statCoeff[3], 0);
  EXPECT_EQ(r.estimates.riceStatistics[0], 0);
}

TEST(ResidualCodingTest, SignHiding)
{
  // Group of a 4x4: nonzero at scan positions 1 and 4 (distance 3, nothing hidden) or 1 and 5
  // (distance 4: the sign at position 1 follows the parity).
  for (bool hiding : {false, true})
  {
    for (int lastPos : {4, 5})
    {
      for (int sign : {1, -1})
      {
        SCOPED_TRACE(std::string(hiding ? "hiding" : "no hiding") + " last " + std::to_string(lastPos));
        ResidualSetup s;
        s.splitTu = true;
        s.signHiding = hiding;
        std::vector<Coefficient> coeff = zeros(4);
        coeff[rasterOfScan(4, 0, 1)] = sign * 2;
        coeff[rasterOfScan(4, 0, lastPos)] = 1; // odd sum: the hidden sign decodes negative
        const RoundTrip r = roundTrip(s, {{COMPONENT_Y, coeff}}, hiding);
        const bool hidden = hiding && lastPos == 5;
        EXPECT_EQ(r.decoded[0].coeff[rasterOfScan(4, 0, 1)], hidden ? -2 : sign * 2);
      }
    }
  }
}

TEST(ResidualCodingTest, SignsAreSentWhereHidingIsOff)
{
  std::vector<Coefficient> coeff = zeros(4);
  // First and last position of every 4x4 scan; the even sum would make a hidden sign positive.
  coeff[0] = -2;
  coeff[15] = 2;
  struct Case
  {
    std::string name;
    ResidualSetup setup;
    ColourComponent comp;
    bool hidden;
  };
  std::vector<Case> cases;
  ResidualSetup base;
  base.splitTu = true;
  base.signHiding = true;
  base.ppsTransformSkip = true;
  {
    ResidualSetup s = base;
    s.bypass = true;
    cases.push_back({"transquant bypass", s, COMPONENT_Y, false});
  }
  {
    ResidualSetup s = base;
    s.transformSkip = true;
    s.implicitRdpcm = true;
    s.lumaDir = INTRA_HOR_IDX;
    cases.push_back({"implicit rdpcm", s, COMPONENT_Y, false});
    // Implicit RDPCM only for the horizontal and vertical directions.
    s.lumaDir = 18;
    cases.push_back({"implicit rdpcm enabled, diagonal direction", s, COMPONENT_Y, true});
  }
  {
    // 4:2:0 chroma of an 8x8 CU takes the luma direction; 4:4:4 chroma its own.
    ResidualSetup s = base;
    s.splitTu = false;
    s.transformSkip = true;
    s.implicitRdpcm = true;
    s.lumaDir = INTRA_VER_IDX;
    cases.push_back({"implicit rdpcm, derived chroma direction", s, COMPONENT_Cb, false});
    s.format = CHROMA_444;
    s.cuSize = 8;
    s.splitTu = true;
    s.lumaDir = 18;
    s.chromaDir = INTRA_HOR_IDX;
    cases.push_back({"implicit rdpcm, 4:4:4 chroma direction", s, COMPONENT_Cr, false});
    s.chromaDir = 2;
    cases.push_back({"4:4:4 chroma, diagonal direction", s, COMPONENT_Cr, true});
  }
  {
    ResidualSetup s = base;
    s.predMode = MODE_INTER;
    s.transformSkip = true;
    s.explicitRdpcm = true;
    s.explicitRdpcmMode = DPCM_VERTICAL;
    cases.push_back({"explicit rdpcm", s, COMPONENT_Y, false});
    s.explicitRdpcmMode = DPCM_OFF;
    cases.push_back({"explicit rdpcm off", s, COMPONENT_Y, true});
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const RoundTrip r = roundTrip(c.setup, {{c.comp, coeff}}, c.hidden);
    EXPECT_EQ(r.decoded[0].coeff[0], c.hidden ? 2 : -2);
  }
}

TEST(ResidualCodingTest, ExplicitRdpcmFlagFollowsTransformSkipFlagOnce)
{
  std::vector<Coefficient> coeff = zeros(4);
  coeff[0] = 3;
  coeff[5] = -1;
  coeff[15] = 2;
  for (bool signHiding : {false, true})
  {
    for (DpcmMode mode : {DPCM_OFF, DPCM_HORIZONTAL, DPCM_VERTICAL})
    {
      for (bool bypass : {false, true})
      {
        SCOPED_TRACE("mode " + std::to_string(mode) + (bypass ? " bypass" : " transform skip") +
                     (signHiding ? " hiding" : ""));
        ResidualSetup s;
        s.splitTu = true;
        s.predMode = MODE_INTER;
        s.ppsTransformSkip = true;
        s.transformSkip = !bypass;
        s.bypass = bypass;
        s.explicitRdpcm = true;
        s.explicitRdpcmMode = mode;
        s.signHiding = signHiding;
        roundTrip(s, {{COMPONENT_Y, coeff}, {COMPONENT_Y, coeff}}, signHiding && !bypass);
      }
    }
  }
  // An intra CU never carries the flag; an inter CU without transform skip neither.
  ResidualSetup intra;
  intra.splitTu = true;
  intra.ppsTransformSkip = true;
  intra.transformSkip = true;
  intra.explicitRdpcm = true;
  roundTrip(intra, {{COMPONENT_Y, coeff}});
  ResidualSetup inter = intra;
  inter.predMode = MODE_INTER;
  inter.transformSkip = false;
  roundTrip(inter, {{COMPONENT_Y, coeff}});
}

TEST(ResidualCodingTest, TransformSkipFlagAndSingleSignificanceContext)
{
  std::vector<Coefficient> coeff4 = zeros(4);
  coeff4[0] = 1;
  coeff4[6] = -3;
  coeff4[9] = 1;
  coeff4[14] = 2;
  for (bool tsContext : {false, true})
  {
    for (bool ts : {false, true})
    {
      SCOPED_TRACE(std::string(tsContext ? "single context" : "") + (ts ? " skip" : " no skip"));
      ResidualSetup s;
      s.splitTu = true;
      s.ppsTransformSkip = true;
      s.transformSkip = ts;
      s.transformSkipContext = tsContext;
      roundTrip(s, {{COMPONENT_Y, coeff4}});
      ResidualSetup chroma = s;
      chroma.splitTu = false;
      roundTrip(chroma, {{COMPONENT_Cb, coeff4}, {COMPONENT_Cr, coeff4}});
    }
  }
  // Larger transform-skip blocks, and the bypass CU with the single context.
  ResidualSetup large;
  large.ppsTransformSkip = true;
  large.transformSkip = true;
  large.log2MaxTransformSkipSize = 3;
  large.transformSkipContext = true;
  std::vector<Coefficient> coeff8 = zeros(8);
  coeff8[0] = 2;
  coeff8[9] = 1;
  coeff8[63] = -1;
  roundTrip(large, {{COMPONENT_Y, coeff8}});
  ResidualSetup bypass = large;
  bypass.transformSkip = false;
  bypass.bypass = true;
  roundTrip(bypass, {{COMPONENT_Y, coeff8}});
}

TEST(ResidualCodingTest, ChromaOf420And422And444)
{
  std::vector<Coefficient> coeff4 = zeros(4);
  coeff4[3] = 1;
  coeff4[12] = -2;
  // 4:2:0: the 4x4 chroma of an 8x8 CU takes the luma direction (6: vertical scan).
  ResidualSetup s420;
  s420.lumaDir = 6;
  roundTrip(s420, {{COMPONENT_Cb, coeff4}, {COMPONENT_Cr, coeff4}});
  // 4:4:4: 8x8 chroma with its own direction (26: horizontal scan) and derived (10: vertical).
  std::vector<Coefficient> coeff8 = zeros(8);
  coeff8[7] = 1;
  coeff8[8 * 5 + 1] = -4;
  coeff8[0] = 9;
  ResidualSetup s444;
  s444.format = CHROMA_444;
  s444.lumaDir = INTRA_HOR_IDX;
  s444.chromaDir = INTRA_VER_IDX;
  roundTrip(s444, {{COMPONENT_Y, coeff8}, {COMPONENT_Cb, coeff8}, {COMPONENT_Cr, coeff8}});
  s444.chromaDir = INTRA_DERIVED_CHROMA_IDX;
  roundTrip(s444, {{COMPONENT_Cb, coeff8}});
  // 4:2:2: the upper square of each chroma block, with the mapped direction (luma 6 maps to 3,
  // diagonal; 21 maps to 23, horizontal) for 4x4 squares and the diagonal scan for 8x8 ones.
  for (uint32_t lumaDir : {6u, 21u})
  {
    SCOPED_TRACE(lumaDir);
    ResidualSetup s422;
    s422.format = CHROMA_422;
    s422.chromaUpperHalf = true;
    s422.lumaDir = lumaDir;
    roundTrip(s422, {{COMPONENT_Cb, coeff4}, {COMPONENT_Cr, coeff4}});
    s422.cuSize = 16;
    roundTrip(s422, {{COMPONENT_Cb, coeff8}, {COMPONENT_Cr, coeff8}});
  }
  // 16x16 4:2:0 CU: 8x8 chroma, always diagonal.
  ResidualSetup s420Large;
  s420Large.cuSize = 16;
  s420Large.lumaDir = INTRA_HOR_IDX;
  roundTrip(s420Large, {{COMPONENT_Cr, coeff8}});
}

TEST(ResidualCodingTest, ExtendedPrecisionRemainders)
{
  // 8-bit samples: dynamic range 15, the longest prefix is 17 ones and 15 further bits.
  // 16-bit samples: dynamic range 22.
  for (int bitDepth : {8, 16})
  {
    SCOPED_TRACE(bitDepth);
    ResidualSetup s;
    s.splitTu = true;
    s.extendedPrecision = true;
    s.bitDepth = bitDepth;
    const int top = bitDepth == 8 ? 32767 : (1 << 22) - 1;
    std::vector<Coefficient> coeff = zeros(4);
    coeff[0] = top;
    coeff[1] = -(top - 1);
    coeff[4] = 20000;
    coeff[5] = 17;
    coeff[8] = -4;
    coeff[2] = 16386 + 3;
    roundTrip(s, {{COMPONENT_Y, coeff}, {COMPONENT_Y, coeff}});
    s.persistentRice = true;
    roundTrip(s, {{COMPONENT_Y, coeff}, {COMPONENT_Y, coeff}, {COMPONENT_Y, coeff}});
  }
}

TEST(ResidualCodingTest, BypassAlignment)
{
  ResidualSetup s;
  s.cuSize = 16;
  s.bypassAlignment = true;
  std::vector<Coefficient> coeff = zeros(16);
  coeff[0] = 7;
  coeff[1] = -3;
  coeff[16] = 2;
  coeff[17] = 1;
  coeff[16 * 8 + 9] = -1;
  coeff[16 * 15 + 15] = 1;
  roundTrip(s, {{COMPONENT_Y, coeff}, {COMPONENT_Y, coeff}});
}

// Random blocks of every size and channel under many tool combinations, many TUs per substream
// so that context and statistics errors accumulate.
TEST(ResidualCodingTest, RandomBlocksDecodeToTheirValues)
{
  std::mt19937 rng(20261226);
  struct Config
  {
    std::string name;
    ResidualSetup setup;
  };
  std::vector<Config> configs;
  for (uint32_t cuSize : {8u, 16u, 32u})
  {
    ResidualSetup s;
    s.cuSize = cuSize;
    configs.push_back({"plain " + std::to_string(cuSize), s});
    s.signHiding = true;
    s.lumaDir = INTRA_VER_IDX;
    configs.push_back({"hiding " + std::to_string(cuSize), s});
    s.format = CHROMA_444;
    s.persistentRice = true;
    s.lumaDir = INTRA_HOR_IDX;
    configs.push_back({"444 persistent " + std::to_string(cuSize), s});
    s.extendedPrecision = true;
    s.bypassAlignment = true;
    s.bitDepth = 12;
    configs.push_back({"444 extended aligned " + std::to_string(cuSize), s});
  }
  {
    ResidualSetup s;
    s.splitTu = true;
    s.signHiding = true;
    s.lumaDir = 12;
    configs.push_back({"4x4 luma", s});
    s.predMode = MODE_INTER;
    s.ppsTransformSkip = true;
    s.transformSkip = true;
    s.explicitRdpcm = true;
    s.explicitRdpcmMode = DPCM_HORIZONTAL;
    s.transformSkipContext = true;
    s.persistentRice = true;
    configs.push_back({"4x4 inter skip rdpcm", s});
  }
  for (const Config& config : configs)
  {
    SCOPED_TRACE(config.name);
    ResidualHarness probe(config.setup);
    std::vector<Block> blocks;
    for (int n = 0; n < 12; n++)
    {
      const ColourComponent comp = ColourComponent(n % 3);
      const uint32_t side = probe.side(comp);
      std::vector<Coefficient> coeff = zeros(side);
      const double density = std::uniform_real_distribution<double>(0.02, 0.9)(rng);
      const int magnitude = 1 << (rng() % 12);
      for (Coefficient& c : coeff)
      {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < density)
          c = int(1 + rng() % (rng() % 4 == 0 ? magnitude : 3)) * (rng() % 2 ? -1 : 1);
      }
      coeff[rng() % coeff.size()] = 1;
      blocks.push_back({comp, coeff});
    }
    roundTrip(config.setup, blocks, config.setup.signHiding);
  }
}

// Hands every call to a counting engine, so that the syntax coder sees an engine that is not a
// counter and prices each bin through the interface.
class ForwardingEngine : public TEncBinIf
{
public:
  explicit ForwardingEngine(TEncBinIf& target) : m_target(target) {}
  void bindBitstream(TComBitIf* bitstream) override { m_target.bindBitstream(bitstream); }
  void unbindBitstream() override { m_target.unbindBitstream(); }
  void startCoding() override { m_target.startCoding(); }
  void finishCoding() override { m_target.finishCoding(); }
  void copyCoderState(const TEncBinIf& src) override { m_target.copyCoderState(src); }
  void flushWithStopBit() override { m_target.flushWithStopBit(); }
  void restartCoding() override { m_target.restartCoding(); }
  void alignForPcm() override { m_target.alignForPcm(); }
  void putPcmCode(uint32_t code, uint32_t length) override { m_target.putPcmCode(code, length); }
  void resetBitCount() override { m_target.resetBitCount(); }
  uint32_t getWrittenBitCount() const override { return m_target.getWrittenBitCount(); }
  void codeBin(uint32_t bin, ContextModel& ctx) override { m_target.codeBin(bin, ctx); }
  void codeBypassBin(uint32_t bin) override { m_target.codeBypassBin(bin); }
  void codeBypassBins(uint32_t bins, uint32_t numBins) override { m_target.codeBypassBins(bins, numBins); }
  void codeTerminatingBin(uint32_t bin) override { m_target.codeTerminatingBin(bin); }
  void alignBypassRange() override { m_target.alignBypassRange(); }

private:
  TEncBinIf& m_target;
};

// A counting engine handed to the coder directly gets the bins of residual coding through the
// coder's own sums; the same blocks priced one bin at a time through the interface must give the
// same cost and bin count, bypass alignment (which rounds the running cost) included.
TEST(ResidualCodingTest, CountingEngineSumsMatchBinByBinPricing)
{
  std::mt19937 rng(20261229);
  for (bool aligned : {false, true})
  {
    for (uint32_t cuSize : {8u, 16u, 32u})
    {
      ResidualSetup s;
      s.cuSize = cuSize;
      s.signHiding = true;
      s.format = CHROMA_444;
      s.extendedPrecision = aligned;
      s.bypassAlignment = aligned;
      s.bitDepth = aligned ? 12 : 8;
      TEncBinCABACCounter direct;
      TEncBinCABACCounter behindInterface;
      ForwardingEngine forwarding(behindInterface);
      ResidualHarness a(s, &direct);
      ResidualHarness b(s, &forwarding);
      direct.setBinCountingEnableFlag(true);
      behindInterface.setBinCountingEnableFlag(true);
      for (int n = 0; n < 12; n++)
      {
        const ColourComponent comp = ColourComponent(n % 3);
        std::vector<Coefficient> coeff = zeros(a.side(comp));
        const int magnitude = 1 << (rng() % 14);
        for (Coefficient& c : coeff)
        {
          if (rng() % 3 == 0)
            c = int(1 + rng() % uint32_t(magnitude)) * (rng() % 2 ? -1 : 1);
        }
        coeff[rng() % coeff.size()] = 1;
        Block blockA{comp, coeff};
        Block blockB{comp, coeff};
        a.code(blockA);
        b.code(blockB);
        ASSERT_EQ(direct.getFracBits(), behindInterface.getFracBits()) << cuSize << " block " << n;
        ASSERT_EQ(direct.getBinsCoded(), behindInterface.getBinsCoded()) << cuSize << " block " << n;
      }
      EXPECT_GT(direct.getBinsCoded(), 0u);
    }
  }
}

int32_t costOf(uint8_t state, int bin)
{
  return ContextModel::s_binCost[state ^ bin];
}

// The contexts are first moved away from their initial states by coding random TUs; the
// reference decoder follows the same states, and every filled entry must be the cost of its
// context in the standard's numbering. Entries outside the channel and block size stay put.
TEST(BitEstimateTest, TablesMatchTheContextStates)
{
  constexpr int32_t kUntouched = -7;
  std::mt19937 rng(7);
  ResidualSetup s;
  s.format = CHROMA_444;
  s.cuSize = 32;
  s.persistentRice = true;
  ResidualHarness h(s);
  std::vector<Block> blocks;
  for (int n = 0; n < 9; n++)
  {
    Block b{ColourComponent(n % 3), zeros(32)};
    for (Coefficient& c : b.coeff)
      c = rng() % 5 == 0 ? int(rng() % 40) - 20 : 0;
    b.coeff[rng() % b.coeff.size()] = 300;
    h.code(b);
    blocks.push_back(b);
  }

  struct Filled
  {
    int width;
    int height;
    ChannelKind ch;
    CoeffBitEstimates est;
  };
  std::vector<Filled> filled;
  for (ChannelKind ch : {CHANNEL_LUMA, CHANNEL_CHROMA})
  {
    for (int size : {4, 8, 16, 32})
    {
      Filled f{size, size, ch, {}};
      int32_t* raw = &f.est.sigCoeffGroupBits[0][0];
      std::fill(raw, raw + sizeof(CoeffBitEstimates) / sizeof(int32_t), kUntouched);
      h.sbac().fillBitEstimateTables(&f.est, size, size, ch);
      filled.push_back(f);
    }
  }

  const std::vector<uint8_t> bytes = h.finish();
  CabacReferenceDecoder engine(bytes);
  ResidualReferenceDecoder decoder(engine, h.initType(), kSliceQp);
  for (const Block& b : blocks)
    decoder.decode(h.conditions(b.comp));

  const auto initial = [](const uint8_t* table, int i)
  { return ResidualReferenceDecoder::initialState(table[i], kSliceQp); };
  for (const Filled& f : filled)
  {
    const bool chroma = f.ch == CHANNEL_CHROMA;
    const int log2Size = std::countr_zero(uint32_t(f.width));
    SCOPED_TRACE(std::string(chroma ? "chroma " : "luma ") + std::to_string(f.width));
    const CoeffBitEstimates& e = f.est;

    for (int i = 0; i < 10; i++)
      for (int bin = 0; bin < 2; bin++)
        EXPECT_EQ(e.cbfBits[i][bin], costOf(initial(g_ctxInitCbf[2], i), bin)) << "cbf " << i;
    for (int bin = 0; bin < 2; bin++)
    {
      EXPECT_EQ(e.rootCbfBits[0][bin], costOf(initial(g_ctxInitRqtRootCbf[2], 0), bin));
      EXPECT_EQ(e.rootCbfBits[1][bin], kUntouched);
    }

    for (int k = 0; k < 2; k++)
      for (int bin = 0; bin < 2; bin++)
        EXPECT_EQ(e.sigCoeffGroupBits[k][bin], costOf(decoder.codedSubBlockState(k + (chroma ? 2 : 0)), bin));

    // Standard ctxInc of each joint entry: luma 0..26, the luma skip context (42), chroma 27..41,
    // the chroma skip context (43).
    const auto stdCtx = [](int entry) { return entry < 27 ? entry : entry == 27 ? 42 : entry < 43 ? entry - 1 : 43; };
    std::vector<int> expected;
    const int base = chroma ? 28 : 0;
    if (f.width == 4)
      for (int i = 0; i < 9; i++)
        expected.push_back(base + i);
    else
    {
      expected.push_back(base);
      const int first = f.width == 8 ? 9 : chroma ? 12 : 21;
      const int count = f.width == 8 ? (chroma ? 3 : 12) : (chroma ? 3 : 6);
      for (int i = 0; i < count; i++)
        expected.push_back(base + first + i);
    }
    expected.push_back(base + (chroma ? 15 : 27));
    for (int entry = 0; entry < 44; entry++)
    {
      const bool filledEntry = std::find(expected.begin(), expected.end(), entry) != expected.end();
      for (int bin = 0; bin < 2; bin++)
        EXPECT_EQ(e.sigCoeffBits[entry][bin],
                  filledEntry ? costOf(decoder.sigCoeffState(stdCtx(entry)), bin) : kUntouched)
            << "sig entry " << entry;
    }

    // 9.3.4.2.3: prefix value v costs v ones and, below the maximum, a zero.
    const int ctxOffset = chroma ? 15 : 3 * (log2Size - 2) + ((log2Size - 1) >> 2);
    const int ctxShift = chroma ? log2Size - 2 : (log2Size + 1) >> 2;
    const int maxPrefix = 2 * log2Size - 1;
    for (int xy = 0; xy < 2; xy++)
    {
      const int32_t* row = xy == 0 ? e.lastXBits[f.ch] : e.lastYBits[f.ch];
      const int32_t* other = xy == 0 ? e.lastXBits[1 - f.ch] : e.lastYBits[1 - f.ch];
      const auto state = [&](int binIdx)
      {
        const int ctxInc = ctxOffset + (binIdx >> ctxShift);
        return xy == 0 ? decoder.lastXPrefixState(ctxInc) : decoder.lastYPrefixState(ctxInc);
      };
      for (int v = 0; v < 10; v++)
      {
        int32_t cost = 0;
        for (int binIdx = 0; binIdx < v; binIdx++)
          cost += costOf(state(binIdx), 1);
        if (v < maxPrefix)
          cost += costOf(state(v), 0);
        EXPECT_EQ(row[v], v <= maxPrefix ? cost : kUntouched) << (xy ? "last y " : "last x ") << v;
        EXPECT_EQ(other[v], kUntouched);
      }
    }

    for (int i = 0; i < 24; i++)
      for (int bin = 0; bin < 2; bin++)
        EXPECT_EQ(e.greater1Bits[i][bin], (i >= 16) == chroma ? costOf(decoder.greater1State(i), bin) : kUntouched);
    for (int i = 0; i < 6; i++)
      for (int bin = 0; bin < 2; bin++)
        EXPECT_EQ(e.greater2Bits[i][bin], (i >= 4) == chroma ? costOf(decoder.greater2State(i), bin) : kUntouched);

    EXPECT_EQ(e.riceStatistics[0], decoder.statCoeff()[2]);
    EXPECT_EQ(e.riceStatistics[1], decoder.statCoeff()[3]);
    EXPECT_EQ(e.riceStatistics[2], decoder.statCoeff()[0]);
    EXPECT_EQ(e.riceStatistics[3], decoder.statCoeff()[1]);
  }
  EXPECT_GT(decoder.statCoeff()[2], 0);
}

// The filler keeps what it filled while its sources stay the same: after any sequence of
// channels, sizes and coded blocks, every entry a fresh fill writes holds the same cost in the
// kept tables.
TEST(BitEstimateTest, KeptTablesMatchAFreshFill)
{
  constexpr int32_t kUntouched = -7;
  constexpr size_t kEntries =
      (offsetof(CoeffBitEstimates, riceStatistics) + sizeof(CoeffBitEstimates::riceStatistics)) / sizeof(int32_t);
  std::mt19937 rng(11);
  ResidualSetup s;
  s.format = CHROMA_444;
  s.cuSize = 32;
  s.persistentRice = true;
  ResidualHarness h(s);
  CoeffBitEstimates kept;
  for (int step = 0; step < 300; step++)
  {
    if (rng() % 3 == 0)
    {
      Block b{ColourComponent(rng() % 3), zeros(32)};
      for (Coefficient& c : b.coeff)
        c = rng() % 6 == 0 ? int(rng() % 9) - 4 : 0;
      b.coeff[rng() % b.coeff.size()] = 5;
      h.code(b);
    }
    const ChannelKind ch = rng() % 2 ? CHANNEL_CHROMA : CHANNEL_LUMA;
    const int width = 4 << (rng() % 4);
    const int height = width > 4 && rng() % 4 == 0 ? width / 2 : width;
    h.sbac().fillBitEstimateTables(&kept, width, height, ch);
    CoeffBitEstimates fresh;
    int32_t* freshEntries = &fresh.sigCoeffGroupBits[0][0];
    std::fill(freshEntries, freshEntries + kEntries, kUntouched);
    h.sbac().fillBitEstimateTables(&fresh, width, height, ch);
    const int32_t* keptEntries = &kept.sigCoeffGroupBits[0][0];
    for (size_t i = 0; i < kEntries; i++)
    {
      if (freshEntries[i] != kUntouched)
      {
        EXPECT_EQ(keptEntries[i], freshEntries[i]) << "step " << step << " entry " << i;
      }
    }
  }
}

// Codes one luma block whose only nonzero coefficient (if any) is at raster position 0.
void codeSingleBlock(const ResidualSetup& s, Coefficient dc)
{
  ResidualHarness h(s);
  Block b{COMPONENT_Y, zeros(h.side(COMPONENT_Y))};
  b.coeff[0] = dc;
  h.code(b);
}

TEST(ResidualCodingDeathTest, EmptyAndOversizedTusEndTheProcess)
{
  ResidualSetup s;
  s.splitTu = true;
  EXPECT_EXIT(codeSingleBlock(s, 0), testing::ExitedWithCode(1), "ERROR: codeCoeffNxN called for empty TU!\n");
  ResidualSetup large;
  large.cuSize = 32;
  large.maxTrSize = 16;
  EXPECT_EXIT(codeSingleBlock(large, 1), testing::ExitedWithCode(1),
              "ERROR: codeCoeffNxN was passed a TU with dimensions larger than the maximum allowed size\n");
}
} // namespace
