// Field coding in the encoder library: splitting frame planes into fields, the reordering of
// an IRAP field with its partner, and the interlaced frame PSNR against a direct computation
// over the frame the two fields make.
#include "support/PictureFixture.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Calls internal encoder steps through a small access struct and compares the results with
// hand-made expectations. The field splitter runs alone on a sample buffer. The IRAP tests locate
// a swap from the configured intra period and, separately, walk a group with a given swap. The
// PSNR tests build two field pictures whose reconstructions start equal to their sources, then
// read the result from captured standard output and the interlaced statistics. The configuration
// is bound by address, so it must outlive its use, and later changes to it take effect.
struct TEncGOPFieldTestAccess
{
  static void bind(TEncGOP& gop, const TEncCfg& cfg) { gop.m_pcCfg = &cfg; }
  static FieldIrapSwap locate(const TEncGOP& gop, int gopSize, int pocLast, int numPicRcvd)
  {
    return gop.xLocateFieldIRAP(true, gopSize, pocLast, numPicRcvd, 0);
  }
  // The GOP entries in the order the picture loop codes them.
  static std::vector<int> codingOrder(FieldIrapSwap swap, int gopSize, bool& pendingAfter)
  {
    std::vector<int> order;
    for (int gopIndex = 0; gopIndex < gopSize; gopIndex++)
    {
      // The index is mapped, recorded and mapped back before the loop increments it, otherwise
      // entries would be skipped or repeated. With a forward swap at 1, position 1 records 2 and
      // returns to 1, then position 2 records 1 and returns to 2, giving 0, 2, 1, 3.
      gopIndex = TEncGOP::xMapFieldGOPIndex(swap, gopIndex);
      order.push_back(gopIndex);
      gopIndex = TEncGOP::xRestoreFieldGOPIndex(swap, gopIndex);
    }
    pendingAfter = swap.swapPending;
    return order;
  }
  static void measure(TEncGOP& gop, bool isTopFieldFirst, TComPic& pic, TComPicList& pictures)
  {
    // With no NAL units the picture has zero bits, the bit count the interlaced statistics are
    // later expected to hold.
    const AccessUnitNalList noNalUnits;
    gop.xMeasurePicture(true, isTopFieldFirst, &pic, noNalUnits, pictures, 0.0, UNCHANGED, true);
  }
};

namespace
{
using Access = TEncGOPFieldTestAccess;

// A 3 x 5 frame plane of distinct values in a wider buffer, split into fields of 3 x 2 rows
// (the odd last row belongs to neither field of a 4-row split).
struct FieldSplitCase
{
  const char* name;
  bool isTop;
  int frameHeight;
  std::vector<Sample> expected; // field rows, 3 samples each
};

TEST(SeparateFieldLinesTest, CopiesTheRowsOfOneParity)
{
  constexpr int width = 3;
  constexpr int frameStride = 5;
  constexpr int fieldStride = 4;
  std::vector<Sample> frame(frameStride * 5);
  for (int y = 0; y < 5; y++)
  {
    for (int x = 0; x < frameStride; x++)
    {
      frame[y * frameStride + x] = Sample(x < width ? 10 * y + x : 99);
    }
  }
  const FieldSplitCase cases[] = {
      {"top field of 4 rows", true, 4, {0, 1, 2, 20, 21, 22}},
      {"bottom field of 4 rows", false, 4, {10, 11, 12, 30, 31, 32}},
      {"top field of 5 rows: two rows", true, 5, {0, 1, 2, 20, 21, 22}},
      {"bottom field of 2 rows", false, 2, {10, 11, 12}},
  };
  for (const FieldSplitCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The buffer has one row more than the largest field tested and starts with a value the frame
    // does not hold. An extra row or an overlong one shows up, and the check below the last row
    // stays inside the buffer.
    std::vector<Sample> field(fieldStride * 3, Sample(-1));
    TEncTop::separateFieldLines(frame.data(), frameStride, field.data(), fieldStride, width, c.frameHeight, c.isTop);
    std::vector<Sample> rows;
    for (int y = 0; y < c.frameHeight / 2; y++)
    {
      rows.insert(rows.end(), field.begin() + y * fieldStride, field.begin() + y * fieldStride + width);
      // Samples beyond the width stay untouched.
      EXPECT_EQ(field[y * fieldStride + width], Sample(-1));
    }
    EXPECT_EQ(rows, c.expected);
    EXPECT_EQ(field[(c.frameHeight / 2) * fieldStride], Sample(-1)) << "a row too many";
  }
}

// GOP of four fields (two frames) with POC offsets 1 to 4 after the first frame.
class FieldIrapTest : public ::testing::Test
{
protected:
  FieldIrapTest()
  {
    GOPEntry entries[MAX_GOP];
    for (int i = 0; i < 4; i++)
    {
      entries[i].m_pocOffset = i + 1;
      entries[i].m_sliceType = 'I';
    }
    m_cfg.assignGOPEntries(entries);
    m_cfg.setGOPSize(4);
    m_cfg.setDecodingRefreshType(1);
    m_cfg.setEfficientFieldIRAPEnabled(true);
    Access::bind(m_gop, m_cfg);
  }

