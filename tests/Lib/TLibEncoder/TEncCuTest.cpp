// The CU decision of intra pictures: the full search, the learned shortcut's verdicts with
// hand-made machines, the bits the decision counts against the bits written, and the
// reconstruction against an independent decoder.
#include "CuEncoderRig.h"

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComVPS.h"
#include "TLibEncoder/NALwrite.h"
#include "TLibEncoder/TEncCavlc.h"
#include "TLibEncoder/TEncSvmFeatures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

using namespace cutest;

namespace
{
constexpr int MEADOW_WIDTH = 416;
constexpr int MEADOW_HEIGHT = 240;

const std::vector<uint8_t>& meadow()
{
  static const std::vector<uint8_t> frame =
      readTestFrame("meadow_416x240_30fps_16f.yuv.xz", MEADOW_WIDTH, MEADOW_HEIGHT);
  return frame;
}

// Per 4x4 partition of every CTU: CU depth, partition size and prediction mode.
struct Decision
{
  std::vector<std::tuple<int, int, int>> parts;
  bool operator==(const Decision&) const = default;
};

Decision decisionOf(TComPic& pic)
{
  Decision d;
  for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
  {
    const TComDataCU& ctu = *pic.getCtu(addr);
    for (uint32_t p = 0; p < pic.getNumPartitionsInCtu(); p++)
    {
      d.parts.emplace_back(ctu.getDepth(p), ctu.getPartitionSize(p), ctu.getPredictionMode(p));
    }
  }
  return d;
}

// Every CU of the CTUs inside the picture has this width and partition size.
void expectUniform(TComPic& pic, uint32_t width, PartitionSize partSize)
{
  for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
  {
    const TComDataCU& ctu = *pic.getCtu(addr);
    for (uint32_t p = 0; p < pic.getNumPartitionsInCtu(); p++)
    {
      ASSERT_EQ(ctu.getWidth(p), width) << "CTU " << addr << " partition " << p;
      ASSERT_EQ(ctu.getPartitionSize(p), partSize) << "CTU " << addr << " partition " << p;
      ASSERT_EQ(ctu.getPredictionMode(p), MODE_INTRA);
    }
  }
}

CuRigParams meadowParams(int qp, bool svm)
{
  CuRigParams p;
  p.width = 128;
  p.height = 64;
  p.qp = qp;
  p.svmFastIntra = svm;
  return p;
}

Decision decideMeadow(const CuRigParams& params)
{
  CuEncoderRig rig(params);
  rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 96, 48);
  rig.decideAll();
  return decisionOf(rig.pic());
}

class TEncCuDecisionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    KEST_REQUIRE(!meadow().empty(),
                 "test sequence " << testSequencePath("meadow_416x240_30fps_16f.yuv.xz") << " or xz on PATH");
    g_numTrainingPictures = 0;
  }
  void TearDown() override { g_numTrainingPictures = 0; }
};
} // namespace

TEST_F(TEncCuDecisionTest, FullSearchTouchesNoMachineAndWritesNoSample)
{
  const Decision plain = decideMeadow(meadowParams(32, false));
  bool anySplit = false;
  for (const auto& part : plain.parts)
  {
    anySplit = anySplit || std::get<0>(part) > 0;
  }
  EXPECT_TRUE(anySplit);

  // Machines that would stop every CU at 64x64, and open sample files of a training picture.
  std::FILE* files[SVM_NUM_DEPTHS];
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    files[d] = std::tmpfile();
    g_trainingSampleFiles[d] = files[d];
    g_numSamplesWritten[d] = 0;
  }
  g_numTrainingPictures = 2;
  g_earlyTerminateCU = true;
  {
    ConstantMachines stop(-1, -1);
    EXPECT_EQ(decideMeadow(meadowParams(32, false)), plain);
  }
  EXPECT_TRUE(g_earlyTerminateCU);
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    EXPECT_EQ(g_numSamplesWritten[d], 0);
    EXPECT_EQ(std::ftell(files[d]), 0);
  }

  // The same picture with the shortcut on is a training picture and writes samples.
  {
    ConstantMachines undecided(1, -1);
    decideMeadow(meadowParams(32, true));
  }
  EXPECT_GT(g_numSamplesWritten[0] + g_numSamplesWritten[1], 0);
  EXPECT_GT(std::ftell(files[0]) + std::ftell(files[1]), 0);
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    g_trainingSampleFiles[d] = nullptr;
    g_numSamplesWritten[d] = 0;
    std::fclose(files[d]);
  }
}

