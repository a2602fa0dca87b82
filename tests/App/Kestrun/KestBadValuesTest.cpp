// Values a user can type that the encoder cannot code: each ends, before any output is written,
// with exit status 1 and an error naming the option, never a crash, an assertion or a stream
// decoders reject.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
// One command line that must be refused. Each string is a separate argument, so an option and its
// value may take two entries, as in "-fs", "-1".
struct BadValueCase
{
  std::vector<std::string> options;
  std::string message; // expected in standard output or error
};

void writeFlatPictures(const std::string& file, int width, int height, int frames)
{
  std::ofstream out(file, std::ios::binary);
  // Luma and chroma samples are all 100. The 3/2 covers an 8-bit luma plane and two chroma planes
  // of a quarter of its size: 6144 bytes for 64x64.
  const std::string picture(size_t(width) * size_t(height) * 3 / 2, char(100));
  for (int i = 0; i < frames; i++)
  {
    out << picture;
  }
}

// Encodes two flat 64x64 pictures with the case's options placed after the base arguments. File
// names are relative to the current directory, so the caller must have its ScopedWorkDir in place;
// in.yuv is written anew on each call, while str.bin and rec.yuv are left for the caller to look
// at.
ProcessResult encodeWith(const std::vector<std::string>& options)
{
  writeFlatPictures("in.yuv", 64, 64, 2);
  std::vector<std::string> args = intraEncodeArgs("in.yuv", 64, 64, 2, 32, "str.bin", "rec.yuv");
  args.push_back("--SVMFastIntra=0");
  args.insert(args.end(), options.begin(), options.end());
  return runKestrun(args, std::filesystem::current_path());
}

// Runs one case and checks how it ended. The checks are EXPECTs, so a failing case is reported
// with its options as label and the cases after it still run.
void expectRefused(const BadValueCase& c)
{
  std::string label;
  for (const std::string& option : c.options)
  {
    label += option + " ";
  }
  const ProcessResult result = encodeWith(c.options);
  // Both streams are joined, so a message counts wherever it was printed. It is matched as a
  // substring, which lets a case give just the start or a telling part of it.
  const std::string output = result.out + result.err;
  EXPECT_EQ(result.exitStatus, 1) << label << output;
  EXPECT_NE(output.find(c.message), std::string::npos) << label << "\n" << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << label << output;
  // The undefined-behaviour sanitizer prints this text and by default lets the program go on, so
  // the exit status alone would not show it.
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << label << output;
  // The stream must not even exist, which shows that the refusal came before the output file was
  // made.
  EXPECT_FALSE(std::filesystem::exists("str.bin")) << label;
  // Cases share the name str.bin, so a stream left by one failing case would make the following
  // ones fail too.
  std::filesystem::remove("str.bin");
}

// Must stay above BAD_VALUES: objects at namespace scope in one source file are initialised in the
// order of their definitions, and the table copies this string while it is being built.
const std::string VUI = "--VuiParametersPresent=1";

