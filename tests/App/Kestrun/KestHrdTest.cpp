// HRD parameters and the HRD timing SEI messages end to end: all-intra encodes decoded by two
// independent decoders to exactly the encoder's reconstruction with every MD5 picture hash
// verified, and ffmpeg's header trace showing the HRD fields and the timing messages written.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;

constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr int FRAMES = 3;

// A copy of the byte stream without the prefix SEI NAL units that directly follow a slice NAL
// unit: the decoding-unit info between the slices of a picture, which ffmpeg's stream parser
// takes for the start of a new picture.
std::string withoutDecodingUnitInfo(const std::string& stream)
{
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < stream.size(); i++)
  {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1)
    {
      starts.push_back(i);
    }
  }
  std::string kept = stream.substr(0, starts.empty() ? stream.size() : starts.front());
  int previousType = -1;
  for (size_t n = 0; n < starts.size(); n++)
  {
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
    const int type = (uint8_t(stream[starts[n] + 3]) >> 1) & 0x3f;
    if (!(type == 39 && previousType >= 0 && previousType < 32))
    {
      kept += stream.substr(starts[n], end - starts[n]);
    }
    previousType = type;
  }
  return kept;
}

struct HrdVariant
{
  const char* name;
  std::vector<std::string> options;
  std::vector<long long> payloadTypes;                     // of the whole stream, in order
  std::map<std::string, long long> spsFields;              // every traced copy of the SPS
  std::map<std::string, std::vector<long long>> seiFields; // in stream order
  bool decodingUnits;                                      // prefix SEI NAL units between slices
};
} // namespace

TEST(KestHrdTest, DecodersReproduceEncodesWithHrdTimingAndTheTraceShowsIt)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  // 1000000 = 15625 << 6 and 500000 = 15625 << 5: bit_rate_scale 0, cpb_size_scale 1, both
  // values 15624. Every all-intra picture starts a buffering period, so each AU CPB removal
  // delay is 1 (coded minus 1) and no picture waits for output.
  const std::vector<std::string> hrd = {"--VuiParametersPresent=1", "--SEIBufferingPeriod=1", "--SEIPictureTiming=1",
                                        "--TargetBitrate=1000000", "--RCCpbSize=500000"};
  const std::map<std::string, long long> spsFields = {
      {"vui_num_units_in_tick", 900900},
      {"vui_time_scale", 27000000},
      {"nal_hrd_parameters_present_flag", 1},
      {"vcl_hrd_parameters_present_flag", 1},
      {"bit_rate_scale", 0},
      {"cpb_size_scale", 1},
      {"initial_cpb_removal_delay_length_minus1", 15},
      {"au_cpb_removal_delay_length_minus1", 5},
      {"dpb_output_delay_length_minus1", 5},
      {"bit_rate_value_minus1[0]", 15624},
      {"cpb_size_value_minus1[0]", 15624},
  };
  const std::map<std::string, std::vector<long long>> seiFields = {
      {"nal_initial_cpb_removal_delay[0]", {45000, 45000, 45000}},
      {"nal_initial_cpb_removal_offset[0]", {45000, 45000, 45000}},
      {"vcl_initial_cpb_removal_delay[0]", {45000, 45000, 45000}},
      {"au_cpb_removal_delay_minus1", {0, 0, 0}},
      {"pic_dpb_output_delay", {0, 0, 0}},
  };
  const HrdVariant variants[] = {
      {"buffering period and picture timing",
       {},
       {0, 1, 132, 0, 1, 132, 0, 1, 132},
       {{"sub_pic_hrd_params_present_flag", 0}},
       {},
       false},
      // 28 CTUs in slices of 12: three decoding units, the first holding the parameter sets and
      // the leading SEI NAL units, the last the picture hash; units 1 and 2 start with their
      // info (index 1: 0x48, index 2: 0x68 after its Exp-Golomb code and a clear flag).
      {"decoding units of sub-picture parameters",
       {"--SEIDecodingUnitInfo=1", "--SliceMode=1", "--SliceArgument=12"},
       {0, 1, 130, 130, 130, 132, 0, 1, 130, 130, 130, 132, 0, 1, 130, 130, 130, 132},
       {{"sub_pic_hrd_params_present_flag", 1},
        {"tick_divisor_minus2", 98},
        {"du_cpb_removal_delay_increment_length_minus1", 7},
        {"sub_pic_cpb_params_in_pic_timing_sei_flag", 1},
        {"dpb_output_delay_du_length_minus1", 12}},
       {{"num_decoding_units_minus1", {2, 2, 2}},
        {"num_nalus_in_du_minus1[0]", {6, 3, 3}},
        {"num_nalus_in_du_minus1[1]", {1, 1, 1}},
        {"num_nalus_in_du_minus1[2]", {2, 2, 2}},
        {"pic_dpb_output_du_delay", {0, 0, 0}},
        {"payload_byte[0]", {0xa0, 0x48, 0x68, 0xa0, 0x48, 0x68, 0xa0, 0x48, 0x68}}},
       true},
      {"scalable nesting",
       {"--SEIScalableNesting=1"},
       {0, 1, 133, 133, 132, 0, 1, 133, 133, 132, 0, 1, 133, 133, 132},
       {},
       // ffmpeg leaves the nesting unparsed. 0x9e: a bitstream subset, no operation points, not
       // all layers, highest temporal id 6 and one layer (id 0 in the next bits); then the
       // nested buffering period (type 0, 10 bytes: 0x57 holds the first delay's top bits) or
       // picture timing (type 1, 2 bytes: 0x08 closes the two zero delays).
       {{"payload_byte[0]", {0x9e, 0x9e, 0x9e, 0x9e, 0x9e, 0x9e}},
        {"payload_byte[1]", {0, 0, 0, 0, 0, 0}},
        {"payload_byte[2]", {0, 1, 0, 1, 0, 1}},
        {"payload_byte[3]", {10, 2, 10, 2, 10, 2}},
        {"payload_byte[5]", {0x57, 0x08, 0x57, 0x08, 0x57, 0x08}}},
       false},
      {"rate control with CPB saturation",
       {"--RateControl=1", "--RCCpbSaturation=1"},
       {0, 1, 132, 0, 1, 132, 0, 1, 132},
       {},
       {},
       false},
  };

  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, FRAMES, "input.yuv"));

  for (const HrdVariant& v : variants)
  {
    SCOPED_TRACE(v.name);
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, 32, "hrd.265", "rec.yuv");
    args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0"});
    args.insert(args.end(), hrd.begin(), hrd.end());
    args.insert(args.end(), v.options.begin(), v.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

    if (v.decodingUnits)
    {
      // dec265 reads the whole stream; ffmpeg gets it without the info between the slices.
      ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "full.yuv", "hrd.265"}, "/dev/null"));
      EXPECT_TRUE(readWholeFile("full.yuv") == readWholeFile("rec.yuv")) << "dec265 output differs";
      std::ofstream("hrd-ffmpeg.265", std::ios::binary) << withoutDecodingUnitInfo(readWholeFile("hrd.265"));
      kestrun_test::expectDecodersReproduce("hrd-ffmpeg.265", "rec.yuv", "yuv420p");
    }
    else
    {
      kestrun_test::expectDecodersReproduce("hrd.265", "rec.yuv", "yuv420p");
    }

    ASSERT_TRUE(runChildProcess(
        {"ffmpeg", "-nostdin", "-i", "hrd.265", "-c:v", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"},
        "/dev/null", "trace.log"));
    const std::string log = readWholeFile("trace.log");
    EXPECT_EQ(log.find("Failed to read unit"), std::string::npos) << log;
    EXPECT_EQ(kestrun_test::traceValues(kestrun_test::readHeaderTrace(log), "last_payload_type_byte"), v.payloadTypes);
    std::map<std::string, long long> sps = spsFields;
    sps.insert(v.spsFields.begin(), v.spsFields.end());
    for (const auto& [name, value] : sps)
    {
      const std::vector<long long> traced = kestrun_test::traceValues(kestrun_test::readHeaderTrace(log), name);
      EXPECT_FALSE(traced.empty()) << name;
      EXPECT_EQ(traced, std::vector<long long>(traced.size(), value)) << name;
    }
    std::map<std::string, std::vector<long long>> sei = v.seiFields;
    sei.insert(seiFields.begin(), seiFields.end()); // the variant's own expectations win
    for (const auto& [name, values] : sei)
    {
      EXPECT_EQ(kestrun_test::traceValues(kestrun_test::readHeaderTrace(log), name), values) << name;
    }
  }
}

