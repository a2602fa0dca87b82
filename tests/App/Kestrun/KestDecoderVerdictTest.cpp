// Encodes with tools that one of the decoders gets wrong, end to end: lossless CUs with
// transquant bypass forced or chosen by cost and implicit (intra) or explicit (inter) RDPCM,
// constrained intra prediction and custom scaling lists. Each stream is checked by the decoders
// that decode its tools as H.265 defines them; a forced-lossless reconstruction is the source.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScalingListFile.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::Checkers;
using kestrun_test::readWholeFile;

// The frame size must be that of the sequence, because unpackPictures cuts the file by it: 416 *
// 240 * 3 / 2 = 149760 bytes a frame, so 3 frames keep 449280 bytes.
constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr const char* SEQUENCE = "cup_416x240_30fps_16f.yuv.xz";

// One encoder run and the decoders that judge it. equalsSource also demands a reconstruction
// identical to the 4:2:0 input, which only cases with forced bypass ask for. pixelFormat reaches
// ffmpeg alone, so a case checked by libde265 can leave it at the default even for 4:4:4.
struct VerdictCase
{
  const char* name;
  const char* configuration; // in cfg/
  int frames;
  std::vector<std::string> options;
  Checkers checkers;
  bool equalsSource = false;
  const char* pixelFormat = "yuv420p";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VerdictCase.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
  *os << c.name;
}

