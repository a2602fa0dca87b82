/*
 * Tests how a coding-unit record is reset, placed inside a CTU, merged into its parent and stored
 * in the picture. The usual path starts with resetForCtu on the depth 0 record, goes down through
 * initFromParentQuadrant, and comes back up through absorbQuadrant or storeToCtu. The shared
 * fixture owns the picture and the stack of records. Its fill helpers write patterns that depend
 * on the index, and its expect helpers compare entries after the call under test. A record is
 * bound to a CTU or to a parent before its position and neighbours are checked.
 */
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComSlice.h"
#include "support/PictureFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
const ColourComponent COMPONENTS[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// The CU decision's stack for a 416x240 picture of 64x64 CTUs with 4x4 units (7 x 4 CTUs):
// one record per depth, each sized for a CU of its depth.
class TComDataCUInitTest : public testing::Test
{
protected:
  // Differs from the QPs 22, 23 and 40 that the tests pass as arguments, so a reset that takes its
  // QP from the wrong source is noticed.
  static constexpr int SLICE_QP = 30;

  // The default argument lets plain TEST_F cases construct the fixture without parameters, while a
  // derived fixture can pass another chroma format. The same format reaches the picture and the
  // stack, which must agree for copies between them.
  explicit TComDataCUInitTest(const PictureParams& params = PictureParams()) : m_fixture(params)
  {
    // resetForCtu takes no QP argument; the tests expect it to read this value from the slice, so
    // it is set before any record is bound.
    m_fixture.pic().getSlice(0)->setSliceQp(SLICE_QP);
    for (uint32_t depth = 0; depth < m_stack.size(); depth++)
    {
      const uint32_t size = 64 >> depth;
      // Each depth halves the side and quarters the partition count: depth 0 gets 64x64 with 256
      // partitions, depth 3 gets 8x8 with 256 >> 6 = 4.
      m_stack[depth].create(params.chromaFormat, 256 >> (2 * depth), size, size, false, 4);
    }
  }
  ~TComDataCUInitTest() override
  {
    for (TComDataCU& cu : m_stack)
    {
      cu.destroy();
    }
  }

  TComPic& pic() { return m_fixture.pic(); }
  TComDataCU& ctu(uint32_t ctuRsAddr) { return *pic().getCtu(ctuRsAddr); }

  // Fills every per-partition array, the motion and the buffers of cu with values derived from
  // seed and the index, so that copies can be checked entry by entry.
  static void fill(TComDataCU& cu, int seed)
  {
    const uint32_t n = cu.getNumPartitions();
    for (uint32_t i = 0; i < n; i++)
    {
      // Seeds in use are zero or positive, so the remainders below stay in range. With seed 3,
      // entry 0 has v = 3, which gives partition size 3, prediction mode 1 and QP 3. Neighbouring
      // entries differ in most arrays, so a copy shifted by one partition fails the comparison.
      const int v = seed + static_cast<int>(i);
      cu.getSkipFlag()[i] = v % 2 == 0;
      cu.getPartitionSize()[i] = static_cast<int8_t>(v % 8);
      cu.getPredictionMode()[i] = static_cast<int8_t>(v % 2);
      cu.getQP()[i] = static_cast<int8_t>(v % 51);
      cu.getChromaQpAdj()[i] = static_cast<uint8_t>(v % 3);
      cu.getCUTransquantBypass()[i] = v % 3 == 0;
      cu.getMergeFlag()[i] = v % 5 == 0;
      cu.getMergeIndex()[i] = static_cast<uint8_t>(v % 5);
      cu.getIntraDir(CHANNEL_LUMA)[i] = static_cast<uint8_t>(v % 35);
      // Taken modulo 36 where luma uses 35, so the two channels part from v = 35 on: luma gets 0
      // and chroma 35.
      cu.getIntraDir(CHANNEL_CHROMA)[i] = static_cast<uint8_t>(v % 36);
      cu.getInterDir()[i] = static_cast<uint8_t>(v % 4);
      cu.getTransformIdx()[i] = static_cast<uint8_t>(v % 4);
      cu.getDepth()[i] = static_cast<uint8_t>(v % 4);
      cu.getWidth()[i] = static_cast<uint8_t>(v % 64);
      // The modulus differs from the width's, so swapped arrays show up from v = 63 on, where the
      // width is 63 and the height 0.
      cu.getHeight()[i] = static_cast<uint8_t>(v % 63);
      cu.getIPCMFlag()[i] = v % 7 == 0;
      for (ColourComponent comp : COMPONENTS)
      {
        // Adding comp gives each component its own value at the same index, so mixed-up component
        // arrays are caught. The range is -4 to 4, which also exercises negative values: v = 3
        // gives -1 for luma.
        cu.getCrossComponentPredictionAlpha(comp)[i] = static_cast<int8_t>((v + comp) % 9 - 4);
        cu.getTransformSkip(comp)[i] = static_cast<uint8_t>((v + comp) % 2);
        cu.getCbf(comp)[i] = static_cast<uint8_t>((v + comp) % 8);
        cu.getExplicitRdpcmMode(comp)[i] = static_cast<uint8_t>((v + comp) % 3);
      }
      for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
      {
        cu.getMVPIdx(list)[i] = static_cast<int8_t>((v + list) % 2);
        cu.getMVPNum(list)[i] = static_cast<int8_t>((v + list) % 3);
        TComCuMotionField& field = cu.getCUMvField(list);
        // The list number enters the vertical part, so the vectors of list 0 and list 1 differ at
        // every index.
        field.setMv(i, TComMotionVector(v, -v - list));
        field.setMvd(i, TComMotionVector(v + list, 3));
        // Yields 0 to 3, so a filled entry cannot be mistaken for the reset value -1.
        field.setRefIdx(i, (v + list) % 4);
      }
    }
  }

  // Converts a luma sample count or offset into that of a component by shifting out both
  // subsampling factors. In 4:2:0, 1024 luma samples become 1024 >> 2 = 256 chroma samples; luma
  // itself is not scaled.
  static uint32_t componentSamples(const TComDataCU& cu, ColourComponent comp, uint32_t lumaSamples)
  {
    const ChromaFormatIdc format = cu.getChromaFormat();
    return lumaSamples >> (componentScaleX(comp, format) + componentScaleY(comp, format));
  }

  // lumaSamples is the area of the CU, for example 1024 for 32x32. It must not exceed the size the
  // record was created with, since the loops write through raw indices.
  static void fillBuffers(TComDataCU& cu, uint32_t lumaSamples, int seed)
  {
    for (ColourComponent comp : COMPONENTS)
    {
      for (uint32_t i = 0; i < componentSamples(cu, comp, lumaSamples); i++)
      {
        // The component term separates the planes at equal indices: with seed 2 and i = 5 the
        // values are 7, 1007 and 2007.
        cu.getCoeff(comp)[i] = seed + static_cast<int>(i) + 1000 * comp;
        // The opposite sign tells these entries from the ordinary coefficients, so a copy that
        // swaps the two buffers fails.
        cu.getArlCoeff(comp)[i] = -seed - static_cast<int>(i);
        // The remainder keeps the sample at no more than seed + comp + 99, so that large blocks do
        // not drive the values up.
        cu.getPCMSample(comp)[i] = static_cast<Sample>(seed + comp + static_cast<int>(i % 100));
      }
    }
  }

  // Entries 0..n-1 of src equal entries offset.. of dst, in every array the copies cover.
  static void expectPartitionsCopied(TComDataCU& src, TComDataCU& dst, uint32_t offset)
  {
    for (uint32_t i = 0; i < src.getNumPartitions(); i++)
    {
      // The offset counts partitions, not samples. Quadrant 3 of a 32x32 parent starts at 3 * 16 =
      // 48, so source entry 5 is compared with entry 53.
      const uint32_t d = offset + i;
      // A failed ASSERT leaves only this helper, which avoids a flood of messages for one bad
      // copy; the calling test goes on.
      ASSERT_EQ(dst.getSkipFlag(d), src.getSkipFlag(i)) << i;
      ASSERT_EQ(dst.getPartitionSize(d), src.getPartitionSize(i)) << i;
      ASSERT_EQ(dst.getPredictionMode(d), src.getPredictionMode(i)) << i;
      ASSERT_EQ(dst.getQP(d), src.getQP(i)) << i;
      ASSERT_EQ(dst.getChromaQpAdj(d), src.getChromaQpAdj(i)) << i;
      ASSERT_EQ(dst.getCUTransquantBypass(d), src.getCUTransquantBypass(i)) << i;
      ASSERT_EQ(dst.getMergeFlag(d), src.getMergeFlag(i)) << i;
      ASSERT_EQ(dst.getMergeIndex(d), src.getMergeIndex(i)) << i;
      ASSERT_EQ(dst.getIntraDir(CHANNEL_LUMA, d), src.getIntraDir(CHANNEL_LUMA, i)) << i;
      ASSERT_EQ(dst.getIntraDir(CHANNEL_CHROMA, d), src.getIntraDir(CHANNEL_CHROMA, i)) << i;
      ASSERT_EQ(dst.getInterDir(d), src.getInterDir(i)) << i;
      ASSERT_EQ(dst.getTransformIdx(d), src.getTransformIdx(i)) << i;
      ASSERT_EQ(dst.getDepth(d), src.getDepth(i)) << i;
      ASSERT_EQ(dst.getWidth(d), src.getWidth(i)) << i;
      ASSERT_EQ(dst.getHeight(d), src.getHeight(i)) << i;
      ASSERT_EQ(dst.getIPCMFlag(d), src.getIPCMFlag(i)) << i;
      for (ColourComponent comp : COMPONENTS)
      {
        ASSERT_EQ(dst.getCrossComponentPredictionAlpha(d, comp), src.getCrossComponentPredictionAlpha(i, comp));
        ASSERT_EQ(dst.getTransformSkip(d, comp), src.getTransformSkip(i, comp)) << i;
        ASSERT_EQ(dst.getCbf(d, comp), src.getCbf(i, comp)) << i;
        ASSERT_EQ(dst.getExplicitRdpcmMode(comp, d), src.getExplicitRdpcmMode(comp, i)) << i;
      }
      for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
      {
        ASSERT_EQ(dst.getMVPIdx(list, d), src.getMVPIdx(list, i)) << i;
        ASSERT_EQ(dst.getMVPNum(list, d), src.getMVPNum(list, i)) << i;
        ASSERT_EQ(dst.getCUMvField(list).getMv(d), src.getCUMvField(list).getMv(i)) << i;
        ASSERT_EQ(dst.getCUMvField(list).getMvd(d), src.getCUMvField(list).getMvd(i)) << i;
        ASSERT_EQ(dst.getCUMvField(list).getRefIdx(d), src.getCUMvField(list).getRefIdx(i)) << i;
      }
    }
  }

  // lumaOffset is given in luma samples. One 4x4 partition covers 16 of them, so it is 16 times
  // the partition offset of the same CU.
  static void expectBuffersCopied(const TComDataCU& src, const TComDataCU& dst, uint32_t lumaSamples,
                                  uint32_t lumaOffset)
  {
    for (ColourComponent comp : COMPONENTS)
    {
      // The offset shrinks with the subsampling just as the count does. A luma offset of 768
      // becomes 192 in 4:2:0 chroma.
      const uint32_t offset = componentSamples(src, comp, lumaOffset);
      for (uint32_t i = 0; i < componentSamples(src, comp, lumaSamples); i++)
      {
        ASSERT_EQ(dst.getCoeff(comp)[offset + i], src.getCoeff(comp)[i]) << comp << " " << i;
        ASSERT_EQ(dst.getArlCoeff(comp)[offset + i], src.getArlCoeff(comp)[i]) << comp << " " << i;
        ASSERT_EQ(dst.getPCMSample(comp)[offset + i], src.getPCMSample(comp)[i]) << comp << " " << i;
      }
    }
  }

  // Every partition and buffer entry of cu holds the reset values of the initialisers.
  static void expectReset(TComDataCU& cu, uint32_t depth, int qp, bool transquantBypass, bool pcmCleared)
  {
    const uint32_t size = 64 >> depth;
    for (uint32_t i = 0; i < cu.getNumPartitions(); i++)
    {
      ASSERT_EQ(cu.getWidth(i), size) << i;
      ASSERT_EQ(cu.getHeight(i), size) << i;
      ASSERT_EQ(cu.getDepth(i), depth) << i;
      ASSERT_FALSE(cu.getSkipFlag(i)) << i;
      // The enum counts are not real partition sizes or modes, so they mark a partition that has
      // not been decided yet.
      ASSERT_EQ(cu.getPartitionSize(i), NUMBER_OF_PART_SIZES) << i;
      ASSERT_EQ(cu.getPredictionMode(i), NUMBER_OF_PREDICTION_MODES) << i;
      ASSERT_EQ(cu.getCUTransquantBypass(i), transquantBypass) << i;
      ASSERT_EQ(cu.getQP(i), qp) << i;
      ASSERT_EQ(cu.getChromaQpAdj(i), 0) << i;
      ASSERT_EQ(cu.getTransformIdx(i), 0) << i;
      for (ColourComponent comp : COMPONENTS)
      {
        ASSERT_EQ(cu.getCrossComponentPredictionAlpha(i, comp), 0) << i;
        ASSERT_EQ(cu.getTransformSkip(i, comp), 0) << i;
        ASSERT_EQ(cu.getCbf(i, comp), 0) << i;
        ASSERT_EQ(cu.getExplicitRdpcmMode(comp, i), DPCM_UNSET) << i;
      }
      ASSERT_FALSE(cu.getMergeFlag(i)) << i;
      ASSERT_EQ(cu.getMergeIndex(i), 0) << i;
      ASSERT_EQ(cu.getIntraDir(CHANNEL_LUMA, i), INTRA_DC_IDX) << i;
      ASSERT_EQ(cu.getIntraDir(CHANNEL_CHROMA, i), PLANAR_IDX) << i;
      ASSERT_EQ(cu.getInterDir(i), 0) << i;
      ASSERT_FALSE(cu.getIPCMFlag(i)) << i;
      for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
      {
        // Zero is a usable predictor index, so -1 is needed to say that none has been chosen.
        ASSERT_EQ(cu.getMVPIdx(list, i), -1) << i;
        ASSERT_EQ(cu.getMVPNum(list, i), -1) << i;
      }
    }
    for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
    {
      const TComCuMotionField& field = cu.getCUMvField(list);
      // Runs over the field's own partition count rather than that of the CU, so the whole motion
      // storage is checked.
      for (uint32_t i = 0; i < field.getNumPartition(); i++)
      {
        ASSERT_EQ(field.getMv(i), TComMotionVector()) << i;
        ASSERT_EQ(field.getMvd(i), TComMotionVector()) << i;
        ASSERT_EQ(field.getRefIdx(i), -1) << i;
      }
    }
    for (ColourComponent comp : COMPONENTS)
    {
      // Covers the area of the CU at this depth: depth 1 checks 32 * 32 = 1024 luma samples and,
      // in 4:2:0, 256 for each chroma component.
      for (uint32_t i = 0; i < componentSamples(cu, comp, size * size); i++)
      {
        ASSERT_EQ(cu.getCoeff(comp)[i], 0) << comp << " " << i;
        ASSERT_EQ(cu.getArlCoeff(comp)[i], 0) << comp << " " << i;
        // The CTU reset is expected to keep the PCM samples, while the quadrant and estimation
        // resets clear them, so the caller says which applies.
        if (pcmCleared)
        {
          ASSERT_EQ(cu.getPCMSample(comp)[i], 0) << comp << " " << i;
        }
      }
    }
    // The largest cost lets a real trial win a comparison against a record that has not been
    // evaluated, whereas the other totals start at zero to be summed.
    EXPECT_EQ(cu.getTotalCost(), MAX_DOUBLE);
    EXPECT_EQ(cu.getTotalDistortion(), 0u);
    EXPECT_EQ(cu.getTotalBits(), 0u);
    EXPECT_EQ(cu.getTotalBins(), 0u);
  }

  // The getters return references, so assigning to them changes the record itself.
  static void setTotals(TComDataCU& cu, double cost, uint32_t distortion, uint32_t bits, uint32_t bins)
  {
    cu.getTotalCost() = cost;
    cu.getTotalDistortion() = distortion;
    cu.getTotalBits() = bits;
    cu.getTotalBins() = bins;
  }

  // Declared before the stack, so the records are destroyed first and the picture they point into
  // goes last.
  PictureFixture m_fixture;
  std::array<TComDataCU, 4> m_stack; // depths 0 (64x64) to 3 (8x8)
};
} // namespace

