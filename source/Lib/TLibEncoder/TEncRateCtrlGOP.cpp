#include "TEncRateCtrlGOP.h"

#include "TEncRateCtrlSeq.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr int GOP_WINDOW = 40; // pictures over which a deficit or surplus is spread
constexpr int GOP_MIN_BITS = 200;
} // namespace

void TEncRateCtrlGOP::setUp(TEncRateCtrlSeq* encRCSeq, int numPic)
{
  TCOM_ASSERT(encRCSeq != nullptr && numPic > 0);
  m_encRCSeq = encRCSeq;
  const int64_t window = std::min(encRCSeq->getFramesLeft(), GOP_WINDOW);
  TCOM_ASSERT(window > 0);
  const int64_t averageBits = int64_t(encRCSeq->getTargetBits() / encRCSeq->getTotalFrames());
  const int64_t share = (encRCSeq->getBitsLeft() - averageBits * (encRCSeq->getFramesLeft() - window)) / window;
  const int targetBits = int(std::clamp<int64_t>(numPic * share, GOP_MIN_BITS, std::numeric_limits<int>::max()));

  if (encRCSeq->getAdaptiveBits() > 0 && encRCSeq->getLastLambda() > 0.1)
  {
    xRecomputeBitRatios(targetBits);
  }

  double ratioSum = 0.0;
  for (int i = 0; i < numPic; i++)
  {
    ratioSum += encRCSeq->getBitRatio(i);
  }
  m_picTargetBitInGOP.assign(size_t(numPic), 0);
  for (int i = 0; i < numPic; i++)
  {
    m_picTargetBitInGOP[size_t(i)] = int(double(encRCSeq->getBitRatio(i)) * double(targetBits) / ratioSum);
  }
  m_numPic = numPic;
  m_targetBits = targetBits;
  m_picLeft = numPic;
  m_bitsLeft = targetBits;
}

void TEncRateCtrlGOP::xRecomputeBitRatios(int targetBits)
{
  TEncRateCtrlSeq& seq = *m_encRCSeq;
  const double lastLambda = seq.getLastLambda();
  const double targetBpp = double(targetBits) / double(seq.getNumPixel());
  std::vector<double> ratios;
  if (seq.getAdaptiveBits() == 1)
  {
    const double r = 0.725 * std::log(lastLambda) + 0.5793;
    ratios = lastLambda < 120.0 ? std::vector<double>{1.3 * r, r, 1.3 * r, 1.0} : std::vector<double>{5, 4, 5, 1};
  }
  else
  {
    const double r = 0.725 * std::log(lastLambda) + 0.7963;
    ratios = lastLambda < 90.0 ? std::vector<double>{1.0, r, 1.3 * r, 3.25 * r, 3.25 * r, 1.3 * r, 3.25 * r, 3.25 * r}
                               : std::vector<double>{1, 4, 5, 12.3, 12.3, 5, 12.3, 12.3};
  }
  TCOM_ASSERT(int(ratios.size()) == seq.getGOPSize());
  std::vector<double> eqA(ratios.size());
  std::vector<double> eqB(ratios.size());
  for (size_t i = 0; i < ratios.size(); i++)
  {
    const TEncRateCtrlAlphaBeta para = seq.getPicPara(seq.getGOPID2Level(int(i)));
    eqB[i] = 1.0 / para.m_beta;
    eqA[i] = std::pow(ratios[i], eqB[i]) * std::pow(1.0 / para.m_alpha, eqB[i]);
  }
  seq.setBitRatiosFromLambda(solveGOPLambda(eqA, eqB, targetBpp), eqA, eqB);
}

double TEncRateCtrlGOP::solveGOPLambda(const std::vector<double>& eqA, const std::vector<double>& eqB, double targetBpp)
{
  constexpr double minLambda = 0.1;
  constexpr double maxLambda = 10000.0;
  double lambda = 100.0;
  double lower = minLambda;
  double upper = maxLambda;
  for (int step = 0; step < 20; step++)
  {
    double sum = 0.0;
    for (size_t i = 0; i < eqA.size(); i++)
    {
      sum += eqA[i] * std::pow(lambda, eqB[i]);
    }
    if (std::fabs(sum - targetBpp) < 1e-6)
    {
      break;
    }
    // The rate falls as lambda grows.
    if (sum > targetBpp)
    {
      lower = lambda;
      lambda = (lambda + upper) / 2.0;
    }
    else
    {
      upper = lambda;
      lambda = (lower + lambda) / 2.0;
    }
  }
  return std::clamp(lambda, minLambda, maxLambda);
}

void TEncRateCtrlGOP::updateAfterPicture(int bits)
{
  m_bitsLeft -= bits;
  m_picLeft--;
}

int TEncRateCtrlGOP::getTargetBitInGOP(int i) const
{
  TCOM_ASSERT(i >= 0 && i < m_numPic);
  return m_picTargetBitInGOP[size_t(i)];
}
