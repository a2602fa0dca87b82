// Writing a decided CTU as coding_quadtree() / coding_unit() syntax (H.265 7.3.8.4-7.3.8.5) and
// the Hadamard intra cost estimate of rate control.
#include "TEncCu.h"

#include "TEncEntropy.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPPSRExt.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <cstdlib>

// Arms both one-shot flags for the first CU, then descends from partition 0 at depth 0. The flags
// are members because they must outlive single CUs: xWriteCU sets them again where a new
// quantisation group starts, and encodeCuResidual() clears them by reference once the value has
// been coded.
void TEncCu::writeCtu(TComDataCU* ctu)
{
  m_encodeDeltaQp = ctu->getSlice()->getPPS()->getUseDQP();
  m_codeChromaQpAdj = ctu->getSlice()->getUseChromaQpAdj();
  xWriteCU(ctu, 0, 0);
}

void TEncCu::xWriteCU(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth)
{
  const TComSlice& slice = *ctu->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  const uint32_t raster = g_auiZOrderToRaster[absPartIdx];
  const uint32_t x = ctu->getCUPelX() + g_auiRasterToLumaPosX[raster];
  const uint32_t y = ctu->getCUPelY() + g_auiRasterToLumaPosY[raster];
  const uint32_t picWidth = uint32_t(sps.getPicWidthInLumaSamples());
  const uint32_t picHeight = uint32_t(sps.getPicHeightInLumaSamples());
  // A CU ending exactly on the picture edge is not a boundary CU. With a width of 416, a 64 wide
  // CU at x = 384 ends at 448, so its split is implied and no flag is written; its 32 wide child
  // ends at 416 and codes its own flag.
  const bool boundary =
      x + (sps.getMaxCUWidth() >> depth) > picWidth || y + (sps.getMaxCUHeight() >> depth) > picHeight;
  if (!boundary)
  {
    m_entropyCoder->encodeSplitCuFlag(ctu, absPartIdx, depth);
  }

  const uint32_t chromaQpAdjDepth = pps.getPpsRangeExtension().getDiffCuChromaQpOffsetDepth();
  if ((depth < ctu->getDepth(absPartIdx) && depth < uint32_t(sps.getLog2DiffMaxMinCodingBlockSize())) || boundary)
  {
    // Equality matters: the CUs below this depth share one group, so the flag is set once here and
    // not again by the leaf test further down, which covers CUs at least as large as a group.
    if (depth == pps.getMaxCuDQPDepth() && pps.getUseDQP())
    {
      m_encodeDeltaQp = true;
    }
    if (depth == chromaQpAdjDepth && slice.getUseChromaQpAdj())
    {
      m_codeChromaQpAdj = true;
    }
    // Partitions in one child: with 256 per CTU at depth 1, 256 >> 2 is 64, so the children start
    // 16 apart.
    const uint32_t quarter = (ctu->getPic()->getNumPartitionsInCtu() >> (2 * depth)) / 4;
    for (uint32_t q = 0; q < 4; q++)
    {
      const uint32_t sub = absPartIdx + q * quarter;
      const uint32_t subRaster = g_auiZOrderToRaster[sub];
      // A child that starts outside the picture has no syntax at all, so only its first sample is
      // tested; one that merely crosses the edge is entered and splits further.
      if (ctu->getCUPelX() + g_auiRasterToLumaPosX[subRaster] < picWidth &&
          ctu->getCUPelY() + g_auiRasterToLumaPosY[subRaster] < picHeight)
      {
        xWriteCU(ctu, sub, depth + 1);
      }
    }
    return;
  }

  if (depth <= pps.getMaxCuDQPDepth() && pps.getUseDQP())
  {
    m_encodeDeltaQp = true;
  }
  if (depth <= chromaQpAdjDepth && slice.getUseChromaQpAdj())
  {
    m_codeChromaQpAdj = true;
  }
  if (pps.getTransquantBypassEnabledFlag())
  {
    m_entropyCoder->encodeTransquantBypassFlag(ctu, absPartIdx);
  }
  m_entropyCoder->encodeCuSkipFlag(ctu, absPartIdx);
  // A skipped CU has a merge index but no residual. Armed flags stay armed, so a later CU of the
  // same group can still carry the QP delta.
  if (ctu->getSkipFlag(absPartIdx))
  {
    m_entropyCoder->encodePuMergeIdx(ctu, absPartIdx);
    xFinishCU(ctu, absPartIdx);
    return;
  }
  m_entropyCoder->encodePredModeFlag(ctu, absPartIdx);
  m_entropyCoder->encodePartMode(ctu, absPartIdx, depth);
  if (ctu->isIntra(absPartIdx) && ctu->getPartitionSize(absPartIdx) == SIZE_2Nx2N)
  {
    m_entropyCoder->encodePcmBlock(ctu, absPartIdx);
    // PCM samples replace both prediction and residual, so the CU ends here. xFinishCU must still
    // run on this exit, as on each leaf exit.
    if (ctu->getIPCMFlag(absPartIdx))
    {
      xFinishCU(ctu, absPartIdx);
      return;
    }
  }
  m_entropyCoder->encodePredictionInfo(ctu, absPartIdx);
  m_entropyCoder->encodeCuResidual(ctu, absPartIdx, depth, m_encodeDeltaQp, m_codeChromaQpAdj);
  xFinishCU(ctu, absPartIdx);
}

