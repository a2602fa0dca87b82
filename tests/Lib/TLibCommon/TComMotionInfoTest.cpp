/*
 * Exercises motion vectors, the record that pairs a vector with a reference index, and the
 * per-partition motion field, using GoogleTest. Fill tests write one prediction unit into a field
 * whose indices start at -1, then compare the set of changed partitions with a set worked out
 * separately from block geometry and z-order positions. Copy, alias and subsampling tests read the
 * arrays back partition by partition. The death tests expect a broken precondition to print an
 * assertion message and end the process with exit code 1. No state passes from one test to
 * another.
 */
#include "TLibCommon/TComMotionInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// A created field whose reference indices are all -1 before each write.
class MotionField
{
public:
  explicit MotionField(uint32_t numPartition)
  {
    // create leaves the reference indices at 0, which is itself an index the tests write. The
    // reset that follows turns them to -1, so that a write of 0 shows up in written().
    m_field.create(numPartition);
    m_field.reset();
  }
  // destroy is fatal on a field without arrays, so a test must not call it through operator-> as
  // well.
  ~MotionField() { m_field.destroy(); }
  TComCuMotionField& operator*() { return m_field; }
  TComCuMotionField* operator->() { return &m_field; }

  // Partitions whose reference index is not -1.
  std::set<uint32_t> written() const
  {
    // Only reference indices are examined. A fill that touches vectors alone leaves this set
    // empty, and so does writing -1.
    std::set<uint32_t> result;
    for (uint32_t i = 0; i < m_field.getNumPartition(); i++)
    {
      if (m_field.getRefIdx(i) != -1)
      {
        result.insert(i);
      }
    }
    return result;
  }

private:
  TComCuMotionField m_field;
};

// Both ends are included, so range(4, 15) has 12 members; first greater than last gives an empty
// set. The last value must stay below the uint32_t maximum, or the loop condition could never
// become false.
std::set<uint32_t> range(uint32_t first, uint32_t last)
{
  std::set<uint32_t> result;
  for (uint32_t i = first; i <= last; i++)
  {
    result.insert(i);
  }
  return result;
}

// Taking the first set by value lets calls nest and leaves the caller's set unchanged; members
// found in both sets appear once.
std::set<uint32_t> unite(std::set<uint32_t> a, const std::set<uint32_t>& b)
{
  a.insert(b.begin(), b.end());
  return a;
}
} // namespace

TEST(TComMotionVectorTest, DefaultsToZeroAndKeepsSixteenBitComponents)
{
  const TComMotionVector zero;
  EXPECT_EQ(zero.getHor(), 0);
  EXPECT_EQ(zero.getVer(), 0);
  TComMotionVector mv(-32768, 32767);
  EXPECT_EQ(mv.getHor(), -32768);
  EXPECT_EQ(mv.getVer(), 32767);
  mv.setZero();
  EXPECT_EQ(mv, zero);
  EXPECT_NE(TComMotionVector(1, 2), TComMotionVector(2, 1));
}

TEST(TComMotionVectorTest, ArithmeticIsComponentWiseInSixteenBits)
{
  EXPECT_EQ(TComMotionVector(3, -4) + TComMotionVector(10, 20), TComMotionVector(13, 16));
  EXPECT_EQ(TComMotionVector(3, -4) - TComMotionVector(10, 20), TComMotionVector(-7, -24));
  // The shift rounds toward minus infinity: -9 / 4 is -2.25 and becomes -3, while 9 / 4 is 2.25
  // and becomes 2.
  EXPECT_EQ(TComMotionVector(-9, 9) >> 2, TComMotionVector(-3, 2)); // arithmetic shift
  EXPECT_EQ(TComMotionVector(-3, 5) << 2, TComMotionVector(-12, 20));
  // Sums wrap instead of saturating: 32767 + 1 turns into -32768, and -32768 - 1 turns into 32767.
  // scaled() differs here, as it clips.
  EXPECT_EQ((TComMotionVector(32767, -32768) + TComMotionVector(1, -1)), TComMotionVector(-32768, 32767));
}