// Disagreeing machines change nothing but the post-intra step: a 2Nx2N intra check whose best
// mode codes no luma residual ends the CU. Up to the first CU where the two decisions part,
// everything (and so every reconstruction) is the same, so that CU must be such a leaf.
TEST_F(TEncCuDecisionTest, UndecidedMachinesDifferOnlyWhereTheCodedBlockFlagStopActs)
{
  ConstantMachines undecided(1, -1);
  int differing = 0;
  for (const int qp : {22, 37, 45})
  {
    CuRigParams params = meadowParams(qp, false);
    params.width = 384;
    params.height = 192;
    CuEncoderRig fullRig(params);
    fullRig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 0, 0);
    fullRig.decideAll();
    const Decision full = decisionOf(fullRig.pic());
    params.svmFastIntra = true;
    CuEncoderRig rig(params);
    rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 0, 0);
    rig.decideAll();
    const Decision shortcut = decisionOf(rig.pic());
    if (shortcut == full)
    {
      continue;
    }
    differing++;
    size_t first = 0;
    while (shortcut.parts[first] == full.parts[first])
    {
      first++;
    }
    const uint32_t partsPerCtu = rig.pic().getNumPartitionsInCtu();
    const TComDataCU& ctu = *rig.pic().getCtu(uint32_t(first / partsPerCtu));
    const uint32_t part = uint32_t(first % partsPerCtu);
    const uint32_t cuParts = partsPerCtu >> (2 * ctu.getDepth(part));
    // Coarser: a smaller depth, or at the deepest depth 2Nx2N where the full search took NxN.
    const bool coarser = int(ctu.getDepth(part)) < std::get<0>(full.parts[first]) ||
                         (ctu.getDepth(part) == 3 && std::get<1>(full.parts[first]) == SIZE_NxN);
    EXPECT_TRUE(coarser) << "QP " << qp;
    EXPECT_EQ(part % cuParts, 0u) << "QP " << qp << ": the parting CU starts there";
    EXPECT_EQ(ctu.getPartitionSize(part), SIZE_2Nx2N) << "QP " << qp;
    EXPECT_EQ(ctu.getCbf(part, COMPONENT_Y), 0) << "QP " << qp;
  }
  // At QP 45 some CU of this picture is split (or NxN) in the full search although its unsplit
  // check codes no luma residual.
  EXPECT_GT(differing, 0);
}

struct VerdictCase
{
  int voteA;
  int voteB;
  bool fastDeltaQp;
  uint32_t log2MinTuSize;
  uint32_t width; // of every CU
  PartitionSize partSize;
};

// The test name: fixed from build to build.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
  *os << "votes" << c.voteA << "_" << c.voteB << (c.fastDeltaQp ? "_fastDeltaQp" : "") << "_log2MinTu"
      << c.log2MinTuSize;
}

class TEncCuVerdictTest : public TEncCuDecisionTest, public ::testing::WithParamInterface<VerdictCase>
{
};

// Where both machines agree, the shape follows their vote; where the vote would leave a CU
// without any mode (no split and no NxN possible), the CU is checked unsplit instead.
TEST_P(TEncCuVerdictTest, BothMachinesAgreeing)
{
  const VerdictCase& c = GetParam();
  ConstantMachines machines(c.voteA, c.voteB);
  CuRigParams params = meadowParams(32, true);
  params.fastDeltaQp = c.fastDeltaQp;
  params.log2MinTuSize = c.log2MinTuSize;
  CuEncoderRig rig(params);
  rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 96, 48);
  rig.decideAll();
  expectUniform(rig.pic(), c.width, c.partSize);
}

INSTANTIATE_TEST_SUITE_P(Votes, TEncCuVerdictTest,
                         ::testing::Values(VerdictCase{-1, -1, false, 2, 64, SIZE_2Nx2N},
                                           VerdictCase{1, 1, false, 2, 8, SIZE_NxN},
                                           VerdictCase{1, 1, false, 3, 8, SIZE_2Nx2N},
                                           VerdictCase{1, 1, true, 2, 32, SIZE_2Nx2N},
                                           VerdictCase{-1, -1, true, 2, 32, SIZE_2Nx2N}));

