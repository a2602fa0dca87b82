/*
 * Exercises the TComDataCU record through its whole life: construction, create, binding to a CTU,
 * range writes and destroy. The first tests drive create and destroy by hand to check array
 * defaults, buffer sizes and ownership. The later ones share a fixture that creates a record of
 * 256 partitions and then resets it for CTU 0, so setters start from known defaults. Partition
 * indices follow z-order, which is why a CU at a given depth is one contiguous run of 256 >> (2 *
 * depth) entries. Fatal assertions are checked with death tests, which run the failing call in a
 * child process.
 */
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComSlice.h"
#include "support/PictureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace
{
const ColourComponent COMPONENTS[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// Coefficient, adaptive-QP-selection and PCM buffer sizes follow the chroma format; writing
// the last entry of each lets the sanitizer build catch a short buffer.
void expectBuffersHold(TComDataCU& cu, const uint32_t (&expected)[MAX_NUM_COMPONENT])
{
  for (ColourComponent comp : COMPONENTS)
  {
    // Sizes are counts, so the last valid entry is one below. The expected zero is read before the
    // write, so this also shows that clearing reached the end of each buffer.
    const uint32_t last = expected[comp] - 1;
    EXPECT_EQ(cu.getCoeff(comp)[last], 0) << comp;
    EXPECT_EQ(cu.getArlCoeff(comp)[last], 0) << comp;
    EXPECT_EQ(cu.getPCMSample(comp)[last], 0) << comp;
    cu.getCoeff(comp)[last] = 1;
    cu.getArlCoeff(comp)[last] = 1;
    cu.getPCMSample(comp)[last] = 1;
  }
}
} // namespace

TEST(TComDataCUTest, ConstructedRecordIsUnboundAndNotEvaluated)
{
  const TComDataCU cu;
  EXPECT_EQ(cu.getPic(), nullptr);
  EXPECT_EQ(cu.getSlice(), nullptr);
  EXPECT_EQ(cu.getCtuLeft(), nullptr);
  EXPECT_EQ(cu.getCtuAbove(), nullptr);
  EXPECT_EQ(cu.getCtuAboveLeft(), nullptr);
  EXPECT_EQ(cu.getCtuAboveRight(), nullptr);
  EXPECT_EQ(cu.getCUColocated(REF_PIC_LIST_0), nullptr);
  EXPECT_EQ(cu.getCUColocated(REF_PIC_LIST_1), nullptr);
  EXPECT_EQ(cu.getCoeff(COMPONENT_Y), nullptr);
  // The cost starts at the largest double rather than zero, so a real cost compares as lower than
  // that of a record not yet evaluated.
  EXPECT_EQ(cu.getTotalCost(), MAX_DOUBLE);
  EXPECT_EQ(cu.getTotalDistortion(), 0u);
  EXPECT_EQ(cu.getTotalBits(), 0u);
  EXPECT_EQ(cu.getTotalBins(), 0u);
}

TEST(TComDataCUTest, CreateLeavesEveryArrayAtItsNotDecidedValueOrZero)
{
  TComDataCU cu;
  // 256 partitions are the 4x4 units of a 64x64 CTU: (64 / 4) * (64 / 4).
  cu.create(CHROMA_420, 256, 64, 64, false, 4);
  EXPECT_EQ(cu.getNumPartitions(), 256u);
  EXPECT_EQ(cu.getUnitSize(), 4);
  EXPECT_EQ(cu.getCUMvField(REF_PIC_LIST_0).getNumPartition(), 256u);
  EXPECT_EQ(cu.getCUMvField(REF_PIC_LIST_1).getNumPartition(), 256u);
  for (uint32_t i = 0; i < 256; i++)
  {
    // NUMBER_OF_PART_SIZES and a predictor index of -1 lie outside the valid choices and so mark
    // "not decided"; the numeric fields below start at zero instead.
    EXPECT_EQ(cu.getPartitionSize(i), NUMBER_OF_PART_SIZES);
    EXPECT_EQ(cu.getMVPIdx(REF_PIC_LIST_0, i), -1);
    EXPECT_EQ(cu.getMVPIdx(REF_PIC_LIST_1, i), -1);
    EXPECT_EQ(cu.getWidth(i), 0);
    EXPECT_EQ(cu.getDepth(i), 0);
    EXPECT_EQ(cu.getPredictionMode(i), MODE_INTER);
    EXPECT_EQ(cu.getQP(i), 0);
    EXPECT_FALSE(cu.getSkipFlag(i));
    EXPECT_FALSE(cu.getMergeFlag(i));
    EXPECT_FALSE(cu.getIPCMFlag(i));
    EXPECT_EQ(cu.getInterDir(i), 0);
    EXPECT_EQ(cu.getMVPNum(REF_PIC_LIST_0, i), 0);
    EXPECT_EQ(cu.getIntraDir(CHANNEL_CHROMA, i), 0);
    for (ColourComponent comp : COMPONENTS)
    {
      EXPECT_EQ(cu.getCbf(i, comp), 0);
      EXPECT_EQ(cu.getTransformSkip(i, comp), 0);
      EXPECT_EQ(cu.getCrossComponentPredictionAlpha(i, comp), 0);
      EXPECT_EQ(cu.getExplicitRdpcmMode(comp, i), DPCM_OFF);
    }
  }
  for (ColourComponent comp : COMPONENTS)
  {
    // Luma has 64 * 64 = 4096 samples. 4:2:0 halves both chroma dimensions, which leaves 32 * 32 =
    // 1024 per chroma component.
    const uint32_t samples = comp == COMPONENT_Y ? 4096 : 1024;
    for (uint32_t i = 0; i < samples; i++)
    {
      // ASSERT stops at the first wrong entry, so a failed clear does not print thousands of
      // messages.
      ASSERT_EQ(cu.getCoeff(comp)[i], 0);
      ASSERT_EQ(cu.getArlCoeff(comp)[i], 0);
      ASSERT_EQ(cu.getPCMSample(comp)[i], 0);
    }
  }
  EXPECT_EQ(cu.getTotalCost(), MAX_DOUBLE);
  cu.destroy();
}

TEST(TComDataCUTest, ComponentBuffersFollowTheChromaFormat)
{
  struct Case
  {
    ChromaFormatIdc format;
    uint32_t sizes[MAX_NUM_COMPONENT];
  };
  // 4:2:2 halves only the chroma width, giving 32 * 64 = 2048, and 4:4:4 keeps the full 4096.
  const Case cases[] = {
      {CHROMA_420, {4096, 1024, 1024}},
      {CHROMA_422, {4096, 2048, 2048}},
      {CHROMA_444, {4096, 4096, 4096}},
      {CHROMA_400, {4096, 2048, 2048}}, // chroma buffers exist in 4:0:0 too
  };
  for (const Case& c : cases)
  {
    TComDataCU cu;
    cu.create(c.format, 256, 64, 64, false, 4);
    expectBuffersHold(cu, c.sizes);
    cu.destroy();
  }
}

TEST(TComDataCUTest, SharedAdaptiveQpBufferIsSlicedPerComponentAndNotReleased)
{
  // Room for three full-size components, the 4:4:4 case. The non-zero fill makes it visible if
  // create or destroy clears memory that the caller owns.
  std::vector<Coefficient> shared(3 * 4096, 7);
  {
    TComDataCU cu;
    cu.create(CHROMA_444, 256, 64, 64, false, 4, shared.data());
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Y), shared.data());
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Cb), shared.data() + 4096);
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Cr), shared.data() + 8192);
    cu.destroy();
    // destroy drops the pointer although the memory still belongs to the vector, so the record
    // keeps no reference to a buffer that may go away before it does.
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Y), nullptr);
  }
  {
    TComDataCU cu;
    cu.create(CHROMA_420, 256, 64, 64, false, 4, shared.data());
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Cb), shared.data() + 4096);
    // The slices are packed by real component size, not by the luma size: Cr starts at 4096 + 1024
    // = 5120 here, against 8192 in 4:4:4.
    EXPECT_EQ(cu.getArlCoeff(COMPONENT_Cr), shared.data() + 5120);
    cu.destroy();
  }
  EXPECT_EQ(shared[0], 7); // the buffer is left alone (the sanitizer build reports a bad release)
}