TEST_F(TComDataCUInitTest, ResetForCtuBindsThePositionAndResetsEveryPartition)
{
  TComDataCU& cu = m_stack[0];
  // The record is filled first so that the checks prove an actual reset and do not merely see the
  // state left by create.
  fill(cu, 3);
  fillBuffers(cu, 4096, 5);
  setTotals(cu, 1.0, 2, 3, 4);
  // The picture is 7 CTUs wide, so address 9 is column 2 of row 1, which gives the position (2 *
  // 64, 1 * 64) = (128, 64).
  cu.resetForCtu(&pic(), 9);
  EXPECT_EQ(cu.getPic(), &pic());
  EXPECT_EQ(cu.getSlice(), pic().getSlice(0));
  EXPECT_EQ(cu.getCtuRsAddr(), 9u);
  EXPECT_EQ(cu.getZorderIdxInCtu(), 0u);
  EXPECT_EQ(cu.getCUPelX(), 128u);
  EXPECT_EQ(cu.getCUPelY(), 64u);
  EXPECT_EQ(cu.getNumPartitions(), 256u);
  expectReset(cu, 0, SLICE_QP, false, false);
  EXPECT_EQ(cu.getPCMSample(COMPONENT_Y)[0], 5) << "the CTU reset leaves the PCM samples alone";
}

