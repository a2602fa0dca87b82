/*
 * Derives the log2 transform coefficient range from bit depth and extended precision.
 */
#include "TLibCommon/TComSPS.h"

#include <algorithm>

int TComSPS::getMaxLog2TrDynamicRange(ChannelKind kind) const
{
  return m_spsRangeExtension.getExtendedPrecisionProcessingFlag() ? std::max(15, m_bitDepths[kind] + 6) : 15;
}