TEST(TComDataCUTest, DestroyNullsEveryPointerAndAllowsANewCreate)
{
  TComDataCU cu;
  cu.create(CHROMA_420, 64, 32, 32, false, 4);
  cu.destroy();
  EXPECT_EQ(cu.getCoeff(COMPONENT_Y), nullptr);
  EXPECT_EQ(cu.getPartitionSize(), nullptr);
  // The motion fields are released along with the arrays, which shows as a partition count of
  // zero.
  EXPECT_EQ(cu.getCUMvField(REF_PIC_LIST_1).getNumPartition(), 0u);
  EXPECT_EQ(cu.getPic(), nullptr);
  // The second create uses another format and size, so nothing from the first allocation can be
  // relied on.
  cu.create(CHROMA_444, 16, 16, 16, false, 4);
  cu.destroy();
}

TEST(TComDataCUDeathTest, CreatingTwiceIsFatal)
{
  // The statement runs in a child process, and the pattern has to match what that process prints.
  // The null check on m_puhWidth is how create notices a record that still holds storage; destroy
  // in between makes a second create legal, as the test above shows.
  EXPECT_EXIT(
      {
        TComDataCU cu;
        cu.create(CHROMA_420, 16, 16, 16, false, 4);
        cu.create(CHROMA_420, 16, 16, 16, false, 4);
      },
      testing::ExitedWithCode(1), "Assertion failed: m_puhWidth == nullptr, file source/Lib/TLibCommon/TComDataCU");
}

