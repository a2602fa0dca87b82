/*
 * Checks the state of a picture object over its life: empty after construction, three sample
 * buffers after create(), reuse through a second create(), and release by destroy(). Cases that
 * need a ready picture take it from PictureFixture, while the reuse case builds and frees the scan
 * tables by hand around its own calls. The last case writes motion into two CTUs and reads back
 * what subsampleMotionFields() leaves there.
 */
#include "TLibCommon/TComPic.h"

#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(TComPicTest, NewPictureHasNoBuffersAndClearedMarks)
{
  TComPic pic;
  EXPECT_EQ(pic.getOriginalYuv(), nullptr);
  EXPECT_EQ(pic.getReconstructionYuv(), nullptr);
  EXPECT_EQ(pic.getTrueOriginalYuv(), nullptr);
  EXPECT_EQ(pic.getPredictionYuv(), nullptr);
  EXPECT_EQ(pic.getResidualYuv(), nullptr);
  EXPECT_EQ(pic.getTLayer(), 0u);
  EXPECT_FALSE(pic.getUsedByCurr());
  EXPECT_FALSE(pic.getIsLongTerm());
  EXPECT_FALSE(pic.getReconMark());
  EXPECT_FALSE(pic.getCheckLTMSBPresent());
  EXPECT_FALSE(pic.isField());
  EXPECT_FALSE(pic.isTopField());
  EXPECT_EQ(pic.getCurrSliceIdx(), 0);
  EXPECT_TRUE(pic.getSEIs().empty());
  EXPECT_EQ(pic.getNumAllocatedSlice(), 0u);
  EXPECT_EQ(pic.getSymbolStore()->getNumCtus(), 0u);
}

TEST(TComPicTest, CreateMakesTheThreeBuffersForTheSequence)
{
  for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444})
  {
    SCOPED_TRACE(std::to_string(format));
    PictureParams params;
    params.chromaFormat = format;
    PictureFixture fixture(params);
    TComPic& pic = fixture.pic();
    EXPECT_EQ(pic.validComponentCount(), format == CHROMA_400 ? 1u : 3u);
    for (TComPicYuv* buffer : {pic.getOriginalYuv(), pic.getReconstructionYuv(), pic.getTrueOriginalYuv()})
    {
      // Fatal, because the lines after it dereference the buffer.
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(buffer->getChromaFormat(), format);
      EXPECT_EQ(buffer->getWidth(COMPONENT_Y), 416);
      EXPECT_EQ(buffer->getHeight(COMPONENT_Y), 240);
      // The margin on both sides gives the stride expected further down: 416 + 2 * 80 = 576.
      EXPECT_EQ(buffer->getHorizontalMargin(COMPONENT_Y), 80);
      // Compares two conditions, so it fails both when 4:0:0 has a Cb plane and when another
      // format lacks one.
      EXPECT_EQ(buffer->getPlaneOrigin(COMPONENT_Cb) == nullptr, format == CHROMA_400);
    }
    EXPECT_NE(pic.getOriginalYuv(), pic.getReconstructionYuv());
    EXPECT_NE(pic.getOriginalYuv(), pic.getTrueOriginalYuv());
    EXPECT_EQ(pic.getStride(COMPONENT_Y), 576);
    // The CTU offset tables cover the partial CTUs: 7 x 4 CTUs.
    EXPECT_EQ(pic.getReconstructionYuv()->getCtuOrigin(COMPONENT_Y, 8) -
                  pic.getReconstructionYuv()->getPlaneOrigin(COMPONENT_Y),
              64 * 576 + 64);
    EXPECT_EQ(pic.getNumberOfCtusInFrame(), 28u);
  }
}

TEST(TComPicTest, CreateDropsAttachedMessagesAndTheUsedMark)
{
  PictureParams params;
  TComPic pic;
  buildScanTables();
  pic.create(makeFixtureSps(params), makeFixturePps(params));
  // The test keeps no pointer to the message, so releasing it is left to the picture.
  pic.getSEIs().push_back(new SEIRecoveryPoint);
  pic.setUsedByCurr(true);
  pic.create(makeFixtureSps(params), makeFixturePps(params)); // reuse for another sequence
  EXPECT_TRUE(pic.getSEIs().empty());
  EXPECT_FALSE(pic.getUsedByCurr());
  EXPECT_EQ(pic.getNumAllocatedSlice(), 1u);

  pic.getSEIs().push_back(new SEIRecoveryPoint);
  pic.destroy();
  EXPECT_TRUE(pic.getSEIs().empty());
  EXPECT_EQ(pic.getOriginalYuv(), nullptr);
  EXPECT_EQ(pic.getReconstructionYuv(), nullptr);
  EXPECT_EQ(pic.getTrueOriginalYuv(), nullptr);
  EXPECT_EQ(pic.getNumAllocatedSlice(), 0u);
  pic.destroy(); // safe twice
  freeScanTables();
}