TEST(TComMotionVectorTest, ScaledRoundsAwayFromZeroAndClipsToSixteenBits)
{
  struct Case
  {
    int scale;
    int input;
    int expected;
  };
  // A scale of 256 stands for 1.0. Results go to the nearest integer with exact halves moving
  // toward zero: 128 * 3 / 256 is 1.5 and gives 1, while 4095 * 100 / 256 is about 1599.6 and
  // gives 1600. Products beyond sixteen bits clip, so -4096 with 32767 ends at -32768.
  const std::vector<Case> cases = {
      {256, 1234, 1234},
      {256, -1234, -1234},
      {128, 3, 1},
      {128, -3, -1},
      {128, 1, 0},
      {128, -1, 0},
      {4095, 32767, 32767},
      {4095, -32768, -32768},
      {4095, 100, 1600},
      {-4096, 32767, -32768},
      {-4096, -32768, 32767},
      {512, -5, -10},
      {-128, 3, -1},
      {0, 999, 0},
  };
  for (const Case& c : cases)
  {
    const TComMotionVector mv(c.input, c.input);
    EXPECT_EQ(mv.scaled(c.scale), TComMotionVector(c.expected, c.expected))
        << "scale " << c.scale << " input " << c.input;
    EXPECT_EQ(mv, TComMotionVector(c.input, c.input)) << "the vector itself is unchanged";
  }
}

TEST(TComMvAndRefTest, DefaultsToNoMotionAndClearsTheReference)
{
  TComMvAndRef record;
  EXPECT_EQ(record.getMv(), TComMotionVector());
  EXPECT_EQ(record.getRefIdx(), -1);
  record.setMvAndRef(TComMotionVector(5, -6), 3);
  EXPECT_EQ(record.getMv(), TComMotionVector(5, -6));
  EXPECT_EQ(record.getRefIdx(), 3);
  // Clearing touches the index alone. The old vector survives, so whether a record has motion has
  // to be read from the index, not from the vector.
  record.clearRefIdx();
  EXPECT_EQ(record.getRefIdx(), -1);
  EXPECT_EQ(record.getMv(), TComMotionVector(5, -6));
}

TEST(TComCuMotionFieldTest, ConstructedEmptyWithZeroCandidates)
{
  // This field never gets arrays, so it must not be destroyed at the end.
  const TComCuMotionField field;
  EXPECT_EQ(field.getNumPartition(), 0u);
  EXPECT_EQ(field.getMvArray(), nullptr);
  EXPECT_EQ(field.getMvdArray(), nullptr);
  EXPECT_EQ(field.getRefIdxArray(), nullptr);
  EXPECT_EQ(field.getAmvpCandidates().m_iNumCand, 0);
  EXPECT_EQ(field.getAmvpCandidates().m_acMvCand[0], TComMotionVector());
  EXPECT_EQ(field.getAmvpCandidates().m_acMvCand[1], TComMotionVector());
}

TEST(TComCuMotionFieldTest, CreateZeroesEveryArrayAndResetMarksEveryListUnused)
{
  TComCuMotionField field;
  field.create(64);
  EXPECT_EQ(field.getNumPartition(), 64u);
  for (uint32_t i = 0; i < 64; i++)
  {
    EXPECT_EQ(field.getMv(i), TComMotionVector());
    EXPECT_EQ(field.getMvd(i), TComMotionVector());
    EXPECT_EQ(field.getRefIdx(i), 0);
  }
  // create has already zeroed the arrays, so these two writes are what prove that reset clears
  // vectors and differences too.
  field.setMv(10, TComMotionVector(1, 1));
  field.setMvd(20, TComMotionVector(2, 2));
  field.reset();
  for (uint32_t i = 0; i < 64; i++)
  {
    EXPECT_EQ(field.getMv(i), TComMotionVector());
    EXPECT_EQ(field.getMvd(i), TComMotionVector());
    EXPECT_EQ(field.getRefIdx(i), -1);
  }
  field.destroy();
  EXPECT_EQ(field.getNumPartition(), 0u);
  EXPECT_EQ(field.getMvArray(), nullptr);
  // This works because destroy sets the array pointers back to null, which create asserts before
  // it allocates.
  field.create(16); // a destroyed field can be created again
  field.destroy();
}

