#include "TEncRateCtrlPic.h"

#include "TEncRateCtrlGOP.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// min(hi, max(lo, v)): unlike std::clamp it is defined for lo > hi.
template <typename T> T clip3(T lo, T hi, T value)
{
  return std::min(hi, std::max(lo, value));
}

constexpr double MIN_LAMBDA = 0.1;
constexpr double MAX_LAMBDA = 10000.0;
constexpr double INTRA_COST_EXPONENT = 1.2517; // intra cost per pixel enters the intra model as (cost/pixel)^this
constexpr int MIN_PICTURE_BITS = 100;
} // namespace

int TEncRateCtrlPic::lambdaToQP(double lambda)
{
  return int(4.2005 * std::log(lambda) + 13.7122 + 0.5);
}

void TEncRateCtrlPic::setUp(TEncRateCtrlSeq* encRCSeq, TEncRateCtrlGOP* encRCGOP, int frameLevel,
                            const TEncRateCtrlPicList& listPreviousPictures)
{
  TCOM_ASSERT(encRCSeq != nullptr && encRCGOP != nullptr);
  m_encRCSeq = encRCSeq;
  m_encRCGOP = encRCGOP;
  m_frameLevel = frameLevel;

  const int targetBits = xEstimateTargetBits();
  m_estHeaderBits = xEstimateHeaderBits(listPreviousPictures);
  m_targetBits = std::max(targetBits, m_estHeaderBits + MIN_PICTURE_BITS);
  m_bitsLeft = m_targetBits - m_estHeaderBits;
  m_numberOfPixel = encRCSeq->getNumPixel();
  m_numberOfLCU = encRCSeq->getNumberOfLCU();
  m_LCULeft = m_numberOfLCU;
  m_pixelsLeft = m_numberOfPixel;
  m_estQP = 0;
  m_estLambda = 100.0;

  const int ctuWidth = encRCSeq->getCtuWidth();
  const int ctuHeight = encRCSeq->getCtuHeight();
  const int columns = (encRCSeq->getPicWidth() + ctuWidth - 1) / ctuWidth;
  const int rows = (encRCSeq->getPicHeight() + ctuHeight - 1) / ctuHeight;
  const int lastWidth = encRCSeq->getPicWidth() - ctuWidth * (columns - 1);
  const int lastHeight = encRCSeq->getPicHeight() - ctuHeight * (rows - 1);
  m_LCUs.assign(size_t(m_numberOfLCU), TEncRateCtrlCtu{});
  for (int i = 0; i < m_numberOfLCU; i++)
  {
    const int width = i % columns == columns - 1 ? lastWidth : ctuWidth;
    const int height = i / columns == rows - 1 ? lastHeight : ctuHeight;
    m_LCUs[size_t(i)].m_numberOfPixel = width * height;
  }
  m_picActualHeaderBits = 0;
  m_picActualBits = 0;
  m_picQP = 0;
  m_picLambda = 0.0;
  m_totalCostIntra = 0.0;
  m_remainingCostIntra = 0.0;
}

int TEncRateCtrlPic::xEstimateTargetBits() const
{
  const int position = m_encRCGOP->getNumPic() - m_encRCGOP->getPicLeft();
  double ratioSum = 0.0;
  for (int i = position; i < m_encRCGOP->getNumPic(); i++)
  {
    ratioSum += m_encRCSeq->getBitRatio(i);
  }
  int bits = int(double(m_encRCGOP->getBitsLeft()) * double(m_encRCSeq->getBitRatio(position)) / ratioSum);
  bits = std::max(bits, MIN_PICTURE_BITS);
  // Away from the end of the run the GOP's plan dominates.
  if (m_encRCSeq->getFramesLeft() > 16)
  {
    const double planWeight = 0.9;
    bits = int(planWeight * m_encRCGOP->getTargetBitInGOP(position) + (1.0 - planWeight) * bits);
  }
  return bits;
}

int TEncRateCtrlPic::xEstimateHeaderBits(const TEncRateCtrlPicList& listPreviousPictures) const
{
  int total = 0;
  int count = 0;
  for (const auto& pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      total += pic->getPicActualHeaderBits();
      count++;
    }
  }
  return count > 0 ? total / count : 0;
}

