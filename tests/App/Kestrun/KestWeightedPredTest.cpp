// Weighted prediction end to end: kestrun codes a fade, ffmpeg's header trace must show in every
// slice exactly the weight flags, weights and offsets that the analysis decides when it is run
// again here on the same source pictures and the decoded references.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "Lib/TLibCommon/CuNeighbourhood.h"
#include "support/PictureFixture.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncWeightPredAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kestrun_test::readWholeFile;
using kestrun_test::TraceField;

// Two independent routes end in lists of "name = value" strings, one list per POC. The first
// encodes the faded pictures and has tracedTables filter ffmpeg's trace of the stream; the second
// fills slices with loadPicture, runs the analysis on them in this process and has expectedTable
// spell out the result. The encode has to finish first, because the second route reads its
// references from the rec.yuv it leaves behind. All files are named relative to the fixture's work
// folder.
constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
// Five pictures give P slices with 1, 2, 3 and 4 references, so the last one fills the list to
// MAX_REFS.
constexpr int FRAMES = 5;
constexpr int MAX_REFS = 4;

// Picture k of a planar 4:2:0 8-bit file into a picture buffer.
void loadPicture(const std::string& file, int k, TComPicYuv& yuv)
{
  const size_t lumaSize = size_t(WIDTH) * HEIGHT;
  const char* picture = file.data() + size_t(k) * lumaSize * 3 / 2;
  for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    // With 99840 luma samples, Cb starts at byte 99840 and Cr at 99840 + 24960 = 124800 of the
    // picture.
    const char* plane = picture + (c == 0 ? 0 : lumaSize + (c - 1) * lumaSize / 4);
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      for (int x = 0; x < yuv.getWidth(comp); x++)
      {
        // The cast to uint8_t comes first because char may be signed: a sample of 200 would
        // otherwise become -56. Rows are packed in the file but a stride apart in the buffer.
        yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] =
            Sample(uint8_t(plane[size_t(y) * size_t(yuv.getWidth(comp)) + size_t(x)]));
      }
    }
  }
}

bool isWeightTableField(const std::string& name)
{
  // Prefixes are compared at position 0 only, since the traced names go on with indices such as
  // "[0]" or "[0][1]".
  for (const char* prefix :
       {"luma_log2_weight_denom", "delta_chroma_log2_weight_denom", "luma_weight_l0_flag", "chroma_weight_l0_flag",
        "delta_luma_weight_l0", "luma_offset_l0", "delta_chroma_weight_l0", "chroma_offset_l0"})
  {
    if (name.rfind(prefix, 0) == 0)
    {
      return true;
    }
  }
  return false;
}

// The pred_weight_table fields of each slice in the trace, by POC (one slice per picture).
std::vector<std::vector<std::string>> tracedTables(const std::vector<TraceField>& trace)
{
  std::vector<std::vector<std::string>> tables(FRAMES);
  // Fields seen before the first POC belong to no slice and are dropped. The lsb can stand for the
  // whole POC because it has at least 4 bits and the POCs here stay below 5.
  int poc = -1;
  for (const TraceField& field : trace)
  {
    if (field.name == "slice_pic_order_cnt_lsb")
    {
      poc = int(field.value);
    }
    else if (poc > 0 && poc < FRAMES && isWeightTableField(field.name))
    {
      tables[size_t(poc)].push_back(field.name + " = " + std::to_string(field.value));
    }
  }
  return tables;
}

// The fields the slice header codes for the slice's table (H.265 7.3.6.3, list 0).
std::vector<std::string> expectedTable(const TComSlice& slice)
{
  std::vector<std::string> fields;
  const auto add = [&fields](const std::string& name, long long value)
  { fields.push_back(name + " = " + std::to_string(value)); };
  // The header carries one pair of denominators for the whole slice, so they are taken from
  // reference 0, and Cb's stands for both chroma components.
  const TComWpParam* first = slice.getWpScaling(REF_PIC_LIST_0, 0);
  const int lumaDenom = int(first[COMPONENT_Y].uiLog2WeightDenom);
  const int chromaDenom = int(first[COMPONENT_Cb].uiLog2WeightDenom);
  add("luma_log2_weight_denom", lumaDenom);
  add("delta_chroma_log2_weight_denom", chromaDenom - lumaDenom);
  const int refs = slice.getNumRefIdx(REF_PIC_LIST_0);
  // The order of the loops is part of the expectation, as the lists are compared element by
  // element: all luma flags, all chroma flags, then the values of each reference. Cb's flag covers
  // Cr too.
  for (int i = 0; i < refs; i++)
    add("luma_weight_l0_flag[" + std::to_string(i) + "]", slice.getWpScaling(REF_PIC_LIST_0, i)[0].bPresentFlag);
  for (int i = 0; i < refs; i++)
    add("chroma_weight_l0_flag[" + std::to_string(i) + "]", slice.getWpScaling(REF_PIC_LIST_0, i)[1].bPresentFlag);
  for (int i = 0; i < refs; i++)
  {
    const TComWpParam* wp = slice.getWpScaling(REF_PIC_LIST_0, i);
    const std::string index = "[" + std::to_string(i) + "]";
    if (wp[COMPONENT_Y].bPresentFlag)
    {
      add("delta_luma_weight_l0" + index, wp[COMPONENT_Y].iWeight - (1 << lumaDenom));
      add("luma_offset_l0" + index, wp[COMPONENT_Y].iOffset);
    }
    if (wp[COMPONENT_Cb].bPresentFlag)
    {
      for (int c = 1; c < 3; c++)
      {
        const std::string element = index + "[" + std::to_string(c - 1) + "]";
        // The chroma offset is coded as a difference from a prediction made from the weight. With
        // denominator 6 and weight 48, pred is 128 - (6144 >> 6) = 32, so an offset of 30 is coded
        // as -2; a weight of 64 gives pred 0.
        const int pred = 128 - ((128 * wp[c].iWeight) >> chromaDenom);
        add("delta_chroma_weight_l0" + element, wp[c].iWeight - (1 << chromaDenom));
        add("chroma_offset_l0" + element, wp[c].iOffset - pred); // ffmpeg's name of delta_chroma_offset_l0
      }
    }
  }
  return fields;
}