// Takes the first list by value, so the shared constants stay unchanged and calls can nest:
// with(with(FORCED, IMPLICIT), {one option}) gives 3 + 1 + 1 = 5 options.
std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more)
{
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// The case tables copy these lists during static initialization, which runs in order of definition
// within a source file, so the lists must stay above the tables.
const std::vector<std::string> FORCED = {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1",
                                         "--Profile=main-RExt"};
const std::vector<std::string> BY_COST = {"--TransquantBypassEnableFlag=1", "--CostMode=lossless",
                                          "--Profile=main-RExt"};
const std::vector<std::string> IMPLICIT = {"--ImplicitResidualDPCM=1"};
const std::vector<std::string> EXPLICIT = {"--ExplicitResidualDPCM=1"};
const std::vector<std::string> BOTH_RDPCM = {"--ImplicitResidualDPCM=1", "--ExplicitResidualDPCM=1"};
const std::vector<std::string> DELTA_QP = {"--MaxDeltaQP=2", "--MaxCuDQPDepth=1"};
const std::vector<std::string> ADAPTIVE_QP = {"--AdaptiveQP=1", "--MaxDeltaQP=6", "--MaxCuDQPDepth=0"};

// Bypass together with implicit RDPCM goes to libde265 alone. Without the implicit option both
// decoders check, and so they do for lowDelayPTransformSkipBoth, which has implicit RDPCM but
// enables no bypass.
const VerdictCase LOSSLESS_CASES[] = {
    {"intraImplicitOneTuLevel", "encoder_intra.cfg", 1, with(with(FORCED, IMPLICIT), {"--QuadtreeTUMaxDepthIntra=1"}),
     Checkers::LIBDE265, true},
    {"intraImplicit", "encoder_intra.cfg", 1, with(FORCED, IMPLICIT), Checkers::LIBDE265, true},
    {"intraImplicitNxN", "encoder_intra.cfg", 1,
     with(with(FORCED, IMPLICIT),
          {"--MaxCUWidth=16", "--MaxCUHeight=16", "--MaxPartitionDepth=1", "--QuadtreeTULog2MaxSize=4"}),
     Checkers::LIBDE265, true},
    {"intraImplicit444", "encoder_intra.cfg", 1, with(with(FORCED, IMPLICIT), {"--ChromaFormatIDC=444"}),
     Checkers::LIBDE265},
    {"intraImplicit422", "encoder_intra.cfg", 1, with(with(FORCED, IMPLICIT), {"--ChromaFormatIDC=422"}),
     Checkers::LIBDE265},
    {"intraByCostImplicit", "encoder_intra.cfg", 1, with(BY_COST, IMPLICIT), Checkers::LIBDE265},
    {"lowDelayPImplicit", "encoder_lowdelay_P.cfg", 3, with(FORCED, IMPLICIT), Checkers::LIBDE265, true},
    {"lowDelayPExplicit", "encoder_lowdelay_P.cfg", 3, with(FORCED, EXPLICIT), Checkers::BOTH, true},
    {"lowDelayPBoth", "encoder_lowdelay_P.cfg", 3, with(FORCED, BOTH_RDPCM), Checkers::LIBDE265, true},
    {"lowDelayPByCostBoth", "encoder_lowdelay_P.cfg", 3, with(BY_COST, BOTH_RDPCM), Checkers::LIBDE265},
    {"lowDelayPByCostExplicit", "encoder_lowdelay_P.cfg", 3, with(BY_COST, EXPLICIT), Checkers::BOTH},
    // Lossless cost modes code no cu_qp_delta, whatever delta QP range is configured.
    {"lowDelayPByCostDeltaQp", "encoder_lowdelay_P.cfg", 3, with(BY_COST, DELTA_QP), Checkers::BOTH},
    {"lowDelayPByCostAdaptiveQp", "encoder_lowdelay_P.cfg", 3, with(BY_COST, ADAPTIVE_QP), Checkers::BOTH},
    {"lowDelayBByCostDeltaQp", "encoder_lowdelay_B.cfg", 3, with(BY_COST, DELTA_QP), Checkers::BOTH},
    {"lowDelayPSequenceLosslessDeltaQp", "encoder_lowdelay_P.cfg", 3,
     with({"--TransquantBypassEnableFlag=1", "--CostMode=sequence_level_lossless", "--Profile=main-RExt"}, DELTA_QP),
     Checkers::BOTH},
    {"lowDelayPByCostNoBypassDeltaQp", "encoder_lowdelay_P.cfg", 3, with({"--CostMode=lossless"}, DELTA_QP),
     Checkers::BOTH},
    {"lowDelayBBoth", "encoder_lowdelay_B.cfg", 3, with(FORCED, BOTH_RDPCM), Checkers::LIBDE265, true},
    {"lowDelayPTransformSkipBoth", "encoder_lowdelay_P.cfg", 3,
     with({"--Profile=main-RExt", "--TransformSkip=1", "--TransformSkipFast=0"}, BOTH_RDPCM), Checkers::BOTH},
};

// The relative name must match the file that encode() writes.
const std::vector<std::string> SCALING_FILE = {"--ScalingList=2", "--ScalingListFile=scaling.txt"};
const std::vector<std::string> RANGE_444 = {"--ChromaFormatIDC=444", "--Profile=main-RExt"};

// A case goes to both decoders when its options avoid the structure they disagree on:
// QuadtreeTULog2MaxSize=4 limits transforms to 2^4 = 16 samples, so no 32x32 TU meets the scaling
// lists. The 4:4:4 cases name yuv444p because ffmpeg's raw output is compared byte for byte, and a
// frame then has 416 * 240 * 3 = 299520 bytes.
const VerdictCase ONE_DECODER_CASES[] = {
    {"constrainedIntraLowDelayP",
     "encoder_lowdelay_P.cfg",
     2,
     {"--ConstrainedIntraPred=1", "--MaxPartitionDepth=1", "--ConformanceWindowMode=1"},
     Checkers::LIBDE265},
    {"constrainedIntraLowDelayP16",
     "encoder_lowdelay_P.cfg",
     2,
     {"--ConstrainedIntraPred=1", "--MaxPartitionDepth=2", "--ConformanceWindowMode=1"},
     Checkers::LIBDE265},
    {"constrainedIntraRandomAccess",
     "encoder_randomaccess.cfg",
     3,
     {"--ConstrainedIntraPred=1", "--MaxPartitionDepth=2", "--ConformanceWindowMode=1"},
     Checkers::LIBDE265},
    {"constrainedIntraSmallCus", "encoder_lowdelay_P.cfg", 2, {"--ConstrainedIntraPred=1"}, Checkers::BOTH},
    {"scalingFileLowDelayP", "encoder_lowdelay_P.cfg", 3, SCALING_FILE, Checkers::FFMPEG},
    {"scalingFileLowDelayB", "encoder_lowdelay_B.cfg", 3, SCALING_FILE, Checkers::FFMPEG},
    {"scalingFileRandomAccess", "encoder_randomaccess.cfg", 5, SCALING_FILE, Checkers::FFMPEG},
    {"scalingFileNo32x32LowDelayP", "encoder_lowdelay_P.cfg", 3, with(SCALING_FILE, {"--QuadtreeTULog2MaxSize=4"}),
     Checkers::BOTH},
    {"defaultScaling444Ctu32", "encoder_intra.cfg", 1,
     with(RANGE_444, {"--ScalingList=1", "--MaxCUSize=32", "--MaxPartitionDepth=3"}), Checkers::FFMPEG, false,
     "yuv444p"},
    {"scalingFile444", "encoder_intra.cfg", 1, with(RANGE_444, SCALING_FILE), Checkers::FFMPEG, false, "yuv444p"},
    {"scalingFile444LowDelayP", "encoder_lowdelay_P.cfg", 2, with(RANGE_444, SCALING_FILE), Checkers::FFMPEG, false,
     "yuv444p"},
};

// Serves the parameterized test and the plain one below. GetParam() is valid only in the former,
// so encode() takes all it needs as arguments.
class KestDecoderVerdictTest : public testing::TestWithParam<VerdictCase>
{
protected:
  void SetUp() override
  {
    KEST_REQUIRE(std::filesystem::exists(kestrun_test::kestrunPath()) && !kestrun_test::sourceDir().empty(),
                 "kestrun program or source tree (KESTRUN_BIN, KEST_SOURCE_DIR)");
    KEST_REQUIRE(std::filesystem::exists(testSequencePath(SEQUENCE)), "test sequence " << SEQUENCE);
    KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");
  }

  // Codes the first frames of cup with the configuration and options; kestrun must succeed.
  void encode(const char* configuration, int frames, const std::vector<std::string>& options, const std::string& stream,
              const std::string& reconstruction)
  {
    // A failed ASSERT returns from this function only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(kestrun_test::unpackPictures(testSequencePath(SEQUENCE), WIDTH, HEIGHT, frames, "input.yuv"));
    // Written for every run, though only cases with SCALING_FILE refer to it.
    writeScalingListFile("scaling.txt");
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, frames, 32, stream, reconstruction);
    // Replaces the configuration that intraEncodeArgs put at index 1, so this depends on the order
    // of its arguments.
    args[1] = (kestrun_test::sourceDir() / "cfg" / configuration).string();
    // The picture hash is needed by the ffmpeg check, which fails when the log shows no verified
    // MD5.
    args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0"});
    args.insert(args.end(), options.begin(), options.end());
    const kestrun_test::ProcessResult run = kestrun_test::runKestrun(args, m_work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  }

  // The test uses relative file names while kestrun gets this path; both must mean the same folder
  // for the outputs to be found.
  ScopedWorkDir m_work;
};
} // namespace

