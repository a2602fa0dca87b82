// Transform and quantisation of transform-unit components: the forward and inverse drivers,
// quantisation with sign data hiding, RDOQ, dequantisation (H.265 8.6.2-8.6.3), residual DPCM,
// cross-component prediction, the scaling tables and adaptive QP selection statistics.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComCoeffBitEstimates.h"
#include "TLibCommon/TComCoeffContexts.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComScalingList.h"
#include "TLibCommon/TComSignHiding.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <memory>
#include <vector>

class TComDataCU;
class TComSlice;
class TComTU;
class TComYuv;

constexpr int MAX_TU_SIZE = 32;
constexpr int MAX_TU_COEFFS = MAX_TU_SIZE * MAX_TU_SIZE;
constexpr int MAX_TU_GROUPS = MAX_TU_COEFFS / 16;
constexpr int SCALING_LIST_REM_NUM = 6;
constexpr int AQS_LEVEL_RANGE = 30; // adaptive QP selection: level classes 1..30
constexpr int AQS_PRECISION = 7;    // extra bits of the adaptive coefficients
constexpr int AQS_SAMPLE_THRESHOLD = 120;
constexpr int QP_TABLE_SIZE = 52;

// Scaling-list type 0..5 of a component of an intra (0..2) or inter (3..5) CU.
constexpr uint32_t scalingListTypeOf(bool intra, ColourComponent compId)
{
  return uint32_t(compId) + (intra ? 0u : 3u);
}

class TComTrQuant
{
public:
  TComTrQuant();
  ~TComTrQuant();
  TComTrQuant(const TComTrQuant&) = delete;
  TComTrQuant& operator=(const TComTrQuant&) = delete;

  void configure(uint32_t maxTrSize, bool useRdoq, bool useRdoqTransformSkip, bool useSelectiveRdoq, bool encoder,
                 bool useTransformSkipFast, bool useAdaptQpSelect);
  uint32_t getMaxTrSize() const { return m_uiMaxTrSize; }
  bool getUseRdoq() const { return m_bUseRdoq; }
  bool getUseRdoqTransformSkip() const { return m_bUseRdoqTs; }
  bool getUseSelectiveRdoq() const { return m_bUseSelectiveRdoq; }
  bool getUseTransformSkipFast() const { return m_bUseTransformSkipFast; }
  bool getUseAdaptQpSelect() const { return m_bUseAdaptQpSelect; }

  // Transforms and dequantisation run on the kernels of table (the plain table until one is set);
  // the table must outlive this object.
  void setKernelTable(const TComKernelTable& table) { m_pcKernels = &table; }

  // Dequantises count levels with per-position factors (or one flat factor): the plain kernel.
  static void dequantiseBlock(const Coefficient* levels, Coefficient* coeff, uint32_t count, const int32_t* factors,
                              int32_t flatFactor, int rightShift, int maxDynamicRange);

  // lambdas holds one lambda per colour component.
  void setComponentLambdas(const double* lambdas);
  void useComponentLambda(ColourComponent compId) { m_dLambda = m_adLambdas[compId]; }
  double getLambda() const { return m_dLambda; }

  // Filled by the CABAC coder from its contexts before RDOQ runs.
  CoeffBitEstimates* getBitEstimates() { return m_pcEstBitsSbac.get(); }

  void enableScalingLists(bool enabled) { m_bScalingListEnabled = enabled; }
  bool getScalingListEnabled() const { return m_bScalingListEnabled; }

  // Drivers. levels hold width x height values of the component's rectangle in raster order;
  // arlCoeff receives the adaptive-QP-selection coefficients. The forward driver writes the
  // coded-block flags and explicit-RDPCM modes of the component over the TU's partitions.
  void forwardTransformAndQuantise(TComTU& tu, ColourComponent compId, const Sample* residual, uint32_t stride,
                                   Coefficient* levels, Coefficient* arlCoeff, uint32_t& absSum, const QuantParams& qp);
  // Recursive for the non-square rectangles of 4:2:2 chroma.
  void dequantiseAndInverseTransform(TComTU& tu, ColourComponent compId, Sample* residual, uint32_t stride,
                                     const Coefficient* levels, const QuantParams& qp);
  // Reconstructs the residual of the whole transform tree below tu for one component.
  void inverseTransformTree(ColourComponent compId, TComYuv& residual, TComTU& tu);