TEST_F(TComDataCUInitTest, ResetForCtuLinksTheNeighbourCtusInsideThePicture)
{
  struct Case
  {
    uint32_t addr;
    int left, above, aboveLeft, aboveRight; // addresses, -1 = none
  };
  // Covers an inner CTU and the picture's corners and edges. Address 9 has 8 on its left and 2, 1
  // and 3 above. Address 13 ends its row and has no above-right CTU, although address 7 exists; 7
  // starts a row and has no left one, although 6 precedes it.
  const Case cases[] = {
      {0, -1, -1, -1, -1}, {6, 5, -1, -1, -1}, {7, -1, 0, -1, 1},
      {9, 8, 2, 1, 3},     {13, 12, 6, 5, -1}, {27, 26, 20, 19, -1},
  };
  auto expectCtu = [this](const TComDataCU* actual, int expected)
  { EXPECT_EQ(actual, expected < 0 ? nullptr : &ctu(static_cast<uint32_t>(expected))); };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.addr);
    m_stack[0].resetForCtu(&pic(), c.addr);
    expectCtu(m_stack[0].getCtuLeft(), c.left);
    expectCtu(m_stack[0].getCtuAbove(), c.above);
    expectCtu(m_stack[0].getCtuAboveLeft(), c.aboveLeft);
    expectCtu(m_stack[0].getCtuAboveRight(), c.aboveRight);
  }
}

