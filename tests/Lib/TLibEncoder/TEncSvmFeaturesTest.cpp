#include "TLibEncoder/TEncSvmFeatures.h"
#include "TLibEncoder/TEncSvmModel.h"
#include "TLibEncoder/TEncSvmState.h"

#include "Lib/TLibCommon/CuNeighbourhood.h"
#include "Lib/TLibEncoder/SvmTestModels.h"
#include "support/ScopedWorkDir.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace cutest;

// A 416x240 picture (7 x 4 CTUs) in one slice at QP 22, every CTU bound to it.
class SvmFeatureTest : public testing::Test
{
protected:
  SvmFeatureTest()
  {
    m_fixture.splitIntoSlices({{0, false}});
    m_fixture.pic().getSlice(0)->setSliceQp(22);
    g_numTrainingPictures = 2;
    std::memset(g_numSamplesWritten, 0, sizeof(g_numSamplesWritten));
  }
  ~SvmFeatureTest() override
  {
    for (auto& machines : g_offlineSvmModels)
      for (svm_model*& m : machines)
        svm_free_and_destroy_model(&m);
    for (svm_model*& m : g_onlineSvmModels)
      svm_free_and_destroy_model(&m);
  }

  TComDataCU& ctu(uint32_t addr) { return *m_fixture.pic().getCtu(addr); }

  void setLuma(int x0, int y0, int w, int h, Sample value)
  {
    TComPicYuv& src = *m_fixture.pic().getOriginalYuv();
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++)
        src.getPlaneOrigin(COMPONENT_Y)[y * src.getStride(COMPONENT_Y) + x] = value;
  }

  // The decided depth of every partition of a CTU, and its total cost.
  void decideCtu(uint32_t addr, uint32_t depth, double cost)
  {
    for (uint32_t z = 0; z < 256; z += partsAtDepth(depth))
      paintIntra(ctu(addr), z, depth, PLANAR_IDX);
    ctu(addr).getTotalCost() = cost;
  }

  PictureFixture m_fixture;
};
} // namespace

TEST_F(SvmFeatureTest, CtuFeaturesFromTheNeighbouringCtus)
{
  decideCtu(0, 1, 640.0);  // depth sum 64
  decideCtu(1, 2, 960.0);  // depth sum 128
  decideCtu(7, 3, 1280.0); // depth sum 192

  svmCtuFeatureStep(ctu(0), 416);
  EXPECT_EQ(g_qpCostNormaliser, 32.0);
  EXPECT_EQ(g_cuFeatures[2], 192.0);
  EXPECT_EQ(g_cuFeatures[5], 1.0);

  svmCtuFeatureStep(ctu(1), 416); // first row: the left CTU only
  EXPECT_EQ(g_ctuNeighbourDepthSum, 64);
  EXPECT_EQ(g_cuFeatures[5], 640.0 / 32 + 1.0);

  svmCtuFeatureStep(ctu(7), 416); // first column: the above CTU only
  EXPECT_EQ(g_ctuNeighbourDepthSum, 64);

  svmCtuFeatureStep(ctu(8), 416); // left CTU 7 and above CTU 1
  EXPECT_EQ(g_ctuNeighbourDepthSum, (192 + 128) / 2);
  EXPECT_EQ(g_cuFeatures[5], (1280.0 + 960.0) * 0.5 / 32 + 1.0);
}

TEST_F(SvmFeatureTest, CostNormaliserFollowsTheSliceQp)
{
  const struct
  {
    int qp;
    double normaliser;
  } cases[] = {{22, 32.0}, {37, 1024.0}, {0, 0.25}, {-4, 0.125}, {51, std::pow(2.0, 15)}};
  for (const auto& c : cases)
  {
    m_fixture.pic().getSlice(0)->setSliceQp(c.qp);
    svmCtuFeatureStep(ctu(0), 416);
    EXPECT_EQ(g_qpCostNormaliser, c.normaliser) << c.qp;
  }
}

