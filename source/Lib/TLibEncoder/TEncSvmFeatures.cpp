/*
 * Computes the features of the intra shortcut, turns them into verdicts and collects training
 * samples, passing values between the steps through globals such as g_cuFeatures.
 * svmCtuFeatureStep comes first for a CTU, since the cost normaliser and depth sum it sets are
 * read for its CUs. Within a CU, svmCuFeatureStep resets g_earlyTerminateCU and fills the sample
 * features, svmOfflineVerdict adds the planar cost features and asks two machines, and
 * svmPostIntraStep stores a training record or asks the online machine. svmWriteTrainingSamples
 * later labels the stored records from the final CTU decision.
 */
#include "TEncSvmFeatures.h"

#include "TEncSvmModel.h"
#include "TEncSvmState.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int SVM_CTU_SIZE = 64;
constexpr uint32_t PARTS_PER_CTU_ROW = SVM_CTU_SIZE / 4;
// Equals ctuDepthSum of a CTU coded at depth 3 throughout: 64 blocks * 3 = 192. It stands in for
// the neighbours of the first CTU, which has none.
constexpr int32_t FIRST_CTU_DEPTH_SUM = 192;

// One CU depth per 8x8 block of the CTU: partitions 0, 4, ..., 252.
int32_t ctuDepthSum(const TComDataCU& ctu)
{
  int32_t sum = 0;
  for (uint32_t part = 0; part < 256; part += 4)
    sum += ctu.getDepth(part);
  return sum;
}

// Depth of a neighbouring prediction unit, plus one when it is not 2Nx2N.
double neighbourShapeValue(const TComDataCU& record, uint32_t part)
{
  // Ranges from 0 to 4: a depth 3 CU gives 3 as 2Nx2N and 4 as NxN.
  return record.getDepth(part) + (record.getPartitionSize(part) != SIZE_2Nx2N ? 1 : 0);
}

// f2 at depths 2-3: the left and above PUs of the CU's first partition, from the picture's
// CTU record inside the CTU, from the neighbouring CTU (same slice and tile) at its edge.
double neighbourShapeFeature(const TComDataCU& cu)
{
  const TComDataCU& ctu = *cu.getPic()->getCtu(cu.getCtuRsAddr());
  const uint32_t raster = g_auiZOrderToRaster[cu.getZorderIdxInCtu()];
  double values[2];
  int count = 0;
  // Column 0 of the 16 partitions per row is the CTU's left edge, where the neighbour lies in
  // another CTU.
  if (raster % PARTS_PER_CTU_ROW != 0)
  {
    values[count++] = neighbourShapeValue(ctu, g_auiRasterToZOrder[raster - 1]);
  }
  else if (ctu.sharesSliceAndTileWith(ctu.getCtuLeft()))
  {
    // Same row, last column of the left CTU: raster 32 maps to 32 + 15 = 47.
    values[count++] = neighbourShapeValue(*ctu.getCtuLeft(), g_auiRasterToZOrder[raster + PARTS_PER_CTU_ROW - 1]);
  }
  if (raster >= PARTS_PER_CTU_ROW)
  {
    values[count++] = neighbourShapeValue(ctu, g_auiRasterToZOrder[raster - PARTS_PER_CTU_ROW]);
  }
  else if (ctu.sharesSliceAndTileWith(ctu.getCtuAbove()))
  {
    const uint32_t bottomRow = PARTS_PER_CTU_ROW * (PARTS_PER_CTU_ROW - 1);
    // Same column, bottom row of the CTU above: raster 5 maps to 5 + 240 = 245.
    values[count++] = neighbourShapeValue(*ctu.getCtuAbove(), g_auiRasterToZOrder[raster + bottomRow]);
  }
  // The feature is a sum over two neighbours, so a single one counts twice to stay on the same
  // scale. With none, 8 is the largest sum possible, 4 + 4.
  if (count == 2)
    return values[0] + values[1];
  return count == 1 ? 2 * values[0] : 8.0;
}