TEST_F(TComDataCUInitTest, ResetForCtuTakesTheCollocatedCtuOfEachNonEmptyList)
{
  // No reference picture is set yet, so neither list can supply a collocated CTU.
  m_stack[0].resetForCtu(&pic(), 4);
  EXPECT_EQ(m_stack[0].getCUColocated(REF_PIC_LIST_0), nullptr);
  EXPECT_EQ(m_stack[0].getCUColocated(REF_PIC_LIST_1), nullptr);

  TComPic reference;
  // Built from the same parameter sets, so both pictures share one CTU grid and address 4 means
  // the same place in each.
  reference.create(m_fixture.sps(), m_fixture.pps());
  TComSlice* slice = pic().getSlice(0);
  slice->setSliceType(P_SLICE);
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  slice->setRefPic(REF_PIC_LIST_0, 0, &reference);
  // The collocated CTUs are looked up during the reset, so a change to the slice's lists takes
  // effect only after another reset.
  m_stack[0].resetForCtu(&pic(), 4);
  EXPECT_EQ(m_stack[0].getCUColocated(REF_PIC_LIST_0), reference.getCtu(4));
  EXPECT_EQ(m_stack[0].getCUColocated(REF_PIC_LIST_1), nullptr);
  // The slice belongs to the fixture and outlives the local picture, so its reference is removed
  // before that picture is destroyed.
  slice->setNumRefIdx(REF_PIC_LIST_0, 0);
  slice->setRefPic(REF_PIC_LIST_0, 0, nullptr);
  reference.destroy();
}