namespace
{
// A CTU-sized record bound to CTU 0 of a 416x240 picture (64x64 CTUs, 4x4 units).
class TComDataCUBoundTest : public testing::Test
{
protected:
  // The order matters: create allocates the arrays that resetForCtu then fills. The same params
  // feed the picture and the record, so their chroma formats agree. The default argument lets
  // TEST_F build the fixture without arguments.
  explicit TComDataCUBoundTest(const PictureParams& params = PictureParams()) : m_fixture(params)
  {
    m_cu.create(params.chromaFormat, 256, 64, 64, false, 4);
    m_cu.resetForCtu(&m_fixture.pic(), 0);
  }
  ~TComDataCUBoundTest() override { m_cu.destroy(); }

  // Declared before m_cu, so the picture is built first and destroyed last, and outlives the
  // record that is bound to it.
  PictureFixture m_fixture;
  TComDataCU m_cu;
};

// Collects the set flags in ascending order, so the result can be compared directly with range()
// and a failure prints the exact partitions.
std::vector<uint32_t> indicesWhere(const bool* flags, uint32_t count)
{
  std::vector<uint32_t> result;
  for (uint32_t i = 0; i < count; i++)
  {
    if (flags[i])
    {
      result.push_back(i);
    }
  }
  return result;
}

// Both ends are included: range(64, 127) holds 64 values.
std::vector<uint32_t> range(uint32_t first, uint32_t last)
{
  std::vector<uint32_t> result;
  for (uint32_t i = first; i <= last; i++)
  {
    result.push_back(i);
  }
  return result;
}
} // namespace