// The groups are named after what the value would lead to if it were let through. Many values lie
// just past a bound, such as BipredSearchRange 8193 against 8192, or at the ends of the 32-bit
// integer ranges. Window cases count against the 64x64 picture: ConfWinRight=64 leaves no column,
// and ConfWinTop=32 with ConfWinBottom=40 takes 72 of 64 rows although each alone would fit.
const std::vector<BadValueCase> BAD_VALUES = {
    // Streams decoders reject.
    {{"--MaxCUChromaQpAdjustmentDepth=0"}, "Error: MaxCUChromaQpAdjustmentDepth (CU chroma QP adjustment) can only"},
    {{"--MaxCUChromaQpAdjustmentDepth=2147483647"}, "Error: MaxCUChromaQpAdjustmentDepth"},
    {{"--Log2ParallelMergeLevel=7"}, "Error: Log2ParallelMergeLevel must not be greater than log2 of the CTU size"},
    {{"--Log2ParallelMergeLevel=4294967295"}, "Error: Log2ParallelMergeLevel must not be greater"},
    {{"--Log2ParallelMergeLevel=-1"}, "Error parsing option \"Log2ParallelMergeLevel\" with argument \"-1\"."},
    {{VUI, "--ChromaLocInfoPresent=1", "--ChromaSampleLocTypeTopField=2147483647"},
     "Error: ChromaSampleLocTypeTopField must be in the range 0 to 5, got 2147483647"},
    {{VUI, "--ChromaLocInfoPresent=1", "--ChromaSampleLocTypeBottomField=-1"},
     "Error: ChromaSampleLocTypeBottomField must be in the range 0 to 5"},
    {{VUI, "--AspectRatioInfoPresent=1", "--AspectRatioIdc=256"}, "Error: AspectRatioIdc must be in the range 0 to 255"},
    {{VUI, "--AspectRatioInfoPresent=1", "--AspectRatioIdc=255", "--SarWidth=65536"},
     "Error: SarWidth must be in the range 0 to 65535"},
    {{VUI, "--VideoSignalTypePresent=1", "--VideoFormat=8"}, "Error: VideoFormat must be in the range 0 to 7"},
    {{VUI, "--VideoSignalTypePresent=1", "--ColourDescriptionPresent=1", "--MatrixCoefficients=-1"},
     "Error: MatrixCoefficients must be in the range 0 to 255"},
    {{VUI, "--BitstreamRestriction=1", "--Log2MaxMvLengthHorizontal=16"},
     "Error: Log2MaxMvLengthHorizontal must be in the range 0 to 15"},
    {{VUI, "--BitstreamRestriction=1", "--Log2MaxMvLengthVertical=-1"},
     "Error: Log2MaxMvLengthVertical must be in the range 0 to 15"},
    {{VUI, "--BitstreamRestriction=1", "--MaxBytesPerPicDenom=17"}, "Error: MaxBytesPerPicDenom must be in the range"},
    {{VUI, "--DefaultDisplayWindowFlag=1", "--DefDispWinLeftOffset=-2"}, "Error: Default display window offsets"},
    // Undefined arithmetic.
    {{"--MSBExtendedBitDepthC=51"}, "Error: MSBExtendedBitDepthC must be in the range 8 to 16, got 51"},
    {{"--InternalBitDepth=-2147483648"}, "Error: InternalBitDepth must be at least 8, got -2147483648"},
    {{"--InternalBitDepth=7"}, "Error: InternalBitDepth must be at least 8, got 7"},
    {{"--InputBitDepth=17", "--MSBExtendedBitDepth=17"}, "Error: InputBitDepth must be at most 16, got 17"},
    {{"--OutputBitDepth=65536"}, "Error: OutputBitDepth must be 0 (the internal bit depth) or in the range 8 to 16"},
    {{"--OutputBitDepthC=-8"}, "Error: OutputBitDepthC must be 0"},
    {{"--ConformanceWindowMode=3", "--ConfWinLeft=-2147483648"}, "Error: Conformance window offsets"},
    {{"--MaxDeltaQP=-2147483648"}, "Error: Absolute Delta QP exceeds supported range (0 to 7)"},
    {{"--LambdaModifier0=-1"}, "Error: LambdaModifier0 must be in the range 0 to 1000"},
    {{"--LambdaModifier3=nan"}, "Error parsing option"},
    {{"--LambdaModifier6=1e308"}, "Error: LambdaModifier6 must be in the range 0 to 1000"},
    {{"--LambdaModifierI=2000"}, "Error: LambdaModifierI values must be in the range 0 to 1000"},
    {{"--IQPFactor=1e300"}, "Error: IQPFactor must be negative (the default equation) or at most 1000"},
    // Assertions for user errors.
    {{"--FastSearch=4"}, "Error: FastSearch must be in the range 0 to 3, got 4"},
    {{"--FastSearch=-1"}, "tmpMotionEstimationSearchMethod>=0 && tmpMotionEstimationSearchMethod<MESEARCH_NUMBER_OF_METHODS"},
    {{"--FEN=65535"}, "Error: FEN must be in the range 0 to 3, got 65535"},
    {{"--WeightedPredMethod=5"}, "Error: WeightedPredMethod must be in the range 0 to 4, got 5"},
    {{"--MaxDeltaQP=-1"}, "Error: Absolute Delta QP exceeds supported range (0 to 7)"},
    {{"--QuadtreeTUMaxDepthIntra=-1"}, "Error parsing option \"QuadtreeTUMaxDepthIntra\" with argument \"-1\"."},
    {{"--QuadtreeTUMaxDepthIntra=4294967295"}, "Error: QuadtreeTUMaxDepthIntra must be less than or equal to"},
    {{"--SEIToneMappingInfo=1", "--SEIToneMapId=-1"}, "Error: SEIToneMapId must be in the range 0 to 2147483647"},
    {{"--SEIDisplayOrientation=-1"}, "Error: SEIDisplayOrientation must be in the range 0 to 65535"},
    {{"--SEIFramePacking=1", "--SEIFramePackingType=3", "--SEIFramePackingInterpretation=64"},
     "Error: SEIFramePackingInterpretation must be in the range 0 to 63"},
    {{"--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=1", "--SEITimeCodeSecondsValue=60"},
     "Error parsing option \"SEITimeCodeSecondsValue\" with argument \"60\"."},
    {{"--SEIKneeFunctionInfo=1", "--SEIKneeFunctionNumKneePointsMinus1=999"},
     "Error: SEIKneeFunctionNumKneePointsMinus1 must be in the range 0 to 998"},
    {{"--ConformanceWindowMode=1", "--InputChromaFormat=15"}, "Error: InputChromaFormatIDC must be either"},
    {{"--ScalingList=2", "--ScalingListFile=/nonexistent/scaling.txt"},
     "Error: cannot open scaling list file /nonexistent/scaling.txt for reading"},
    // Parsing.
    {{"-fs", "-1"}, "Error parsing option \"FrameSkip,-fs\" with argument \"-1\"."},
    {{"-fs", "4294967295"}, "Error: FrameSkip must be in the range 0 to 2147483647, got 4294967295"},
    {{"--RateControl=1", "--TargetBitrate=29", "--IntraPeriod=-1"},
     "Error: TargetBitrate must be at least FrameRate (one bit per picture) with RateControl, got 29"},
    {{"--SearchRange=2147483647"}, "Error: SearchRange must be at most 8192, got 2147483647"},
    {{"--BipredSearchRange=8193"}, "Error: BipredSearchRange must be at most 8192, got 8193"},
    {{"--SVMToolTimeout=0"}, "Error: SVMToolTimeout must be in the range 1 to 2147483647, got 0"},
    // Crashes.
    {{"--DeltaQpRD=64"}, "Error: DeltaQpRD must be in the range 0 to 51, got 64"},
    {{"--DeltaQpRD=-1"}, "Error parsing option \"DeltaQpRD,-dqr\""},
    {{"--ConformanceWindowMode=3", "--ConfWinRight=64"},
     "Error: The conformance window must keep part of the picture: ConfWinLeft + ConfWinRight"},
    {{"--ConformanceWindowMode=3", "--ConfWinTop=32", "--ConfWinBottom=40"}, "ConfWinTop + ConfWinBottom"},
    {{"-wdt", "65536", "-hgt", "65536"}, "Error: The coded picture (SourceWidth x SourceHeight with padding) must be"},
    {{"-wdt", "2147483640", "-hgt", "8"}, "Error: The coded picture"},
    {{"-wdt", "16384", "-hgt", "8192"}, "Error: The coded picture"},
    {{"--ConformanceWindowMode=2", "-pdx", "2147483647"}, "Error: SourceWidth, SourceHeight and the padding"},
};