void writeSample(uint32_t depth, uint32_t slot, int label)
{
  // A sample is counted only when it is really written: the slot must hold a record, the depth's
  // quota must have room and its file must be open.
  if (!g_sampleSlotUsed[depth][slot] || g_numSamplesWritten[depth] >= SVM_MAX_SAMPLES_PER_DEPTH ||
      g_trainingSampleFiles[depth] == nullptr)
    return;
  g_numSamplesWritten[depth]++;
  const double* r = g_sampleRecords[depth][slot];
  std::fprintf(g_trainingSampleFiles[depth], "%d, 1:%.2f 2:%.2f 3:%.2f 4:%.2f\n", label, r[0], r[1], r[2], r[3]);
}
} // namespace

bool isSvmTrainingPicture(uint32_t codingIndex)
{
  return codingIndex < uint32_t(g_numTrainingPictures);
}

uint32_t svmSlotOf(const TComDataCU& cu, uint32_t depth)
{
  // A depth d CU covers 256 >> 2d partitions: z-order index 80 at depth 2 gives slot 80 / 16 = 5.
  return cu.getZorderIdxInCtu() / (256u >> (2 * depth));
}

void svmCtuFeatureStep(const TComDataCU& ctu, int sourceWidth)
{
  const int qp = ctu.getSlice()->getSliceQp();
  // The integer division makes the normaliser move in steps of three QPs: 30, 31 and 32 all give
  // 2^(10 - 2) = 256.
  g_qpCostNormaliser = std::pow(2.0, qp / 3 - 2);
  // Rounded up, so a partly filled last column counts: a width of 1920 gives 1983 / 64 = 30 CTUs.
  const uint32_t ctusPerRow = uint32_t((sourceWidth + SVM_CTU_SIZE - 1) / SVM_CTU_SIZE);
  const uint32_t addr = ctu.getCtuRsAddr();
  const TComPic& pic = *ctu.getPic();
  int32_t sum = FIRST_CTU_DEPTH_SUM;
  double cost = 0.0;
  if (addr != 0)
  {
    const bool firstRow = addr / ctusPerRow < 1;
    const bool firstColumn = addr % ctusPerRow == 0;
    const TComDataCU* left = firstColumn ? nullptr : pic.getCtu(addr - 1);
    const TComDataCU* above = firstRow ? nullptr : pic.getCtu(addr - ctusPerRow);
    // Address 0 is excluded above, so a CTU in the first row has a left neighbour and the pointer
    // is not null. With one CTU per row, later CTUs take the first-column branch instead.
    if (firstRow)
    {
      sum = ctuDepthSum(*left);
      cost = left->getTotalCost();
    }
    else if (firstColumn)
    {
      sum = ctuDepthSum(*above);
      cost = above->getTotalCost();
    }
    else
    {
      sum = (ctuDepthSum(*left) + ctuDepthSum(*above)) / 2;
      cost = (left->getTotalCost() + above->getTotalCost()) * 0.5;
    }
  }
  g_ctuNeighbourDepthSum = sum;
  g_cuFeatures[2] = sum;
  // Adding 1 gives the first CTU, whose cost stays 0, the value 1.
  g_cuFeatures[5] = cost / g_qpCostNormaliser + 1.0;
  if (isSvmTrainingPicture(g_svmCodingIndex))
    std::memset(g_sampleSlotUsed, 0, sizeof(g_sampleSlotUsed));
}