TEST_F(TComDataCUInitTest, InitFromParentQuadrantPlacesTheQuadrantAndInheritsTheNeighbours)
{
  m_stack[0].resetForCtu(&pic(), 9); // CTU at (128, 64)
  fill(m_stack[1], 1);
  fillBuffers(m_stack[1], 1024, 2);
  // Quadrant 3 at depth 1 starts at partition 3 * 64 = 192 and lies 32 samples right and 32 down
  // from the CTU, at (160, 96).
  m_stack[1].initFromParentQuadrant(&m_stack[0], 3, 1, 22);
  TComDataCU& sub = m_stack[1];
  EXPECT_EQ(sub.getPic(), &pic());
  EXPECT_EQ(sub.getSlice(), m_stack[0].getSlice());
  EXPECT_EQ(sub.getCtuRsAddr(), 9u);
  EXPECT_EQ(sub.getZorderIdxInCtu(), 192u);
  EXPECT_EQ(sub.getNumPartitions(), 64u);
  EXPECT_EQ(sub.getCUPelX(), 160u);
  EXPECT_EQ(sub.getCUPelY(), 96u);
  // The neighbour links are those of the whole CTU, so even a quadrant that does not touch the
  // CTU's edge carries them.
  EXPECT_EQ(sub.getCtuLeft(), &ctu(8));
  EXPECT_EQ(sub.getCtuAboveRight(), &ctu(3));
  expectReset(sub, 1, 22, false, true);

  // Offsets add up over the levels: 192 + 1 * 16 = 208, and x moves by 16 from 160 to 176 while y
  // stays at 96.
  m_stack[2].initFromParentQuadrant(&sub, 1, 2, 23);
  EXPECT_EQ(m_stack[2].getZorderIdxInCtu(), 208u);
  EXPECT_EQ(m_stack[2].getCUPelX(), 176u);
  EXPECT_EQ(m_stack[2].getCUPelY(), 96u);
  expectReset(m_stack[2], 2, 23, false, true);
}