TEST_F(SvmFeatureTest, TrainingSlotsAreClearedPerCtuOfTrainingPicturesInCodingOrder)
{
  // The third picture in coding order is not a training picture, whatever its POC.
  g_sampleSlotUsed[2][5] = true;
  m_fixture.pic().getSlice(0)->setPOC(1);
  g_svmCodingIndex = 2;
  svmCtuFeatureStep(ctu(0), 416);
  EXPECT_TRUE(g_sampleSlotUsed[2][5]);
  m_fixture.pic().getSlice(0)->setPOC(8);
  g_svmCodingIndex = 1;
  svmCtuFeatureStep(ctu(0), 416);
  EXPECT_FALSE(g_sampleSlotUsed[2][5]);
  g_svmCodingIndex = 0;
}

TEST_F(SvmFeatureTest, DeviationFeaturesOfTheCuSamples)
{
  setLuma(0, 0, 32, 64, 10);
  setLuma(32, 0, 32, 64, 30);
  CuStack stack(m_fixture.pic());
  svmCtuFeatureStep(ctu(0), 416);
  g_earlyTerminateCU = true;
  svmCuFeatureStep(stack.at(0, 0, 0), 0);
  EXPECT_FALSE(g_earlyTerminateCU);
  // Quadrant means 10, 30, 10, 30 give m = 20: every sample deviates by 10.
  EXPECT_EQ(g_cuFeatures[1], 10.0);
  EXPECT_EQ(g_cuFeatures[4], 64.0 * 64 * 10); // the quadrants themselves are flat
  EXPECT_EQ(g_cuFeatures[2], 192.0);

  // A 16x16 CU with its own edge: quadrant means 10, 30, 10, 30 again.
  setLuma(0, 0, 8, 16, 10);
  setLuma(8, 0, 8, 16, 30);
  svmCuFeatureStep(stack.at(0, 0, 2), 2);
  EXPECT_EQ(g_cuFeatures[1], 10.0);
}

// The same picture content at a higher bit depth (sample values times 2^(BitDepthY - 8)) gives the
// same sample-deviation features, so the machines trained on 8-bit content see their own units.
TEST(SvmFeatureBitDepthTest, DeviationFeaturesAreIn8BitUnitsAtEveryBitDepth)
{
  const Sample quadrantValues[4] = {10, 30, 50, 90};
  double features8[2] = {};
  for (const int bitDepth : {8, 10, 12})
  {
    SCOPED_TRACE("bit depth " + std::to_string(bitDepth));
    PictureParams params;
    params.bitDepth = bitDepth;
    PictureFixture fixture(params);
    fixture.splitIntoSlices({{0, false}});
    fixture.pic().getSlice(0)->setSliceQp(22);
    TComPicYuv& src = *fixture.pic().getOriginalYuv();
    const int stride = src.getStride(COMPONENT_Y);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
        src.getPlaneOrigin(COMPONENT_Y)[y * stride + x] =
            Sample(quadrantValues[(y / 32) * 2 + x / 32] << (bitDepth - 8));
    CuStack stack(fixture.pic());
    svmCtuFeatureStep(*fixture.pic().getCtu(0), 416);
    svmCuFeatureStep(stack.at(0, 0, 0), 0);
    if (bitDepth == 8)
    {
      // m = 45: deviations 35, 15, 5, 45 over 32x32 samples each; the quadrants are flat.
      EXPECT_EQ(g_cuFeatures[1], 25.0);
      EXPECT_EQ(g_cuFeatures[4], 32.0 * 32 * (35 + 15 + 5 + 45));
      features8[0] = g_cuFeatures[1];
      features8[1] = g_cuFeatures[4];
    }
    EXPECT_EQ(g_cuFeatures[1], features8[0]);
    EXPECT_EQ(g_cuFeatures[4], features8[1]);
  }
}

