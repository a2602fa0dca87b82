// Low-delay P coding end to end: a still scene costs next to nothing after its first picture,
// IntraPeriod -1 keeps a single random access point whatever the refresh type, and both
// independent decoders reproduce the reconstruction.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::linesStartingWith;
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;

constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;

// The configuration path must be the second element that intraEncodeArgs returns, because args[1]
// is overwritten with the low-delay file; a change in that order would replace some other
// argument. Callers may append further options to the result.
std::vector<std::string> lowDelayArgs(int frames, int qp)
{
  std::vector<std::string> args =
      kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, frames, qp, "out.265", "rec.yuv");
  args[1] = (kestrun_test::sourceDir() / "cfg/encoder_lowdelay_P.cfg").string();
  args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0"});
  return args;
}

// The bit count of each picture's log line, in coding order.
std::vector<long> pictureBits(const std::string& out)
{
  std::vector<long> bits;
  for (const std::string& line : linesStartingWith(out, "POC"))
  {
    // The number after the closing parenthesis is extracted straight into a new element of the
    // vector. A line without ") " gives npos, npos + 2 wraps to 1, and the failed extraction from
    // "OC..." stores 0, so there is still one entry per line.
    const size_t close = line.find(") ");
    std::istringstream(line.substr(close + 2)) >> bits.emplace_back();
  }
  return bits;
}

// Has ffmpeg copy the stream without decoding it while trace_headers logs each syntax element,
// then picks the nal_unit_type values out of that log. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<long long> nalUnitTypes(const std::string& stream)
{
  EXPECT_TRUE(runChildProcess(
      {"ffmpeg", "-nostdin", "-i", stream, "-c:v", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"}, "/dev/null",
      "trace.log"));
  const std::vector<kestrun_test::TraceField> trace = kestrun_test::readHeaderTrace(readWholeFile("trace.log"));
  std::vector<long long> sliceTypes;
  // Parameter sets (32..34) and SEI (39, 40) aside: the slices' types.
  for (long long type : kestrun_test::traceValues(trace, "nal_unit_type"))
  {
    // One entry per slice NAL unit, so the result equals the list of pictures only while each
    // picture is a single slice.
    if (type < 32)
    {
      sliceTypes.push_back(type);
    }
  }
  return sliceTypes;
}

class KestLowDelayTest : public testing::Test
{
protected:
  void SetUp() override
  {
    KEST_REQUIRE(std::filesystem::exists(kestrun_test::kestrunPath()) && !kestrun_test::sourceDir().empty(),
                 "kestrun program or source tree (KESTRUN_BIN, KEST_SOURCE_DIR)");
    KEST_REQUIRE(std::filesystem::exists(testSequencePath("cup_416x240_30fps_16f.yuv.xz")),
                 "test sequence cup_416x240_30fps_16f.yuv.xz");
    KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");
  }

  // gtest builds a new fixture object for each test, so no test sees files left by another.
  ScopedWorkDir m_work;
};

TEST_F(KestLowDelayTest, StillPicturesAfterTheFirstAreSkipped)
{
  ASSERT_TRUE(
      kestrun_test::unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), WIDTH, HEIGHT, 1, "one.yuv"));
  // One picture repeated five times gives exactly zero motion and zero change. The stream is
  // closed before the encoder starts, since buffered bytes would otherwise be absent from the file
  // it reads.
  const std::string picture = readWholeFile("one.yuv");
  std::ofstream input("input.yuv", std::ios::binary);
  for (int f = 0; f < 5; f++)
    input << picture;
  input.close();

  const kestrun_test::ProcessResult run = runKestrun(lowDelayArgs(5, 32), m_work.path());
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<long> bits = pictureBits(run.out);
  ASSERT_EQ(bits.size(), 5u) << run.out;
  // 40 CTUs of skip flags and merge indices (the first P picture may still refine its quality).
  for (size_t p = 2; p < bits.size(); p++)
    EXPECT_LT(bits[p] * 50, bits[0]) << "picture " << p << " of " << bits[0] << " bits for the intra picture";
  kestrun_test::expectDecodersReproduce("out.265", "rec.yuv", "yuv420p");
}

TEST_F(KestLowDelayTest, WithoutIntraPeriodOnlyTheFirstPictureIsARandomAccessPoint)
{
  ASSERT_TRUE(
      kestrun_test::unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), WIDTH, HEIGHT, 3, "input.yuv"));
  // H.265 slice types: 19 is an IDR picture that may have decodable leading pictures, 1 a trailing
  // picture that others may reference. Any further random access point would show up as a type
  // from 16 to 23.
  const long long idrWithRadl = 19;
  const long long trailingReferenced = 1;
  for (const char* refresh : {"--DecodingRefreshType=1", "--DecodingRefreshType=2"})
  {
    // Both passes write the same out.265 and rec.yuv, so each pass finishes its checks before the
    // next encode replaces them.
    std::vector<std::string> args = lowDelayArgs(3, 37);
    args.push_back(refresh);
    const kestrun_test::ProcessResult run = runKestrun(args, m_work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(nalUnitTypes("out.265"), (std::vector<long long>{idrWithRadl, trailingReferenced, trailingReferenced}))
        << refresh;
    kestrun_test::expectDecodersReproduce("out.265", "rec.yuv", "yuv420p");
  }
}
} // namespace