TEST_F(TComDataCUBoundTest, WholeCuSettersWriteTheCuOfTheirDepth)
{
  // A depth 1 CU owns 256 / 4 = 64 partitions, so a write at 64 must cover 64 to 127 and nothing
  // else.
  m_cu.setSkipFlagSubParts(true, 64, 1);
  EXPECT_EQ(indicesWhere(m_cu.getSkipFlag(), 256), range(64, 127));
  // Depth 2 means 16 partitions, 16 to 31. The neighbours on both sides keep the slice QP that the
  // reset stored.
  m_cu.setQPSubParts(-12, 16, 2);
  EXPECT_EQ(m_cu.getQP(15), m_fixture.pic().getSlice(0)->getSliceQp());
  EXPECT_EQ(m_cu.getQP(16), -12);
  EXPECT_EQ(m_cu.getQP(31), -12);
  EXPECT_EQ(m_cu.getQP(32), m_fixture.pic().getSlice(0)->getSliceQp());
  // Width and height come first, then the partition and the depth. Depth 3 covers four partitions,
  // 4 to 7; those around them keep the CTU width of 64.
  m_cu.setSizeSubParts(8, 8, 4, 3);
  EXPECT_EQ(m_cu.getWidth(3), 64);
  EXPECT_EQ(m_cu.getWidth(4), 8);
  EXPECT_EQ(m_cu.getHeight(7), 8);
  EXPECT_EQ(m_cu.getWidth(8), 64);
  // The depth is both the stored value and the size of the run: depth 2 at partition 32 writes 32
  // to 47.
  m_cu.setDepthSubParts(2, 32);
  EXPECT_EQ(m_cu.getDepth(31), 0);
  EXPECT_EQ(m_cu.getDepth(32), 2);
  EXPECT_EQ(m_cu.getDepth(47), 2);
  EXPECT_EQ(m_cu.getDepth(48), 0);
  // One value per component, indexed by ColourComponent; distinct values reveal swapped
  // components.
  const uint32_t cbf[MAX_NUM_COMPONENT] = {1, 2, 3};
  m_cu.setCbfSubParts(cbf, 0, 1);
  EXPECT_EQ(m_cu.getCbf(63, COMPONENT_Y), 1);
  EXPECT_EQ(m_cu.getCbf(63, COMPONENT_Cb), 2);
  EXPECT_EQ(m_cu.getCbf(63, COMPONENT_Cr), 3);
  EXPECT_EQ(m_cu.getCbf(64, COMPONENT_Cr), 0);
  m_cu.setIntraDirSubParts(CHANNEL_CHROMA, INTRA_DERIVED_CHROMA_IDX, 192, 1);
  EXPECT_EQ(m_cu.getIntraDir(CHANNEL_CHROMA, 255), INTRA_DERIVED_CHROMA_IDX);
  // Luma and chroma directions are stored apart, so the chroma write leaves luma at the DC mode
  // set by the reset.
  EXPECT_EQ(m_cu.getIntraDir(CHANNEL_LUMA, 255), INTRA_DC_IDX);
}

TEST_F(TComDataCUBoundTest, CodedBlockFlagRangesAndBits)
{
  // Unlike the SubParts setters, this one takes an explicit partition count, here 4 to 7. The
  // third argument of getCbf picks a single bit of the stored mask.
  m_cu.setCbfPartRange(0b101, COMPONENT_Y, 4, 4);
  EXPECT_EQ(m_cu.getCbf(4, COMPONENT_Y, 2), 1);
  EXPECT_EQ(m_cu.getCbf(4, COMPONENT_Y, 1), 0);
  EXPECT_EQ(m_cu.getCbf(4, COMPONENT_Y, 0), 1);
  // The run 6 to 9 overlaps the previous one by two: 6 and 7 become 0b101 | 0b010 = 0b111, while 8
  // and 9 start from zero and hold only 0b010.
  m_cu.bitwiseOrCbfPartRange(0b010, COMPONENT_Y, 6, 4);
  EXPECT_EQ(m_cu.getCbf(5, COMPONENT_Y), 0b101);
  EXPECT_EQ(m_cu.getCbf(6, COMPONENT_Y), 0b111);
  EXPECT_EQ(m_cu.getCbf(9, COMPONENT_Y), 0b010);
  // Clears partitions 5 and 6; 4 and 7 on either side must keep their masks.
  m_cu.clearCbf(COMPONENT_Y, 5, 2);
  EXPECT_EQ(m_cu.getCbf(4, COMPONENT_Y), 0b101);
  EXPECT_EQ(m_cu.getCbf(5, COMPONENT_Y), 0);
  EXPECT_EQ(m_cu.getCbf(6, COMPONENT_Y), 0);
  EXPECT_EQ(m_cu.getCbf(7, COMPONENT_Y), 0b111);
}

