// The picture level of rate control in the picture loop.
#include "TEncGOP.h"

#include "TEncRateCtrl.h"
#include "TEncSlice.h"
#include "TEncTop.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Serves twice for level 0 pictures when the intra period is not 1: as the target when no budget
// is left, and as the floor under a refined or clipped target.
constexpr int MIN_INTRA_PICTURE_BITS = 200;
} // namespace

void TEncGOP::xStartPictureRateControl(TComPic* pic, int gopIndex, double& lambda, int& estimatedBits)
{
  TComSlice* slice = pic->getSlice(0);
  TEncRateCtrl& rc = *m_pcRateCtrl;
  // Level 0 selects the intra branches below; other levels come from the picture's place in the
  // group.
  const int frameLevel = slice->isIntra() ? 0 : rc.getRCSeq()->getGOPID2Level(gopIndex);
  rc.startPicture(frameLevel);
  TEncRateCtrlPic& rcPic = *rc.getRCPic();
  const TEncRateCtrlPicList& previous = rc.getPicList();

  estimatedBits = rcPic.getTargetBits();
  if (rc.getCpbSaturationEnabled() && frameLevel != 0)
  {
    estimatedBits = rc.clipTargetBitsToCpb(estimatedBits, true);
    rcPic.setTargetBits(estimatedBits);
  }

  int qp = 0;
  const int initialQp = m_pcCfg->getInitialQP();
  if ((slice->getPOC() == 0 && initialQp > 0) || (frameLevel == 0 && m_pcCfg->getRCForceIntraQP()))
  {
    qp = initialQp;
    // A group of 8 gives 0.57 * (1 - 0.35) = 0.3705, and QP 32 then yields a lambda of about 37.6.
    // The reduction stops at one half, reached from a group size of 11.
    const double factor = 0.57 * (1.0 - Clip3(0.0, 0.5, 0.05 * double(m_pcCfg->getGOPSize() - 1)));
    lambda = factor * std::pow(2.0, double(qp - 12) / 3.0);
  }
  else if (frameLevel == 0)
  {
    m_pcSliceEncoder->computeIntraSliceCost(pic);
    if (m_pcCfg->getIntraPeriod() != 1)
    {
      // A run that has overspent its budget has nothing left to refine.
      const int leftAverage = rc.getRCSeq()->getLeftAverageBits();
      int bits = leftAverage > 0 ? rcPic.refineIntraTargetBits(leftAverage) : MIN_INTRA_PICTURE_BITS;
      if (rc.getCpbSaturationEnabled())
      {
        bits = rc.clipTargetBitsToCpb(bits, false);
      }
      // The floor comes after the CPB clip, so it wins when the clip returns fewer bits.
      rcPic.setTargetBits(std::max(bits, MIN_INTRA_PICTURE_BITS));
    }
    rcPic.distributeIntraBits();
    lambda = rcPic.computeLambda(previous, I_SLICE);
    qp = rcPic.computeQP(lambda, previous);
  }
  else
  {
    lambda = rcPic.computeLambda(previous, slice->getSliceType());
    qp = rcPic.computeQP(lambda, previous);
  }

  // With a luma offset of 12 the range is -12 to 51. Lambda is not recomputed when the QP is
  // clipped.
  qp = Clip3(-slice->getSPS()->getQpBDOffset(CHANNEL_LUMA), 51, qp);
  rcPic.setEstimatedQP(qp);
  slice->setSliceQp(qp);
  slice->setSliceQpBase(qp);
  m_pcSliceEncoder->setRdLambda(slice, lambda, qp);
}

void TEncGOP::xUpdateRateControl(const TComPic* pic, double lambda, int estimatedBits, uint32_t headerBits,
                                 uint32_t totalBits)
{
  TEncRateCtrl& rc = *m_pcRateCtrl;
  TEncRateCtrlPic& rcPic = *rc.getRCPic();
  const TComSlice* lastSlice = pic->getSlice(pic->getNumAllocatedSlice() - 1);
  double averageLambda = rcPic.meanCtuLambda();
  // A negative mean is no usable lambda, so the model is updated with the picture lambda instead.
  if (averageLambda < 0.0)
  {
    averageLambda = lambda;
  }
  rcPic.updateModelAfterPicture(int(headerBits), int(totalBits), rcPic.meanCtuQP(), averageLambda,
                                lastSlice->getSliceType());
  rc.addPictureToList();
  rc.getRCSeq()->updateAfterPicture(int(totalBits));
  // An I picture is charged to its group with its planned, not its refined, budget.
  rc.getRCGOP()->updateAfterPicture(lastSlice->isIntra() ? estimatedBits : int(totalBits));
  if (rc.getCpbSaturationEnabled())
  {
    rc.updateBufferFullness(int(totalBits));
    std::printf(" [CPB %6lld bits]", static_cast<long long>(rc.getCpbState()));
  }
}
