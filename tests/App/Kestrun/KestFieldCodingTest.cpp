// Field coding end to end: every frame of the input is coded as two field pictures, the
// reconstruction file holds whole frames again, the independent decoders reproduce our fields
// (they output each field as a picture of its own, in output order), and the interlaced frame
// PSNR of the log is the PSNR of the reconstructed frame against the source frame.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::linesStartingWith;
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;

constexpr int SOURCE_WIDTH = 416;
constexpr int SOURCE_HEIGHT = 240;
constexpr int FRAMES = 4;

struct Plane
{
  size_t offset; // in the 4:2:0 frame
  int width;
  int height;
};

std::vector<Plane> planesOf(int width, int height)
{
  const size_t luma = size_t(width) * height;
  return {{0, width, height}, {luma, width / 2, height / 2}, {luma + luma / 4, width / 2, height / 2}};
}

size_t frameBytes(int width, int height)
{
  return size_t(width) * height * 3 / 2;
}

// The top-left width x height of every frame of an 8-bit 4:2:0 file of the source size.
std::string cropFrames(const std::string& frames, int width, int height)
{
  std::string cropped;
  const std::vector<Plane> from = planesOf(SOURCE_WIDTH, SOURCE_HEIGHT);
  const std::vector<Plane> to = planesOf(width, height);
  for (int f = 0; f < FRAMES; f++)
  {
    const size_t base = f * frameBytes(SOURCE_WIDTH, SOURCE_HEIGHT);
    for (size_t c = 0; c < from.size(); c++)
    {
      for (int y = 0; y < to[c].height; y++)
      {
        cropped += frames.substr(base + from[c].offset + size_t(y) * from[c].width, size_t(to[c].width));
      }
    }
  }
  return cropped;
}

// PSNR of each plane of frame `frame` of two 4:2:0 files, 999.99 when they are equal.
std::vector<double> framePsnr(const std::string& a, const std::string& b, int width, int height, int frame)
{
  std::vector<double> psnr;
  const size_t base = frame * frameBytes(width, height);
  for (const Plane& plane : planesOf(width, height))
  {
    uint64_t ssd = 0;
    const size_t size = size_t(plane.width) * plane.height;
    for (size_t i = 0; i < size; i++)
    {
      const int d = int(uint8_t(a[base + plane.offset + i])) - int(uint8_t(b[base + plane.offset + i]));
      ssd += uint64_t(d * d);
    }
    psnr.push_back(ssd == 0 ? 999.99 : 10.0 * std::log10(255.0 * 255.0 * double(size) / double(ssd)));
  }
  return psnr;
}

// NAL unit types of the slice segments of an Annex B stream, in stream order.
std::vector<int> sliceNalUnitTypes(const std::string& stream)
{
  std::vector<int> types;
  for (size_t pos = stream.find(std::string("\0\0\1", 3)); pos != std::string::npos && pos + 3 < stream.size();
       pos = stream.find(std::string("\0\0\1", 3), pos + 3))
  {
    const int type = (uint8_t(stream[pos + 3]) >> 1) & 0x3f;
    if (type < 32)
    {
      types.push_back(type);
    }
  }
  return types;
}

// The values row of the summary table whose header starts with `header`.
std::string summaryRow(const std::string& log, const std::string& header)
{
  const size_t start = log.find(header);
  if (start == std::string::npos)
  {
    return {};
  }
  // Header, column titles, values.
  size_t row = log.find('\n', log.find('\n', start + 2) + 1) + 1;
  return log.substr(row, log.find('\n', row) - row);
}

struct FieldCase
{
  const char* name;
  int width;
  int height;
  bool topFieldFirst;
  std::vector<std::string> options;
  int requestedFrames = FRAMES;       // more than the input holds: the run ends at the flush
  bool interFields = false;           // P fields after the first, each referring to the two before it
  std::vector<int> nalUnitTypes = {}; // of the slices in stream order, when not the intra or P pattern
};