  TEncCfg m_cfg;
  TEncGOP m_gop;
};

// An irapGopIndex of -1 means that no swap is expected, and the test derives the pending flag from
// it. swapForward pairs the IRAP field with the entry after it.
struct LocateCase
{
  const char* name;
  int intraPeriod;
  int pocLast;
  bool efficientFieldIrap;
  int irapGopIndex;
  bool swapForward;
};

TEST_F(FieldIrapTest, LocatesTheIrapFieldNextToItsPartner)
{
  // Fields pocLast - 4 + offset: POCs 4..7 for pocLast 7, 5..8 for pocLast 8, 8..11 for
  // pocLast 11. An IRAP field has POC - 1 a multiple of the intra period.
  const LocateCase cases[] = {
      {"even IRAP field 4 before its partner 5", 3, 7, true, 0, true},
      {"odd IRAP field 9 after its partner 8", 8, 11, true, 1, false},
      {"IRAP field 8 at the end of the group", 7, 8, true, -1, false},
      {"IRAP field 5 at the start of the group", 4, 8, true, -1, false},
      {"reordering off", 3, 7, false, -1, false},
  };
  // An even field pairs with the POC above it, an odd one with the POC below, and both must lie in
  // the group. With period 7, field 8 would need 9; with period 4, field 5 would need 4; so
  // neither is swapped. With period 3, POC 7 qualifies too, as 7 - 1 = 6, yet entry 0 is expected:
  // the first match wins.
  for (const LocateCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_cfg.setIntraPeriod(c.intraPeriod);
    m_cfg.setEfficientFieldIRAPEnabled(c.efficientFieldIrap);
    const FieldIrapSwap swap = Access::locate(m_gop, 4, c.pocLast, 4);
    EXPECT_EQ(swap.irapGopIndex, c.irapGopIndex);
    EXPECT_EQ(swap.swapPending, c.irapGopIndex >= 0);
    EXPECT_EQ(swap.swapForward, c.swapForward);
  }
}

// A forward swap exchanges entry i with i + 1, a backward one with i - 1. Forward from 1 and
// backward from 2 name the same pair and so expect the same order.
TEST(FieldIrapOrderTest, SwapsThePairOnceAndThenCodesInOrder)
{
  struct OrderCase
  {
    const char* name;
    FieldIrapSwap swap;
    std::vector<int> order;
  };
  const OrderCase cases[] = {
      {"nothing to reorder", {}, {0, 1, 2, 3}},
      {"forward from 1", {1, true, true}, {0, 2, 1, 3}},
      {"backward from 2", {2, true, false}, {0, 2, 1, 3}},
      {"forward from 2", {2, true, true}, {0, 1, 3, 2}},
      {"backward from 1", {1, true, false}, {1, 0, 2, 3}},
  };
  for (const OrderCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts as true, so the false expected below has to come from the walk.
    bool pendingAfter = true;
    EXPECT_EQ(Access::codingOrder(c.swap, 4, pendingAfter), c.order);
    EXPECT_FALSE(pendingAfter) << "the swap must end with its pair";
  }
}

// Two fields of 32 x 16 (a 32 x 32 frame) whose reconstructions differ from their sources in a
// few places, some of them inside the padded rows.
class InterlacedPsnrTest : public ::testing::TestWithParam<ChromaFormatIdc>
{
protected:
  static PictureParams fieldParams()
  {
    PictureParams params;
    params.width = 32;
    params.height = 16;
    params.ctuSize = 16;
    params.totalDepth = 2;
    params.chromaFormat = GetParam();
    return params;
  }