class KestWeightedPredTest : public testing::TestWithParam<int>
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

  ScopedWorkDir m_work;
};
} // namespace

TEST_P(KestWeightedPredTest, HeaderTraceShowsTheWeightsTheAnalysisDecides)
{
  const int method = GetParam();
  ASSERT_TRUE(kestrun_test::unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), WIDTH, HEIGHT, FRAMES,
                                           "unfaded.yuv"));
  ASSERT_TRUE(runChildProcess({(kestrun_test::sourceDir() / "scripts" / "make-fade").string(), "unfaded.yuv",
                               std::to_string(WIDTH), std::to_string(HEIGHT), std::to_string(FRAMES), "input.yuv"}));
  // Every picture refers to the four before it (as far as they exist), nearest first.
  std::vector<std::string> args =
      kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, 32, "out.265", "rec.yuv");
  args[1] = (kestrun_test::sourceDir() / "cfg/encoder_lowdelay_P.cfg").string();
  // These come after the configuration file so that they override it. GOPSize 1 makes coding order
  // equal POC order, which the loop below relies on, and the Frame1 entry has as many active
  // references as MAX_REFS.
  args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", "--WeightedPredP=1",
                           "--WeightedPredMethod=" + std::to_string(method), "--GOPSize=1",
                           "--Frame1=P 1 0 0.4 0 0 0 4 4 -1 -2 -3 -4 0"});
  const kestrun_test::ProcessResult run = kestrun_test::runKestrun(args, m_work.path());
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  kestrun_test::expectDecodersReproduce("out.265", "rec.yuv", "yuv420p");
  // Copying the stream keeps the headers exactly as kestrun wrote them while the filter logs each
  // field.
  ASSERT_TRUE(runChildProcess(
      {"ffmpeg", "-nostdin", "-i", "out.265", "-c:v", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"},
      "/dev/null", "trace.log"));
  const std::vector<std::vector<std::string>> traced =
      tracedTables(kestrun_test::readHeaderTrace(readWholeFile("trace.log")));

  // The analysis again, in coding order with one analyser as in the encoder: the source
  // pictures as read, the references as decoded.
  const std::string source = readWholeFile("input.yuv");
  const std::string decoded = readWholeFile("rec.yuv");
  PictureParams params;
  params.width = WIDTH;
  params.height = HEIGHT;
  TComPPS pps = makeFixturePps(params);
  pps.setUseWP(true);
  PictureFixture current(makeFixtureSps(params), pps);
  std::vector<std::unique_ptr<cutest::RefPicture>> pictures;
  WeightPredAnalysis analysis;
  int weightedSlices = 0;
  for (int poc = 0; poc < FRAMES; poc++)
  {
    SCOPED_TRACE("POC " + std::to_string(poc));
    TComSlice& slice = *current.pic().getSlice(0);
    loadPicture(source, poc, *current.pic().getOriginalYuv());
    analysis.computeAcDcOfSlice(&slice);
    if (poc > 0)
    {
      slice.setSliceType(P_SLICE);
      const int refs = std::min(poc, MAX_REFS);
      slice.setNumRefIdx(REF_PIC_LIST_0, refs);
      // One picture is pushed per pass, so the index into pictures is the POC: for POC 3 the
      // references are 2, 1 and 0.
      for (int i = 0; i < refs; i++)
        cutest::setRef(slice, REF_PIC_LIST_0, i, pictures[size_t(poc - 1 - i)]->pic());
      analysis.estimateWpParams(&slice, WeightedPredictionMethod(method));
      slice.prepareWeightedPrediction(slice.getSPS());
      analysis.commitWpToSlice(&slice);
      // The expected list holds at least the two denominators, so a P slice without a traced table
      // fails here.
      EXPECT_EQ(traced[size_t(poc)], expectedTable(slice));
      weightedSlices += slice.getWpScaling(REF_PIC_LIST_0, 0)[COMPONENT_Y].bPresentFlag ? 1 : 0;
    }
    // Kept as a reference for the later pictures, with its statistics.
    pictures.push_back(std::make_unique<cutest::RefPicture>(current.sps(), current.pps(), poc));
    // The reference needs both pictures: its source and its decoded samples are in place before
    // its statistics are computed.
    loadPicture(source, poc, *pictures.back()->pic().getOriginalYuv());
    loadPicture(decoded, poc, *pictures.back()->pic().getReconstructionYuv());
    analysis.computeAcDcOfSlice(&pictures.back()->slice());
  }
  // Without this count the test could pass with nothing weighted, since tables whose flags are all
  // 0 would agree as well.
  EXPECT_EQ(weightedSlices, FRAMES - 1) << "the fade weights the nearest reference of every P slice";
}

INSTANTIATE_TEST_SUITE_P(Methods, KestWeightedPredTest, testing::Values(0, 1, 4),
                         [](const testing::TestParamInfo<int>& info) { return "method" + std::to_string(info.param); });
