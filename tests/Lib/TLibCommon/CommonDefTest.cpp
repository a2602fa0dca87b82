/*
 * Holds the helpers for chroma format scaling, partition mapping, intra mode mapping, clipping and
 * transform shifts to fixed numbers. The tests share no fixture and can run in any order.
 */
#include "TLibCommon/CommonDef.h"

#include <gtest/gtest.h>

TEST(CommonDefTest, ComponentShiftsPerFormat)
{
  struct Row { ChromaFormatIdc fmt; uint32_t count, sx, sy; };
  // The factors are shifts: 1 halves a dimension, so 4:2:2 halves the width only. CHROMA_400 has
  // one component, yet chroma queries on it still answer 1 and 0.
  const Row rows[] = {{CHROMA_400, 1, 1, 0}, {CHROMA_420, 3, 1, 1}, {CHROMA_422, 3, 1, 0}, {CHROMA_444, 3, 0, 0}};
  for (const Row& r : rows)
  {
    EXPECT_EQ(validComponentCount(r.fmt), r.count);
    EXPECT_EQ(componentScaleX(COMPONENT_Y, r.fmt), 0u);
    EXPECT_EQ(componentScaleY(COMPONENT_Y, r.fmt), 0u);
    for (ColourComponent c : {COMPONENT_Cb, COMPONENT_Cr})
    {
      EXPECT_EQ(componentScaleX(c, r.fmt), r.sx) << r.fmt;
      EXPECT_EQ(componentScaleY(c, r.fmt), r.sy) << r.fmt;
      EXPECT_EQ(channelScaleX(CHANNEL_CHROMA, r.fmt), r.sx);
      EXPECT_EQ(channelScaleY(CHANNEL_CHROMA, r.fmt), r.sy);
    }
  }
}

TEST(CommonDefTest, ChromaPartitionTakesFirstLumaPartitionOfMinimumCu)
{
  // With 4 partitions per minimum CU, 13 is rounded down to a multiple of 4, giving 12. 4:4:4
  // needs no rounding, nor does a CU of one partition.
  EXPECT_EQ(correspondingLumaPartIdx(13, CHROMA_420, 4), 12u);
  EXPECT_EQ(correspondingLumaPartIdx(13, CHROMA_422, 4), 12u);
  EXPECT_EQ(correspondingLumaPartIdx(13, CHROMA_444, 4), 13u);
  EXPECT_EQ(correspondingLumaPartIdx(13, CHROMA_420, 1), 13u);
}

TEST(CommonDefTest, IntraMode422Map)
{
  EXPECT_EQ(g_aucIntraMode422Map[INTRA_VER_IDX], 26);
  EXPECT_EQ(g_aucIntraMode422Map[INTRA_HOR_IDX], 10);
  EXPECT_EQ(g_aucIntraMode422Map[PLANAR_IDX], PLANAR_IDX);
  EXPECT_EQ(g_aucIntraMode422Map[INTRA_DC_IDX], INTRA_DC_IDX);
  for (int mode = 2; mode <= 5; mode++)
    EXPECT_EQ(g_aucIntraMode422Map[mode], 2);
  EXPECT_EQ(g_aucIntraMode422Map[34], 31);
  EXPECT_EQ(g_aucIntraMode422Map[35], INTRA_DERIVED_CHROMA_IDX);
}

TEST(CommonDefTest, ClipAndSmoothingAndShift)
{
  EXPECT_EQ(Clip3(0, 255, 300), 255);
  EXPECT_EQ(Clip3(0, 255, -4), 0);
  EXPECT_EQ(Clip3<int16_t>(0, 1023, 512), 512);
  EXPECT_TRUE(referenceSmoothingAllowed(COMPONENT_Y, CHROMA_420, false));
  EXPECT_FALSE(referenceSmoothingAllowed(COMPONENT_Cb, CHROMA_420, false));
  EXPECT_TRUE(referenceSmoothingAllowed(COMPONENT_Cr, CHROMA_444, false));
  EXPECT_FALSE(referenceSmoothingAllowed(COMPONENT_Y, CHROMA_444, true));
  // The result is 15 - 8 - 5 = 2. At 16 bits it is 15 - 16 - 5 = -6, so callers must expect
  // negative shifts.
  EXPECT_EQ(transformShift(8, 5, 15), 2);
  EXPECT_EQ(transformShift(16, 5, 15), -6);
}