  // Residual DPCM of transform-skipped or bypassed TUs (implicit for intra, explicit for inter).
  void forwardRdpcm(TComTU& tu, ColourComponent compId, const Sample* residual, uint32_t stride, const QuantParams& qp,
                    Coefficient* levels, uint32_t& absSum, DpcmMode& mode);
  void inverseRdpcm(TComTU& tu, ColourComponent compId, Sample* residual, uint32_t stride);
  // Forward: target = chroma - (alpha x luma') >> 3; reverse: target = clip(chroma + ...),
  // luma' being the luma residual scaled to the chroma bit depth.
  static void applyCrossComponentResidual(TComTU& tu, ColourComponent compId, const Sample* lumaResidual,
                                          const Sample* chromaResidual, Sample* target, int width, int height,
                                          int lumaStride, int chromaStride, int targetStride, bool reverse);

  // Makes the parity of every group whose significant positions span SIGN_HIDING_DISTANCE or
  // more carry the sign of its first significant level, changing one level by one. errors are
  // the quantisation errors of quantiseCoefficients per raster position.
  static void hideSignBits(Coefficient* levels, const Coefficient* coeff, const int32_t* errors,
                           const TUCodingParameters& params, int maxDynamicRange);

  // Coded-group contexts.
  static uint32_t sigGroupNeighbourPattern(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY,
                                           uint32_t groupsWide, uint32_t groupsHigh)
  {
    return ::sigGroupNeighbourPattern(groupFlags, groupX, groupY, groupsWide, groupsHigh);
  }
  static uint32_t sigGroupContext(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                                  uint32_t groupsHigh)
  {
    return ::sigGroupContext(groupFlags, groupX, groupY, groupsWide, groupsHigh);
  }

  // Adaptive QP selection.
  void resetAdaptiveQpDeltas();
  void clearLevelStatistics();
  void updateAdaptiveQpDelta(const TComSlice& slice);
  int adaptiveQpDelta(int baseQp) const { return m_aiQpDelta[baseQp]; }
  int32_t* levelCounts() { return m_aiLevelCounts; }
  double* levelSums() { return m_adLevelSums; }

  // Scaling tables, indexed by size id s (0..3 for 4x4..32x32), scaling-list type and QP
  // remainder r.
  void allocateScalingTables();
  void releaseScalingTables();
  void applyScalingLists(const TComScalingList& scalingList, const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES],
                         const int bitDepths[NUM_CHANNEL_TYPES]);
  void applyFlatScaling(const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES], const int bitDepths[NUM_CHANNEL_TYPES]);
  void rebuildDequantTables(const TComScalingList& scalingList);
  const int32_t* getQuantTable(uint32_t list, uint32_t rem, uint32_t sizeId) const
  {
    return m_quantTables[sizeId][list][rem].data();
  }
  const int32_t* getDequantTable(uint32_t list, uint32_t rem, uint32_t sizeId) const
  {
    return m_dequantTables[sizeId][list][rem].data();
  }
  const double* getErrorScaleTable(uint32_t list, uint32_t sizeId, uint32_t rem) const
  {
    return m_errorScaleTables[sizeId][list][rem].data();
  }
  const double* getFlatErrorScaleAddr(uint32_t list, uint32_t sizeId, uint32_t rem) const
  {
    return &m_adFlatErrorScale[sizeId][list][rem];
  }
  bool usesScalingList(uint32_t width, uint32_t height, bool transformSkip) const
  {
    return m_bScalingListEnabled && (!transformSkip || (width == 4 && height == 4));
  }