void svmCuFeatureStep(const TComDataCU& cu, uint32_t depth)
{
  g_earlyTerminateCU = false;
  const TComPicYuv& source = *cu.getPic()->getOriginalYuv();
  const int stride = source.getStride(COMPONENT_Y);
  const Sample* origin = source.getPlaneOrigin(COMPONENT_Y) + cu.getCUPelY() * stride + cu.getCUPelX();
  const int size = SVM_CTU_SIZE >> depth;
  const int half = size / 2;
  const Sample* quadrant[4] = {origin, origin + half, origin + half * stride, origin + half * stride + half};

  // The means need a pass of their own, because the deviations below are measured against the
  // finished values. The integer divisions drop the fraction, both here and in m.
  int32_t mean[4];
  for (int q = 0; q < 4; q++)
  {
    int32_t sum = 0;
    for (int y = 0; y < half; y++)
      for (int x = 0; x < half; x++)
        sum += quadrant[q][y * stride + x];
    mean[q] = sum / (half * half);
  }
  const int32_t m = (mean[0] + mean[1] + mean[2] + mean[3]) / 4;
  double deviation = 0.0;
  double quadrantDeviation = 0.0;
  for (int q = 0; q < 4; q++)
  {
    for (int y = 0; y < half; y++)
    {
      for (int x = 0; x < half; x++)
      {
        const int32_t p = quadrant[q][y * stride + x];
        deviation += std::abs(p - m);
        // At depths 2 and 3 quadrantDeviation stays 0, so f4 is then the plain deviation; the
        // feature count leaves it out there.
        if (depth < 2)
          quadrantDeviation += std::abs(p - mean[q]);
      }
    }
  }
  // f1 and f4 in 8-bit sample units, as the cost features are; at 8 bits a division by 1.0 (exact).
  const double sampleScale = std::ldexp(1.0, cu.getPic()->getBitDepth(CHANNEL_LUMA) - 8);
  g_cuFeatures[1] = deviation / (4.0 * half * half) / sampleScale;
  g_cuFeatures[4] = (deviation - quadrantDeviation) / sampleScale;
  // Must be set again for each CU, since a depth 2 or 3 CU overwrites the CTU-wide value that a
  // following depth 0 or 1 CU needs.
  g_cuFeatures[2] = depth < 2 ? double(g_ctuNeighbourDepthSum) : neighbourShapeFeature(cu);
}

SvmVerdict svmOfflineVerdict(uint32_t depth, double planarCost, bool otherModePossible)
{
  TCOM_ASSERT(depth < SVM_NUM_DEPTHS);
  g_cuFeatures[0] = planarCost / g_qpCostNormaliser;
  // The added 1 keeps the division defined when the planar distortion is 0.
  g_cuFeatures[3] = planarCost / (g_planarLumaDistortion + 1.0);
  const svm_model* machineA = g_offlineSvmModels[depth][0];
  const svm_model* machineB = g_offlineSvmModels[depth][1];
  // Without both machines there is no verdict, and nothing is counted.
  if (machineA == nullptr || machineB == nullptr)
    return SvmVerdict::Undecided;
  const int n = svmOfflineFeatureCount(int(depth));
  const double pA = predictSvm(machineA, g_cuFeatures, n, g_offlineFeatureRange[depth], g_offlineFeaturePresent[depth]);
  const double pB = predictSvm(machineB, g_cuFeatures, n, g_offlineFeatureRange[depth], g_offlineFeaturePresent[depth]);
  // predictSvm returns a label, not a decision value, so an exact comparison works. If the
  // machines disagree, the CU falls through to undecided.
  if (pA == -1.0 && pB == -1.0)
  {
    g_earlyTerminateCU = true;
    g_svmVerdictCounts[depth][SVM_COUNT_STOP_HERE]++;
    return SvmVerdict::StopHere;
  }
  if (pA == 1.0 && pB == 1.0 && otherModePossible)
  {
    g_svmVerdictCounts[depth][SVM_COUNT_SKIP_UNSPLIT]++;
    return SvmVerdict::SkipUnsplit;
  }
  g_svmVerdictCounts[depth][SVM_COUNT_UNDECIDED]++;
  return SvmVerdict::Undecided;
}