TEST(TEncCuGeometryTest, ShortcutNeedsTheCtuGeometryItWasTrainedFor)
{
  TEncCfg cfg;
  cfg.setSVMFastIntra(true);
  cfg.setMaxCUWidth(32);
  cfg.setMaxCUHeight(32);
  cfg.setMaxTotalCUDepth(3);
  cfg.setLog2DiffMaxMinCodingBlockSize(2);
  TEncCu cu;
  ::testing::internal::CaptureStderr();
  cu.init(&cfg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(cu.usesSvmFastIntra());
  EXPECT_NE(warning.find("full intra search"), std::string::npos) << warning;

  cfg.setMaxCUWidth(64);
  cfg.setMaxCUHeight(64);
  cfg.setMaxTotalCUDepth(4);
  cfg.setLog2DiffMaxMinCodingBlockSize(3);
  ::testing::internal::CaptureStderr();
  cu.init(&cfg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(cu.usesSvmFastIntra());
}

// The bits the decision accumulated for a CTU are those its syntax takes: counted again from
// the decided CTU, and written by the real arithmetic coder.
TEST_F(TEncCuDecisionTest, CountedBitsMatchWrittenBits)
{
  for (const int qp : {22, 37})
  {
    CuEncoderRig rig(meadowParams(qp, false));
    rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 96, 48);
    const std::vector<uint32_t> counted = rig.decideAll();
    uint64_t countedSum = 0;
    for (uint32_t addr = 0; addr < counted.size(); addr++)
    {
      const TComDataCU& ctu = *rig.pic().getCtu(addr);
      uint32_t leaves = 0;
      for (uint32_t p = 0; p < rig.pic().getNumPartitionsInCtu(); p++)
      {
        leaves += ctu.startsCuAtDepth(p, ctu.getDepth(p)) ? 1 : 0;
      }
      // Each leaf's bits are counted in up to four pieces, each rounded down to a whole bit.
      EXPECT_NEAR(double(ctu.getTotalBits()), double(counted[addr]), 4.0 * leaves + 4.0)
          << "QP " << qp << " CTU " << addr;
      countedSum += counted[addr];
    }
    TComOutputBitstream out;
    rig.writeSliceData(out);
    const double written = double(out.getWrittenBitCount());
    EXPECT_NEAR(written, double(countedSum), 0.02 * written + 16.0) << "QP " << qp;
  }
}

namespace
{
struct StreamCase
{
  int width;
  int height;
  int qp;
  int voteA; // 0: shortcut off
  int voteB;
  bool usePcm;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
  *os << c.width << "x" << c.height << "_q" << c.qp << "_votes" << c.voteA << "_" << c.voteB
      << (c.usePcm ? "_pcm" : "");
}

// One IDR picture without deblocking and SAO: parameter sets, slice header and the decided
// slice data, in Annex B form.
std::string annexBOf(CuEncoderRig& rig)
{
  std::string bytes;
  const auto add = [&bytes](const OutputNALUnit& nalu)
  {
    const NALUnitEBSP ebsp(nalu);
    bytes += std::string("\0\0\0\1", 4) + ebsp.m_nalUnitData.str();
  };
  TEncCavlc cavlc;
  const TComSPS& sps = rig.pic().getSps();
  TComVPS vps;
  vps.setTemporalNestingFlag(true);
  vps.setNumOpSets(1);
  vps.setDpbSizeForLayer(0, 1);
  vps.getPTL() = sps.getPTL();
  OutputNALUnit vpsNal(NAL_UNIT_VPS);
  cavlc.bindBitstream(&vpsNal.m_Bitstream);
  cavlc.codeVideoParameterSet(&vps);
  add(vpsNal);
  OutputNALUnit spsNal(NAL_UNIT_SPS);
  cavlc.bindBitstream(&spsNal.m_Bitstream);
  cavlc.codeSeqParameterSet(&sps);
  add(spsNal);
  OutputNALUnit ppsNal(NAL_UNIT_PPS);
  cavlc.bindBitstream(&ppsNal.m_Bitstream);
  cavlc.codePicParameterSet(&rig.pic().getPps());
  add(ppsNal);

  TComSlice& slice = rig.slice();
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice.setDeblockingFilterDisable(true);
  OutputNALUnit sliceNal(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  cavlc.bindBitstream(&sliceNal.m_Bitstream);
  cavlc.codeSliceSegmentHeader(&slice);
  cavlc.codeEntryPointOffsets(&slice);
  sliceNal.m_Bitstream.putByteAlignment();
  TComOutputBitstream data;
  rig.writeSliceData(data);
  sliceNal.m_Bitstream.appendSubstream(data);
  add(sliceNal);
  return bytes;
}

class TEncCuStreamTest : public TEncCuDecisionTest, public ::testing::WithParamInterface<StreamCase>
{
};
} // namespace

// The reconstruction the decision leaves in the picture is the one a decoder makes from the
// written CTUs.
TEST_P(TEncCuStreamTest, ReconstructionEqualsDecodedPicture)
{
  KEST_REQUIRE(onPath("ffmpeg"), "ffmpeg on PATH");
  const StreamCase& c = GetParam();
  std::unique_ptr<ConstantMachines> machines;
  if (c.voteA != 0)
  {
    machines = std::make_unique<ConstantMachines>(c.voteA, c.voteB);
  }
  CuRigParams params = meadowParams(c.qp, c.voteA != 0);
  params.width = c.width;
  params.height = c.height;
  params.usePcm = c.usePcm;
  params.tweak = [](TComSPS& sps, TComPPS& pps)
  {
    TComPtlEntry* general = sps.getPTL().getGeneralPTL();
    general->setProfileIdc(Profile::MAIN);
    general->setProfileCompatibilityFlag(int(Profile::MAIN), true);
    general->setLevelIdc(Level::LEVEL3_1);
    general->setProgressiveSourceFlag(true);
    general->setFrameOnlyConstraintFlag(true);
    sps.setDpbSizeForLayer(0, 1);
    sps.setTemporalIdNestingFlag(true);
    pps.setDeblockingFilterControlPresentFlag(true);
    pps.setPPSDeblockingFilterDisabledFlag(true);
  };
  CuEncoderRig rig(params);
  rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 32, 16);
  rig.decideAll();

  ScopedWorkDir work;
  std::ofstream("picture.265", std::ios::binary) << annexBOf(rig);
  ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "hevc", "-i", "picture.265", "-f",
                               "rawvideo", "-pix_fmt", "yuv420p", "picture.yuv"}));
  std::ifstream in("picture.yuv", std::ios::binary);
  const std::vector<uint8_t> decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(decoded.size(), size_t(c.width * c.height * 3 / 2));

  const TComPicYuv& reco = *rig.pic().getReconstructionYuv();
  size_t offset = 0;
  for (int comp = 0; comp < 3; comp++)
  {
    const ColourComponent id = ColourComponent(comp);
    int mismatches = 0;
    for (int y = 0; y < reco.getHeight(id); y++)
    {
      for (int x = 0; x < reco.getWidth(id); x++)
      {
        mismatches += reco.getPlaneOrigin(id)[y * reco.getStride(id) + x] != decoded[offset++] ? 1 : 0;
      }
    }
    EXPECT_EQ(mismatches, 0) << "component " << comp;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TEncCuStreamTest,
                         ::testing::Values(StreamCase{128, 64, 22, 0, 0, false}, StreamCase{96, 72, 32, 0, 0, false},
                                           StreamCase{128, 64, 37, 1, 1, false}, StreamCase{128, 64, 32, 1, -1, false},
                                           StreamCase{128, 64, 12, 0, 0, true}));