TEST_F(TComDataCUBoundTest, PartRangeSettersWriteExactlyTheirRun)
{
  // Runs of 1, 4 and 16 parts take shortcuts, the others the general fill.
  using Setter = std::function<void(uint32_t first, uint32_t count)>;
  using Getter = std::function<int(uint32_t idx)>;
  // Each pair joins a setter with the getter that reads the same field. The written values differ
  // from the reset defaults, because the check below sees a write only as a change.
  const std::pair<Setter, Getter> fields[] = {
      {[&](uint32_t i, uint32_t n) { m_cu.setCbfPartRange(3, COMPONENT_Cb, i, n); },
       [&](uint32_t i) { return int(m_cu.getCbf(i, COMPONENT_Cb)); }},
      {[&](uint32_t i, uint32_t n) { m_cu.setTransformSkipPartRange(1, COMPONENT_Y, i, n); },
       [&](uint32_t i) { return int(m_cu.getTransformSkip(i, COMPONENT_Y)); }},
      {[&](uint32_t i, uint32_t n) { m_cu.setCrossComponentPredictionAlphaPartRange(-4, COMPONENT_Cr, i, n); },
       [&](uint32_t i) { return int(m_cu.getCrossComponentPredictionAlpha(i, COMPONENT_Cr)); }},
      {[&](uint32_t i, uint32_t n) { m_cu.setExplicitRdpcmModePartRange(2, COMPONENT_Cb, i, n); },
       [&](uint32_t i) { return int(m_cu.getExplicitRdpcmMode(COMPONENT_Cb)[i]); }},
  };
  // A start inside the array leaves partition 39 to be checked for a write before the run.
  const uint32_t first = 40;
  for (const auto& [set, get] : fields)
  {
    const int untouched = get(first);
    // Earlier runs are not undone, so the expected written area is the longest run so far. After a
    // run of 4, partitions 40 to 43 are changed; the run of 16 extends that to 55, and 56 and 57
    // must stay untouched. The first run of 0 must change nothing.
    uint32_t previousEnd = first;
    for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 16u})
    {
      SCOPED_TRACE(testing::Message() << "run of " << count);
      set(first, count);
      for (uint32_t idx = first - 1; idx <= first + 17; idx++)
      {
        const bool written = idx >= first && idx < std::max(previousEnd, first + count);
        EXPECT_EQ(get(idx) == untouched, !written) << "part " << idx;
      }
      previousEnd = std::max(previousEnd, first + count);
    }
  }
  // Depth 4 is a single partition, 256 >> 8 = 1, so both neighbours must keep the DC mode.
  m_cu.setIntraDirSubParts(CHANNEL_LUMA, 7, 77, 4);
  EXPECT_EQ(m_cu.getIntraDir(CHANNEL_LUMA, 77), 7);
  EXPECT_EQ(m_cu.getIntraDir(CHANNEL_LUMA, 76), INTRA_DC_IDX);
  EXPECT_EQ(m_cu.getIntraDir(CHANNEL_LUMA, 78), INTRA_DC_IDX);
}