// A hierarchical GOP of 4 fields with a CRA field every 4 fields (POC 5): the fields before it in
// the group are its RASL pictures, the last group is short.
const std::vector<std::string> FIELD_GOP_OF_4 = {"--GOPSize=4",
                                                 "--IntraPeriod=4",
                                                 "--DecodingRefreshType=1",
                                                 "--Frame1=B 4 1 0.45 0 0 0 2 3 -4 -6 -8 0",
                                                 "--Frame2=B 2 2 0.36 0 0 1 2 2 -2 2 0",
                                                 "--Frame3=B 1 3 0.65 0 0 2 2 3 -1 1 3 0",
                                                 "--Frame4=B 3 3 0.65 0 0 2 2 3 -1 -3 1 0"};

std::vector<std::string> withOptions(std::vector<std::string> options, const std::vector<std::string>& more)
{
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

constexpr int TRAIL_R = 1;
constexpr int IDR_W_RADL = 19;
constexpr int CRA = 21;
} // namespace

TEST(KestFieldCodingTest, DecodersReproduceTheFieldsAndTheLogMeasuresEveryFrame)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  const FieldCase cases[] = {
      {"top field first", SOURCE_WIDTH, SOURCE_HEIGHT, true, {}},
      {"bottom field first", SOURCE_WIDTH, SOURCE_HEIGHT, false, {}},
      // Fields of 116 rows are padded to 120: each field excludes 4 rows from its PSNR and its
      // written rows.
      {"padded fields", 402, 232, true, {"--ConformanceWindowMode=1"}},
      {"no efficient IRAP order", SOURCE_WIDTH, SOURCE_HEIGHT, false, {"--EfficientFieldIRAPEnabled=0"}},
      {"input shorter than requested", SOURCE_WIDTH, SOURCE_HEIGHT, true, {}, FRAMES + 2},
      {"P fields",
       SOURCE_WIDTH,
       SOURCE_HEIGHT,
       false,
       {"--IntraPeriod=-1", "--GOPSize=1", "--Frame1=P 1 0 0.4 0 0 0 2 2 -1 -2 0"},
       FRAMES,
       true},
      // Coding order 0, 1, 5, 3, 2, 4, 7, 6: IDR, the second field (TRAIL_R with the efficient IRAP
      // order, else CRA), the CRA field, three RASL_N fields and two TSA_N fields.
      {"hierarchical B fields",
       SOURCE_WIDTH,
       SOURCE_HEIGHT,
       false,
       FIELD_GOP_OF_4,
       FRAMES,
       true,
       {IDR_W_RADL, TRAIL_R, CRA, 8, 8, 8, 2, 2}},
      {"hierarchical B fields, no efficient IRAP order",
       SOURCE_WIDTH,
       SOURCE_HEIGHT,
       true,
       withOptions({"--EfficientFieldIRAPEnabled=0"}, FIELD_GOP_OF_4),
       FRAMES,
       true,
       {IDR_W_RADL, CRA, CRA, 8, 8, 8, 2, 2}},
  };
  ScopedWorkDir work;
  ASSERT_TRUE(runChildProcess({"xz", "-dc", source.string()}, "full.yuv"));
  const std::string full = readWholeFile("full.yuv");
  ASSERT_GE(full.size(), frameBytes(SOURCE_WIDTH, SOURCE_HEIGHT) * FRAMES);

  for (const FieldCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string input = cropFrames(full, c.width, c.height);
    std::ofstream("input.yuv", std::ios::binary | std::ios::trunc) << input;
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", c.width, c.height, c.requestedFrames, 32, "fields.265", "rec.yuv");
    args.insert(args.end(), {"--SVMFastIntra=0", "--SEIDecodedPictureHash=1", "--FieldCoding=1",
                             c.topFieldFirst ? "--TopFieldFirst=1" : "--TopFieldFirst=0"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

    const std::string reconstruction = readWholeFile("rec.yuv");
    ASSERT_EQ(reconstruction.size(), input.size());
    std::ofstream("recfields.yuv", std::ios::binary | std::ios::trunc)
        << kestrun_test::fieldsInOutputOrder(reconstruction, c.width, c.height, c.topFieldFirst);
    kestrun_test::expectDecodersReproduce("fields.265", "recfields.yuv", "yuv420p");

    // Every intra field is a random access point except, with the efficient IRAP order (the
    // default), the second field of the first frame, which belongs to the IDR field before it.
    const bool efficientIrap = c.options.empty() || c.options[0] != "--EfficientFieldIRAPEnabled=0";
    std::vector<int> expectedTypes(2 * FRAMES, c.interFields ? TRAIL_R : CRA);
    expectedTypes[0] = IDR_W_RADL;
    expectedTypes[1] = efficientIrap ? TRAIL_R : CRA;
    EXPECT_EQ(sliceNalUnitTypes(readWholeFile("fields.265")), c.nalUnitTypes.empty() ? expectedTypes : c.nalUnitTypes);

    // Eight field pictures, each frame measured once its second field is coded.
    EXPECT_EQ(linesStartingWith(run.out, "POC ").size(), size_t(2 * FRAMES)) << run.out;
    const std::vector<std::string> interlaced =
        linesStartingWith(run.out, "                                      Interlaced frame ");
    ASSERT_EQ(interlaced.size(), size_t(FRAMES)) << run.out;
    for (int f = 0; f < FRAMES; f++)
    {
      int frame = -1;
      double y = 0.0;
      double u = 0.0;
      double v = 0.0;
      ASSERT_EQ(
          std::sscanf(interlaced[f].c_str(), " Interlaced frame %d: [Y %lf dB U %lf dB V %lf dB]", &frame, &y, &u, &v),
          4)
          << interlaced[f];
      EXPECT_EQ(frame, f);
      // A field split or merged with the wrong parity would leave the frame far from its source.
      const std::vector<double> expected = framePsnr(input, reconstruction, c.width, c.height, f);
      EXPECT_GT(expected[0], 30.0);
      EXPECT_NEAR(y, expected[0], 5e-5) << interlaced[f];
      EXPECT_NEAR(u, expected[1], 5e-5) << interlaced[f];
      EXPECT_NEAR(v, expected[2], 5e-5) << interlaced[f];
    }
    // The interlaced summary counts frames at the frame rate, so its bit rate is that of the fields.
    const std::string allSummary = summaryRow(run.out, "\n\nSUMMARY -");
    const std::string interlacedSummary = summaryRow(run.out, "\n\nSUMMARY INTERLACED -");
    int fieldCount = 0;
    int frameCount = 0;
    double fieldRate = 0.0;
    double frameRate = 0.0;
    ASSERT_EQ(std::sscanf(allSummary.c_str(), "%d a %lf", &fieldCount, &fieldRate), 2) << run.out;
    ASSERT_EQ(std::sscanf(interlacedSummary.c_str(), "%d a %lf", &frameCount, &frameRate), 2) << run.out;
    EXPECT_EQ(fieldCount, 2 * FRAMES);
    EXPECT_EQ(frameCount, FRAMES);
    EXPECT_GT(fieldRate, 0.0);
    EXPECT_DOUBLE_EQ(frameRate, fieldRate);
  }
}

namespace
{
struct IrapFieldCase
{
  const char* name;
  const char* cfg;
  int frames;
  std::vector<std::string> options;
  bool topFieldFirst = false;
};

const std::vector<std::string> LOW_DELAY_GOP_OF_1 = {"--GOPSize=1", "--Frame1=P 1 0 0.4 0 0 0 2 2 -1 -2 0"};
const std::vector<std::string> LOW_DELAY_GOP_OF_2 = {"--GOPSize=2", "--Frame1=P 1 1 0.4 0 0 0 2 2 -1 -2 0",
                                                     "--Frame2=P 2 0 0.4 0 0 0 2 2 -1 -2 0"};
} // namespace

// Periodic IRAP fields: the efficient IRAP order codes an IRAP field ahead of the field before
// it, and both decoders still show every field in our order.
TEST(KestFieldCodingTest, IrapFieldsCodedAheadOfTheirPartnerAreShownInOrder)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  const IrapFieldCase cases[] = {
      {"low delay P, CRA every 8 fields", "lowdelay_P", 6, {"--IntraPeriod=8", "--DecodingRefreshType=1"}},
      {"low delay P, IDR every 8 fields", "lowdelay_P", 6, {"--IntraPeriod=8", "--DecodingRefreshType=2"}},
      {"low delay P, CRA every 4 fields, top field first",
       "lowdelay_P",
       6,
       {"--IntraPeriod=4", "--DecodingRefreshType=1"},
       true},
      {"low delay B, CRA every 4 fields", "lowdelay_B", 6, {"--IntraPeriod=4", "--DecodingRefreshType=1"}},
      {"one-entry GOP, CRA every 4 fields", "lowdelay_P", 6,
       withOptions({"--IntraPeriod=4", "--DecodingRefreshType=1"}, LOW_DELAY_GOP_OF_1)},
      {"one-entry GOP, IDR every 4 fields", "lowdelay_P", 6,
       withOptions({"--IntraPeriod=4", "--DecodingRefreshType=2"}, LOW_DELAY_GOP_OF_1)},
      {"two-entry GOP, CRA every 4 fields", "lowdelay_P", 6,
       withOptions({"--IntraPeriod=4", "--DecodingRefreshType=1"}, LOW_DELAY_GOP_OF_2)},
      {"two-entry GOP, CRA every 8 fields", "lowdelay_P", 6,
       withOptions({"--IntraPeriod=8", "--DecodingRefreshType=1"}, LOW_DELAY_GOP_OF_2)},
      {"two-entry GOP, IDR every 4 fields", "lowdelay_P", 6,
       withOptions({"--IntraPeriod=4", "--DecodingRefreshType=2"}, LOW_DELAY_GOP_OF_2)},
      {"random access, CRA every 16 fields", "randomaccess", 8, {"--IntraPeriod=16", "--DecodingRefreshType=1"}},
      {"random access, IDR every 16 fields", "randomaccess", 8, {"--IntraPeriod=16", "--DecodingRefreshType=2"}},
  };
  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, SOURCE_WIDTH, SOURCE_HEIGHT, 8, "input.yuv"));

  for (const IrapFieldCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", SOURCE_WIDTH, SOURCE_HEIGHT, c.frames, 32, "fields.265", "rec.yuv");
    args[1] = (kestrun_test::sourceDir() / (std::string("cfg/encoder_") + c.cfg + ".cfg")).string();
    args.insert(args.end(), {"--SVMFastIntra=0", "--SEIDecodedPictureHash=1", "--FieldCoding=1",
                             c.topFieldFirst ? "--TopFieldFirst=1" : "--TopFieldFirst=0"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(linesStartingWith(run.out, "POC ").size(), size_t(2 * c.frames)) << run.out;

    const std::string reconstruction = readWholeFile("rec.yuv");
    ASSERT_EQ(reconstruction.size(), frameBytes(SOURCE_WIDTH, SOURCE_HEIGHT) * size_t(c.frames));
    std::ofstream("recfields.yuv", std::ios::binary | std::ios::trunc)
        << kestrun_test::fieldsInOutputOrder(reconstruction, SOURCE_WIDTH, SOURCE_HEIGHT, c.topFieldFirst);
    kestrun_test::expectDecodersReproduce("fields.265", "recfields.yuv", "yuv420p");
  }
}
