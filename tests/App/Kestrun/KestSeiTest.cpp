// SEI messages end to end: all-intra encodes with groups of SEI options on, decoded by two
// independent decoders to exactly the encoder's reconstruction with every MD5 picture hash
// verified, and ffmpeg's header trace showing each message where and as it was configured.
// Payloads that ffmpeg does not parse are compared byte by byte with their syntax written out
// here.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Payload types of the SEI messages, in stream order.
std::vector<long long> payloadTypes(const std::vector<kestrun_test::TraceField>& trace)
{
  return kestrun_test::traceValues(trace, "last_payload_type_byte");
}

// The raw bytes of every message of the payload type that ffmpeg does not parse.
std::vector<std::vector<uint8_t>> rawPayloads(const std::vector<kestrun_test::TraceField>& trace, long long payloadType)
{
  std::vector<std::vector<uint8_t>> payloads;
  bool inside = false;
  for (const kestrun_test::TraceField& field : trace)
  {
    if (field.name == "last_payload_type_byte")
    {
      inside = field.value == payloadType;
      if (inside)
      {
        payloads.emplace_back();
      }
    }
    else if (inside && field.name.starts_with("payload_byte["))
    {
      payloads.back().push_back(uint8_t(field.value));
    }
    else if (field.name == "nal_unit_type")
    {
      inside = false;
    }
  }
  return payloads;
}

// Bit writer for the expected payloads: fixed-length and Exp-Golomb codes, then the payload
// alignment (a 1 and 0s to the byte boundary when not aligned).
class PayloadBits
{
public:
  PayloadBits& u(uint32_t value, int bits)
  {
    for (int i = bits - 1; i >= 0; i--)
    {
      m_bits.push_back(((value >> i) & 1) != 0);
    }
    return *this;
  }
  PayloadBits& ue(uint32_t value)
  {
    int length = 0;
    while ((value + 1) >> (length + 1))
    {
      length++;
    }
    u(0, length);
    return u(value + 1, length + 1);
  }
  PayloadBits& se(int value) { return ue(value > 0 ? uint32_t(2 * value - 1) : uint32_t(-2 * value)); }
  std::vector<uint8_t> bytes() const
  {
    std::vector<bool> bits = m_bits;
    if (bits.size() % 8 != 0)
    {
      bits.push_back(true);
      while (bits.size() % 8 != 0)
      {
        bits.push_back(false);
      }
    }
    std::vector<uint8_t> out(bits.size() / 8, 0);
    for (size_t i = 0; i < bits.size(); i++)
    {
      out[i / 8] = uint8_t(out[i / 8] | (bits[i] ? 0x80 >> (i % 8) : 0));
    }
    return out;
  }

private:
  std::vector<bool> m_bits;
};

struct SeiGroup
{
  const char* name;
  std::vector<std::string> options;
  std::vector<long long> payloadTypes;                        // of the whole stream, in order
  std::map<std::string, std::vector<long long>> fields;       // parsed by ffmpeg, in stream order
  std::map<long long, std::vector<std::vector<uint8_t>>> raw; // payloads ffmpeg leaves unparsed
  const char* stderrText;                                     // expected in the encoder's stderr
};

std::vector<uint8_t> framePackingType5()
{
  PayloadBits b;
  b.ue(2).u(0, 1).u(5, 7).u(0, 1).u(0, 6); // id, not cancelled, frame alternation, interpretation
  b.u(0, 6);                               // flipping, field views, current frame 0 (none coded yet), self-contained
  b.u(0, 8).u(1, 1).u(0, 1);               // reserved byte, persistence, upsampled aspect ratio
  return b.bytes();
}

std::vector<uint8_t> chromaResamplingBothType1()
{
  PayloadBits b;
  b.u(1, 8).u(1, 8).u(1, 1).ue(3);
  b.ue(3);
  for (const std::vector<int>& filter :
       std::vector<std::vector<int>>{{-3, 13, 31, 23, 3, -3}, {-1, 25, 247, -15}, {-20, 186, 100, -10}})
  {
    b.ue(uint32_t(filter.size() - 1));
    for (const int c : filter)
    {
      b.se(c);
    }
  }
  b.ue(1).ue(3).se(1).se(6).se(1).se(0);
  return b.bytes();
}

std::vector<uint8_t> sopOfOnePicture(uint32_t nalUnitType)
{
  PayloadBits b;
  b.ue(0).ue(0).u(nalUnitType, 6).u(0, 3);
  if (nalUnitType != 19 && nalUnitType != 20)
  {
    b.ue(0); // the reference set of GOP entry 0
  }
  return b.bytes();
}

// One set per tile of a 2x2 grid, each a single rectangle of that tile.
std::vector<uint8_t> tileSetsOf2x2Tiles()
{
  PayloadBits b;
  b.u(0, 1).u(0, 1).u(0, 1).ue(3);
  for (uint32_t tile = 0; tile < 4; tile++)
  {
    b.ue(tile).ue(0).ue(tile).ue(tile).u(0, 1).u(0, 1);
  }
  return b.bytes();
}

std::vector<uint8_t> colourRemapOfFile()
{
  PayloadBits b;
  b.ue(3).u(0, 1).u(1, 1).u(0, 1).u(8, 8).u(8, 8);
  b.u(1, 8).u(0, 8).u(16, 8).u(255, 8).u(235, 8).u(0, 8).u(0, 8); // pre-LUT of component 0 only
  b.u(0, 1).u(0, 8).u(0, 8).u(0, 8);                              // no matrix, no post-LUT
  return b.bytes();
}

