/*
 * Maps NAL unit types to short fixed names through a single switch, with no state and no
 * allocation.
 */
#include "NAL.h"

const char* getNalUnitTypeName(NalUnitType type)
{
  switch (type)
  {
  // In the slice names, _N marks a sub-layer non-reference picture and _R a reference picture of
  // its sub-layer.
  case NAL_UNIT_CODED_SLICE_TRAIL_N: return "TRAIL_N";
  case NAL_UNIT_CODED_SLICE_TRAIL_R: return "TRAIL_R";
  case NAL_UNIT_CODED_SLICE_TSA_N: return "TSA_N";
  case NAL_UNIT_CODED_SLICE_TSA_R: return "TSA_R";
  case NAL_UNIT_CODED_SLICE_STSA_N: return "STSA_N";
  case NAL_UNIT_CODED_SLICE_STSA_R: return "STSA_R";
  case NAL_UNIT_CODED_SLICE_RADL_N: return "RADL_N";
  case NAL_UNIT_CODED_SLICE_RADL_R: return "RADL_R";
  case NAL_UNIT_CODED_SLICE_RASL_N: return "RASL_N";
  case NAL_UNIT_CODED_SLICE_RASL_R: return "RASL_R";
  case NAL_UNIT_CODED_SLICE_BLA_W_LP: return "BLA_W_LP";
  case NAL_UNIT_CODED_SLICE_BLA_W_RADL: return "BLA_W_RADL";
  case NAL_UNIT_CODED_SLICE_BLA_N_LP: return "BLA_N_LP";
  case NAL_UNIT_CODED_SLICE_IDR_W_RADL: return "IDR_W_RADL";
  case NAL_UNIT_CODED_SLICE_IDR_N_LP: return "IDR_N_LP";
  case NAL_UNIT_CODED_SLICE_CRA: return "CRA";
  case NAL_UNIT_VPS: return "VPS";
  case NAL_UNIT_SPS: return "SPS";
  case NAL_UNIT_PPS: return "PPS";
  case NAL_UNIT_AUD: return "AUD";
  case NAL_UNIT_EOS: return "EOS";
  case NAL_UNIT_EOB: return "EOB";
  case NAL_UNIT_FILLER: return "FILLER";
  case NAL_UNIT_PREFIX_SEI: return "Prefix SEI";
  case NAL_UNIT_SUFFIX_SEI: return "Suffix SEI";
  // Catches any value not listed, so the result is never null. The names are string literals: they
  // stay valid for the whole run and must not be freed.
  default: return "UNK";
  }
}