int TEncRateCtrlPic::refineIntraTargetBits(int bits) const
{
  TCOM_ASSERT(bits > 0);
  const double c = double(bits) * 40.0 < double(m_numberOfPixel) ? 0.25 : 0.3;
  const double refined = std::pow(m_totalCostIntra * 4.0 / bits, 0.5582) * c * bits + 0.5;
  return int(std::min(refined, double(std::numeric_limits<int>::max())));
}

void TEncRateCtrlPic::distributeIntraBits()
{
  m_remainingCostIntra = m_totalCostIntra;
  int sum = 0;
  for (int i = m_numberOfLCU - 1; i >= 0; i--)
  {
    TEncRateCtrlCtu& ctu = m_LCUs[size_t(i)];
    // Without any intra cost no CTU has a share; the CTU loop then splits the bits evenly.
    if (m_totalCostIntra > 0.0)
    {
      sum += int(double(m_targetBits) * ctu.m_costIntra / m_totalCostIntra);
    }
    ctu.m_targetBitsLeft = sum;
  }
}

TEncRateCtrlAlphaBeta TEncRateCtrlPic::xCtuModel(int ctuIdx) const
{
  return m_encRCSeq->getUseLCUSeparateModel() ? m_encRCSeq->getLCUPara(m_frameLevel, ctuIdx)
                                              : m_encRCSeq->getPicPara(m_frameLevel);
}

double TEncRateCtrlPic::computeLambda(const TEncRateCtrlPicList& listPreviousPictures, SliceType sliceType)
{
  const TEncRateCtrlAlphaBeta para = m_encRCSeq->getPicPara(m_frameLevel);
  const double bpp = double(m_targetBits) / double(m_numberOfPixel);
  double lambda = 0.0;
  if (sliceType == I_SLICE)
  {
    const double costPerPixel = std::pow(m_totalCostIntra / double(m_numberOfPixel), INTRA_COST_EXPONENT);
    lambda = (para.m_alpha / 256.0) * std::pow(costPerPixel / bpp, para.m_beta);
  }
  else
  {
    lambda = para.m_alpha * std::pow(bpp, para.m_beta);
  }

  double sameLevelLambda = -1.0;
  double lastLambda = -1.0;
  double lastValidLambda = -1.0;
  for (const auto& pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      sameLevelLambda = pic->getPicActualLambda();
    }
    lastLambda = pic->getPicActualLambda();
    if (lastLambda > 0.0)
    {
      lastValidLambda = lastLambda;
    }
  }
  // At most one octave from the last picture of the level, about 3.3 from the last picture.
  if (sameLevelLambda > 0.0)
  {
    sameLevelLambda = clip3(MIN_LAMBDA, MAX_LAMBDA, sameLevelLambda);
    lambda = clip3(sameLevelLambda * 0.5, sameLevelLambda * 2.0, lambda);
  }
  const double reference = lastLambda > 0.0 ? lastLambda : lastValidLambda;
  if (reference > 0.0)
  {
    const double clipped = clip3(MIN_LAMBDA, 2000.0, reference);
    lambda = clip3(clipped * std::pow(2.0, -10.0 / 3.0), clipped * std::pow(2.0, 10.0 / 3.0), lambda);
  }
  else
  {
    lambda = clip3(MIN_LAMBDA, MAX_LAMBDA, lambda);
  }
  lambda = std::max(lambda, MIN_LAMBDA);
  m_estLambda = lambda;

  double weightSum = 0.0;
  for (int i = 0; i < m_numberOfLCU; i++)
  {
    TEncRateCtrlCtu& ctu = m_LCUs[size_t(i)];
    const TEncRateCtrlAlphaBeta ctuPara = xCtuModel(i);
    ctu.m_bitWeight =
        std::max(std::pow(lambda / ctuPara.m_alpha, 1.0 / ctuPara.m_beta) * double(ctu.m_numberOfPixel), 0.01);
    weightSum += ctu.m_bitWeight;
  }
  for (TEncRateCtrlCtu& ctu : m_LCUs)
  {
    ctu.m_bitWeight = double(m_targetBits) * ctu.m_bitWeight / weightSum;
  }
  return lambda;
}