TEST(TComCuMotionFieldDeathTest, CreateTwiceAndDestroyWithoutArraysAreFatal)
{
  // EXPECT_EXIT runs the statement in a child process, so the failing assertion does not end the
  // test run. The message pattern stops before the file extension and line number, and so does not
  // depend on them.
  EXPECT_EXIT(
      {
        TComCuMotionField field;
        field.create(4);
        field.create(4);
      },
      testing::ExitedWithCode(1), "Assertion failed: m_pcMv == NULL, file source/Lib/TLibCommon/TComMotionInfo");
  EXPECT_EXIT(
      {
        TComCuMotionField field;
        field.destroy();
      },
      testing::ExitedWithCode(1), "Assertion failed: m_pcMv != NULL, file source/Lib/TLibCommon/TComMotionInfo");
}

TEST(TComCuMotionFieldTest, CopiesRunsInAndOut)
{
  TComCuMotionField small;
  TComCuMotionField large;
  small.create(4);
  large.create(16);
  // With -1 everywhere, the copied index 0 of the first partition can be told apart from
  // partitions the copy did not reach.
  large.reset();
  for (uint32_t i = 0; i < 4; i++)
  {
    small.setMv(i, TComMotionVector(static_cast<int>(i), 1));
    small.setMvd(i, TComMotionVector(static_cast<int>(i), 2));
    small.setRefIdx(i, static_cast<int>(i));
  }
  // The count comes before the offset here: 4 partitions go to positions 8 to 11.
  large.copyInFrom(small, 4, 8);
  for (uint32_t i = 0; i < 16; i++)
  {
    const bool inside = i >= 8 && i < 12;
    EXPECT_EQ(large.getMv(i), inside ? TComMotionVector(static_cast<int>(i - 8), 1) : TComMotionVector()) << i;
    EXPECT_EQ(large.getMvd(i), inside ? TComMotionVector(static_cast<int>(i - 8), 2) : TComMotionVector()) << i;
    EXPECT_EQ(large.getRefIdx(i), inside ? static_cast<int>(i - 8) : -1) << i;
  }

  large.reset();
  // The offset comes first in this direction. Without a count the whole field is copied, filling
  // 12 to 15; the next call limits the copy to 2 partitions, so index 2 stays -1.
  small.copyOutTo(large, 12);
  small.copyOutTo(large, 0, 2);
  EXPECT_EQ(large.getRefIdx(0), 0);
  EXPECT_EQ(large.getRefIdx(1), 1);
  EXPECT_EQ(large.getRefIdx(2), -1);
  EXPECT_EQ(large.getRefIdx(11), -1);
  EXPECT_EQ(large.getRefIdx(15), 3);
  EXPECT_EQ(large.getMvd(13), TComMotionVector(1, 2));
  small.destroy();
  large.destroy();
}

TEST(TComCuMotionFieldTest, AliasWithOffsetViewsTheSourceWithoutCopying)
{
  MotionField owner(16);
  // The view borrows the owner's arrays and is not destroyed here; the owner's destructor releases
  // them. Its size is what remains after the offset, 16 - 4 = 12.
  TComCuMotionField view;
  view.aliasWithOffset(*owner, 4);
  EXPECT_EQ(view.getMvArray(), owner->getMvArray() + 4);
  EXPECT_EQ(view.getMvdArray(), owner->getMvdArray() + 4);
  EXPECT_EQ(view.getRefIdxArray(), owner->getRefIdxArray() + 4);
  EXPECT_EQ(view.getNumPartition(), 12u);
  view.setRefIdx(0, 7);
  view.setMv(1, TComMotionVector(-1, -2));
  EXPECT_EQ(owner->getRefIdx(4), 7);
  EXPECT_EQ(owner->getMv(5), TComMotionVector(-1, -2));
  // A 4-partition PU fill of the view lands in the owner's second quarter only.
  view.setRefIdxForPu(2, SIZE_2Nx2N, 0, 0);
  // The 2Nx2N fill spans all 12 partitions of the view, which are 4 to 15 in the owner. Partitions
  // 0 to 3 lie before the offset and keep -1.
  EXPECT_EQ(owner.written(), range(4, 15));
}

