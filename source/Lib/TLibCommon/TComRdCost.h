// Rate-distortion cost: the slice's Lagrange multiplier and the values derived from it, costs of
// (bits, distortion) pairs, motion-vector bit costs, and the kernel table that distortion
// measurements are chosen from.
#pragma once

#include "TComAssert.h"
#include "TComCostMode.h"
#include "TComDistortionKernels.h"
#include "TComKernels.h"
#include "TComMotionInfo.h"
#include "TComPattern.h"
#include "TypeDef.h"

#include <bit>
#include <cstdlib>
#include <limits>

// QP' at which lossless and mixed lossless/lossy coding estimate transquant-bypass blocks.
constexpr int LOSSLESS_AND_MIXED_LOSSLESS_RD_COST_TEST_QP_PRIME = 4;
// Motion lambdas carry 16 fractional bits.
constexpr double MOTION_LAMBDA_SCALE = 65536.0;

class TComRdCost
{
public:
  TComRdCost();
  virtual ~TComRdCost() = default;

  // Resets the cost mode to lossy, the motion lambda and the motion-vector cost shift to 0.
  void setupDistortionKernels();
  // Distortions are measured with the kernels of table (the plain table until one is set); the
  // table must outlive this object.
  void setKernelTable(const TComKernelTable& table) { m_pcKernels = &table.distortion; }
  DistortionKernel getKernel(int slot) const { return m_pcKernels->kernels[slot]; }

  // Stores lambda, its square root and the two motion lambdas; only the luma depth is read.
  void setLagrangeMultiplier(double lambda, const int bitDepths[NUM_CHANNEL_TYPES]);
  double getLambdaRoot() const { return m_dRdLambdaRoot; }
  double getLambda() const { return m_dRdLambda; }
  void setLambda(double lambda) { m_dRdLambda = lambda; }
  // 65536 x the square root of the normal (0) or the lossless (1) lambda.
  double getSadMotionLambda(int index) const { return m_adSadMotionLambda[index]; }
  double getFrameLambda() const { return m_dSseFrameLambda; }
  void setFrameLambda(double lambda) { m_dSseFrameLambda = lambda; }

  CostMode getCostMode() const { return m_eCostMode; }
  void setCostMode(CostMode mode) { m_eCostMode = mode; }
  // Factor applied to chroma distortions by measureBlockDistortion (components 1 and 2).
  double getDistortionWeight(ColourComponent comp) const { return m_adCompDistWeight[comp]; }
  void setDistortionWeight(ColourComponent comp, double weight) { m_adCompDistWeight[comp] = weight; }

  // Lossy: distortion + lambda x bits; lossless modes: distortion / lambda + bits. The kind picks
  // the lambda: DIST_DEFAULT the plain one, DIST_SSE_FRAME the frame one, DIST_SAD the motion one.
  double combineCost(double bits, double distortion, DistKind kind) const;

  // Motion lambda (scaled by 65536) in use for a CU.
  void pickMotionLambdaForCu(bool transquantBypass);
  double getMotionLambda() const { return m_dActiveMotionLambda; }
  void setMotionLambda(double lambda) { m_dActiveMotionLambda = lambda; }
  const TComMotionVector& getMvPredictor() const { return m_cMvCostPredictor; }
  void setMvPredictorForCost(const TComMotionVector& predictor) { m_cMvCostPredictor = predictor; }
  // 2 for integer-sample, 1 for half-sample, 0 for quarter-sample candidates.
  int getMvCostShift() const { return m_iMvCostShift; }
  void setMvCostShift(int shift) { m_iMvCostShift = shift; }

  // Signed Exp-Golomb lengths of the two components (scaled by the cost shift) minus the predictor.
  // Inline with the two below: the searches call them once per tested point.
  uint32_t mvDifferenceBits(int x, int y) const
  {
    return xSignedGolombLength(x * (1 << m_iMvCostShift) - m_cMvCostPredictor.getHor()) +
           xSignedGolombLength(y * (1 << m_iMvCostShift) - m_cMvCostPredictor.getVer());
  }
  Distortion mvCost(int x, int y) const { return bitsToMotionCost(mvDifferenceBits(x, y)); }
  // bits x motion lambda / 65536, truncated.
  Distortion bitsToMotionCost(uint32_t bits) const
  {
    return static_cast<Distortion>(double(bits) * m_dActiveMotionLambda / MOTION_LAMBDA_SCALE);
  }

  // Integer-sample search: SAD by width (own kernels for 12, 24, 48), no early exit, every row.
  void prepareDtParamForPattern(const TComPattern& pattern, const Sample* cand, int candStride, DtParam& dtParam) const;
  // Fractional-sample search: Hadamard, or SAD with the 12/24/48 kernels, step 1.
  void prepareDtParamForSubpel(const TComPattern& pattern, const Sample* cand, int candStride, DtParam& dtParam,
                               bool useHadamard) const;
  void prepareDtParamBySize(int width, int height, DistKind kind, DtParam& dtParam) const;
  // Every block field; Hadamard or fractional-search SAD by width.
  void prepareDtParamForBlocks(DtParam& dtParam, int bitDepth, const Sample* blockA, int strideA, const Sample* blockB,
                               int strideB, int width, int height, bool useHadamard) const;

  // Unweighted distortion of kind between two blocks; chroma results are scaled by the
  // component's distortion weight.
  Distortion measureBlockDistortion(int bitDepth, const Sample* cand, int candStride, const Sample* org, int orgStride,
                                    int width, int height, ColourComponent comp, DistKind kind) const;
  // Hadamard cost in 8x8 tiles when both sides are multiples of 8, else in 4x4 tiles.
  static Distortion hadamardCostOfBlock(int bitDepth, const Sample* blockA, int strideA, const Sample* blockB,
                                        int strideB, int width, int height);

  static uint32_t xSignedGolombLength(int value)
  {
    TCOM_ASSERT(value != std::numeric_limits<int>::min());
    // se(v) maps v > 0 to 2v and v <= 0 to 1 - 2v; the ue(v) code of u has 2 floor(log2 u) + 1 bits,
    // and 2 |v| + 1 has as many bits as either code. No branch on the sign or on zero: both are
    // unpredictable in a search.
    return 2 * uint32_t(std::bit_width((uint32_t(std::abs(value)) << 1) | 1)) - 1;
  }

private:
  // The slot of distortionSlotForWidth by bit tests instead of its loop: measurements call this
  // once each.
  DistortionKernel xKernelForWidth(int kind, int width) const
  {
    const uint32_t w = uint32_t(width);
    const bool ownKernel = std::has_single_bit(w) && w >= 4 && w <= 64;
    return m_pcKernels->kernels[ownKernel ? kind + std::countr_zero(w) - 1 : kind];
  }

  const DistortionKernelTable* m_pcKernels = &plainKernelTable().distortion;
  CostMode m_eCostMode = COST_STANDARD_LOSSY;
  double m_adCompDistWeight[MAX_NUM_COMPONENT] = {1.0, 1.0, 1.0};
  double m_dRdLambda = 0.0;
  double m_dRdLambdaRoot = 0.0;
  double m_adSadMotionLambda[2] = {0.0, 0.0};
  double m_dSseFrameLambda = 0.0;
  TComMotionVector m_cMvCostPredictor;
  double m_dActiveMotionLambda = 0.0;
  int m_iMvCostShift = 0;
};