void svmPostIntraStep(const TComDataCU& bestCu, uint32_t depth, uint32_t codingIndex)
{
  TCOM_ASSERT(depth < SVM_NUM_DEPTHS);
  // Tested before the training branch, so a call for a CU without luma residual stores no record.
  if (bestCu.getCbf(0, COMPONENT_Y) == 0)
  {
    g_earlyTerminateCU = true;
    return;
  }
  // Already set when the offline machines said stop; such a CU is neither stored for training nor
  // shown to the online machine.
  if (g_earlyTerminateCU)
    return;
  const double record[SVM_NUM_ONLINE_FEATURES] = {bestCu.getTotalCost(), g_cuFeatures[1], double(bestCu.getTotalBits()),
                                                  g_cuFeatures[2]};
  if (isSvmTrainingPicture(codingIndex))
  {
    if (g_numSamplesWritten[depth] <= SVM_MAX_SAMPLES_PER_DEPTH)
    {
      const uint32_t slot = svmSlotOf(bestCu, depth);
      std::memcpy(g_sampleRecords[depth][slot], record, sizeof(record));
      g_sampleSlotUsed[depth][slot] = true;
    }
    return;
  }
  const svm_model* online = g_onlineSvmModels[depth];
  if (online != nullptr && predictSvm(online, record, SVM_NUM_ONLINE_FEATURES, g_onlineFeatureRange[depth],
                                      g_onlineFeaturePresent[depth]) == -1.0)
  {
    g_earlyTerminateCU = true;
    g_svmVerdictCounts[depth][SVM_COUNT_ONLINE_STOP]++;
  }
}

void svmWriteTrainingSamples(const TComDataCU& cu)
{
  const int label0 = cu.getWidth(0) == 64 ? -1 : 1;
  // Only a split CU has children with a final decision to label; an unsplit CTU yields just the
  // depth 0 sample.
  if (label0 == 1)
  {
    for (uint32_t p = 0; p < 4; p++)
    {
      const uint32_t q = 64 * p;
      const int label1 = cu.getWidth(q) == 32 ? -1 : 1;
      if (label1 == 1)
      {
        // The picks may coincide, so one or two of the four depth 2 children are visited: picks 1
        // and 3 visit two, 2 and 2 visit one.
        const uint32_t pickI = uint32_t(std::rand() % 4);
        const uint32_t pickJ = uint32_t(std::rand() % 4);
        for (uint32_t k = 0; k < 4; k++)
        {
          if (k != pickI && k != pickJ)
            continue;
          const uint32_t s = q + 16 * k;
          const int label2 = cu.getWidth(s) == 16 ? -1 : 1;
          if (label2 == 1)
          {
            for (uint32_t j = 0; j < 4; j++)
            {
              const uint32_t t = s + 4 * j;
              // A new random number is drawn for each j, so each child has its own chance of about
              // one in four and between none and four are written.
              if (uint32_t(std::rand() % 4) == j)
              {
                const bool unsplit = cu.getWidth(t) == 8 && cu.getPartitionSize(t) == SIZE_2Nx2N;
                // A depth 3 CU covers 4 partitions: t = 84 is slot 21.
                writeSample(3, t / 4, unsplit ? -1 : 1);
              }
            }
          }
          writeSample(2, s / 16, label2);
        }
      }
      writeSample(1, p, label1);
    }
  }
  writeSample(0, 0, label0);
}

void printSvmVerdictCounts()
{
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    const uint64_t* n = g_svmVerdictCounts[depth];
    std::printf("SVM verdicts depth %d: stop here %llu, skip unsplit %llu, undecided %llu, online stops %llu\n", depth,
                static_cast<unsigned long long>(n[SVM_COUNT_STOP_HERE]),
                static_cast<unsigned long long>(n[SVM_COUNT_SKIP_UNSPLIT]),
                static_cast<unsigned long long>(n[SVM_COUNT_UNDECIDED]),
                static_cast<unsigned long long>(n[SVM_COUNT_ONLINE_STOP]));
  }
}