TEST_F(TComDataCUInitTest, ResetForEstimationKeepsThePlaceAndResetsTheTrial)
{
  m_stack[0].resetForCtu(&pic(), 9);
  m_stack[1].initFromParentQuadrant(&m_stack[0], 2, 1, 22);
  fill(m_stack[1], 4);
  fillBuffers(m_stack[1], 1024, 9);
  setTotals(m_stack[1], 5.0, 6, 7, 8);
  // Starts a new trial at the same place. The QP and the bypass flag come from the arguments, so
  // 40 must replace the 22 given at initialisation.
  m_stack[1].resetForEstimation(1, 40, true);
  EXPECT_EQ(m_stack[1].getZorderIdxInCtu(), 128u);
  EXPECT_EQ(m_stack[1].getCUPelX(), 128u);
  EXPECT_EQ(m_stack[1].getCUPelY(), 96u);
  EXPECT_EQ(m_stack[1].getNumPartitions(), 64u);
  EXPECT_EQ(m_stack[1].getCtuAbove(), &ctu(2));
  expectReset(m_stack[1], 1, 40, true, true);
}

TEST_F(TComDataCUInitTest, AbsorbQuadrantCopiesTheQuadrantAndSumsTheTotals)
{
  m_stack[0].resetForCtu(&pic(), 9);
  TComDataCU& parent = m_stack[1];
  parent.initFromParentQuadrant(&m_stack[0], 0, 1, 22);
  // Initialisation leaves the cost at MAX_DOUBLE, so a parent that is to collect a sum has to
  // start from zero.
  parent.getTotalCost() = 0;
  TComDataCU& sub = m_stack[2];
  for (uint32_t q = 0; q < 4; q++)
  {
    sub.initFromParentQuadrant(&parent, q, 2, 22);
    fill(sub, static_cast<int>(10 * q));
    fillBuffers(sub, 256, static_cast<int>(100 * q));
    setTotals(sub, 10.0 * (q + 1), q + 1, 2 * q, 3 * q);
    parent.absorbQuadrant(&sub, q, 2);
    // Each 16x16 quadrant has 16 partitions and 256 luma samples, so quadrant q goes to partition
    // 16 * q and luma sample 256 * q.
    expectPartitionsCopied(sub, parent, 16 * q);
    expectBuffersCopied(sub, parent, 256, 256 * q);
  }
  // The costs are 10 + 20 + 30 + 40 = 100. Distortion adds 1 to 4, bits add 0, 2, 4 and 6, and
  // bins add 0, 3, 6 and 9.
  EXPECT_EQ(parent.getTotalCost(), 100.0);
  EXPECT_EQ(parent.getTotalDistortion(), 10u);
  EXPECT_EQ(parent.getTotalBits(), 12u);
  EXPECT_EQ(parent.getTotalBins(), 18u);
  EXPECT_EQ(parent.getCtuLeft(), &ctu(8));

  // Without clearing, a parent that was never evaluated stays at MAX_DOUBLE.
  parent.resetForEstimation(1, 22, false);
  setTotals(sub, 10.0, 1, 2, 3);
  parent.absorbQuadrant(&sub, 0, 2);
  // Adding 10 to so large a double is lost in rounding, so the sum compares equal to MAX_DOUBLE
  // while the integer totals still grow.
  EXPECT_EQ(parent.getTotalCost(), MAX_DOUBLE);
  EXPECT_EQ(parent.getTotalDistortion(), 1u);
  EXPECT_EQ(parent.getTotalBits(), 2u);
  EXPECT_EQ(parent.getTotalBins(), 3u);
}

