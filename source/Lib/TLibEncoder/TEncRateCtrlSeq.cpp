/*
 * Keeps the bit account of a whole run and the tables that the picture and CTU levels read and
 * write back. setUp derives the totals and learning rates and sizes the tables, so it comes first;
 * setInitialAlphaBeta then replaces the zero picture models with starting values. As pictures
 * finish, updateAfterPicture lowers the shared bit and frame counters, from which
 * getLeftAverageBits gives the next average.
 */
#include "TEncRateCtrlSeq.h"

#include "TLibCommon/TComAssert.h"

#include <cmath>

void TEncRateCtrlSeq::setUp(int totalFrames, int targetBitrate, int frameRate, int gopSize, int picWidth, int picHeight,
                            int ctuWidth, int ctuHeight, int numberOfLevel, bool useCtuSeparateModel,
                            int adaptiveBitMode)
{
  TCOM_ASSERT(totalFrames > 0 && frameRate > 0 && gopSize > 0 && numberOfLevel > 0);
  TCOM_ASSERT(picWidth > 0 && picHeight > 0 && ctuWidth > 0 && ctuHeight > 0);
  m_totalFrames = totalFrames;
  m_targetRate = targetBitrate;
  m_frameRate = frameRate;
  m_GOPSize = gopSize;
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_ctuWidth = ctuWidth;
  m_ctuHeight = ctuHeight;
  m_numberOfLevel = numberOfLevel;
  m_useCtuSeparateModel = useCtuSeparateModel;
  m_adaptiveBitMode = adaptiveBitMode;

  m_numberOfPixel = picWidth * picHeight;
  // The product is taken in 64 bits because it can exceed an int: 5000000 bit/s x 600 frames is
  // 3000000000, which at 30 frames/s leaves 100000000 bits.
  m_targetBits = int64_t(targetBitrate) * int64_t(totalFrames) / frameRate;
  m_targetBitsPerPixel = double(targetBitrate) / double(frameRate) / double(m_numberOfPixel);
  m_averageBits = int(m_targetBits / totalFrames);
  // Rounds up so that a partial CTU at the edge counts: 1080 rows with 64-high CTUs give (1080 +
  // 63) / 64 = 17.
  const int columns = (picWidth + ctuWidth - 1) / ctuWidth;
  const int rows = (picHeight + ctuHeight - 1) / ctuHeight;
  m_numberOfLCU = columns * rows;

  // Learning rates grow with the bits per pixel.
  struct UpdateSteps
  {
    double bppBelow;
    double alpha;
    double beta;
  };
  constexpr UpdateSteps steps[] = {{0.03, 0.01, 0.005}, {0.08, 0.05, 0.025}, {0.2, 0.1, 0.05}, {0.5, 0.2, 0.1}};
  m_alphaUpdate = 0.4;
  m_betaUpdate = 0.2;
  // The limits ascend and the first match wins, so 0.05 bits per pixel takes 0.05 and 0.025; from
  // 0.5 upwards the defaults 0.4 and 0.2 stay.
  for (const UpdateSteps& s : steps)
  {
    if (m_targetBitsPerPixel < s.bppBelow)
    {
      m_alphaUpdate = s.alpha;
      m_betaUpdate = s.beta;
      break;
    }
  }

  m_bitRatio.assign(size_t(gopSize), 1);
  m_GOPID2Level.assign(size_t(gopSize), 1);
  m_picPara.assign(size_t(numberOfLevel), TEncRateCtrlAlphaBeta{});
  m_LCUPara.clear();
  if (useCtuSeparateModel)
  {
    m_LCUPara.assign(size_t(numberOfLevel), std::vector<TEncRateCtrlAlphaBeta>(size_t(m_numberOfLCU)));
  }
  m_framesLeft = totalFrames;
  m_bitsLeft = m_targetBits;
  m_lastLambda = 0.0;
}

void TEncRateCtrlSeq::setInitialAlphaBeta()
{
  TCOM_ASSERT(!m_picPara.empty());
  for (int level = 0; level < m_numberOfLevel; level++)
  {
    m_picPara[size_t(level)] =
        level == 0 ? TEncRateCtrlAlphaBeta{6.7542, 1.786} : TEncRateCtrlAlphaBeta{3.2003, -1.367};
  }
}

// Call once per coded picture. Overspending makes the bits left negative, which the signed counter
// carries into later averages.
void TEncRateCtrlSeq::updateAfterPicture(int bits)
{
  m_bitsLeft -= bits;
  m_framesLeft--;
}

// With lambda 4, B -1, A 0.5 and 1000 pixels the ratio is 0.25 x 0.5 x 1000 = 125. Positions
// beyond the given terms keep their ratio.
void TEncRateCtrlSeq::setBitRatiosFromLambda(double lambda, const std::vector<double>& eqA,
                                             const std::vector<double>& eqB)
{
  TCOM_ASSERT(eqA.size() == eqB.size() && eqA.size() <= m_bitRatio.size());
  for (size_t i = 0; i < eqA.size(); i++)
  {
    m_bitRatio[i] = int(std::pow(lambda, eqB[i]) * eqA[i] * double(m_numberOfPixel));
  }
}

int TEncRateCtrlSeq::getBitRatio(int idx) const
{
  TCOM_ASSERT(idx < m_GOPSize);
  return m_bitRatio[size_t(idx)];
}

void TEncRateCtrlSeq::setBitRatio(int idx, int ratio)
{
  TCOM_ASSERT(idx < m_GOPSize);
  m_bitRatio[size_t(idx)] = ratio;
}

int TEncRateCtrlSeq::getGOPID2Level(int ID) const
{
  TCOM_ASSERT(ID < m_GOPSize);
  return m_GOPID2Level[size_t(ID)];
}

void TEncRateCtrlSeq::setGOPID2Level(int ID, int level)
{
  TCOM_ASSERT(ID < m_GOPSize);
  m_GOPID2Level[size_t(ID)] = level;
}

TEncRateCtrlAlphaBeta TEncRateCtrlSeq::getPicPara(int level) const
{
  TCOM_ASSERT(level < m_numberOfLevel);
  return m_picPara[size_t(level)];
}

void TEncRateCtrlSeq::setPicPara(int level, TEncRateCtrlAlphaBeta para)
{
  TCOM_ASSERT(level < m_numberOfLevel);
  m_picPara[size_t(level)] = para;
}

TEncRateCtrlAlphaBeta TEncRateCtrlSeq::getLCUPara(int level, int LCUIdx) const
{
  TCOM_ASSERT(level < m_numberOfLevel);
  TCOM_ASSERT(LCUIdx < m_numberOfLCU);
  // Without the separate model the CTU table is empty, so there is nothing to index.
  TCOM_ASSERT(m_useCtuSeparateModel);
  return m_LCUPara[size_t(level)][size_t(LCUIdx)];
}

void TEncRateCtrlSeq::setLCUPara(int level, int LCUIdx, TEncRateCtrlAlphaBeta para)
{
  TCOM_ASSERT(level < m_numberOfLevel);
  TCOM_ASSERT(LCUIdx < m_numberOfLCU);
  TCOM_ASSERT(m_useCtuSeparateModel);
  m_LCUPara[size_t(level)][size_t(LCUIdx)] = para;
}

int TEncRateCtrlSeq::getLeftAverageBits() const
{
  TCOM_ASSERT(m_framesLeft > 0);
  return int(m_bitsLeft / m_framesLeft);
}