// One work directory serves the whole table, which works because expectRefused removes the stream
// after each case.
TEST(KestBadValuesTest, EachBadValueIsAConfigurationErrorBeforeAnyOutput)
{
  ScopedWorkDir work;
  for (const BadValueCase& c : BAD_VALUES)
  {
    expectRefused(c);
  }
}

// The bounds themselves are accepted and code streams.
TEST(KestBadValuesTest, ValuesAtTheBoundsEncode)
{
  ScopedWorkDir work;
  // Several entries are the counterpart of a refused one: Log2ParallelMergeLevel 6 against 7,
  // ChromaSampleLocTypeTopField 5 as the top of 0 to 5, MaxDeltaQP 7 as the top of 0 to 7. The
  // window of 56 columns and 56 rows leaves 8x8 of the 64x64 picture.
  const std::vector<std::vector<std::string>> accepted = {
      {"--LambdaModifier0=0", "--LambdaModifierI=0"},
      {"--IQPFactor=0"},
      {"--DeltaQpRD=2"},
      {"--Log2ParallelMergeLevel=6"},
      {"--OutputBitDepth=8", "--MaxDeltaQP=7", "--MaxCuDQPDepth=1"},
      {VUI, "--ChromaLocInfoPresent=1", "--ChromaSampleLocTypeTopField=5", "--ChromaSampleLocTypeBottomField=5"},
      {"--ConformanceWindowMode=3", "--ConfWinRight=56", "--ConfWinBottom=56"},
      // An intra entry without active references still gives a PPS default decoders accept.
      {"--Frame1=I 1 0 1 0 0 0 0 0 0 0"},
      // Wavefront rows longer than a quarter picture: min_spatial_segmentation_idc 0, not negative.
      {VUI, "--BitstreamRestriction=1", "--WaveFrontSynchro=1"},
  };
  // An ASSERT, because without the decoder tools the streams below could not be judged.
  ASSERT_TRUE(haveDecoderTools());
  for (const std::vector<std::string>& options : accepted)
  {
    const ProcessResult result = encodeWith(options);
    EXPECT_EQ(result.exitStatus, 0) << options.front() << result.out << result.err;
    // Exit status 0 is not enough: the decoders must also arrive at the encoder's own
    // reconstruction. One pixel format serves the whole list, as no entry asks for a higher bit
    // depth or another chroma format.
    expectDecodersReproduce("str.bin", "rec.yuv", "yuv420p");
  }
}