private:
  // Quantisation (TComTrQuantQuant.cpp).
  // maxDynamicRange - bitDepth - log2(height), at least 0 for transform skip with extended
  // precision.
  static int xQuantTransformShift(const TComTU& tu, ColourComponent compId);
  void xQuantiseCoefficients(TComTU& tu, const Coefficient* coeff, Coefficient* levels, Coefficient* arlCoeff,
                             uint32_t& absSum, ColourComponent compId, const QuantParams& qp);
  bool xRdoqWorthwhile(TComTU& tu, const Coefficient* coeff, ColourComponent compId, const QuantParams& qp) const;
  void xDequantiseCoefficients(TComTU& tu, const Coefficient* levels, Coefficient* coeff, ColourComponent compId,
                               const QuantParams& qp) const;
  void xQuantiseSkipSample(TComTU& tu, ColourComponent compId, int32_t difference, Coefficient* levels,
                           uint32_t position, const QuantParams& qp, bool halfRounding) const;
  void xDequantiseSkipSample(TComTU& tu, ColourComponent compId, Coefficient level, Sample& reconstructed,
                             const QuantParams& qp, uint32_t position) const;

  // RDOQ (TComTrQuantRdoq.cpp).
  void xRdoQuantise(TComTU& tu, const Coefficient* coeff, Coefficient* levels, Coefficient* arlCoeff, uint32_t& absSum,
                    ColourComponent compId, const QuantParams& qp);
  // triedRates[i] receives the rate of level maxLevel - i for each level it tries (maxLevel, and
  // maxLevel - 1 when that is above 0).
  uint32_t xBestLevelForCoefficient(double& codedCost, double costZero, double& sigCost, int64_t scaledMagnitude,
                                    uint32_t maxLevel, uint32_t sigCtx, uint32_t greater1Ctx, uint32_t greater2Ctx,
                                    uint32_t riceParam, uint32_t c1Idx, uint32_t c2Idx, int qBits, double errorScale,
                                    bool isLast, bool limitedPrefix, int maxDynamicRange,
                                    int32_t (&triedRates)[2]) const;
  int32_t xLevelRate(uint32_t level, uint32_t greater1Ctx, uint32_t greater2Ctx, uint32_t riceParam, uint32_t c1Idx,
                     uint32_t c2Idx, bool limitedPrefix, int maxDynamicRange) const;
  // Whether RDOQ's half-step rounding gives every coefficient level zero.
  static bool xAllLevelsRoundToZero(const Coefficient* coeff, uint32_t count, const int32_t* factors,
                                    int32_t flatFactor, int qBits, int64_t magnitudeLimit,
                                    LargestMagnitudeKernel largestMagnitude);
  double xRateSigGroupFlag(uint32_t bin, uint32_t ctx) const;
  double xRateSigFlag(uint32_t bin, uint32_t ctx) const;
  double xRateLastPosition(uint32_t x, uint32_t y, ColourComponent compId) const;
  double xBitsToCost(double rate) const { return rate * m_dLambda; }
  static constexpr int32_t xBypassBinRate() { return 32768; }

  // Transforms (TComTrQuant.cpp).
  void xForwardTransform(int bitDepth, bool useDst, const Sample* residual, uint32_t stride, Coefficient* coeff,
                         int width, int height, int maxDynamicRange) const;
  void xInverseTransform(int bitDepth, bool useDst, const Coefficient* coeff, Sample* residual, uint32_t stride,
                         int width, int height, int maxDynamicRange) const;
  static void xForwardTransformSkip(const Sample* residual, uint32_t stride, Coefficient* coeff, TComTU& tu,
                                    ColourComponent compId);
  static void xInverseTransformSkip(const Coefficient* coeff, Sample* residual, uint32_t stride, TComTU& tu,
                                    ColourComponent compId);
  void xRdpcmDirectionPass(TComTU& tu, ColourComponent compId, const Sample* residual, uint32_t stride,
                           const QuantParams& qp, Coefficient* levels, uint32_t& absSum, DpcmMode mode) const;

  // Scaling tables (TComScalingTables.cpp).
  void xBuildQuantScales(const TComScalingList& scalingList, uint32_t list, uint32_t sizeId, uint32_t rem);
  void xBuildDequantScales(const TComScalingList& scalingList, uint32_t list, uint32_t sizeId, uint32_t rem);
  static void xExpandQuantMatrix(const int* coded, int32_t* out, int32_t scale, uint32_t height, uint32_t width,
                                 uint32_t ratio, uint32_t codedWidth, int dc);
  static void xExpandDequantMatrix(const int* coded, int32_t* out, int32_t scale, uint32_t height, uint32_t width,
                                   uint32_t ratio, uint32_t codedWidth, int dc);
  void xComputeErrorScales(uint32_t list, uint32_t sizeId, uint32_t rem,
                           const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES], const int bitDepths[NUM_CHANNEL_TYPES]);
  void xFillFlatScales(uint32_t list, uint32_t sizeId, uint32_t rem);

  const TComKernelTable* m_pcKernels = &plainKernelTable();
  std::unique_ptr<CoeffBitEstimates> m_pcEstBitsSbac;
  int m_aiQpDelta[QP_TABLE_SIZE] = {};
  int32_t m_aiLevelCounts[AQS_LEVEL_RANGE + 1] = {}; // index 0 unused
  double m_adLevelSums[AQS_LEVEL_RANGE + 1] = {};
  std::vector<Coefficient> m_plTempCoeff; // 64 x 64, between transform and quantiser
  double m_adLambdas[MAX_NUM_COMPONENT] = {};
  double m_dLambda = 0;
  uint32_t m_uiMaxTrSize = 0;
  bool m_bEnc = true;
  bool m_bUseRdoq = false;
  bool m_bUseRdoqTs = false;
  bool m_bUseSelectiveRdoq = false;
  bool m_bUseAdaptQpSelect = false;
  bool m_bUseTransformSkipFast = false;
  bool m_bScalingListEnabled = false;
  std::vector<int32_t> m_quantTables[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][SCALING_LIST_REM_NUM];
  std::vector<int32_t> m_dequantTables[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][SCALING_LIST_REM_NUM];
  std::vector<double> m_errorScaleTables[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][SCALING_LIST_REM_NUM];
  double m_adFlatErrorScale[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][SCALING_LIST_REM_NUM] = {};
};
