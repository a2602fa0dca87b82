#include "TLibCommon/TComCoeffContexts.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

#include <cstdlib>
#include <iostream>

namespace
{
bool rightGroupCoded(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide)
{
  return groupX + 1 < groupsWide && groupFlags[groupY * groupsWide + groupX + 1] != 0;
}

bool belowGroupCoded(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                     uint32_t groupsHigh)
{
  return groupY + 1 < groupsHigh && groupFlags[(groupY + 1) * groupsWide + groupX] != 0;
}

// Context within the group by the coded neighbour groups (H.265 9.3.4.2.5).
int xSigCtxInGroup(int patternSigCtx, int posXInGroup, int posYInGroup)
{
  switch (patternSigCtx)
  {
  case 0:
  {
    const int diagonal = posXInGroup + posYInGroup;
    return diagonal >= 3 ? 0 : (diagonal > 0 ? 1 : 2);
  }
  case 1: return posYInGroup >= 2 ? 0 : (posYInGroup == 1 ? 1 : 2);
  case 2: return posXInGroup >= 2 ? 0 : (posXInGroup == 1 ? 1 : 2);
  case 3: return 2;
  default:
    std::cerr << "ERROR: Invalid patternSigCtx \"" << patternSigCtx << "\" in getSigCtxInc" << std::endl;
    std::exit(1);
  }
}
} // namespace

void deriveTuCodingParameters(TUCodingParameters& params, TComTU& tu, ColourComponent compId)
{
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  const int log2Width = g_aucConvertToBit[width] + 2;
  const int log2Height = g_aucConvertToBit[height] + 2;
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComDataCU* cu = tu.getCu();

  params.scanType = cu->coefficientScanIndex(absPartIdx, width, height, compId);
  params.groupsWide = width >> 2;
  params.groupsHigh = height >> 2;
  params.positionScan = g_scanOrderTables[SCAN_GROUPED_4x4][params.scanType][log2Width][log2Height];
  params.groupScan = g_scanOrderTables[SCAN_UNGROUPED][params.scanType][g_aucConvertToBit[params.groupsWide * 4]]
                                      [g_aucConvertToBit[params.groupsHigh * 4]];

  const ChannelKind chType = toChannelKind(compId);
  const bool singleContext = cu->getSlice()->getSPS()->getSpsRangeExtension().getTransformSkipContextEnabledFlag() &&
                             (cu->getCUTransquantBypass(absPartIdx) || cu->getTransformSkip(absPartIdx, compId) != 0);
  if (singleContext)
  {
    params.firstSigCtx = g_auiSigCtxSetStart[chType][3];
  }
  else if (width == 4 && height == 4)
  {
    params.firstSigCtx = g_auiSigCtxSetStart[chType][0];
  }
  else if (width == 8 && height == 8)
  {
    params.firstSigCtx =
        g_auiSigCtxSetStart[chType][1] + (params.scanType != SCAN_DIAGONAL ? g_auiSigCtxNonDiag8x8Offset[chType] : 0);
  }
  else
  {
    params.firstSigCtx = g_auiSigCtxSetStart[chType][2];
  }
}

int getSigCtxInc(int patternSigCtx, const TUCodingParameters& params, int scanPosition, int log2BlockWidth,
                 int log2BlockHeight, ChannelKind chType)
{
  if (params.firstSigCtx == g_auiSigCtxSetStart[chType][3])
  {
    return params.firstSigCtx;
  }

  const uint32_t rasterPosition = params.positionScan[scanPosition];
  const int posY = static_cast<int>(rasterPosition >> log2BlockWidth);
  const int posX = static_cast<int>(rasterPosition) - (posY << log2BlockWidth);

  // The DC context is 0 in every set.
  if (posX + posY == 0)
  {
    return 0;
  }
  if (log2BlockWidth == 2 && log2BlockHeight == 2)
  {
    return params.firstSigCtx + g_auiSigCtxMap4x4[(posY << 2) + posX];
  }

  const int cnt = xSigCtxInGroup(patternSigCtx, posX & 3, posY & 3);
  const int groupOffset = ((posX >> 2) + (posY >> 2)) > 0 ? g_auiSigCtxNotFirstGroupOffset[chType] : 0;
  return params.firstSigCtx + groupOffset + cnt;
}

uint32_t sigGroupNeighbourPattern(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                                  uint32_t groupsHigh)
{
  if (groupsWide <= 1 && groupsHigh <= 1)
  {
    return 0;
  }
  const uint32_t right = rightGroupCoded(groupFlags, groupX, groupY, groupsWide) ? 1 : 0;
  const uint32_t below = belowGroupCoded(groupFlags, groupX, groupY, groupsWide, groupsHigh) ? 1 : 0;
  return right + 2 * below;
}

uint32_t sigGroupContext(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                         uint32_t groupsHigh)
{
  return rightGroupCoded(groupFlags, groupX, groupY, groupsWide) ||
                 belowGroupCoded(groupFlags, groupX, groupY, groupsWide, groupsHigh)
             ? 1
             : 0;
}