TEST_F(TComDataCUBoundTest, PuSettersFollowThePartitionSizeStoredAtThePu)
{
  // A 32x32 CU (depth 1, Q = 16) in the second quadrant: SIZE_2NxnD PU 1 starts 5Q/2 in.
  m_cu.setPartSizeSubParts(SIZE_2NxnD, 64, 1);
  m_cu.setMergeFlagForPu(true, 64 + 40, 1, 1);
  // The PU is the bottom 8 rows of the CU. In z-order that is the lower half of each of its two
  // bottom 16x16 quadrants, 96 to 111 and 112 to 127, hence two separate runs rather than one.
  EXPECT_EQ(indicesWhere(m_cu.getMergeFlag(), 256),
            []
            {
              std::vector<uint32_t> expected = range(104, 111);
              const std::vector<uint32_t> second = range(120, 127);
              expected.insert(expected.end(), second.begin(), second.end());
              return expected;
            }());
  m_cu.setPartSizeSubParts(SIZE_nLx2N, 0, 2); // 16x16 CU, Q = 4
  // PU 0 is a column one unit wide, which z-order places at 0, 2, 8 and 10; PU 1 starts at index 1
  // and takes the other twelve. The arguments after the value are partition, depth and PU number.
  m_cu.setInterDirForPu(2, 1, 2, 1);
  m_cu.setMVPIdxForPu(1, REF_PIC_LIST_1, 1, 2, 1);
  for (uint32_t i = 0; i < 16; i++)
  {
    const bool pu1 = i != 0 && i != 2 && i != 8 && i != 10;
    EXPECT_EQ(m_cu.getInterDir(i), pu1 ? 2 : 0) << i;
    EXPECT_EQ(m_cu.getMVPIdx(REF_PIC_LIST_1, i), pu1 ? 1 : -1) << i;
  }
  m_cu.setPartSizeSubParts(SIZE_NxN, 16, 2);
  // Each NxN PU of a 16x16 CU has four partitions, so PU 3 starts 12 in and covers 28 to 31.
  m_cu.setMergeIndexForPu(4, 16 + 12, 2, 3);
  m_cu.setCbfForPu(1, COMPONENT_Cb, 16 + 4, 2, 1);
  m_cu.setMVPNumForPu(2, REF_PIC_LIST_0, 16, 2, 0);
  for (uint32_t i = 16; i < 32; i++)
  {
    EXPECT_EQ(m_cu.getMergeIndex(i), i >= 28 ? 4 : 0) << i;
    EXPECT_EQ(m_cu.getCbf(i, COMPONENT_Cb), i >= 20 && i < 24 ? 1 : 0) << i;
    // Predictor counts outside the PU read -1 after the reset, whereas create alone leaves them at
    // 0.
    EXPECT_EQ(m_cu.getMVPNum(REF_PIC_LIST_0, i), i < 20 ? 2 : -1) << i;
  }
}

TEST_F(TComDataCUBoundTest, StartsCuAtDepthIsRelativeToTheCtu)
{
  // A CU starts where the index is a multiple of its partition count: 20 is not a multiple of 16
  // (depth 2) but is a multiple of 4 (depth 3).
  EXPECT_TRUE(m_cu.startsCuAtDepth(0, 0));
  EXPECT_TRUE(m_cu.startsCuAtDepth(64, 1));
  EXPECT_FALSE(m_cu.startsCuAtDepth(64, 0));
  EXPECT_FALSE(m_cu.startsCuAtDepth(20, 2));
  EXPECT_TRUE(m_cu.startsCuAtDepth(20, 3));
}

TEST_F(TComDataCUBoundTest, CoefficientScanFollowsTheIntraDirection)
{
  struct Case
  {
    bool intra;
    uint32_t lumaMode;
    uint32_t width;
    ScanType expected;
  };
  // Intra modes within 4 of vertical (26) scan horizontally and those within 4 of horizontal (10)
  // scan vertically, so 30 and 14 are the last that qualify and 31 and 15 the first that do not.
  // Blocks 16 wide and inter blocks stay diagonal.
  const Case cases[] = {
      {true, 30, 8, SCAN_HORIZONTAL}, {true, 31, 8, SCAN_DIAGONAL},  {true, 22, 4, SCAN_HORIZONTAL},
      {true, 14, 8, SCAN_VERTICAL},   {true, 15, 8, SCAN_DIAGONAL},  {true, 6, 4, SCAN_VERTICAL},
      {true, 26, 16, SCAN_DIAGONAL},  {false, 26, 8, SCAN_DIAGONAL},
  };
  for (const Case& c : cases)
  {
    m_cu.setPredModeSubParts(c.intra ? MODE_INTRA : MODE_INTER, 0, 0);
    m_cu.setIntraDirSubParts(CHANNEL_LUMA, c.lumaMode, 0, 0);
    EXPECT_EQ(m_cu.coefficientScanIndex(0, c.width, c.width, COMPONENT_Y), c.expected)
        << "mode " << c.lumaMode << " width " << c.width;
  }
  // A derived chroma mode takes the luma mode of its minimum CU's first partition.
  m_cu.setPredModeSubParts(MODE_INTRA, 0, 0);
  m_cu.setIntraDirSubParts(CHANNEL_LUMA, 30, 0, 0);
  m_cu.setIntraDirSubParts(CHANNEL_LUMA, 6, 4, 3);
  m_cu.setIntraDirSubParts(CHANNEL_CHROMA, INTRA_DERIVED_CHROMA_IDX, 0, 0);
  // Partition 5 belongs to the minimum CU that starts at 4, whose luma mode 6 gives the vertical
  // scan. Partition 0 still has mode 30 and scans horizontally.
  EXPECT_EQ(m_cu.coefficientScanIndex(5, 4, 4, COMPONENT_Cb), SCAN_VERTICAL);
  EXPECT_EQ(m_cu.coefficientScanIndex(5, 8, 8, COMPONENT_Cb), SCAN_DIAGONAL);
  EXPECT_EQ(m_cu.coefficientScanIndex(0, 4, 4, COMPONENT_Cr), SCAN_HORIZONTAL);
}