// Partition i of a CU lies at the unit position given by the de-interleaved bits of i.
namespace
{
// Collects the even bits of the index; eight rounds are enough for a 16-bit index. Partition 6 is
// binary 110: its even bits give x = 2 and its odd bits give y = 1.
uint32_t zOrderX(uint32_t idx)
{
  uint32_t x = 0;
  for (uint32_t bit = 0; bit < 8; bit++)
  {
    x |= ((idx >> (2 * bit)) & 1) << bit;
  }
  return x;
}
uint32_t zOrderY(uint32_t idx)
{
  // Shifting right by one moves the odd bits into the even places that zOrderX reads.
  return zOrderX(idx >> 1);
}

// [x0, x1) x [y0, y1) in sixteenths of the CU side (asymmetric boundaries lie at 4 and 12).
struct PuRect
{
  uint32_t x0, y0, x1, y1;
};

// The position in the list is the PU index. An unknown shape gives an empty list, which makes the
// coverage check fail instead of passing unnoticed.
std::vector<PuRect> puRects(PartitionSize partSize)
{
  switch (partSize)
  {
  case SIZE_2Nx2N: return {{0, 0, 16, 16}};
  case SIZE_2NxN: return {{0, 0, 16, 8}, {0, 8, 16, 16}};
  case SIZE_Nx2N: return {{0, 0, 8, 16}, {8, 0, 16, 16}};
  case SIZE_NxN: return {{0, 0, 8, 8}, {8, 0, 16, 8}, {0, 8, 8, 16}, {8, 8, 16, 16}};
  case SIZE_2NxnU: return {{0, 0, 16, 4}, {0, 4, 16, 16}};
  case SIZE_2NxnD: return {{0, 0, 16, 12}, {0, 12, 16, 16}};
  case SIZE_nLx2N: return {{0, 0, 4, 16}, {4, 0, 16, 16}};
  case SIZE_nRx2N: return {{0, 0, 12, 16}, {12, 0, 16, 16}};
  default: return {};
  }
}

uint32_t firstPartOfPu(PartitionSize partSize, uint32_t n, uint32_t puIdx)
{
  // One quarter of the partitions is one quadrant in z-order. With n = 16, q is 4 and the second
  // PU of SIZE_2NxnD starts at 5 * 4 / 2 = 10, the unit at x = 0, y = 3. The divisions are exact
  // for the asymmetric shapes only when q is a multiple of 4, so n must be at least 16.
  const uint32_t q = n / 4;
  if (puIdx == 0)
  {
    return 0;
  }
  switch (partSize)
  {
  case SIZE_2NxN: return 2 * q;
  case SIZE_Nx2N: return q;
  case SIZE_NxN: return puIdx * q;
  case SIZE_2NxnU: return q / 2;
  case SIZE_2NxnD: return 5 * q / 2;
  case SIZE_nLx2N: return q / 4;
  case SIZE_nRx2N: return 5 * q / 4;
  default: return 0;
  }
}
} // namespace

