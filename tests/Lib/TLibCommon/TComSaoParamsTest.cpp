/*
 * Pins down the values, size, reset state and copying of the records that carry SAO parameters.
 * expectCleared defines what a cleared record looks like, and bandParam supplies a filled one for
 * the tests that reset it. The tests share no objects.
 */
#include "TLibCommon/TComSaoParams.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A cleared type is -1 rather than 0, because 0 is SAO_EDGE_0, a real type. All 32 offsets are
// checked, not just the four that are signalled.
void expectCleared(const SaoComponentParam& param)
{
  EXPECT_EQ(param.modeIdc, SAO_MODE_OFF);
  EXPECT_EQ(param.typeIdc, -1);
  EXPECT_EQ(param.auxInfo, -1);
  for (int offset : param.offsets)
  {
    EXPECT_EQ(offset, 0);
  }
}

// Offsets 1 to 4 go into consecutive bands that wrap at 32: start 7 fills entries 7 to 10, and
// start 30 would fill 30, 31, 0 and 1.
SaoComponentParam bandParam(int bandStart)
{
  SaoComponentParam param;
  param.modeIdc = SAO_MODE_NEW;
  param.typeIdc = SAO_BAND;
  param.auxInfo = bandStart;
  for (int k = 0; k < SAO_SIGNALLED_OFFSET_COUNT; k++)
  {
    param.offsets[(bandStart + k) % SAO_BAND_COUNT] = k + 1;
  }
  return param;
}
} // namespace

TEST(TComSaoParamsTest, EnumerationValuesAreTheCodedOnes)
{
  EXPECT_EQ(SAO_MODE_OFF, 0);
  EXPECT_EQ(SAO_MODE_NEW, 1);
  EXPECT_EQ(SAO_MODE_MERGE, 2);
  EXPECT_EQ(SAO_MERGE_FROM_LEFT, 0);
  EXPECT_EQ(SAO_MERGE_FROM_ABOVE, 1);
  EXPECT_EQ(SAO_EDGE_0, 0);
  EXPECT_EQ(SAO_TYPE_START_EO, SAO_EDGE_0);
  EXPECT_EQ(SAO_EDGE_90, 1);
  EXPECT_EQ(SAO_EDGE_135, 2);
  EXPECT_EQ(SAO_EDGE_45, 3);
  EXPECT_EQ(SAO_BAND, 4);
  EXPECT_EQ(SAO_TYPE_START_BO, SAO_BAND);
  EXPECT_EQ(SAO_TYPE_COUNT, 5);
  EXPECT_EQ(SAO_CLASS_EO_MINIMUM, 0);
  EXPECT_EQ(SAO_CLASS_EO_PLAIN, 2);
  EXPECT_EQ(SAO_CLASS_EO_MAXIMUM, 4);
  // Three 32-bit fields plus 32 offsets make 35 values, with no padding between them.
  EXPECT_EQ(sizeof(SaoComponentParam), 35 * sizeof(int32_t));
  EXPECT_EQ(sizeof(SaoCtuParams), 3 * sizeof(SaoComponentParam));
}

TEST(TComSaoParamsTest, FreshAndArrayBuiltRecordsAreCleared)
{
  SaoCtuParams ctu;
  for (const SaoComponentParam& param : ctu.components)
  {
    expectCleared(param);
  }
  // Zero-filled memory would not pass, since type and auxInfo must be -1 in each array element.
  auto ctus = std::make_unique<SaoCtuParams[]>(4);
  for (int i = 0; i < 4; i++)
  {
    expectCleared(ctus[i][COMPONENT_Cr]);
  }
}

TEST(TComSaoParamsTest, ClearResetsEveryComponent)
{
  SaoCtuParams ctu;
  for (ColourComponent c : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
  {
    ctu[c] = bandParam(7);
  }
  // Entry 31 lies outside bands 7 to 10, so clearing only the current band range would leave -5
  // behind.
  ctu[COMPONENT_Y].offsets[31] = -5;
  ctu.clear();
  for (const SaoComponentParam& param : ctu.components)
  {
    expectCleared(param);
  }
  SaoComponentParam single = bandParam(3);
  single.clear();
  expectCleared(single);
}

TEST(TComSaoParamsTest, CopyTakesAllOffsetsIncludingUnusedEntries)
{
  SaoCtuParams source;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    SaoComponentParam& param = source.components[c];
    param.modeIdc = SAO_MODE_NEW;
    param.typeIdc = SAO_EDGE_45;
    param.auxInfo = c;
    for (int i = 0; i < SAO_BAND_COUNT; i++)
    {
      // The values of the three components do not overlap: -16 to 15, 84 to 115 and 184 to 215. A
      // mix-up between components would therefore show.
      param.offsets[i] = 100 * c + i - 16;
    }
  }
  SaoCtuParams target;
  target = source;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    EXPECT_EQ(target.components[c].modeIdc, SAO_MODE_NEW);
    EXPECT_EQ(target.components[c].typeIdc, SAO_EDGE_45);
    EXPECT_EQ(target.components[c].auxInfo, c);
    for (int i = 0; i < SAO_BAND_COUNT; i++)
    {
      EXPECT_EQ(target.components[c].offsets[i], 100 * c + i - 16);
    }
  }
  source.clear();
  // Component 1, entry 31 is 100 + 31 - 16 = 115. It must outlast the clearing of the source.
  EXPECT_EQ(target[COMPONENT_Cb].offsets[31], 115);
}