namespace
{
// Reruns the bound fixture in 4:2:2; the lambda changes just the chroma format and leaves the
// other picture parameters at their defaults.
class TComDataCU422Test : public TComDataCUBoundTest
{
protected:
  TComDataCU422Test()
      : TComDataCUBoundTest(
            []
            {
              PictureParams params;
              params.chromaFormat = CHROMA_422;
              return params;
            }())
  {
  }
};
} // namespace

TEST_F(TComDataCU422Test, ChromaModesAreMappedBeforeTheScanIsChosen)
{
  m_cu.setPredModeSubParts(MODE_INTRA, 0, 0);
  m_cu.setIntraDirSubParts(CHANNEL_LUMA, 6, 0, 0);
  m_cu.setIntraDirSubParts(CHANNEL_CHROMA, INTRA_DERIVED_CHROMA_IDX, 0, 0);
  // Mode 6 maps to 3, too far from horizontal for the vertical scan.
  EXPECT_EQ(m_cu.coefficientScanIndex(0, 4, 8, COMPONENT_Cb), SCAN_DIAGONAL);
  // Luma is not mapped, so the same mode 6 is still within 4 of horizontal here.
  EXPECT_EQ(m_cu.coefficientScanIndex(0, 4, 4, COMPONENT_Y), SCAN_VERTICAL);
  // An explicit chroma mode goes through the mapping too and remains close enough to vertical for
  // the horizontal scan, though only in the 4-wide block.
  m_cu.setIntraDirSubParts(CHANNEL_CHROMA, 26, 0, 0);
  EXPECT_EQ(m_cu.coefficientScanIndex(0, 4, 8, COMPONENT_Cr), SCAN_HORIZONTAL);
  EXPECT_EQ(m_cu.coefficientScanIndex(0, 8, 8, COMPONENT_Cr), SCAN_DIAGONAL);
}

TEST_F(TComDataCUBoundTest, FillsOfUnrepresentablePusAreFatal)
{
  // An 8x8 CU of 4x4 units cannot hold an asymmetric boundary.
  m_cu.setPartSizeSubParts(SIZE_2NxnU, 0, 3);
  // Q is a quarter of the CU's partition count: 4 / 4 = 1 here, while a 16x16 CU gives 16 / 4 = 4
  // and just passes.
  EXPECT_EXIT(m_cu.setMergeFlagForPu(true, 0, 3, 0), testing::ExitedWithCode(1),
              "Assertion failed: q >= 4, file source/Lib/TLibCommon/TComMotionInfo");
  m_cu.setPartSizeSubParts(SIZE_nRx2N, 0, 1);
  // SIZE_nRx2N has PUs 0 and 1 only, so PU number 2 has no range to fill.
  EXPECT_EXIT(m_cu.setInterDirForPu(1, 0, 1, 2), testing::ExitedWithCode(1),
              "Assertion failed: 0, file source/Lib/TLibCommon/TComDataCU");
  m_cu.setPartSizeSubParts(NUMBER_OF_PART_SIZES, 0, 1);
  // The "not decided" marker describes no shape, so a partition size must be stored before a PU
  // setter is used.
  EXPECT_EXIT(m_cu.setMergeIndexForPu(1, 0, 1, 0), testing::ExitedWithCode(1),
              "Assertion failed: 0, file source/Lib/TLibCommon/TComDataCU");
}