TEST(TComPicTest, ForwardsTheGeometryAndBitDepthsOfItsSps)
{
  PictureParams params;
  params.bitDepth = 10;
  params.totalDepth = 3;
  PictureFixture fixture(params);
  const TComPic& pic = fixture.pic();
  // Three splits of a 64-sample CTU give units of 64 >> 3 = 8 samples, hence 8 x 8 = 64 partitions
  // per CTU.
  EXPECT_EQ(pic.getMinCUWidth(), 8u);
  EXPECT_EQ(pic.getMinCUHeight(), 8u);
  EXPECT_EQ(pic.getNumPartitionsInCtu(), 64u);
  EXPECT_EQ(pic.getNumPartInCtuWidth(), 8u);
  EXPECT_EQ(pic.getFrameWidthInCtus(), 7u);
  EXPECT_EQ(pic.getFrameHeightInCtus(), 4u);
  EXPECT_EQ(pic.getBitDepth(CHANNEL_LUMA), 10);
  EXPECT_EQ(pic.getBitDepth(CHANNEL_CHROMA), 10);
  EXPECT_EQ(pic.getChromaFormat(), CHROMA_420);
}

// Partition unit of 4, 8, 16 and 32 luma samples: motion is kept for 16x16 blocks, i.e. for
// groups of 16, 4, 1 partitions; with 32x32 units nothing changes.
TEST(TComPicTest, SubsampleMotionFieldsKeepsTheFirstPartitionOfEach16x16Block)
{
  const struct
  {
    uint32_t totalDepth;
    uint32_t group;
  } cases[] = {{4, 16}, {3, 4}, {2, 1}, {1, 1}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE("depth " + std::to_string(c.totalDepth));
    PictureParams params;
    params.totalDepth = c.totalDepth;
    PictureFixture fixture(params);
    fixture.splitIntoSlices({{0, false}});
    TComPic& pic = fixture.pic();
    const uint32_t numParts = pic.getNumPartitionsInCtu();
    // The first CTU lies wholly inside the picture. The last one, at column 6 and row 3, has only
    // 32x48 luma samples inside, yet its partitions are all written and checked.
    for (uint32_t ctuRsAddr : {0u, pic.getNumberOfCtusInFrame() - 1})
    {
      TComDataCU* ctu = pic.getCtu(ctuRsAddr);
      for (uint32_t part = 0; part < numParts; part++)
      {
        // Neighbouring partitions differ in mode, horizontal vector and reference index, so a
        // value taken from the wrong partition shows up. The vertical component tells the lists
        // apart.
        ctu->getPredictionMode()[part] = part % 2 == 0 ? MODE_INTER : MODE_INTRA;
        for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
        {
          ctu->getCUMvField(list).setMv(part, TComMotionVector(static_cast<int>(part), list == REF_PIC_LIST_0 ? 1 : 2));
          ctu->getCUMvField(list).setRefIdx(part, static_cast<int>(part % 3));
        }
      }
    }
    pic.subsampleMotionFields();
    for (uint32_t ctuRsAddr : {0u, pic.getNumberOfCtusInFrame() - 1})
    {
      const TComDataCU* ctu = pic.getCtu(ctuRsAddr);
      for (uint32_t part = 0; part < numParts; part++)
      {
        // First partition of the group. With groups of 16, partition 21 gives 21 - 5 = 16, so list
        // 0 must hold vector (16, 1) and reference index 16 % 3 = 1.
        const uint32_t first = part - part % c.group;
        for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
        {
          ASSERT_EQ(ctu->getCUMvField(list).getMv(part).getHor(), static_cast<int>(first)) << "part " << part;
          ASSERT_EQ(ctu->getCUMvField(list).getMv(part).getVer(), list == REF_PIC_LIST_0 ? 1 : 2);
          ASSERT_EQ(ctu->getCUMvField(list).getRefIdx(part), static_cast<int>(first % 3));
        }
        // With groups of 4 or 16 the first index is even, so intra partitions turn into inter.
        // With groups of 1 each partition keeps its own mode.
        ASSERT_EQ(ctu->getPredictionMode(part), first % 2 == 0 ? MODE_INTER : MODE_INTRA) << "part " << part;
      }
    }
  }
}
} // namespace