namespace
{
// Sum of |H X H| without the DC term, (s + 2) >> 2, with the Sylvester 8x8 Hadamard matrix.
int directSatd8x8(const TComPicYuv& org, int x0, int y0)
{
  const auto h = [](int i, int j) { return __builtin_popcount(unsigned(i & j)) % 2 ? -1 : 1; };
  int sum = 0;
  for (int u = 0; u < 8; u++)
  {
    for (int v = 0; v < 8; v++)
    {
      int coeff = 0;
      for (int y = 0; y < 8; y++)
      {
        for (int x = 0; x < 8; x++)
        {
          coeff += h(u, y) * h(v, x) * org.getPlaneOrigin(COMPONENT_Y)[(y0 + y) * org.getStride(COMPONENT_Y) + x0 + x];
        }
      }
      sum += u == 0 && v == 0 ? 0 : std::abs(coeff);
    }
  }
  return (sum + 2) >> 2;
}
} // namespace

TEST_F(TEncCuDecisionTest, IntraCostEstimateSumsWholeHadamardBlocks)
{
  CuRigParams params = meadowParams(32, false);
  CuEncoderRig rig(params);
  rig.loadSource(meadow(), MEADOW_WIDTH, MEADOW_HEIGHT, 200, 100);
  const TComPicYuv& org = *rig.pic().getOriginalYuv();
  TComDataCU* ctu = rig.pic().getCtu(1);
  // 60 x 44: seven columns and five rows of whole 8x8 blocks.
  int expected = 0;
  for (int y = 0; y + 8 <= 44; y += 8)
  {
    for (int x = 0; x + 8 <= 60; x += 8)
    {
      expected += directSatd8x8(org, 64 + x, y);
    }
  }
  EXPECT_GT(expected, 0);
  EXPECT_EQ(rig.cu().estimateIntraCtuSatd(ctu, 60, 44), expected);

  rig.fillSource([](int, int, int) { return 77; });
  EXPECT_EQ(rig.cu().estimateIntraCtuSatd(ctu, 64, 64), 0);
}
