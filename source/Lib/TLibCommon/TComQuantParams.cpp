/*
 * Turns a CU's QP into the value the quantiser works with, split into quotient and remainder by 6.
 * fromCodingUnit gathers the QP, the bit-depth offset and, for chroma, the summed offsets from CU,
 * slice, SPS and PPS, then hands them to the constructor, which maps chroma through the table. The
 * CU must already have its slice, and the slice its SPS and PPS, since those pointers are
 * dereferenced unchecked.
 */
#include "TLibCommon/TComQuantParams.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

const uint8_t g_aucChromaQpMapping[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_SIZE] = {
    // 4:0:0
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // 4:2:0 (H.265 Table 8-10)
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
     20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 29, 30, 31, 32, 33, 33, 34, 34, 35, 35,
     36, 36, 37, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
    // 4:2:2
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
     20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
     40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 51, 51, 51, 51, 51, 51},
    // 4:4:4
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
     20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
     40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 51, 51, 51, 51, 51, 51}};

int mapChromaQp(int qp, ChromaFormatIdc chromaFormat)
{
  return g_aucChromaQpMapping[chromaFormat][Clip3(0, CHROMA_QP_MAPPING_SIZE - 1, qp)];
}

QuantParams::QuantParams(int qp, bool chroma, int qpBdOffset, int chromaQpOffset, ChromaFormatIdc chromaFormat)
{
  if (!chroma)
  {
    iQp = qp + qpBdOffset;
  }
  else
  {
    // The lower bound keeps iQp at 0 or more, the upper one keeps t inside the table.
    const int t = Clip3(-qpBdOffset, CHROMA_QP_MAPPING_SIZE - 1, qp + chromaQpOffset);
    // Negative indices bypass the table, whose lookup would clip them to 0. With qpBdOffset 12, t
    // = -3 gives 9, while t = 35 in 4:2:0 gives 33 + 12 = 45, so iQpDiv6 is 7 and iQpMod6 is 3.
    iQp = (t < 0 ? t : mapChromaQp(t, chromaFormat)) + qpBdOffset;
  }
  iQpDiv6 = iQp / 6;
  iQpMod6 = iQp % 6;
}

QuantParams QuantParams::fromCodingUnit(const TComDataCU& cu, ColourComponent compId)
{
  const TComSlice& slice = *cu.getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  int chromaQpOffset = 0;
  if (isChromaComponent(compId))
  {
    const TComChromaQpAdj& adj = pps.getPpsRangeExtension().getChromaQpOffsetListEntry(cu.getChromaQpAdj(0));
    chromaQpOffset = pps.getQpOffset(compId) + slice.getSliceChromaQpDelta(compId) +
                     (compId == COMPONENT_Cb ? adj.iCbOffset : adj.iCrOffset);
  }
  return QuantParams(cu.getQP(0), isChromaComponent(compId), sps.getQpBDOffset(toChannelKind(compId)), chromaQpOffset,
                     cu.getChromaFormat());
}
