#include "TEncRateCtrl.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
constexpr size_t MAX_LISTED_PICTURES = 33;
} // namespace

void TEncRateCtrl::setUp(int totalFrames, int targetBitrate, int frameRate, int gopSize, int picWidth, int picHeight,
                         int ctuWidth, int ctuHeight, int keepHierBits, bool useCtuSeparateModel,
                         std::span<const GOPEntry> gopList)
{
  release();
  TCOM_ASSERT(gopSize > 0 && gopList.size() >= size_t(gopSize));
  bool lowDelay = true;
  for (int i = 0; i + 1 < gopSize; i++)
  {
    if (gopList[size_t(i + 1)].m_pocOffset < gopList[size_t(i)].m_pocOffset)
    {
      lowDelay = false;
      break;
    }
  }
  const bool randomAccess8 = !lowDelay && gopSize == 8;

  int numberOfLevel = 1;
  if (keepHierBits > 0)
  {
    numberOfLevel = int(std::log(double(gopSize)) / std::log(2.0) + 0.5) + 1;
  }
  if (randomAccess8)
  {
    numberOfLevel = int(std::log(8.0) / std::log(2.0) + 0.5) + 1;
  }
  // One more level for intra pictures and one for non-reference pictures.
  numberOfLevel += 2;

  std::vector<int> bitRatios(static_cast<size_t>(gopSize));
  std::vector<int> levels(static_cast<size_t>(gopSize));
  for (int i = 0; i < gopSize; i++)
  {
    bitRatios[size_t(i)] = gopList[size_t(i)].m_isReference ? 10 : 2;
    levels[size_t(i)] = gopList[size_t(i)].m_isReference ? 1 : 2;
  }

  int adaptiveBitMode = 0;
  if (keepHierBits > 0)
  {
    const double bpp = double(targetBitrate) / double(frameRate * picWidth * picHeight);
    if (gopSize == 4 && lowDelay)
    {
      const int r3 = bpp > 0.2 ? 6 : bpp > 0.1 ? 10 : bpp > 0.05 ? 12 : 14;
      bitRatios = {2, 3, 2, r3};
      levels = {3, 2, 3, 1};
      adaptiveBitMode = keepHierBits == 2 ? 1 : 0;
    }
    else if (randomAccess8)
    {
      const int r0 = bpp > 0.2 ? 15 : bpp > 0.1 ? 20 : bpp > 0.05 ? 25 : 30;
      const int r1 = bpp > 0.2 ? 5 : bpp > 0.1 ? 6 : bpp > 0.05 ? 7 : 8;
      bitRatios = {r0, r1, 4, 1, 1, 4, 1, 1};
      adaptiveBitMode = keepHierBits == 2 ? 2 : 0;
    }
    else
    {
      std::printf("\n hierarchical bit allocation is not support for the specified coding structure currently.\n");
    }
  }
  if (randomAccess8)
  {
    levels = {1, 2, 3, 4, 4, 3, 4, 4};
  }

  m_encRCSeq = std::make_unique<TEncRateCtrlSeq>();
  m_encRCSeq->setUp(totalFrames, targetBitrate, frameRate, gopSize, picWidth, picHeight, ctuWidth, ctuHeight,
                    numberOfLevel, useCtuSeparateModel, adaptiveBitMode);
  for (int i = 0; i < gopSize; i++)
  {
    m_encRCSeq->setBitRatio(i, bitRatios[size_t(i)]);
    m_encRCSeq->setGOPID2Level(i, levels[size_t(i)]);
  }
  m_encRCSeq->setInitialAlphaBeta();
  if (useCtuSeparateModel)
  {
    for (int level = 0; level < numberOfLevel; level++)
    {
      for (int ctu = 0; ctu < m_encRCSeq->getNumberOfLCU(); ctu++)
      {
        m_encRCSeq->setLCUPara(level, ctu, m_encRCSeq->getPicPara(level));
      }
    }
  }

  m_cpbSaturationEnabled = false;
  m_cpbSize = targetBitrate;
  m_cpbState = int(float(targetBitrate) * 0.5f);
  m_bufferingRate = targetBitrate / frameRate;
}

void TEncRateCtrl::setUpBufferModel(uint32_t cpbSize, uint32_t bitRate, int frameRate, double initialCpbFullness)
{
  TCOM_ASSERT(frameRate > 0);
  m_cpbSaturationEnabled = true;
  m_cpbSize = int(cpbSize);
  m_cpbState = int(double(m_cpbSize) * initialCpbFullness);
  m_bufferingRate = int(bitRate / uint32_t(frameRate));
  std::printf("\nHRD - [Initial CPB state %6lld] [CPB Size %6d] [Buffering Rate %6d]\n",
              static_cast<long long>(m_cpbState), m_cpbSize, m_bufferingRate);
}

void TEncRateCtrl::startGOP(int numPic)
{
  m_encRCGOP = std::make_unique<TEncRateCtrlGOP>();
  m_encRCGOP->setUp(getRCSeq(), numPic);
}

void TEncRateCtrl::endGOP()
{
  m_encRCGOP.reset();
}

void TEncRateCtrl::startPicture(int frameLevel)
{
  m_pendingRCPic = std::make_unique<TEncRateCtrlPic>();
  m_pendingRCPic->setUp(getRCSeq(), getRCGOP(), frameLevel, m_listRCPictures);
  m_encRCPic = m_pendingRCPic.get();
}

void TEncRateCtrl::addPictureToList()
{
  TCOM_ASSERT(m_pendingRCPic != nullptr);
  if (m_listRCPictures.size() >= MAX_LISTED_PICTURES)
  {
    m_listRCPictures.pop_front();
  }
  m_listRCPictures.push_back(std::move(m_pendingRCPic));
}

int TEncRateCtrl::updateBufferFullness(int actualBits)
{
  m_cpbState -= actualBits;
  int result = m_cpbState < 0 ? -1 : 1;
  m_cpbState += m_bufferingRate;
  if (m_cpbState > m_cpbSize)
  {
    result = 0;
  }
  return result;
}

int TEncRateCtrl::clipTargetBitsToCpb(int estimatedBits, bool underflowFloor) const
{
  // 64-bit: a CPB near the largest rate overflows 32 bits once refilled.
  const int64_t upperBound = int64_t(0.9f * float(m_cpbSize));
  const int64_t lowerBound = int64_t(0.1f * float(m_cpbSize));
  const int64_t fullness = m_cpbState + m_bufferingRate;
  int64_t bits = estimatedBits;
  if (fullness - bits > upperBound)
  {
    bits = fullness - upperBound;
  }
  if (m_cpbState - bits < lowerBound)
  {
    bits = m_cpbState - lowerBound;
    if (underflowFloor)
    {
      bits = std::max<int64_t>(200, bits);
    }
  }
  return int(std::clamp<int64_t>(bits, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void TEncRateCtrl::release()
{
  m_encRCSeq.reset();
  m_encRCGOP.reset();
  m_pendingRCPic.reset();
  m_encRCPic = nullptr;
  m_listRCPictures.clear();
}

TEncRateCtrlSeq* TEncRateCtrl::getRCSeq() const
{
  TCOM_ASSERT(m_encRCSeq != nullptr);
  return m_encRCSeq.get();
}

TEncRateCtrlGOP* TEncRateCtrl::getRCGOP() const
{
  TCOM_ASSERT(m_encRCGOP != nullptr);
  return m_encRCGOP.get();
}

TEncRateCtrlPic* TEncRateCtrl::getRCPic() const
{
  TCOM_ASSERT(m_encRCPic != nullptr);
  return m_encRCPic;
}
