#include "KestrunProcess.h"

#include "Kestrun/KestCfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct GopCfg : KestCfg
{
  using KestCfg::xCheckGopStructure;
};

// Parses "kestrun" followed by the arguments and derives the settings.
struct Parsed
{
  explicit Parsed(const std::vector<std::string>& args)
  {
    std::vector<const char*> argv = {"kestrun"};
    for (const std::string& arg : args)
    {
      argv.push_back(arg.c_str());
    }
    EXPECT_TRUE(cfg.parseOptions(static_cast<int>(argv.size()), argv.data(), raw));
    cfg.deriveSettings(raw);
  }
  GopCfg cfg;
  KestRawOptions raw;
};

std::vector<int> deltas(const GOPEntry& entry)
{
  return {entry.m_refPicDeltas, entry.m_refPicDeltas + entry.m_numRefPics};
}

std::vector<int> usedFlags(const GOPEntry& entry)
{
  return {entry.m_refPicUsed, entry.m_refPicUsed + entry.m_numRefPics};
}

std::vector<int> refIdcs(const GOPEntry& entry)
{
  return {entry.m_refIdc, entry.m_refIdc + entry.m_numRefIdc};
}

TEST(KestCfgGopTest, RandomAccessGopGetsExtraSetsAfterTheIntraPicture)
{
  const std::string root = kestrun_test::sourceDir().string();
  Parsed p({"-c", root + "/cfg/encoder_randomaccess.cfg", "-c", root + "/cfg/per-sequence/example_416x240.cfg"});
  GopCfg& cfg = p.cfg;
  EXPECT_FALSE(cfg.xCheckGopStructure());

  // Coding order 8 4 2 1 3 6 5 7: POCs 8, 4 and 2 of the first GOP refer before POC 0.
  ASSERT_EQ(cfg.m_extraRPSs, 3);
  const GOPEntry& first = cfg.m_gopList[8];
  EXPECT_EQ(first.m_pocOffset, 8);
  EXPECT_EQ(deltas(first), (std::vector<int>{-8}));
  EXPECT_EQ(first.m_interRpsMode, 0);
  EXPECT_EQ(first.m_numRefIdc, 0);

  const GOPEntry& second = cfg.m_gopList[9];
  EXPECT_EQ(second.m_pocOffset, 4);
  EXPECT_EQ(deltas(second), (std::vector<int>{-4, 4}));
  EXPECT_EQ(second.m_interRpsMode, 1);
  EXPECT_EQ(second.m_deltaRpsIdx, 4);                   // POC 8 - POC 4
  EXPECT_EQ(refIdcs(second), (std::vector<int>{1, 1})); // 8 - 8 - 4 = -4 and the reference picture itself

  const GOPEntry& third = cfg.m_gopList[10];
  EXPECT_EQ(third.m_pocOffset, 2);
  EXPECT_EQ(deltas(third), (std::vector<int>{-2, 2, 6}));
  EXPECT_EQ(third.m_deltaRpsIdx, 2);
  EXPECT_EQ(refIdcs(third), (std::vector<int>{1, 1, 1}));

  // POC 8 uses the pictures of its own layer (0 and 8 back) and keeps POCs 6 and 4 of layers 2 and 1.
  EXPECT_EQ(usedFlags(cfg.m_gopList[0]), (std::vector<int>{1, 0, 0, 1}));
  const std::vector<bool> isReference = {true, false, true, false, false, true, false, false};
  for (int i = 0; i < 8; i++)
  {
    EXPECT_EQ(cfg.m_gopList[i].m_isReference, isReference[static_cast<size_t>(i)]) << "entry " << i;
  }

  EXPECT_EQ(cfg.m_maxTempLayer, 4);
  EXPECT_EQ(std::vector<int>(cfg.m_numReorderPics, cfg.m_numReorderPics + MAX_TLAYER),
            (std::vector<int>{0, 1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(std::vector<int>(cfg.m_maxDecPicBuffering, cfg.m_maxDecPicBuffering + MAX_TLAYER),
            (std::vector<int>{5, 5, 5, 5, 5, 5, 5}));
}

TEST(KestCfgGopTest, IntraOnlyDefaultAndLowDelayWithoutExtraSets)
{
  Parsed intra({"--IntraPeriod=1"});
  EXPECT_FALSE(intra.cfg.xCheckGopStructure());
  const GOPEntry& entry = intra.cfg.m_gopList[0];
  EXPECT_EQ(entry.m_pocOffset, 1);
  EXPECT_EQ(entry.m_qpFactor, 1.0);
  EXPECT_EQ(entry.m_numRefPicsActive, 4);
  EXPECT_EQ(entry.m_sliceType, 'P');
  EXPECT_EQ(intra.cfg.m_extraRPSs, 0);
  EXPECT_EQ(intra.cfg.m_maxTempLayer, 1);

  Parsed lowDelay({"--IntraPeriod=-1", "--Frame1=P 1 0 1.0 0 0 0 1 1 -1 0"});
  EXPECT_FALSE(lowDelay.cfg.xCheckGopStructure());
  EXPECT_EQ(lowDelay.cfg.m_extraRPSs, 0);
  EXPECT_EQ(usedFlags(lowDelay.cfg.m_gopList[0]), (std::vector<int>{1}));
  // One temporal layer: every layer takes the sizes of layer 0.
  EXPECT_EQ(std::vector<int>(lowDelay.cfg.m_maxDecPicBuffering, lowDelay.cfg.m_maxDecPicBuffering + MAX_TLAYER),
            std::vector<int>(MAX_TLAYER, 2));
  EXPECT_EQ(std::vector<int>(lowDelay.cfg.m_numReorderPics, lowDelay.cfg.m_numReorderPics + MAX_TLAYER),
            std::vector<int>(MAX_TLAYER, 0));
}

TEST(KestCfgGopTest, ExtraSetsBeyondTheEntryArrayAreAFailure)
{
  // Each of the 64 pictures refers 1000 pictures back, before the intra picture, so each needs
  // an extra set; the list holds 64 entries in all.
  Parsed far({"--IntraPeriod=-1", "--Frame1=P 1 0 1.0 0 0 0 1 1 -1000 0"});
  EXPECT_TRUE(far.cfg.xCheckGopStructure());
  EXPECT_LE(1 + far.cfg.m_extraRPSs, MAX_GOP);
}

TEST(KestCfgGopTest, SpatialSegmentationHint)
{
  const std::vector<std::string> vui = {"--SourceWidth=416", "--SourceHeight=240", "--IntraPeriod=1",
                                        "--VuiParametersPresent=1", "--BitstreamRestriction=1"};
  const auto hint = [&vui](std::vector<std::string> extra)
  {
    extra.insert(extra.begin(), vui.begin(), vui.end());
    Parsed p(extra);
    p.cfg.xCheckGopStructure();
    return p.cfg.m_minSpatialSegmentationIdc;
  };
  // 4 x 416 x 240 = 399360 luma samples times 4.
  EXPECT_EQ(hint({"--WaveFrontSynchro=1"}), 399360 / ((416 + 480) * 64) - 4);
  // Uniform tiles of 4 and 3 CTU columns: the first is 224 wide once the partial CTU is taken off,
  // and the single row 240 high.
  EXPECT_EQ(hint({"--TileUniformSpacing=1", "--NumTileColumnsMinus1=1"}), 399360 / (224 * 240) - 4);
  EXPECT_EQ(hint({"--NumTileColumnsMinus1=1", "--TileColumnWidthArray=2"}), 399360 / (5 * 64 * 240) - 4);
  EXPECT_EQ(hint({"--SliceMode=1", "--SliceArgument=10"}), 399360 / (10 * 64 * 64) - 4);
  EXPECT_EQ(hint({}), 0);
}
} // namespace
