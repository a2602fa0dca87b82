// Rate control inside the slice encoder's CTU loop: the intra cost estimate of every CTU, and
// the CTU QPs and lambdas given to the CU decision and recorded afterwards.
#include "SliceEncoderRig.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibEncoder/TEncRateCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// 160x96 in 64x64 CTUs: 3 x 2 CTUs, the last column 32 wide, the last row 32 high.
SliceRigParams smallPicture(int bitDepth = 8)
{
  SliceRigParams params;
  params.picture.width = 160;
  params.picture.height = 96;
  params.picture.bitDepth = bitDepth;
  // CTU QPs that differ from the slice QP can be signalled only with delta QP enabled.
  params.useDQP = true;
  return params;
}

// The calls build on each other: setUp, then startGOP, then startPicture, and only then is there a
// current picture to return. It belongs to the rig's rate control, so the reference must not be
// used after the rig is gone.
TEncRateCtrlPic& startIntraPicture(SliceEncoderRig& rig, bool ctuLevel)
{
  TEncTop& top = rig.top();
  top.setRateControl(true);
  top.setLCULevelRateControl(ctuLevel);
  GOPEntry gop[1];
  gop[0].m_pocOffset = 1;
  gop[0].m_isReference = true;
  TEncRateCtrl& rc = *top.getRateCtrl();
  // Picture and CTU sizes repeat those of smallPicture; the two must be changed together, or the
  // CTU grid of the rate control won't match the picture.
  rc.setUp(4, 200000, 30, 1, 160, 96, 64, 64, 0, true, gop);
  rc.startGOP(1);
  rc.startPicture(0);
  return *rc.getRCPic();
}
} // namespace

TEST(TEncSliceRateCtrlTest, IntraCostCoversEveryCtuUpToThePictureEdge)
{
  for (const int bitDepth : {8, 10})
  {
    SCOPED_TRACE(bitDepth);
    SliceEncoderRig rig(smallPicture(bitDepth));
    TEncRateCtrlPic& rcPic = startIntraPicture(rig, true);
    rig.setUpIntraSlice();
    rig.slicer().computeIntraSliceCost(&rig.pic());

    // In raster order, clipped at the edges: 160 - 2 * 64 = 32 for the last column and 96 - 64 =
    // 32 for the last row.
    const int widths[6] = {64, 64, 32, 64, 64, 32};
    const int heights[6] = {64, 64, 64, 32, 32, 32};
    const int shift = bitDepth - 8;
    double total = 0.0;
    for (int r = 0; r < 6; r++)
    {
      // Costs at 8-bit scale, rounded.
      const int satd =
          rig.top().getCuEncoder()->estimateIntraCtuSatd(rig.pic().getCtu(uint32_t(r)), widths[r], heights[r]);
      // At 10 bits the shift is 2, so a cost of 1003 becomes (1003 + 2) >> 2 = 251. At 8 bits the
      // value is taken as it is, since the rounding term would need a shift by -1.
      const int expected = shift > 0 ? (satd + (1 << (shift - 1))) >> shift : satd;
      EXPECT_GT(satd, 0) << "CTU " << r;
      EXPECT_DOUBLE_EQ(rcPic.getLCU(r).m_costIntra, double(expected)) << "CTU " << r;
      total += expected;
    }
    EXPECT_DOUBLE_EQ(rcPic.getTotalCostIntra(), total);
  }
}

TEST(TEncSliceRateCtrlTest, CtuLoopCodesAndRecordsTheRateControlledQPs)
{
  for (const bool ctuLevel : {false, true})
  {
    SCOPED_TRACE(ctuLevel ? "CTU level" : "picture level");
    SliceEncoderRig rig(smallPicture());
    TEncRateCtrlPic& rcPic = startIntraPicture(rig, ctuLevel);
    TComSlice* slice = rig.setUpIntraSlice();
    // The costs come first because distributeIntraBits shares the budget out by them.
    rig.slicer().computeIntraSliceCost(&rig.pic());
    // A small budget pulls the CTU QPs above the picture QP.
    rcPic.setTargetBits(600);
    rcPic.distributeIntraBits();
    const double sliceLambda = 100.0;
    slice->setSliceQp(30);
    slice->setSliceQpBase(30);
    // A fixed lambda makes it possible to check below that the CTU loop puts the slice's value
    // back after using others.
    rig.slicer().setRdLambda(slice, sliceLambda, 30);

    rig.slicer().decideSlice(&rig.pic(), false, false);

    EXPECT_EQ(rcPic.getLCULeft(), 0);
    EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), sliceLambda) << "slice lambda restored";
    int bits = 0;
    bool changed = false;
    for (int k = 0; k < 6; k++)
    {
      SCOPED_TRACE(k);
      const TComDataCU& ctu = *rig.pic().getCtu(uint32_t(k));
      const TEncRateCtrlCtu& record = rcPic.getLCU(k);
      EXPECT_EQ(record.m_QP, ctu.getQP(0));
      EXPECT_EQ(record.m_actualBits, int(ctu.getTotalBits()));
      bits += record.m_actualBits;
      if (ctuLevel)
      {
        // CTU QPs stay within 2 of the picture QP of 30 and, below, within 1 of the CTU before.
        EXPECT_GE(record.m_QP, 28);
        EXPECT_LE(record.m_QP, 32);
        if (k > 0)
        {
          EXPECT_LE(std::abs(record.m_QP - rcPic.getLCU(k - 1).m_QP), 1);
        }
        changed |= record.m_QP != 30;
        EXPECT_GT(record.m_targetBits, 0);
      }
      else
      {
        EXPECT_EQ(record.m_QP, 30);
        EXPECT_DOUBLE_EQ(record.m_lambda, sliceLambda);
      }
    }
    // At CTU level at least one QP must leave 30, so the range checks can't pass with the control
    // doing nothing; at picture level the flag is never set.
    EXPECT_EQ(changed, ctuLevel);
    EXPECT_EQ(rcPic.getBitsLeft(), 600 - bits);
  }
}
