/*
 * Works out how a transform unit's coefficients are scanned and which contexts its significance
 * and group flags use. deriveTuCodingParameters fills the record that getSigCtxInc reads for a
 * coefficient, and sigGroupNeighbourPattern supplies the pattern argument of that call. The group
 * functions look right and below, so the flags of those neighbours must be settled before the
 * current group is handled.
 */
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
  // The edge test comes first: without it, a group in the last column would read the first flag of
  // the next row. Beyond the edge counts as not coded.
  return groupX + 1 < groupsWide && groupFlags[groupY * groupsWide + groupX + 1] != 0;
}

bool belowGroupCoded(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                     uint32_t groupsHigh)
{
  return groupY + 1 < groupsHigh && groupFlags[(groupY + 1) * groupsWide + groupX] != 0;
}

} // namespace

void deriveTuCodingParameters(TUCodingParameters& params, TComTU& tu, ColourComponent compId)
{
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  // The table holds log2 of the size minus 2, so a width of 16 gives 2 + 2 = 4.
  const int log2Width = g_aucConvertToBit[width] + 2;
  const int log2Height = g_aucConvertToBit[height] + 2;
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComDataCU* cu = tu.getCu();

  params.scanType = cu->coefficientScanIndex(absPartIdx, width, height, compId);
  params.groupsWide = width >> 2;
  params.groupsHigh = height >> 2;
  params.positionScan = g_scanOrderTables[SCAN_GROUPED_4x4][params.scanType][log2Width][log2Height];
  // Indexed by log2 of the group counts: groupsWide * 4 is the width again, so a 16-wide TU looks
  // up 2 for its 4 groups.
  params.groupScan = g_scanOrderTables[SCAN_UNGROUPED][params.scanType][g_aucConvertToBit[params.groupsWide * 4]]
                                      [g_aucConvertToBit[params.groupsHigh * 4]];

  const ChannelKind chType = toChannelKind(compId);
  const bool singleContext = cu->getSlice()->getSPS()->getSpsRangeExtension().getTransformSkipContextEnabledFlag() &&
                             (cu->getCUTransquantBypass(absPartIdx) || cu->getTransformSkip(absPartIdx, compId) != 0);
  if (singleContext)
  {
    // getSigCtxInc recognises the single-context mode by comparing firstSigCtx with this start, so
    // no other branch may yield the same value.
    params.firstSigCtx = g_auiSigCtxSetStart[chType][3];
  }
  else if (width == 4 && height == 4)
  {
    params.firstSigCtx = g_auiSigCtxSetStart[chType][0];
  }
  else if (width == 8 && height == 8)
  {
    // Luma starts at 9 for a diagonal scan and at 9 + 6 = 15 otherwise; chroma stays at 9.
    params.firstSigCtx =
        g_auiSigCtxSetStart[chType][1] + (params.scanType != SCAN_DIAGONAL ? g_auiSigCtxNonDiag8x8Offset[chType] : 0);
  }
  else
  {
    params.firstSigCtx = g_auiSigCtxSetStart[chType][2];
  }
}

void reportInvalidPatternSigCtx(int patternSigCtx)
{
  std::cerr << "ERROR: Invalid patternSigCtx \"" << patternSigCtx << "\" in getSigCtxInc" << std::endl;
  std::exit(1);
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