TEST_F(SvmFeatureTest, NeighbourShapeFeatureOfSmallCus)
{
  CuStack stack(m_fixture.pic());
  // Top-left CU of the first CTU: no neighbour at all.
  svmCuFeatureStep(stack.at(0, 0, 2), 2);
  EXPECT_EQ(g_cuFeatures[2], 8.0);

  // Only a left neighbour, a 2Nx2N CU of depth 2: twice its value.
  paintIntra(ctu(0), 0, 2, PLANAR_IDX);
  svmCuFeatureStep(stack.at(0, zAt(16, 0), 2), 2);
  EXPECT_EQ(g_cuFeatures[2], 4.0);

  // Left and above: an NxN CU of depth 3 counts 3 + 1.
  paintIntra(ctu(0), zAt(0, 16), 3, PLANAR_IDX);
  ctu(0).setPartSizeSubParts(SIZE_NxN, zAt(0, 16), 3);
  paintIntra(ctu(0), zAt(8, 16), 3, PLANAR_IDX);
  ctu(0).setPartSizeSubParts(SIZE_NxN, zAt(8, 16), 3);
  paintIntra(ctu(0), zAt(16, 0), 2, PLANAR_IDX);
  svmCuFeatureStep(stack.at(0, zAt(16, 16), 2), 2);
  EXPECT_EQ(g_cuFeatures[2], 4.0 + 2.0); // left: the NxN CU at (8, 16); above: the CU at (16, 0)
}

TEST_F(SvmFeatureTest, LeftCtuCountsOnlyInTheSameSlice)
{
  decideCtu(0, 1, 0.0);
  {
    CuStack stack(m_fixture.pic());
    svmCuFeatureStep(stack.at(1, 0, 3), 3);
    EXPECT_EQ(g_cuFeatures[2], 2.0); // left CTU's 32x32 2Nx2N CU: depth 1, twice
  }
  m_fixture.splitIntoSlices({{0, false}, {1, false}});
  decideCtu(0, 1, 0.0);
  CuStack stack(m_fixture.pic());
  svmCuFeatureStep(stack.at(1, 0, 3), 3);
  EXPECT_EQ(g_cuFeatures[2], 8.0);
}

TEST_F(SvmFeatureTest, OfflineVerdictTable)
{
  ScopedWorkDir dir;
  svmtest::writeConstantModel("split.txt", +1);
  svmtest::writeConstantModel("stop.txt", -1);
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
    for (int f = 0; f < SVM_MAX_OFFLINE_FEATURES; f++)
    {
      g_offlineFeatureRange[d][f][0] = 0;
      g_offlineFeatureRange[d][f][1] = 100;
      g_offlineFeaturePresent[d][f] = true;
    }
  g_qpCostNormaliser = 32.0;
  g_planarLumaDistortion = 99.0;
  struct Case
  {
    const char* a;
    const char* b;
    bool splitPossible;
    SvmVerdict verdict;
    bool terminate;
  };
  std::memset(g_svmVerdictCounts, 0, sizeof(g_svmVerdictCounts));
  const Case cases[] = {{"stop.txt", "stop.txt", true, SvmVerdict::StopHere, true},
                        {"split.txt", "split.txt", true, SvmVerdict::SkipUnsplit, false},
                        {"split.txt", "stop.txt", true, SvmVerdict::Undecided, false},
                        {"stop.txt", "split.txt", true, SvmVerdict::Undecided, false},
                        {"split.txt", "split.txt", false, SvmVerdict::Undecided, false}};
  for (const Case& c : cases)
  {
    for (int m = 0; m < 2; m++)
      svm_free_and_destroy_model(&g_offlineSvmModels[3][m]);
    g_offlineSvmModels[3][0] = loadValidSvmModel(c.a);
    g_offlineSvmModels[3][1] = loadValidSvmModel(c.b);
    g_earlyTerminateCU = false;
    EXPECT_EQ(svmOfflineVerdict(3, 640.0, c.splitPossible), c.verdict) << c.a << c.b << c.splitPossible;
    EXPECT_EQ(g_earlyTerminateCU, c.terminate);
  }
  EXPECT_EQ(g_cuFeatures[0], 20.0);
  EXPECT_EQ(g_cuFeatures[3], 6.4);
  // One stop, one skip and three undecided verdicts at depth 3, in the counts of the report.
  EXPECT_EQ(g_svmVerdictCounts[3][SVM_COUNT_STOP_HERE], 1u);
  EXPECT_EQ(g_svmVerdictCounts[3][SVM_COUNT_SKIP_UNSPLIT], 1u);
  EXPECT_EQ(g_svmVerdictCounts[3][SVM_COUNT_UNDECIDED], 3u);
  testing::internal::CaptureStdout();
  printSvmVerdictCounts();
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "SVM verdicts depth 3: stop here 1, skip unsplit 1, undecided 3, online stops 0\n"),
            std::string::npos);
  // Without machines nothing is decided.
  EXPECT_EQ(svmOfflineVerdict(1, 640.0, true), SvmVerdict::Undecided);
}