TEST_F(TComDataCUInitTest, StoreToCtuWritesTheCuAtItsZOrderIndexAndReplacesTheTotals)
{
  TComDataCU& ctuRecord = ctu(9);
  // Gives the entries outside the stored CU known reset values, which the boundary checks below
  // rely on.
  ctuRecord.resetForCtu(&pic(), 9);
  // Large values show whether the store replaces the totals: adding would give 1012.5 instead of
  // 12.5.
  setTotals(ctuRecord, 1000.0, 1000, 1000, 1000);
  m_stack[0].resetForCtu(&pic(), 9);
  m_stack[1].initFromParentQuadrant(&m_stack[0], 0, 1, 22);
  m_stack[2].initFromParentQuadrant(&m_stack[1], 2, 2, 22);
  TComDataCU& cu = m_stack[2];
  // The offsets used below depend on this index: quadrant 2 at depth 2 starts at 2 * 16 = 32, or
  // luma sample 32 * 16 = 512.
  ASSERT_EQ(cu.getZorderIdxInCtu(), 32u);
  fill(cu, 7);
  fillBuffers(cu, 256, 11);
  setTotals(cu, 12.5, 13, 14, 15);
  cu.storeToCtu(2);
  expectPartitionsCopied(cu, ctuRecord, 32);
  expectBuffersCopied(cu, ctuRecord, 256, 512); // luma 512..767, 4:2:0 chroma 128..191
  // Checks the samples next to the copied range on both sides, so a copy that starts early or runs
  // long is caught.
  EXPECT_EQ(ctuRecord.getCoeff(COMPONENT_Y)[511], 0);
  EXPECT_EQ(ctuRecord.getCoeff(COMPONENT_Y)[768], 0);
  EXPECT_EQ(ctuRecord.getCoeff(COMPONENT_Cb)[192], 0);
  // The CU fills partitions 32 to 47, so 31 and 48 must still be undecided.
  EXPECT_EQ(ctuRecord.getPartitionSize(31), NUMBER_OF_PART_SIZES);
  EXPECT_EQ(ctuRecord.getPartitionSize(48), NUMBER_OF_PART_SIZES);
  EXPECT_EQ(ctuRecord.getTotalCost(), 12.5);
  EXPECT_EQ(ctuRecord.getTotalDistortion(), 13u);
  EXPECT_EQ(ctuRecord.getTotalBits(), 14u);
  EXPECT_EQ(ctuRecord.getTotalBins(), 15u);
  // Storing a CU must not move the CTU record, which keeps its own index and position.
  EXPECT_EQ(ctuRecord.getZorderIdxInCtu(), 0u);
  EXPECT_EQ(ctuRecord.getCUPelX(), 128u);
}

TEST_F(TComDataCUInitTest, SplitDecisionRoundTripsFromTheDeepestDepthToTheCtu)
{
  // Depth 3 CUs are absorbed into depth 2, depth 2 into depth 1, depth 1 into the CTU-sized
  // record, which is stored; the CTU then holds every 8x8 CU's data at its z-order place.
  m_stack[0].resetForCtu(&pic(), 20);
  // Each collecting level is set to zero, as a cost of MAX_DOUBLE would swallow the sums. CTU 20
  // starts at x = 384, so its right half lies beyond the 416-sample width; the copies still cover
  // all 64 leaves.
  m_stack[0].getTotalCost() = 0;
  for (uint32_t q1 = 0; q1 < 4; q1++)
  {
    m_stack[1].initFromParentQuadrant(&m_stack[0], q1, 1, 22);
    m_stack[1].getTotalCost() = 0;
    for (uint32_t q2 = 0; q2 < 4; q2++)
    {
      m_stack[2].initFromParentQuadrant(&m_stack[1], q2, 2, 22);
      m_stack[2].getTotalCost() = 0;
      for (uint32_t q3 = 0; q3 < 4; q3++)
      {
        TComDataCU& leaf = m_stack[3];
        leaf.initFromParentQuadrant(&m_stack[2], q3, 3, 22);
        const uint32_t z = leaf.getZorderIdxInCtu();
        // With z as the seed, partition z + i receives the pattern for v = z + i. The finished CTU
        // therefore looks as if it had been filled in one go with seed 0, and a misplaced leaf
        // stands out.
        fill(leaf, static_cast<int>(z));
        fillBuffers(leaf, 64, static_cast<int>(z));
        setTotals(leaf, 1.0, 1, 1, 1);
        // The leaf travels by two routes, straight to the CTU record and upwards through the
        // stack, and the results are compared at the end.
        leaf.storeToCtu(3);
        m_stack[2].absorbQuadrant(&leaf, q3, 3);
      }
      m_stack[1].absorbQuadrant(&m_stack[2], q2, 2);
    }
    m_stack[0].absorbQuadrant(&m_stack[1], q1, 1);
  }
  EXPECT_EQ(m_stack[0].getTotalCost(), 64.0);
  EXPECT_EQ(m_stack[0].getTotalBins(), 64u);
  expectPartitionsCopied(ctu(20), m_stack[0], 0);
  expectBuffersCopied(ctu(20), m_stack[0], 4096, 0);
  // Every leaf store replaced the CTU's totals, which leaves the last leaf's cost of 1 there.
  // Storing the merged record brings in the sum of 64.
  m_stack[0].storeToCtu(0);
  EXPECT_EQ(ctu(20).getTotalCost(), 64.0);
}