int TEncRateCtrlPic::computeQP(double lambda, const TEncRateCtrlPicList& listPreviousPictures) const
{
  int qp = lambdaToQP(lambda);
  if (listPreviousPictures.empty())
  {
    return qp;
  }
  int sameLevelQP = RC_INVALID_QP_VALUE;
  int lastQP = RC_INVALID_QP_VALUE;
  int lastValidQP = RC_INVALID_QP_VALUE;
  for (const auto& pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      sameLevelQP = pic->getPicActualQP();
    }
    lastQP = pic->getPicActualQP();
    if (lastQP > RC_INVALID_QP_VALUE)
    {
      lastValidQP = lastQP;
    }
  }
  if (sameLevelQP > RC_INVALID_QP_VALUE)
  {
    qp = clip3(sameLevelQP - 3, sameLevelQP + 3, qp);
  }
  const int reference = lastQP > RC_INVALID_QP_VALUE ? lastQP : lastValidQP;
  if (reference > RC_INVALID_QP_VALUE)
  {
    qp = clip3(reference - 10, reference + 10, qp);
  }
  return qp;
}

double TEncRateCtrlPic::computeCtuBpp(SliceType sliceType)
{
  TCOM_ASSERT(m_LCULeft > 0);
  const int ctuIdx = getCtuIndex();
  TEncRateCtrlCtu& ctu = m_LCUs[size_t(ctuIdx)];
  int bits = 0;
  if (sliceType == I_SLICE)
  {
    const int64_t ctusLeft = m_LCULeft + 1;
    const int64_t window = std::min<int64_t>(4, ctusLeft);
    const double cost = ctu.m_costIntra;
    if (m_remainingCostIntra > 0.1)
    {
      // 64-bit: the products overflow 32 bits for large pictures.
      const int64_t numerator = window * m_bitsLeft + ctusLeft * (int64_t(m_bitsLeft) - int64_t(ctu.m_targetBitsLeft));
      bits = int(double(numerator) / double(window) * cost / m_remainingCostIntra);
    }
    else
    {
      bits = m_bitsLeft / m_LCULeft;
    }
    m_remainingCostIntra -= cost;
  }
  else
  {
    double weightLeft = 0.0;
    for (int i = ctuIdx; i < m_numberOfLCU; i++)
    {
      weightLeft += m_LCUs[size_t(i)].m_bitWeight;
    }
    const int window = std::min(4, m_LCULeft);
    bits = int(ctu.m_bitWeight - (weightLeft - m_bitsLeft) / window + 0.5);
  }
  bits = std::max(bits, 1);
  ctu.m_targetBits = bits;
  return double(bits) / double(ctu.m_numberOfPixel);
}

const TEncRateCtrlCtu* TEncRateCtrlPic::xPreviousCtuWithLambda(int ctuIdx) const
{
  for (int i = ctuIdx - 1; i >= 0; i--)
  {
    if (m_LCUs[size_t(i)].m_lambda > 0.0)
    {
      return &m_LCUs[size_t(i)];
    }
  }
  return nullptr;
}

const TEncRateCtrlCtu* TEncRateCtrlPic::xPreviousCtuWithQP(int ctuIdx) const
{
  for (int i = ctuIdx - 1; i >= 0; i--)
  {
    if (m_LCUs[size_t(i)].m_QP > RC_INVALID_QP_VALUE)
    {
      return &m_LCUs[size_t(i)];
    }
  }
  return nullptr;
}

