// QP of one component of a CU as the quantiser uses it, and the chroma QP mapping (H.265
// Table 8-10 for 4:2:0).
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

class TComDataCU;

constexpr int CHROMA_QP_MAPPING_SIZE = 58; // QP indices 0..57

// [ChromaFormatIdc][QP index]: QpC; 4:0:0 all zero, 4:2:2 and 4:4:4 min(index, 51).
extern const uint8_t g_aucChromaQpMapping[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_SIZE];

// The mapping entry at clip(0, 57, qp).
int mapChromaQp(int qp, ChromaFormatIdc chromaFormat);

struct QuantParams
{
  QuantParams() = default;
  // qp is the luma-based QP (without the bit-depth offset); for chroma the offset is the sum
  // of the PPS, slice and CU chroma QP offsets of the component.
  QuantParams(int qp, bool chroma, int qpBdOffset, int chromaQpOffset, ChromaFormatIdc chromaFormat);

  // From the CU's QP and chroma QP adjustment at its first partition.
  static QuantParams fromCodingUnit(const TComDataCU& cu, ColourComponent compId);

  int iQp = 0; // with the bit-depth QP offset, 0 or more
  int iQpDiv6 = 0;
  int iQpMod6 = 0;
};