const char* const colourRemapFile = "# identity-like LUT for POC 1 only\n"
                                    "colour_remap_id : 3\n"
                                    "colour_remap_cancel_flag : 0\n"
                                    "colour_remap_persistence_flag : 1\n"
                                    "colour_remap_video_signal_info_present_flag : 0\n"
                                    "colour_remap_input_bit_depth : 8\n"
                                    "colour_remap_bit_depth : 8\n"
                                    "pre_lut_num_val_minus1[c] : 1\n"
                                    "pre_lut_coded_value[c][i] : 0\n"
                                    "pre_lut_target_value[c][i] : 16\n"
                                    "pre_lut_coded_value[c][i] : 255\n"
                                    "pre_lut_target_value[c][i] : 235\n"
                                    "pre_lut_num_val_minus1[c] : 0\n"
                                    "pre_lut_num_val_minus1[c] : 0\n"
                                    "colour_remap_matrix_present_flag : 0\n"
                                    "post_lut_num_val_minus1[c] : 0\n"
                                    "post_lut_num_val_minus1[c] : 0\n"
                                    "post_lut_num_val_minus1[c] : 0\n";
} // namespace

TEST(KestSeiTest, DecodersReproduceEncodesWithSeiMessagesAndTheTraceShowsThem)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  // encoder_intra.cfg: an IDR picture, then CRA pictures.
  const SeiGroup groups[] = {
      {"sequence start",
       {"--SEIActiveParameterSets=1", "--SEIFramePacking=1", "--SEIFramePackingType=5", "--SEIFramePackingId=2",
        "--SEIDisplayOrientation=90", "--SEIToneMappingInfo=1", "--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=1",
        "--SEITimeCodeTimeStampFlag=1", "--SEITimeCodeFullTsFlag=1", "--SEITimeCodeNumFrames=12",
        "--SEITimeCodeSecondsValue=34", "--SEITimeCodeMinutesValue=56", "--SEITimeCodeHoursValue=7",
        "--SEIKneeFunctionInfo=1", "--SEIMasteringDisplayColourVolume=1", "--SEIChromaResamplingFilterHint=1",
        "--SEIChromaResamplingHorizontalFilterType=1", "--SEIChromaResamplingVerticalFilterType=1"},
       {129, 45, 47, 23, 136, 141, 137, 140, 132, 132, 132},
       {{"active_video_parameter_set_id", {0}},
        {"anticlockwise_rotation", {90}},
        {"num_clock_ts", {1}},
        {"n_frames[0]", {12}},
        {"seconds_value[0]", {34}},
        {"minutes_value[0]", {56}},
        {"hours_value[0]", {7}}},
       {{45, {framePackingType5()}}, {140, {chromaResamplingBothType1()}}},
       ""},
      {"per picture",
       {"--SEISOPDescription=1", "--SEIRecoveryPoint=1", "--SEIGradualDecodingRefreshInfo=1",
        "--SEITemporalLevel0Index=1", "--SEIScalableNesting=1", "--SEINoDisplay=1"},
       {128, 6, 131, 132, 128, 6, 131, 132, 128, 6, 131, 132},
       {{"recovery_poc_cnt", {0, 0, 0}}, {"exact_match_flag", {1, 0, 0}}, {"broken_link_flag", {0, 0, 0}}},
       {{128, {sopOfOnePicture(19), sopOfOnePicture(21), sopOfOnePicture(21)}}, {131, {{0, 1}, {0, 2}, {0, 3}}}},
       ""},
      {"tiles, segmented frame packing, colour remapping",
       {"--TileUniformSpacing=1", "--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1",
        "--SEITempMotionConstrainedTileSets=1", "--SEISegmentedRectFramePacking=1",
        "--SEISegmentedRectFramePackingType=2", "--SEISegmentedRectFramePackingPersistence=1",
        "--SEIColourRemappingInfoFileRoot=cri"},
       {138, 139, 132, 142, 132, 132},
       {},
       {{138, {PayloadBits().u(0, 1).u(2, 2).u(1, 1).bytes()}},
        {139, {tileSetsOf2x2Tiles()}},
        {142, {colourRemapOfFile()}}},
       "No Colour Remapping Information SEI parameters file cri_2.txt for POC 2\n"},
  };

  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, FRAMES, "input.yuv"));
  std::ofstream("cri_1.txt") << colourRemapFile;

  for (const SeiGroup& g : groups)
  {
    SCOPED_TRACE(g.name);
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, 32, "sei.265", "rec.yuv");
    args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0"});
    args.insert(args.end(), g.options.begin(), g.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.err.find(g.stderrText), std::string::npos) << run.err;
    kestrun_test::expectDecodersReproduce("sei.265", "rec.yuv", "yuv420p");

    ASSERT_TRUE(runChildProcess(
        {"ffmpeg", "-nostdin", "-i", "sei.265", "-c:v", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"},
        "/dev/null", "trace.log"));
    const std::string log = readWholeFile("trace.log");
    EXPECT_EQ(log.find("Failed to read unit"), std::string::npos) << log;
    const std::vector<kestrun_test::TraceField> trace = kestrun_test::readHeaderTrace(log);
    EXPECT_EQ(payloadTypes(trace), g.payloadTypes);
    for (const auto& [name, values] : g.fields)
    {
      EXPECT_EQ(kestrun_test::traceValues(trace, name), values) << name;
    }
    for (const auto& [type, payloads] : g.raw)
    {
      EXPECT_EQ(rawPayloads(trace, type), payloads) << "payload type " << type;
    }
  }
}