double TEncRateCtrlPic::computeCtuLambda(double bpp) const
{
  const int ctuIdx = getCtuIndex();
  const TEncRateCtrlAlphaBeta para = xCtuModel(ctuIdx);
  double lambda = para.m_alpha * std::pow(bpp, para.m_beta);
  // Neighbouring CTUs stay within a third of an octave, the picture within two thirds.
  if (const TEncRateCtrlCtu* previous = xPreviousCtuWithLambda(ctuIdx))
  {
    lambda =
        clip3(previous->m_lambda * std::pow(2.0, -1.0 / 3.0), previous->m_lambda * std::pow(2.0, 1.0 / 3.0), lambda);
  }
  if (m_estLambda > 0.0)
  {
    lambda = clip3(m_estLambda * std::pow(2.0, -2.0 / 3.0), m_estLambda * std::pow(2.0, 2.0 / 3.0), lambda);
  }
  else
  {
    lambda = clip3(10.0, 1000.0, lambda);
  }
  return std::max(lambda, MIN_LAMBDA);
}

int TEncRateCtrlPic::computeCtuQP(double lambda, int pictureQP) const
{
  int qp = lambdaToQP(lambda);
  if (const TEncRateCtrlCtu* previous = xPreviousCtuWithQP(getCtuIndex()))
  {
    qp = clip3(previous->m_QP - 1, previous->m_QP + 1, qp);
  }
  return clip3(pictureQP - 2, pictureQP + 2, qp);
}

double TEncRateCtrlPic::computeCtuIntraLambdaAndQP(double bpp, int pictureQP, int& qp) const
{
  const int ctuIdx = getCtuIndex();
  const TEncRateCtrlCtu& ctu = m_LCUs[size_t(ctuIdx)];
  const TEncRateCtrlAlphaBeta para = m_encRCSeq->getPicPara(m_frameLevel);
  const double costPerPixel = std::pow(ctu.m_costIntra / double(ctu.m_numberOfPixel), INTRA_COST_EXPONENT);
  double lambda = (para.m_alpha / 256.0) * std::pow(costPerPixel / bpp, para.m_beta);

  int minQP = pictureQP - 2;
  int maxQP = pictureQP + 2;
  if (const TEncRateCtrlCtu* previous = xPreviousCtuWithQP(ctuIdx))
  {
    maxQP = std::min(maxQP, previous->m_QP + 1);
    minQP = std::max(minQP, previous->m_QP - 1);
  }
  // The lambdas that round to minQP and maxQP.
  const double minLambda = std::exp((double(minQP) - 0.49 - 13.7122) / 4.2005);
  const double maxLambda = std::exp((double(maxQP) + 0.49 - 13.7122) / 4.2005);
  lambda = clip3(minLambda, maxLambda, lambda);
  qp = clip3(minQP, maxQP, lambdaToQP(lambda));
  return lambda;
}

void TEncRateCtrlPic::recordCtuResult(int ctuIdx, int bits, int qp, double lambda, bool updateModel)
{
  TEncRateCtrlCtu& ctu = getLCU(ctuIdx);
  ctu.m_actualBits = bits;
  ctu.m_QP = qp;
  ctu.m_lambda = lambda;
  m_LCULeft--;
  m_bitsLeft -= bits;
  m_pixelsLeft -= ctu.m_numberOfPixel;
  if (!updateModel || !m_encRCSeq->getUseLCUSeparateModel())
  {
    return;
  }
  bool degenerate = false;
  const TEncRateCtrlAlphaBeta para =
      updateAlphaBeta(m_encRCSeq->getLCUPara(m_frameLevel, ctuIdx), double(bits) / double(ctu.m_numberOfPixel), lambda,
                      m_encRCSeq->getAlphaUpdate(), m_encRCSeq->getBetaUpdate(), degenerate);
  m_encRCSeq->setLCUPara(m_frameLevel, ctuIdx, para);
}

