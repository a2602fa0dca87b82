// The encoder top's picture list: received pictures stay in the list until they are coded, an
// unreferenced picture is reused once the list is full, and the list grows while every picture
// is still referenced.
#include "SliceEncoderRig.h"

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct TEncTopTestAccess
{
  static TComPic* take(TEncTop& top)
  {
    TComPic* pic = nullptr;
    top.xTakePictureBuffer(pic);
    return pic;
  }
};

namespace
{
TEST(TEncTopPictureListTest, GrowsWhileEveryPictureIsReferencedAndReusesAReleasedOne)
{
  SliceEncoderRig rig;
  TEncTop& top = rig.top();
  const size_t full = size_t(top.getGOPSize() + 2 + top.getMaxDecPicBuffering(MAX_TLAYER - 1));
  std::vector<TComPic*> taken;
  for (size_t i = 0; i < full + 2; i++)
  {
    taken.push_back(TEncTopTestAccess::take(top));
  }
  // Nothing was coded: every received picture is held, none is handed out twice.
  EXPECT_EQ(top.getListPic()->size(), full + 2);
  std::vector<TComPic*> distinct = taken;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (size_t i = 0; i < taken.size(); i++)
  {
    EXPECT_EQ(taken[i]->getPOC(), int(i));
    EXPECT_TRUE(taken[i]->getSlice(0)->isReferenced());
  }

  // Once its reference marking releases a picture, the next input goes into it.
  taken[3]->getSlice(0)->setReferenced(false);
  TComPic* reused = TEncTopTestAccess::take(top);
  EXPECT_EQ(reused, taken[3]);
  EXPECT_EQ(reused->getPOC(), int(full + 2));
  EXPECT_TRUE(reused->getSlice(0)->isReferenced());
  EXPECT_EQ(top.getListPic()->size(), full + 2);
  EXPECT_NE(TEncTopTestAccess::take(top), reused);
  EXPECT_EQ(top.getListPic()->size(), full + 3);
  top.releasePictureList();
}
} // namespace