TEST(KestBadValuesTest, ConfigurationFileMustBeAFileOfBoundedSize)
{
  ScopedWorkDir work;
  std::filesystem::create_directory("folder");
  {
    // The inner block closes the file, so its whole content is on disk before an encoder opens it.
    std::ofstream longLine("long.cfg");
    // 2 << 20 is 2097152 digits, twice the 1048576 characters that the expected message gives as
    // the limit for a line.
    longLine << "QP : " << std::string(size_t(2) << 20, '3') << "\n";
  }
  // /dev/zero never ends and holds no newline, so reading it comes to a stop only through the
  // limit on line length. The number after the file name in a message is the line, 1 in both
  // cases. The last entry puts another option ahead of -c and expects the folder to be refused
  // just the same.
  const std::vector<BadValueCase> files = {
      {{"-c", "folder"}, "folder error: Failed to open config file: it is a directory"},
      {{"-c", "/dev/zero"}, "/dev/zero:1 error: Configuration line longer than 1048576 characters"},
      {{"-c", "long.cfg"}, "long.cfg:1 error: Configuration line longer than"},
      {{"-w", "1", "-c", "folder"}, "Failed to open config file"},
  };
  for (const BadValueCase& c : files)
  {
    expectRefused(c);
  }
}
} // namespace