  InterlacedPsnrTest() : m_fixture(fieldParams())
  {
    // The second field is created from the parameter sets of m_fixture, which is declared first
    // and therefore destroyed after it.
    m_other.create(m_fixture.sps(), m_fixture.pps());
    TComPic* fields[2] = {&m_fixture.pic(), &m_other};
    for (int f = 0; f < 2; f++)
    {
      TComPic& pic = *fields[f];
      for (uint32_t c = 0; c < pic.validComponentCount(); c++)
      {
        const ColourComponent comp = ColourComponent(c);
        TComPicYuv& org = *pic.getOriginalYuv();
        TComPicYuv& rec = *pic.getReconstructionYuv();
        for (int y = 0; y < org.getHeight(comp); y++)
        {
          for (int x = 0; x < org.getWidth(comp); x++)
          {
            // Values run from 20 to 219, so the small changes made in measured rows stay within 8
            // bits. The terms in f and c make fields and planes differ, so pairing the source of
            // one with the reconstruction of another would not give zero error.
            const Sample value = Sample(20 + (x * 5 + y * 11 + 17 * f + 3 * int(c)) % 200);
            org.getPlaneOrigin(comp)[y * org.getStride(comp) + x] = value;
            rec.getPlaneOrigin(comp)[y * rec.getStride(comp) + x] = value;
          }
        }
      }
      pic.getSlice(0)->setSliceType(I_SLICE);
      pic.getSlice(0)->setReferenced(true);
    }
    m_cfg.setSummaryVerboseness(0);
    // A frame padding of 4 rows: 2 rows at the bottom of each field.
    const int pad[2] = {0, 4};
    m_cfg.setPad(pad);
    Access::bind(m_gop, m_cfg);
  }
  ~InterlacedPsnrTest() override { m_other.destroy(); }

  static Sample& at(TComPic& pic, ColourComponent comp, int x, int y)
  {
    TComPicYuv& rec = *pic.getReconstructionYuv();
    return rec.getPlaneOrigin(comp)[y * rec.getStride(comp) + x];
  }

  // PSNR and MSE of the frame the two fields interleave to, measured over its rows outside the
  // padding: the field rows above the field's padding, in frame order.
  void directFramePsnr(TComPic& top, TComPic& bottom, double psnr[3], double mse[3])
  {
    for (int c = 0; c < 3; c++)
    {
      // All three entries are cleared because a 4:0:0 picture fills just the first, and its log
      // line shows zeros for chroma.
      psnr[c] = mse[c] = 0.0;
    }
    for (uint32_t c = 0; c < top.validComponentCount(); c++)
    {
      const ColourComponent comp = ColourComponent(c);
      const TComPicYuv& shape = *top.getOriginalYuv();
      const int width = shape.getWidth(comp);
      // Two padded luma rows become one where chroma is halved vertically: 16 - 2 = 14 luma rows,
      // and 8 - 1 = 7 chroma rows in 4:2:0.
      const int fieldRows = shape.getHeight(comp) - (2 >> shape.getComponentScaleY(comp));
      uint64_t ssd = 0;
      for (int frameRow = 0; frameRow < 2 * fieldRows; frameRow++)
      {
        TComPic& field = frameRow % 2 == 0 ? top : bottom;
        const TComPicYuv& org = *field.getOriginalYuv();
        const TComPicYuv& rec = *field.getReconstructionYuv();
        for (int x = 0; x < width; x++)
        {
          const int offset = (frameRow / 2) * org.getStride(comp) + x;
          const int d = org.getPlaneOrigin(comp)[offset] - rec.getPlaneOrigin(comp)[offset];
          ssd += uint64_t(d * d);
        }
      }
      const double samples = 2.0 * width * fieldRows;
      // No error gives 999.99 instead of a division by zero. In the test below the luma error is 9
      // * 9 + 4 * 4 = 97 over 2 * 32 * 14 = 896 samples: MSE 0.1083, PSNR about 57.79 dB.
      psnr[c] = ssd == 0 ? 999.99 : 10.0 * std::log10(255.0 * 255.0 * samples / double(ssd));
      mse[c] = double(ssd) / samples;
    }
  }

