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

TEST(KestCfgGopTest, RefIdcsReplaceTheExplicitSetBeforeItIsVerified)
{
  // Frame2 at POC 2 predicts from Frame1's {-1, -2} moved by -1: -2 dropped, -3 kept but not
  // used, and Frame1's own picture (-1) used.
  Parsed p({"--IntraPeriod=-1", "--GOPSize=2", "--Frame1=B 1 0 1.0 0 0 0 2 2 -1 -2 0",
            "--Frame2=B 2 0 1.0 0 0 0 2 2 -1 -2 1 -1 3 0 2 1"});
  EXPECT_FALSE(p.cfg.xCheckGopStructure());
  const GOPEntry& predicted = p.cfg.m_gopList[1];
  EXPECT_EQ(deltas(predicted), (std::vector<int>{-1, -3}));
  EXPECT_EQ(usedFlags(predicted), (std::vector<int>{1, 0}));
  EXPECT_EQ(predicted.m_interRpsMode, 1);
  EXPECT_EQ(refIdcs(predicted), (std::vector<int>{0, 2, 1}));

  // The next entry predicts from the set that is coded, not from the explicit one.
  Parsed chained({"--IntraPeriod=-1", "--GOPSize=4", "--Frame1=B 1 0 1.0 0 0 0 1 1 -1 0",
                  "--Frame2=B 2 0 1.0 0 0 0 1 1 -1 1 -1 2 1 1", "--Frame3=B 3 0 1.0 0 0 0 1 1 -1 1 -1 3 1 0 1",
                  "--Frame4=B 4 0 1.0 0 0 0 1 1 -1 0"});
  EXPECT_FALSE(chained.cfg.xCheckGopStructure());
  EXPECT_EQ(deltas(chained.cfg.m_gopList[1]), (std::vector<int>{-1, -2}));
  EXPECT_EQ(deltas(chained.cfg.m_gopList[2]), (std::vector<int>{-1, -2}));

  Parsed tooFew({"--IntraPeriod=-1", "--GOPSize=4", "--Frame1=B 1 0 1.0 0 0 0 1 1 -1 0",
                 "--Frame2=B 2 0 1.0 0 0 0 1 1 -1 1 -1 2 1 1", "--Frame3=B 3 0 1.0 0 0 0 1 1 -1 1 -1 2 1 1",
                 "--Frame4=B 4 0 1.0 0 0 0 1 1 -1 0"});
  EXPECT_TRUE(tooFew.cfg.xCheckGopStructure());
}

TEST(KestCfgGopTest, LaterGroupsOfFieldsMarkTheirReferences)
{
  // In fields the first group refers to the first frame's two fields; the later groups refer
  // to Frame1's pictures from its own layer and to Frame1's layer from Frame2's.
  Parsed p({"--IntraPeriod=-1", "--FieldCoding=1", "--GOPSize=2", "--Frame1=B 1 0 1.0 0 0 1 1 2 -1 -2 0",
            "--Frame2=B 2 0 1.0 0 0 0 1 3 -1 -2 -3 0"});
  EXPECT_FALSE(p.cfg.xCheckGopStructure());
  EXPECT_TRUE(p.cfg.m_gopList[0].m_isReference);
  EXPECT_EQ(usedFlags(p.cfg.m_gopList[1]), (std::vector<int>{0, 1, 0}));

  Parsed frames({"--IntraPeriod=-1", "--GOPSize=2", "--Frame1=B 1 0 1.0 0 0 1 1 2 -1 -2 0",
                 "--Frame2=B 2 0 1.0 0 0 0 1 3 -1 -2 -3 0"});
  EXPECT_FALSE(frames.cfg.xCheckGopStructure());
  EXPECT_EQ(usedFlags(frames.cfg.m_gopList[1]), (std::vector<int>{0, 1, 0}));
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

// With field coding an IRAP field is coded ahead of the field before it in output (its partner,
// the entry before it in the GOP), which the reorder count must cover; frames and GOPs without
// such a pair keep the counts of the GOP entries.
TEST(KestCfgGopTest, IrapFieldCodedAheadOfItsPartnerAddsAReorderedPicture)
{
  struct Case
  {
    const char* name;
    const char* cfg;
    std::vector<std::string> options;
    int reorder; // of the highest layer
    int buffer;  // of layer 0
  };
  const std::vector<std::string> gopOf1 = {"--GOPSize=1", "--Frame1=P 1 0 0.4 0 0 0 2 2 -1 -2 0"};
  const std::vector<std::string> gopOf2 = {"--GOPSize=2", "--Frame1=P 1 1 0.4 0 0 0 2 2 -1 -2 0",
                                           "--Frame2=P 2 0 0.4 0 0 0 2 2 -1 -2 0"};
  const auto with = [](std::vector<std::string> options, const std::vector<std::string>& more)
  {
    options.insert(options.end(), more.begin(), more.end());
    return options;
  };
  const Case cases[] = {
      {"frames", "lowdelay_P", {"--IntraPeriod=8", "--DecodingRefreshType=1"}, 0, 5},
      {"fields, CRA", "lowdelay_P", {"--FieldCoding=1", "--IntraPeriod=8", "--DecodingRefreshType=1"}, 1, 5},
      {"fields, IDR", "lowdelay_P", {"--FieldCoding=1", "--IntraPeriod=8", "--DecodingRefreshType=2"}, 1, 5},
      {"fields, no efficient IRAP order",
       "lowdelay_P",
       {"--FieldCoding=1", "--IntraPeriod=8", "--DecodingRefreshType=1", "--EfficientFieldIRAPEnabled=0"},
       0,
       5},
      {"fields, intra pictures that are no random access points",
       "lowdelay_P",
       {"--FieldCoding=1", "--IntraPeriod=8", "--DecodingRefreshType=0"},
       0,
       5},
      {"fields, no intra period", "lowdelay_P", {"--FieldCoding=1", "--IntraPeriod=-1"}, 0, 5},
      {"fields, one-entry GOP", "lowdelay_P",
       with({"--FieldCoding=1", "--IntraPeriod=4", "--DecodingRefreshType=1"}, gopOf1), 0, 3},
      {"fields, two-entry GOP", "lowdelay_P",
       with({"--FieldCoding=1", "--IntraPeriod=4", "--DecodingRefreshType=1"}, gopOf2), 1, 3},
      {"fields, random access", "randomaccess", {"--FieldCoding=1", "--IntraPeriod=16"}, 3, 5},
  };
  const std::string root = kestrun_test::sourceDir().string();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Parsed p(with({"-c", root + "/cfg/encoder_" + c.cfg + ".cfg", "-c", root + "/cfg/per-sequence/example_416x240.cfg"},
                  c.options));
    EXPECT_FALSE(p.cfg.xCheckGopStructure());
    EXPECT_EQ(p.cfg.m_numReorderPics[MAX_TLAYER - 1], c.reorder);
    EXPECT_EQ(p.cfg.m_maxDecPicBuffering[0], c.buffer);
  }
}