// Writes end_of_slice_segment_flag after the CU that completes its CTU; earlier CUs write nothing.
void TEncCu::xFinishCU(TComDataCU* ctu, uint32_t absPartIdx)
{
  if (!ctu->reachesCtuEnd(absPartIdx))
  {
    return;
  }
  // The 1 of the segment's last CTU is written by the slice encoder.
  const uint32_t ctuTsAddr = ctu->getPic()->getSymbolStore()->getCtuRsToTs(ctu->getCtuRsAddr());
  // The end address is exclusive and in tile scan, hence the conversion and the + 1: with an end
  // of 10, the CTU at address 9 writes no 0 here.
  if (ctu->getSlice()->getSliceSegmentCurEndCtuTsAddr() != ctuTsAddr + 1)
  {
    m_entropyCoder->encodeTerminatingFlag(0);
  }
}

// Adds up the cost of whole 8x8 blocks of the source picture. Remainders are dropped: a width of
// 20 counts 16 columns, and a side below 8 gives 0.
int TEncCu::estimateIntraCtuSatd(TComDataCU* ctu, int width, int height) const
{
  const TComPicYuv& source = *ctu->getPic()->getOriginalYuv();
  const int stride = source.getStride(COMPONENT_Y);
  const Sample* origin = source.getPlaneOrigin(COMPONENT_Y) + int(ctu->getCUPelY()) * stride + int(ctu->getCUPelX());
  int cost = 0;
  for (int y = 0; y + 8 <= height; y += 8)
  {
    for (int x = 0; x + 8 <= width; x += 8)
    {
      cost += xSatd8x8(origin + y * stride + x, stride);
    }
  }
  return cost;
}

int TEncCu::xSatd8x8(const Sample* samples, int stride)
{
  int32_t block[8][8];
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      block[y][x] = samples[y * stride + x];
    }
  }
  // Unnormalised 8-point Hadamard butterflies, on the rows and then on the columns; the row
  // order of the matrix is irrelevant to the sum of magnitudes.
  for (int pass = 0; pass < 2; pass++)
  {
    for (int line = 0; line < 8; line++)
    {
      int32_t v[8];
      for (int i = 0; i < 8; i++)
      {
        v[i] = pass == 0 ? block[line][i] : block[i][line];
      }
      // Spans 4, 2 and 1 pair entries whose index differs in that one bit, such as 0 with 4, then
      // 0 with 2, then 0 with 1, so the transform works in place.
      for (int span = 4; span >= 1; span /= 2)
      {
        for (int i = 0; i < 8; i++)
        {
          if ((i & span) == 0)
          {
            const int32_t a = v[i];
            const int32_t b = v[i + span];
            v[i] = a + b;
            v[i + span] = a - b;
          }
        }
      }
      for (int i = 0; i < 8; i++)
      {
        (pass == 0 ? block[line][i] : block[i][line]) = v[i];
      }
    }
  }
  int32_t sum = 0;
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      sum += std::abs(block[y][x]);
    }
  }
  // The DC term is the plain sum of the 64 samples; without it a flat block costs 0 whatever its
  // brightness. A lone sample of 16 gives 64 magnitudes of 16, so 1024 - 16 = 1008 and a result of
  // 252.
  sum -= std::abs(block[0][0]);
  return (sum + 2) >> 2;
}