TEST(KestHrdTest, RandomAccessTimingFollowsTheCodingOrderAndTheOutputOrder)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");
  constexpr int pictures = 9;
  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, pictures, "input.yuv"));
  std::vector<std::string> args =
      kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, pictures, 32, "hrd.265", "rec.yuv");
  args[1] = (kestrun_test::sourceDir() / "cfg" / "encoder_randomaccess.cfg").string();
  args.insert(args.end(),
              {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", "--IntraPeriod=8", "--VuiParametersPresent=1",
               "--SEIBufferingPeriod=1", "--SEIPictureTiming=1", "--TargetBitrate=1000000", "--RCCpbSize=500000"});
  const kestrun_test::ProcessResult run = runKestrun(args, work.path());
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  kestrun_test::expectDecodersReproduce("hrd.265", "rec.yuv", "yuv420p");

  ASSERT_TRUE(runChildProcess(
      {"ffmpeg", "-nostdin", "-i", "hrd.265", "-c:v", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"},
      "/dev/null", "trace.log"));
  const auto trace = kestrun_test::readHeaderTrace(readWholeFile("trace.log"));
  // Coding order POC 0, 8, 4, 2, 1, 3, 6, 5, 7; buffering periods at the IDR and the CRA picture.
  // The removal delay counts the pictures since the last buffering period; with 3 pictures of
  // reorder each picture leaves the DPB 3 + POC - (its coding index) pictures after its removal,
  // so the output runs in POC order, one picture per tick.
  EXPECT_EQ(kestrun_test::traceValues(trace, "last_payload_type_byte"),
            (std::vector<long long>{0, 1, 132, 0, 1, 132, 1, 132, 1, 132, 1, 132, 1, 132, 1, 132, 1, 132, 1, 132}));
  const std::vector<long long> reorder = kestrun_test::traceValues(trace, "sps_max_num_reorder_pics[3]");
  EXPECT_FALSE(reorder.empty());
  EXPECT_EQ(reorder, std::vector<long long>(reorder.size(), 3));
  EXPECT_EQ(kestrun_test::traceValues(trace, "au_cpb_removal_delay_minus1"),
            (std::vector<long long>{0, 0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(kestrun_test::traceValues(trace, "pic_dpb_output_delay"),
            (std::vector<long long>{3, 10, 5, 2, 0, 1, 3, 1, 2}));
}
