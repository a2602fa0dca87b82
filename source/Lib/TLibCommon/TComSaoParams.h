// Sample adaptive offset parameters of one CTU: the coded form (as decided and written), the
// resolved form (merges replaced, offsets scaled to sample units) and the cleared form.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

enum SaoParamMode : int32_t
{
  SAO_MODE_OFF = 0,
  SAO_MODE_NEW = 1,  // type, band start and offsets coded for this CTU
  SAO_MODE_MERGE = 2 // parameters of a neighbouring CTU; typeIdc is a SaoMergeSource
};

enum SaoMergeSource : int32_t
{
  SAO_MERGE_FROM_LEFT = 0,
  SAO_MERGE_FROM_ABOVE = 1
};

// sao_type_idx with the edge class of H.265 7.4.9.3.2 folded in.
enum SaoFilterType : int32_t
{
  SAO_EDGE_0 = 0, // left and right neighbours
  SAO_TYPE_START_EO = SAO_EDGE_0,
  SAO_EDGE_90 = 1,  // above and below
  SAO_EDGE_135 = 2, // above-left and below-right
  SAO_EDGE_45 = 3,  // above-right and below-left
  SAO_BAND = 4,
  SAO_TYPE_START_BO = SAO_BAND,
  SAO_TYPE_COUNT = 5
};

// Edge class = 2 + sign(c - a) + sign(c - b).
enum SaoEdgeClass : int32_t
{
  SAO_CLASS_EO_MINIMUM = 0,
  SAO_CLASS_EO_CONCAVE = 1,
  SAO_CLASS_EO_PLAIN = 2, // offset always 0
  SAO_CLASS_EO_CONVEX = 3,
  SAO_CLASS_EO_MAXIMUM = 4
};

constexpr int SAO_BAND_COUNT = 32; // band of sample s at bit depth B: s >> (B - 5)
constexpr int SAO_EDGE_CLASS_COUNT = 5;
constexpr int SAO_SIGNALLED_OFFSET_COUNT = 4; // offsets carrying values per component

// One component of one CTU. Edge types use offsets[0..4] by SaoEdgeClass (entry 2 is 0);
// the band type uses offsets[(auxInfo + k) % 32] for k = 0..3.
struct SaoComponentParam
{
  int32_t modeIdc = SAO_MODE_OFF; // SaoParamMode
  int32_t typeIdc = -1;           // SaoFilterType when new, SaoMergeSource when merged, -1 cleared
  int32_t auxInfo = -1;           // first band of the band type (0..31), -1 cleared
  int32_t offsets[SAO_BAND_COUNT] = {};

  void clear();
};

// Indexed by ColourComponent; with 4:0:0 only the luma record is read.
struct SaoCtuParams
{
  SaoComponentParam components[MAX_NUM_COMPONENT];

  void clear();
  SaoComponentParam& operator[](ColourComponent compId) { return components[compId]; }
  const SaoComponentParam& operator[](ColourComponent compId) const { return components[compId]; }
};