TEST_P(KestDecoderVerdictTest, DecodersReproduceTheReconstruction)
{
  const VerdictCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(encode(c.configuration, c.frames, c.options, "out.265", "rec.yuv"));
  // input.yuv was already cut to the coded frames, so whole files can be compared, length
  // included.
  if (c.equalsSource)
  {
    EXPECT_TRUE(readWholeFile("rec.yuv") == readWholeFile("input.yuv")) << "the reconstruction is not the source";
  }
  // The decoders are held to the reconstruction, not the source, so lossy cases pass through the
  // same check.
  kestrun_test::expectCheckersReproduce(c.checkers, "out.265", "rec.yuv", c.pixelFormat);
}

// The case name becomes the end of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LosslessRdpcm, KestDecoderVerdictTest, testing::ValuesIn(LOSSLESS_CASES),
                         [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(OneDecoder, KestDecoderVerdictTest, testing::ValuesIn(ONE_DECODER_CASES),
                         [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// Constrained intra prediction only withholds samples of inter CUs: an I picture is coded and
// reconstructed as without it, which is why a decoder whose I pictures change with the flag is
// the one at fault.
TEST_F(KestDecoderVerdictTest, ConstrainedIntraPredictionLeavesIntraPicturesAsTheyAre)
{
  // Coarse partitions keep CUs large, where the flag matters to ffmpeg. H.265 wants picture sizes
  // that are multiples of the smallest CU, and 240 is one of 16 but not of 32, hence the padding
  // by the conformance window.
  const std::vector<std::string> coarse = {"--MaxPartitionDepth=1", "--ConformanceWindowMode=1"};
  ASSERT_NO_FATAL_FAILURE(encode("encoder_intra.cfg", 1, coarse, "plain.265", "plain.yuv"));
  // Both runs share one folder, so the second needs its own output names to leave the first
  // results in place.
  ASSERT_NO_FATAL_FAILURE(
      encode("encoder_intra.cfg", 1, with(coarse, {"--ConstrainedIntraPred=1"}), "constrained.265", "constrained.yuv"));
  EXPECT_TRUE(readWholeFile("constrained.yuv") == readWholeFile("plain.yuv"));
  // Only the sizes can match: the flag is itself a bit in the picture parameter set, so the bytes
  // differ.
  EXPECT_EQ(readWholeFile("constrained.265").size(), readWholeFile("plain.265").size());
  kestrun_test::expectLibde265Reproduces("constrained.265", "constrained.yuv");
}