TEncRateCtrlAlphaBeta TEncRateCtrlPic::updateAlphaBeta(TEncRateCtrlAlphaBeta para, double bpp, double inputLambda,
                                                       double alphaUpdate, double betaUpdate, bool& degenerate)
{
  constexpr double minAlpha = 0.05;
  constexpr double maxAlpha = 500.0;
  constexpr double minBeta = -3.0;
  constexpr double maxBeta = -0.1;
  double calculatedLambda = para.m_alpha * std::pow(bpp, para.m_beta);
  degenerate = inputLambda < 0.01 || calculatedLambda < 0.01 || bpp < 0.0001;
  if (degenerate)
  {
    para.m_alpha *= 1.0 - alphaUpdate / 2.0;
    para.m_beta *= 1.0 - betaUpdate / 2.0;
  }
  else
  {
    calculatedLambda = clip3(inputLambda / 10.0, inputLambda * 10.0, calculatedLambda);
    const double diff = std::log(inputLambda) - std::log(calculatedLambda);
    const double lnBpp = clip3(-5.0, -0.1, std::log(bpp));
    para.m_alpha += alphaUpdate * diff * para.m_alpha;
    para.m_beta += betaUpdate * diff * lnBpp;
  }
  para.m_alpha = clip3(minAlpha, maxAlpha, para.m_alpha);
  para.m_beta = clip3(minBeta, maxBeta, para.m_beta);
  return para;
}

double TEncRateCtrlPic::meanCtuLambda() const
{
  double logSum = 0.0;
  int count = 0;
  for (const TEncRateCtrlCtu& ctu : m_LCUs)
  {
    if (ctu.m_lambda > 0.01)
    {
      logSum += std::log(ctu.m_lambda);
      count++;
    }
  }
  return count > 0 ? std::pow(2.7183, logSum / count) : -1.0;
}

double TEncRateCtrlPic::meanCtuQP() const
{
  double sum = 0.0;
  int count = 0;
  for (const TEncRateCtrlCtu& ctu : m_LCUs)
  {
    if (ctu.m_QP > 0)
    {
      sum += ctu.m_QP;
      count++;
    }
  }
  return count > 0 ? sum / count : double(RC_INVALID_QP_VALUE);
}

void TEncRateCtrlPic::xUpdateIntraAlphaBeta(TEncRateCtrlAlphaBeta& para) const
{
  const double step =
      clip3(-0.125, 0.125, 0.25 * para.m_beta * (std::log(double(m_picActualBits)) - std::log(double(m_targetBits))));
  para.m_alpha *= std::exp(step);
  const double logCost = std::log(std::pow(m_totalCostIntra / double(m_numberOfPixel), INTRA_COST_EXPONENT));
  // A cost of exactly one per pixel carries no slope information.
  if (logCost != 0.0)
  {
    para.m_beta += step / logCost;
  }
}

void TEncRateCtrlPic::updateModelAfterPicture(int actualHeaderBits, int actualTotalBits, double averageQP,
                                              double averageLambda, SliceType sliceType)
{
  m_picActualHeaderBits = actualHeaderBits;
  m_picActualBits = actualTotalBits;
  m_picQP = averageQP > 0.0 ? int(averageQP + 0.5) : RC_INVALID_QP_VALUE;
  m_picLambda = averageLambda;

  TEncRateCtrlAlphaBeta para = m_encRCSeq->getPicPara(m_frameLevel);
  if (sliceType == I_SLICE)
  {
    xUpdateIntraAlphaBeta(para);
  }
  else
  {
    bool degenerate = false;
    para = updateAlphaBeta(para, double(m_picActualBits) / double(m_numberOfPixel), m_picLambda,
                           m_encRCSeq->getAlphaUpdate(), m_encRCSeq->getBetaUpdate(), degenerate);
    if (degenerate)
    {
      m_encRCSeq->setPicPara(m_frameLevel, para);
      return;
    }
  }
  m_encRCSeq->setPicPara(m_frameLevel, para);
  if (m_frameLevel == 1)
  {
    m_encRCSeq->setLastLambda(0.5 * m_encRCSeq->getLastLambda() + 0.5 * clip3(MIN_LAMBDA, MAX_LAMBDA, m_picLambda));
  }
}

TEncRateCtrlCtu& TEncRateCtrlPic::getLCU(int LCUIdx)
{
  TCOM_ASSERT(LCUIdx >= 0 && LCUIdx < m_numberOfLCU);
  return m_LCUs[size_t(LCUIdx)];
}

const TEncRateCtrlCtu& TEncRateCtrlPic::getLCU(int LCUIdx) const
{
  TCOM_ASSERT(LCUIdx >= 0 && LCUIdx < m_numberOfLCU);
  return m_LCUs[size_t(LCUIdx)];
}
