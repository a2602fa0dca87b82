/*
 * Checks that TEncCfg returns the GOP entries and padding it was given and refuses a padding index
 * out of range.
 */
#include "TLibEncoder/TEncCfg.h"

#include <gtest/gtest.h>

TEST(TEncCfgTest, UnassignedGopEntriesKeepTheirDefaultState)
{
  GOPEntry given[MAX_GOP];
  given[0].m_pocOffset = 1;
  given[0].m_sliceType = 'B';
  given[1].m_pocOffset = 2;
  TEncCfg cfg;
  cfg.assignGOPEntries(given);
  EXPECT_EQ(cfg.getGOPEntry(0).m_sliceType, 'B');
  EXPECT_EQ(cfg.getGOPEntry(1).m_pocOffset, 2);
  for (int i = 2; i < MAX_GOP; i++)
  {
    EXPECT_EQ(cfg.getGOPEntry(i).m_pocOffset, -1);
    EXPECT_EQ(cfg.getGOPEntry(i).m_sliceType, 'P');
    EXPECT_EQ(cfg.getGOPEntry(i).m_numRefPics, 0);
  }
  EXPECT_EQ(cfg.getPCMBitDepth(CHANNEL_LUMA), 8);
  EXPECT_EQ(cfg.getPCMBitDepth(CHANNEL_CHROMA), 8);
}

TEST(TEncCfgTest, PaddingIndexBeyondTheTwoAxesIsRefused)
{
  TEncCfg cfg;
  const int pad[2] = {8, 4};
  cfg.setPad(pad);
  EXPECT_EQ(cfg.getPad(1), 4);
  // The call runs in a child process that must exit with code 1; death by a signal, as from
  // abort(), would fail.
  EXPECT_EXIT(cfg.getPad(2), testing::ExitedWithCode(1), "Assertion failed: i < 2");
}