// Every shape on CUs of 4, 8 and 16 units across: each PU is exactly the block its geometry
// says, starts at its first partition, and the PUs together cover the CU.
TEST(TComCuMotionFieldTest, PuFillsWriteExactlyTheBlockOfEachPu)
{
  for (const uint32_t n : {16u, 64u, 256u})
  {
    uint32_t side = 1;
    // Finds the square root of n, which must be a power of four: 64 gives 8.
    while (side * side < n)
    {
      side *= 2;
    }
    for (int shape = SIZE_2Nx2N; shape < NUMBER_OF_PART_SIZES; shape++)
    {
      const auto partSize = static_cast<PartitionSize>(shape);
      const std::vector<PuRect> rects = puRects(partSize);
      // This field collects the PUs of a shape for the coverage check, while a fresh one per PU
      // shows exactly what a single fill wrote.
      MotionField field(n);
      for (uint32_t pu = 0; pu < rects.size(); pu++)
      {
        MotionField single(n);
        const uint32_t first = firstPartOfPu(partSize, n, pu);
        single->setRefIdxForPu(static_cast<int>(pu), partSize, first, pu);
        std::set<uint32_t> expected;
        for (uint32_t i = 0; i < n; i++)
        {
          // Scales unit positions to sixteenths so that one table serves all sizes. In a CU 4
          // units across, unit 3 maps to 12; multiplying first keeps the integer division exact.
          const uint32_t x = zOrderX(i) * 16 / side;
          const uint32_t y = zOrderY(i) * 16 / side;
          const PuRect& r = rects[pu];
          if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)
          {
            expected.insert(i);
          }
        }
        EXPECT_EQ(single.written(), expected) << "n " << n << " shape " << shape << " pu " << pu;
        // Checks the start table against the geometry: a set is ordered, so its first member is
        // the lowest z-order index in the block.
        EXPECT_EQ(*expected.begin(), first) << "n " << n << " shape " << shape << " pu " << pu;
        field->setRefIdxForPu(static_cast<int>(pu), partSize, first, pu);
      }
      EXPECT_EQ(field.written(), range(0, n - 1)) << "n " << n << " shape " << shape;
    }
  }
}

TEST(TComCuMotionFieldTest, PuFillExamples)
{
  {
    MotionField field(16);
    // The left column of a 4x4 CU holds partitions 0, 2, 8 and 10; the second PU takes the other
    // twelve.
    field->setRefIdxForPu(0, SIZE_nLx2N, 1, 1);
    EXPECT_EQ(field.written(), unite(unite(std::set<uint32_t>{1, 9}, range(3, 7)), range(11, 15)));
  }
  {
    MotionField field(64);
    // The upper three quarters contain both top quadrants, 0 to 31, and the upper half of each
    // bottom quadrant, 32 to 39 and 48 to 55.
    field->setRefIdxForPu(0, SIZE_2NxnD, 0, 0);
    EXPECT_EQ(field.written(), unite(range(0, 39), range(48, 55)));
  }
  {
    // A one-partition CU of 2Nx2N still takes its motion.
    MotionField field(1);
    TComMvAndRef record;
    record.setMvAndRef(TComMotionVector(4, -4), 2);
    field->setMvAndRefForPu(record, SIZE_2Nx2N, 0, 0);
    EXPECT_EQ(field->getRefIdx(0), 2);
    EXPECT_EQ(field->getMv(0), TComMotionVector(4, -4));
  }
}

TEST(TComCuMotionFieldTest, MvFillsTargetTheNamedArrayOnly)
{
  MotionField field(16);
  // The caller picks the target by passing one of the field's own arrays. Different shapes for the
  // two calls would expose a write to the wrong array.
  field->setMvForPu(field->getMvdArray(), TComMotionVector(7, 8), SIZE_2NxN, 8, 1);
  field->setMvForPu(field->getMvArray(), TComMotionVector(1, 2), SIZE_Nx2N, 0, 0);
  for (uint32_t i = 0; i < 16; i++)
  {
    EXPECT_EQ(field->getMvd(i), i >= 8 ? TComMotionVector(7, 8) : TComMotionVector()) << i;
    const bool left = i < 4 || (i >= 8 && i < 12);
    EXPECT_EQ(field->getMv(i), left ? TComMotionVector(1, 2) : TComMotionVector()) << i;
  }
  EXPECT_TRUE(field.written().empty());
}