TEST_F(SvmFeatureTest, PostIntraStepRecordsOrAsksTheOnlineMachine)
{
  CuStack stack(m_fixture.pic());
  TComDataCU& cu = stack.at(0, zAt(16, 16), 2);
  cu.getTotalCost() = 500.0;
  cu.getTotalBits() = 70;
  g_cuFeatures[1] = 3.5;
  g_cuFeatures[2] = 6.0;

  // No luma residual: the CU ends here and stores nothing.
  g_earlyTerminateCU = false;
  std::memset(g_sampleSlotUsed, 0, sizeof(g_sampleSlotUsed));
  svmPostIntraStep(cu, 2, 0);
  EXPECT_TRUE(g_earlyTerminateCU);
  EXPECT_FALSE(g_sampleSlotUsed[2][svmSlotOf(cu, 2)]);

  cu.setCbfSubParts(1, COMPONENT_Y, 0, 2);
  g_earlyTerminateCU = false;
  svmPostIntraStep(cu, 2, 1);
  const uint32_t slot = svmSlotOf(cu, 2);
  EXPECT_EQ(slot, 3u);
  ASSERT_TRUE(g_sampleSlotUsed[2][slot]);
  EXPECT_EQ(g_sampleRecords[2][slot][0], 500.0);
  EXPECT_EQ(g_sampleRecords[2][slot][1], 3.5);
  EXPECT_EQ(g_sampleRecords[2][slot][2], 70.0);
  EXPECT_EQ(g_sampleRecords[2][slot][3], 6.0);
  EXPECT_FALSE(g_earlyTerminateCU);

  // Past the training pictures the online machine decides; without one nothing happens.
  svmPostIntraStep(cu, 2, 2);
  EXPECT_FALSE(g_earlyTerminateCU);
  ScopedWorkDir dir;
  svmtest::writeConstantModel("stop.txt", -1);
  g_onlineSvmModels[2] = loadValidSvmModel("stop.txt");
  const uint64_t onlineStops = g_svmVerdictCounts[2][SVM_COUNT_ONLINE_STOP];
  svmPostIntraStep(cu, 2, 2);
  EXPECT_TRUE(g_earlyTerminateCU);
  EXPECT_EQ(g_svmVerdictCounts[2][SVM_COUNT_ONLINE_STOP], onlineStops + 1);
}

TEST_F(SvmFeatureTest, SamplesAreLabelledFromTheFinalDecision)
{
  std::FILE* files[SVM_NUM_DEPTHS];
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    files[d] = std::tmpfile();
    g_trainingSampleFiles[d] = files[d];
  }
  std::memset(g_sampleSlotUsed, 0, sizeof(g_sampleSlotUsed));
  const double record[4] = {1234.5678, 2.345, 99, 8};
  for (uint32_t slot : {0u})
  {
    std::memcpy(g_sampleRecords[0][slot], record, sizeof(record));
    g_sampleSlotUsed[0][slot] = true;
  }
  for (uint32_t slot = 0; slot < 4; slot++)
  {
    std::memcpy(g_sampleRecords[1][slot], record, sizeof(record));
    g_sampleSlotUsed[1][slot] = true;
  }
  g_numSamplesWritten[1] = SVM_MAX_SAMPLES_PER_DEPTH - 2; // room for two more lines
  decideCtu(0, 1, 0.0);                                   // four 32x32 CUs: split at depth 0, not at 1
  svmWriteTrainingSamples(ctu(0));

  auto contents = [](std::FILE* f)
  {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
      s += char(c);
    return s;
  };
  EXPECT_EQ(contents(files[0]), "1, 1:1234.57 2:2.35 3:99.00 4:8.00\n");
  EXPECT_EQ(contents(files[1]), "-1, 1:1234.57 2:2.35 3:99.00 4:8.00\n-1, 1:1234.57 2:2.35 3:99.00 4:8.00\n");
  EXPECT_EQ(g_numSamplesWritten[1], SVM_MAX_SAMPLES_PER_DEPTH);
  EXPECT_EQ(contents(files[2]), "");
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    std::fclose(files[d]);
    g_trainingSampleFiles[d] = nullptr;
  }
}
