// Shared value types, enumerations and limits of every coding layer. The numeric values are
// stored in coding-unit arrays and several reach the bitstream, so they are fixed.
#pragma once

#include <cstdint>

using Sample = int16_t;      // picture and block samples, residuals, interpolation intermediates
using Coefficient = int32_t; // transform coefficients

enum ColourComponent : int
{
  COMPONENT_Y = 0,
  COMPONENT_Cb = 1,
  COMPONENT_Cr = 2,
  MAX_NUM_COMPONENT = 3
};

enum ChannelKind : int
{
  CHANNEL_LUMA = 0,
  CHANNEL_CHROMA = 1,
  NUM_CHANNEL_TYPES = 2
};

// Values equal chroma_format_idc.
enum ChromaFormatIdc : int
{
  CHROMA_400 = 0,
  CHROMA_420 = 1,
  CHROMA_422 = 2,
  CHROMA_444 = 3,
  NUM_CHROMA_FORMAT = 4
};

// The order of part_mode for inter CUs; the count is the reset value of CU arrays.
enum PartitionSize : int
{
  SIZE_2Nx2N = 0,
  SIZE_2NxN = 1,
  SIZE_Nx2N = 2,
  SIZE_NxN = 3,
  SIZE_2NxnU = 4,
  SIZE_2NxnD = 5,
  SIZE_nLx2N = 6,
  SIZE_nRx2N = 7,
  NUMBER_OF_PART_SIZES = 8
};

enum PredictionMode : int
{
  MODE_INTER = 0,
  MODE_INTRA = 1,
  NUMBER_OF_PREDICTION_MODES = 2
};

// Values equal slice_type.
enum SliceType : int
{
  B_SLICE = 0,
  P_SLICE = 1,
  I_SLICE = 2
};

enum RefPicList : int
{
  REF_PIC_LIST_0 = 0,
  REF_PIC_LIST_1 = 1,
  NUM_REF_PIC_LIST_01 = 2
};

// Residual DPCM direction; DPCM_UNSET marks a partition whose mode has not been chosen.
enum DpcmMode : int
{
  DPCM_OFF = 0,
  DPCM_HORIZONTAL = 1,
  DPCM_VERTICAL = 2,
  DPCM_UNSET = 3
};

// Conversion between the file's colour planes and the coded ones (input, output and PSNR).
enum ColourSpaceConversion : int
{
  UNCHANGED = 0,
  YCbCrtoYCrCb = 1,
  YCbCrtoYYY = 2,
  RGBtoGBR = 3,
  NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS = 4
};

// nal_unit_type values; the reserved ones are never produced.
enum NalUnitType : int
{
  NAL_UNIT_CODED_SLICE_TRAIL_N = 0,
  NAL_UNIT_CODED_SLICE_TRAIL_R = 1,
  NAL_UNIT_CODED_SLICE_TSA_N = 2,
  NAL_UNIT_CODED_SLICE_TSA_R = 3,
  NAL_UNIT_CODED_SLICE_STSA_N = 4,
  NAL_UNIT_CODED_SLICE_STSA_R = 5,
  NAL_UNIT_CODED_SLICE_RADL_N = 6,
  NAL_UNIT_CODED_SLICE_RADL_R = 7,
  NAL_UNIT_CODED_SLICE_RASL_N = 8,
  NAL_UNIT_CODED_SLICE_RASL_R = 9,
  NAL_UNIT_CODED_SLICE_BLA_W_LP = 16,
  NAL_UNIT_CODED_SLICE_BLA_W_RADL = 17,
  NAL_UNIT_CODED_SLICE_BLA_N_LP = 18,
  NAL_UNIT_CODED_SLICE_IDR_W_RADL = 19,
  NAL_UNIT_CODED_SLICE_IDR_N_LP = 20,
  NAL_UNIT_CODED_SLICE_CRA = 21,
  NAL_UNIT_VPS = 32,
  NAL_UNIT_SPS = 33,
  NAL_UNIT_PPS = 34,
  NAL_UNIT_AUD = 35,
  NAL_UNIT_EOS = 36,
  NAL_UNIT_EOB = 37,
  NAL_UNIT_FILLER = 38,
  NAL_UNIT_PREFIX_SEI = 39,
  NAL_UNIT_SUFFIX_SEI = 40,
  NAL_UNIT_NONE = 64 // no NAL unit type (initial associated-IRAP type of a slice)
};

// Intra prediction mode numbers; luma modes are 0 to 34.
constexpr uint32_t PLANAR_IDX = 0;
constexpr uint32_t INTRA_DC_IDX = 1;
constexpr uint32_t INTRA_HOR_IDX = 10;
constexpr uint32_t INTRA_VER_IDX = 26;
constexpr uint32_t NUM_INTRA_LUMA_MODES = 35;
constexpr uint32_t INTRA_DERIVED_CHROMA_IDX = 36; // chroma mode taken from the luma partition

// One component's block inside a transform unit, in samples of that component, relative to
// the CU's top-left sample of the component.
struct TComRect
{
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x0 = 0;
  uint32_t y0 = 0;
};