  PictureFixture m_fixture;
  TComPic m_other;
  TEncCfg m_cfg;
  TEncGOP m_gop;
};

TEST_P(InterlacedPsnrTest, FrameOfTwoFieldsMatchesADirectComputation)
{
  TComPic& top = m_fixture.pic();
  TComPic& bottom = m_other;
  at(top, COMPONENT_Y, 3, 0) += 9;
  at(bottom, COMPONENT_Y, 31, 13) -= 4;
  at(bottom, COMPONENT_Y, 5, 14) += 100; // padded row: not measured
  at(top, COMPONENT_Y, 0, 15) += 100;    // padded row: not measured
  if (top.validComponentCount() > 1)
  {
    at(top, COMPONENT_Cb, 1, 1) += 3;
    at(bottom, COMPONENT_Cr, 2, 2) -= 5;
    const int lastChromaRow = bottom.getReconstructionYuv()->getHeight(COMPONENT_Cr) - 1; // padded
    at(bottom, COMPONENT_Cr, 2, lastChromaRow) += 50;
  }
  double psnr[3];
  double mse[3];
  directFramePsnr(top, bottom, psnr, mse);

  // POCs 6 and 7 form frame 6 / 2 = 3, the number in the expected line. The top field is marked
  // reconstructed because the measurement starts from the bottom one and needs its partner
  // finished.
  top.getSlice(0)->setPOC(6);
  top.setTopField(true);
  bottom.getSlice(0)->setPOC(7);
  bottom.setTopField(false);
  top.setReconMark(true);
  TComPicList pictures = {&top, &bottom};
  testing::internal::CaptureStdout();
  Access::measure(m_gop, true, bottom, pictures);
  const std::string log = testing::internal::GetCapturedStdout();

  char expected[300];
  std::snprintf(
      expected, sizeof(expected),
      "\n                                      Interlaced frame 3: [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]"
      " [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]",
      psnr[0], psnr[1], psnr[2], mse[0], mse[1], mse[2]);
  // The field's own log line comes first. The interlaced part starts at the first newline followed
  // by a blank and must match to the end of the output.
  const size_t start = log.find("\n ");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_EQ(log.substr(start), expected);
  const TEncAnalyze& interlaced = m_gop.getAnalyzeInterlaced();
  EXPECT_EQ(interlaced.getNumPic(), 1u);
  EXPECT_DOUBLE_EQ(interlaced.getBits(), 0.0);
  EXPECT_NEAR(interlaced.getPsnr(COMPONENT_Y), psnr[0], 1e-9);
  EXPECT_NEAR(interlaced.getPsnr(COMPONENT_Cr), psnr[2], 1e-9);
  if (top.validComponentCount() == 1)
  {
    EXPECT_NE(log.find("U 0.0000 dB    V 0.0000 dB"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, InterlacedPsnrTest, ::testing::Values(CHROMA_420, CHROMA_400, CHROMA_444));

struct PartnerCase
{
  const char* name;
  int poc;
  int partnerPoc;
  bool partnerCoded;
  int measuredFrame; // -1: no interlaced measurement
};

// A measurement needs the other field of the same frame in the list with its reconstruction mark
// set; either field may come last. POCs 5 and 2 are no pair, and POC 0 is not measured even when
// POC 1 is marked. The frame number is POC / 2, so 4 and 5 both report 2.
TEST_P(InterlacedPsnrTest, MeasuresOnlyOnceThePartnerFieldIsCoded)
{
  const PartnerCase cases[] = {
      {"second field of the first frame", 1, 0, true, 0},
      {"second field after its partner", 5, 4, true, 2},
      {"first field coded after its partner (IRAP swap)", 4, 5, true, 2},
      {"first field, partner still to come", 4, 5, false, -1},
      {"first field of the sequence", 0, 1, true, -1},
      {"partner no longer in the list", 5, 2, true, -1},
  };
  for (const PartnerCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    TComPic& current = m_fixture.pic();
    current.getSlice(0)->setPOC(c.poc);
    current.setTopField(c.poc % 2 == 0);
    current.setReconMark(false);
    m_other.getSlice(0)->setPOC(c.partnerPoc);
    m_other.setTopField(c.partnerPoc % 2 == 0);
    m_other.setReconMark(c.partnerCoded);
    TComPicList pictures = {&m_other, &current};
    // One encoder serves the whole table and its count grows, so the checks compare with the count
    // before the call.
    const uint32_t before = m_gop.getAnalyzeInterlaced().getNumPic();
    testing::internal::CaptureStdout();
    Access::measure(m_gop, true, current, pictures);
    const std::string log = testing::internal::GetCapturedStdout();
    const size_t start = log.find("Interlaced frame ");
    if (c.measuredFrame < 0)
    {
      EXPECT_EQ(start, std::string::npos) << log;
      EXPECT_EQ(m_gop.getAnalyzeInterlaced().getNumPic(), before);
    }
    else
    {
      ASSERT_NE(start, std::string::npos) << log;
      // The label's 17 characters, one digit and the colon with its blank make 20, so frame
      // numbers in the table must stay below 10.
      EXPECT_EQ(log.substr(start, 20), "Interlaced frame " + std::to_string(c.measuredFrame) + ": ");
      EXPECT_EQ(m_gop.getAnalyzeInterlaced().getNumPic(), before + 1);
    }
  }
}
} // namespace