TEST_F(TComDataCUInitTest, MarkPartOutsideSetsDepthAndSizeOfTheOutsideCu)
{
  m_stack[0].resetForCtu(&pic(), 27);
  // A depth 1 CU covers 64 partitions, so 128 to 191 change to depth 1 and size 32, while 127 and
  // 192 keep the CTU's values.
  m_stack[0].markPartOutside(128, 1);
  EXPECT_EQ(m_stack[0].getDepth(127), 0);
  EXPECT_EQ(m_stack[0].getDepth(128), 1);
  EXPECT_EQ(m_stack[0].getWidth(191), 32);
  EXPECT_EQ(m_stack[0].getHeight(191), 32);
  EXPECT_EQ(m_stack[0].getWidth(192), 64);
}

TEST_F(TComDataCUInitTest, QuadrantIndicesAboveThreeAreFatal)
{
  m_stack[0].resetForCtu(&pic(), 0);
  EXPECT_EXIT(m_stack[1].initFromParentQuadrant(&m_stack[0], 4, 1, 22), testing::ExitedWithCode(1),
              "Assertion failed: uiPartUnitIdx<4, file source/Lib/TLibCommon/TComDataCU");
  // The fatal call above ran in a child process and left this record unbound here, so it is
  // initialised properly before the second check.
  m_stack[1].initFromParentQuadrant(&m_stack[0], 0, 1, 22);
  EXPECT_EXIT(m_stack[0].absorbQuadrant(&m_stack[1], 4, 1), testing::ExitedWithCode(1),
              "Assertion failed: uiPartUnitIdx<4, file source/Lib/TLibCommon/TComDataCU");
}

TEST_F(TComDataCUInitTest, BindingARecordTooSmallForTheCuIsFatal)
{
  // The depth 1 record has room for 64 partitions, but binding it to a CTU needs 256. The brackets
  // are escaped because the expected message is a regular expression.
  EXPECT_EXIT(m_stack[1].resetForCtu(&pic(), 0), testing::ExitedWithCode(1),
              "Assertion failed: m_uiNumPartition <= m_acCUMvField\\[REF_PIC_LIST_0\\].getNumPartition\\(\\)");
}

namespace
{
class TComDataCUInit400Test : public TComDataCUInitTest
{
protected:
  TComDataCUInit400Test()
      : TComDataCUInitTest(
            []
            {
              // The parameters are built inside a lambda because the base class needs them before
              // this constructor's body can run.
              PictureParams params;
              params.chromaFormat = CHROMA_400;
              return params;
            }())
  {
  }
};
} // namespace

TEST_F(TComDataCUInit400Test, MonochromeCopiesLeaveTheChromaEntriesAlone)
{
  m_stack[0].resetForCtu(&pic(), 0);
  m_stack[1].initFromParentQuadrant(&m_stack[0], 1, 1, 22);
  // The source's chroma entries are filled too. Entry 0 has v = 3, so its chroma direction is 3
  // and its Cb flag value (3 + 1) % 8 = 4; both would show up in the parent if they were copied.
  fill(m_stack[1], 3);
  fillBuffers(m_stack[1], 1024, 4);
  m_stack[0].absorbQuadrant(&m_stack[1], 1, 1);
  EXPECT_EQ(m_stack[0].getIntraDir(CHANNEL_LUMA, 64), m_stack[1].getIntraDir(CHANNEL_LUMA, 0));
  EXPECT_EQ(m_stack[0].getIntraDir(CHANNEL_CHROMA, 64), PLANAR_IDX);
  EXPECT_EQ(m_stack[0].getCbf(64, COMPONENT_Y), m_stack[1].getCbf(0, COMPONENT_Y));
  EXPECT_EQ(m_stack[0].getCbf(64, COMPONENT_Cb), 0);
  // Quadrant 1 starts at partition 64, which is luma sample 64 * 16 = 1024.
  EXPECT_EQ(m_stack[0].getCoeff(COMPONENT_Y)[1024], m_stack[1].getCoeff(COMPONENT_Y)[0]);
  EXPECT_EQ(m_stack[0].getCoeff(COMPONENT_Cb)[512], 0);
}