TEST(TComCuMotionFieldDeathTest, UnrepresentableShapesAreFatal)
{
  // An 8x8 CU of four 4x4 units cannot hold a boundary a quarter of the way in.
  for (int shape = SIZE_2NxnU; shape <= SIZE_nRx2N; shape++)
  {
    EXPECT_EXIT(
        {
          MotionField field(4);
          field->setRefIdxForPu(0, static_cast<PartitionSize>(shape), 0, 0);
        },
        testing::ExitedWithCode(1), "Assertion failed: q >= 4, file source/Lib/TLibCommon/TComMotionInfo")
        << shape;
  }
  EXPECT_EXIT(
      {
        MotionField field(1);
        field->setRefIdxForPu(0, SIZE_NxN, 0, 0);
      },
      testing::ExitedWithCode(1), "Assertion failed: q >= 1");
  EXPECT_EXIT(
      {
        MotionField field(16);
        field->setMvForPu(field->getMvArray(), TComMotionVector(), NUMBER_OF_PART_SIZES, 0, 0);
      },
      testing::ExitedWithCode(1), "Assertion failed: 0, file source/Lib/TLibCommon/TComMotionInfo");
  // The second 2NxN PU is 8 partitions long, so starting at 12 would reach 20 in a field of 16.
  // The plus signs are escaped because the message is a regular expression.
  EXPECT_EXIT(
      {
        MotionField field(16);
        field->setRefIdxForPu(0, SIZE_2NxN, 12, 1);
      },
      testing::ExitedWithCode(1), "Assertion failed: firstPartIdx \\+ run.offset \\+ run.length <= m_uiNumPartition");
}

TEST(TComCuMotionFieldTest, SubsampleMotionKeepsTheFirstUnitOfEachSixteenBySixteenBlock)
{
  MotionField field(256);
  std::vector<int8_t> predModes(256);
  for (uint32_t i = 0; i < 256; i++)
  {
    field->setMv(i, TComMotionVector(static_cast<int>(i), -static_cast<int>(i)));
    field->setMvd(i, TComMotionVector(1, static_cast<int>(i)));
    // The remainders by 5 and 3 make neighbouring groups differ, so a value taken from the wrong
    // group is noticed.
    field->setRefIdx(i, static_cast<int>(i % 5));
    predModes[i] = static_cast<int8_t>(i % 3);
  }
  field->subsampleMotion(predModes.data(), 4);
  for (uint32_t i = 0; i < 256; i++)
  {
    // Clearing the low four bits gives the first partition of the group of 4 * 4 = 16. Partition
    // 37 maps to 32, so it must carry vector (32, -32), reference 2 and mode 2.
    const uint32_t g = i & ~15u;
    EXPECT_EQ(field->getMv(i), TComMotionVector(static_cast<int>(g), -static_cast<int>(g))) << i;
    EXPECT_EQ(field->getRefIdx(i), static_cast<int>(g % 5)) << i;
    EXPECT_EQ(predModes[i], static_cast<int8_t>(g % 3)) << i;
    EXPECT_EQ(field->getMvd(i), TComMotionVector(1, static_cast<int>(i))) << "differences are kept";
  }
}

TEST(TComCuMotionFieldTest, SubsampleMotionStopsAtTheEndOfTheField)
{
  // A scale whose square does not divide the field: the last group is cut at the end.
  MotionField field(16);
  std::vector<int8_t> predModes(16);
  for (uint32_t i = 0; i < 16; i++)
  {
    field->setRefIdx(i, static_cast<int>(i));
    predModes[i] = static_cast<int8_t>(i);
  }
  // A scale of 3 makes groups of 9: partitions 0 to 8 take the values of 0, and the remaining
  // seven take those of 9.
  field->subsampleMotion(predModes.data(), 3);
  for (uint32_t i = 0; i < 16; i++)
  {
    EXPECT_EQ(field->getRefIdx(i), i < 9 ? 0 : 9) << i;
    EXPECT_EQ(predModes[i], i < 9 ? 0 : 9) << i;
  }
}

TEST(TComCuMotionFieldDeathTest, SubsampleMotionBeyondTheFieldIsFatal)
{
  // N is the square of the scale. A scale of 4 gives 16, more than the 8 partitions, and a scale
  // of 0 gives 0, so the two cases break opposite ends of the same condition.
  const std::string message =
      "Assertion failed: N > 0 && N <= m_uiNumPartition, file source/Lib/TLibCommon/TComMotionInfo";
  EXPECT_EXIT(
      {
        MotionField field(8);
        int8_t predModes[8] = {};
        field->subsampleMotion(predModes, 4);
      },
      testing::ExitedWithCode(1), message);
  EXPECT_EXIT(
      {
        MotionField field(8);
        int8_t predModes[8] = {};
        field->subsampleMotion(predModes, 0);
      },
      testing::ExitedWithCode(1), message);
}
