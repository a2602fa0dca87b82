/*
 * Exercises the block buffer that holds one coding block's samples: plane layout, copies to and
 * from a picture or another block, and the residual, bi-prediction and high-frequency arithmetic.
 * Most tests fill buffers with position-dependent values or the marker -5, run one operation, and
 * then compare samples inside the affected area and next to it. Partition indices name 4x4 luma
 * units in z-order, so the fixture sets up the CTU tables before each of its tests. The last test
 * covers the row copy and clear helpers on plain vectors and needs no tables.
 */
#include "TLibCommon/TComYuv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// The mask keeps results in 0..1023, so they fit 10 bits and never equal the marker -5. Component
// 1 at (2, 3) with seed 0 gives 301 + 111 + 6 = 418. Columns step by 3 and rows by 37, so a
// shifted or transposed copy shows up as a mismatch.
Sample pattern(int comp, uint32_t x, uint32_t y, int seed = 0)
{
  return static_cast<Sample>((seed * 53 + comp * 301 + y * 37 + x * 3) & 0x3ff);
}

// Covers the chroma planes for every format, since they have storage even in 4:0:0.
void fillPattern(TComYuv& yuv, int seed)
{
  for (ColourComponent id : kComponents)
  {
    for (uint32_t y = 0; y < yuv.getHeight(id); y++)
    {
      for (uint32_t x = 0; x < yuv.getWidth(id); x++)
      {
        *yuv.getSampleAddr(id, x, y) = pattern(id, x, y, seed);
      }
    }
  }
}

void fillValue(TComYuv& yuv, Sample value)
{
  for (ColourComponent id : kComponents)
  {
    // One flat run fills the plane because rows follow each other without padding, the stride
    // being equal to the width.
    std::fill_n(yuv.getPlane(id), yuv.getWidth(id) * yuv.getHeight(id), value);
  }
}

// 16x16 CTUs split twice: 4x4 luma partition units in a 4x4 grid.
class TComYuvTest : public testing::Test
{
protected:
  // In z-order, partitions 0 to 3 cover the top-left 8x8 luma samples, 4 starts at (8, 0) and 12
  // at (8, 8). The indices in the tests below depend on these arguments.
  void SetUp() override { initCtuTables(16, 16, 2); }

  // Prefilling with -5, which pattern() cannot return, makes samples that an operation left alone
  // recognisable. The caller still has to destroy the buffer.
  static void create(TComYuv& yuv, uint32_t width, uint32_t height, ChromaFormatIdc format)
  {
    yuv.create(width, height, format);
    fillValue(yuv, -5);
  }
};

using TComYuvDeathTest = TComYuvTest;

TEST_F(TComYuvTest, PlanesAndPartitionAddressesPerFormat)
{
  TComYuv yuv;
  yuv.create(16, 16, CHROMA_420);
  EXPECT_EQ(yuv.getWidth(COMPONENT_Cb), 8u);
  EXPECT_EQ(yuv.getHeight(COMPONENT_Cr), 8u);
  EXPECT_EQ(yuv.getStride(COMPONENT_Cb), 8u);
  // Partition 3 is the last 4x4 unit of the first 8x8 quarter, at luma (4, 4). 4:2:0 halves both
  // coordinates, hence (2, 2) for chroma.
  EXPECT_EQ(yuv.getPartSampleAddr(COMPONENT_Y, 3), yuv.getSampleAddr(COMPONENT_Y, 4, 4));
  EXPECT_EQ(yuv.getPartSampleAddr(COMPONENT_Cb, 3), yuv.getSampleAddr(COMPONENT_Cb, 2, 2));
  // Partition 4 lies at luma (8, 0), so its chroma address is 4 samples into the first row.
  EXPECT_EQ(yuv.getPartSampleAddr(COMPONENT_Cr, 4) - yuv.getPlane(COMPONENT_Cr), 4);
  // Sub-blocks are counted in raster order at the given side length: with two per row, index 3 is
  // column 1, row 1, and index 2 is column 0, row 1.
  EXPECT_EQ(yuv.getSubBlockAddr(COMPONENT_Y, 3, 8), yuv.getSampleAddr(COMPONENT_Y, 8, 8));
  EXPECT_EQ(yuv.getSubBlockAddr(COMPONENT_Cb, 2, 4), yuv.getSampleAddr(COMPONENT_Cb, 0, 4));
  for (ColourComponent id : kComponents)
  {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(yuv.getPlane(id)) % SAMPLE_BUFFER_ALIGNMENT, 0u);
  }
  yuv.destroy();

  yuv.create(16, 16, CHROMA_422);
  EXPECT_EQ(yuv.getHeight(COMPONENT_Cb), 16u);
  // 4:2:2 halves the horizontal coordinate only, so luma (4, 4) becomes chroma (2, 4).
  EXPECT_EQ(yuv.getPartSampleAddr(COMPONENT_Cb, 3), yuv.getSampleAddr(COMPONENT_Cb, 2, 4));
  // 4:2:2 chroma sub-blocks of side 4 are 8 rows high.
  EXPECT_EQ(yuv.getSubBlockAddr(COMPONENT_Cb, 2, 4), yuv.getSampleAddr(COMPONENT_Cb, 0, 8));
  EXPECT_EQ(yuv.getSubBlockAddr(COMPONENT_Cb, 3, 4), yuv.getSampleAddr(COMPONENT_Cb, 4, 8));
  yuv.destroy();

  yuv.create(16, 8, CHROMA_400);
  EXPECT_EQ(yuv.getNumberValidComponents(), 1u);
  // A single component counts as valid in 4:0:0, yet the chroma planes are allocated, here at half
  // width and full height.
  EXPECT_EQ(yuv.getWidth(COMPONENT_Cb), 8u);
  EXPECT_EQ(yuv.getHeight(COMPONENT_Cb), 8u);
  EXPECT_NE(yuv.getPlane(COMPONENT_Cr), nullptr);
  yuv.clear();
  // The last sample of a plane is checked, so a clear that stops early or skips the unused chroma
  // is noticed.
  EXPECT_EQ(*yuv.getSampleAddr(COMPONENT_Cr, 7, 7), 0);
  EXPECT_EQ(*yuv.getSampleAddr(COMPONENT_Y, 15, 7), 0);
  yuv.destroy();
  // Destroying an already destroyed buffer has to be harmless and leave the plane pointers null.
  yuv.destroy();
  EXPECT_EQ(yuv.getPlane(COMPONENT_Y), nullptr);
}

TEST_F(TComYuvDeathTest, PartitionOutsideTheBlockEndsTheProcess)
{
  TComYuv yuv;
  yuv.create(8, 8, CHROMA_420);
  // Partition 4 starts at luma (8, 0), outside an 8x8 block.
  EXPECT_EXIT(yuv.getPartSampleAddr(COMPONENT_Y, 4), testing::ExitedWithCode(1),
              "^Assertion failed: \\(blkX<getWidth\\(id\\) && blkY<getHeight\\(id\\)\\), file "
              "source/Lib/TLibCommon/TComYuv.h, line [0-9]+\n$");
  // The failing call ran in a child process, so the buffer in this process is still allocated.
  yuv.destroy();
}

TEST_F(TComYuvTest, LoadAndStoreMoveBlocksBetweenPictureAndBuffer)
{
  for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444})
  {
    SCOPED_TRACE(testing::Message() << "format " << format);
    TComPicYuv pic;
    // 48x32 luma with 16x16 CTUs makes three columns and two rows: CTU 2 starts at (32, 0) and CTU
    // 4 at (16, 16).
    pic.create(48, 32, format, 16, 16, 2);
    for (uint32_t comp = 0; comp < pic.getNumberValidComponents(); comp++)
    {
      const ColourComponent id = kComponents[comp];
      for (int y = 0; y < pic.getHeight(id); y++)
      {
        for (int x = 0; x < pic.getWidth(id); x++)
        {
          // Picture rows are addressed through the stride, which need not equal the visible width.
          pic.getPlaneOrigin(id)[y * pic.getStride(id) + x] = pattern(comp, x, y);
        }
      }
    }

    // 8x8 block at partition 12 (luma (8, 8)) of CTU 4 (luma (16, 16)).
    TComYuv block;
    create(block, 8, 8, format);
    block.loadFromPicture(&pic, 4, 12);
    for (uint32_t comp = 0; comp < block.getNumberValidComponents(); comp++)
    {
      const ColourComponent id = kComponents[comp];
      // The CTU origin 16 plus the partition offset 8 gives luma 24 in both directions, scaled per
      // component: 12 in 4:2:0 chroma.
      const uint32_t x0 = 24 >> block.getComponentScaleX(id);
      const uint32_t y0 = 24 >> block.getComponentScaleY(id);
      for (uint32_t y = 0; y < block.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < block.getWidth(id); x++)
        {
          ASSERT_EQ(*block.getSampleAddr(id, x, y), pattern(comp, x0 + x, y0 + y)) << id << " " << x << "," << y;
        }
      }
    }

    // Store quadrant 1 (top-right) of a 16x16 buffer at partition 0 of CTU 0, then the whole block at CTU 2.
    TComYuv big;
    create(big, 16, 16, format);
    fillPattern(big, 9);
    // The quadrant selects only where the buffer is read, luma x 8..15 and y 0..7. The destination
    // is still the start of CTU 0, not its top-right quarter.
    big.storeToPicture(&pic, 0, 0, 1, 1);
    big.storeToPicture(&pic, 2, 0);
    for (uint32_t comp = 0; comp < big.getNumberValidComponents(); comp++)
    {
      const ColourComponent id = kComponents[comp];
      const uint32_t sx = big.getComponentScaleX(id);
      const uint32_t sy = big.getComponentScaleY(id);
      const Sample* origin = pic.getPlaneOrigin(id);
      const int stride = pic.getStride(id);
      for (uint32_t y = 0; y < big.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < big.getWidth(id); x++)
        {
          ASSERT_EQ(origin[y * stride + (32 >> sx) + x], pattern(comp, x, y, 9));
          const bool inQuadrant = x < big.getWidth(id) / 2 && y < big.getHeight(id) / 2;
          // Inside the quadrant the stored samples come from half a width further right. Luma (0,
          // 0) must hold the seed 9 pattern of x = 8, which is 477 + 24 = 501. The other samples
          // of CTU 0 keep the picture's seed 0 pattern.
          const Sample expected = inQuadrant ? pattern(comp, x + big.getWidth(id) / 2, y, 9) : pattern(comp, x, y);
          ASSERT_EQ(origin[y * stride + x], expected) << id << " " << x << "," << y;
        }
      }
      // The first row of the CTU below must be untouched, which catches a store that runs one row
      // too far.
      EXPECT_EQ(origin[(16 >> sy) * stride], pattern(comp, 0, 16 >> sy));
    }
    block.destroy();
    big.destroy();
    pic.destroy();
  }
}

TEST_F(TComYuvTest, PartCopiesBetweenBlocksOfDifferentSizes)
{
  for (ChromaFormatIdc format : {CHROMA_420, CHROMA_422, CHROMA_444})
  {
    SCOPED_TRACE(testing::Message() << "format " << format);
    TComYuv small;
    TComYuv big;
    TComYuv back;
    create(small, 8, 8, format);
    create(big, 16, 16, format);
    create(back, 8, 8, format);
    fillPattern(small, 1);
    // Partition 4: luma (8, 0).
    small.copyIntoPart(&big, 4);
    // A round trip: the 8x8 block goes into the larger one at partition 4 and comes back from the
    // same place, so each direction must apply the offset to the 16x16 side only.
    big.copyPartTo(&back, 4);
    for (ColourComponent id : kComponents)
    {
      const uint32_t x0 = 8 >> big.getComponentScaleX(id);
      for (uint32_t y = 0; y < small.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < small.getWidth(id); x++)
        {
          ASSERT_EQ(*big.getSampleAddr(id, x0 + x, y), pattern(id, x, y, 1));
          ASSERT_EQ(*back.getSampleAddr(id, x, y), pattern(id, x, y, 1));
        }
      }
      // The neighbours just left of and just below the copied part must still hold the marker.
      EXPECT_EQ(*big.getSampleAddr(id, x0 - 1, 0), -5);
      EXPECT_EQ(*big.getSampleAddr(id, x0, small.getHeight(id)), -5);
    }

    // Region 4x8 (luma) at partition 1 (luma (4, 0)) into another 16x16 block.
    TComYuv other;
    create(other, 16, 16, format);
    fillPattern(big, 2);
    big.copyPartRegion(&other, 1, 4, 8);
    for (ColourComponent id : kComponents)
    {
      const uint32_t sx = big.getComponentScaleX(id);
      const uint32_t sy = big.getComponentScaleY(id);
      for (uint32_t y = 0; y < other.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < other.getWidth(id); x++)
        {
          // The region keeps its position in the destination. In 4:2:0 chroma it shrinks to x 2..3
          // and y 0..3.
          const bool inside = x >= (4u >> sx) && x < (8u >> sx) && y < (8u >> sy);
          ASSERT_EQ(*other.getSampleAddr(id, x, y), inside ? pattern(id, x, y, 2) : -5) << id << " " << x << "," << y;
        }
      }
    }

    // A rectangle of one component only.
    TComYuv rectDst;
    create(rectDst, 16, 16, format);
    // The rectangle is given as width 2, height 3, x 1, y 4, in samples of the component itself,
    // so no chroma scaling applies to it.
    big.copyComponentRect(COMPONENT_Cr, &rectDst, TComRect{2, 3, 1, 4});
    for (uint32_t y = 0; y < rectDst.getHeight(COMPONENT_Cr); y++)
    {
      for (uint32_t x = 0; x < rectDst.getWidth(COMPONENT_Cr); x++)
      {
        const bool inside = x >= 1 && x < 3 && y >= 4 && y < 7;
        ASSERT_EQ(*rectDst.getSampleAddr(COMPONENT_Cr, x, y), inside ? pattern(COMPONENT_Cr, x, y, 2) : -5);
      }
    }
    EXPECT_EQ(*rectDst.getSampleAddr(COMPONENT_Y, 1, 4), -5);
    // This overload takes the destination first and then the component. A 1x1 rectangle must move
    // exactly one sample.
    big.copyComponentRect(&rectDst, COMPONENT_Y, TComRect{1, 1, 0, 0});
    EXPECT_EQ(*rectDst.getSampleAddr(COMPONENT_Y, 0, 0), pattern(COMPONENT_Y, 0, 0, 2));
    EXPECT_EQ(*rectDst.getSampleAddr(COMPONENT_Y, 1, 0), -5);

    // Copies of a region onto itself leave it unchanged.
    big.copyPartRegionComponent(COMPONENT_Y, &big, 5, 8, 8);
    // Source and destination are the same buffer here, so the copy has to accept fully overlapping
    // memory.
    big.copyComponentRect(COMPONENT_Cb, &big, TComRect{4, 4, 0, 0});
    EXPECT_EQ(*big.getSampleAddr(COMPONENT_Y, 5, 5), pattern(COMPONENT_Y, 5, 5, 2));
    for (TComYuv* yuv : {&small, &big, &back, &other, &rectDst})
    {
      yuv->destroy();
    }
  }
}

TEST_F(TComYuvTest, ResidualAndClippedReconstructionUseEachBuffersStride)
{
  TComYuv source;
  TComYuv prediction;
  TComYuv residual;
  TComYuv reconstruction;
  // Buffers of 16 and 8 samples width are mixed on purpose: code that applied one buffer's stride
  // to another would go wrong from the second row on.
  create(source, 16, 16, CHROMA_420);
  create(prediction, 8, 8, CHROMA_420);
  create(residual, 16, 16, CHROMA_420);
  create(reconstruction, 8, 8, CHROMA_420);
  fillPattern(source, 3);
  fillPattern(prediction, 4);
  residual.computeResidual(&source, &prediction, 8);
  for (ColourComponent id : kComponents)
  {
    for (uint32_t y = 0; y < prediction.getHeight(id); y++)
    {
      for (uint32_t x = 0; x < prediction.getWidth(id); x++)
      {
        // Residuals are plain signed differences and are not clipped; where the pattern does not
        // wrap, the value here is -53.
        ASSERT_EQ(*residual.getSampleAddr(id, x, y), pattern(id, x, y, 3) - pattern(id, x, y, 4));
      }
    }
    EXPECT_EQ(*residual.getSampleAddr(id, prediction.getWidth(id), 0), -5);
  }

  // 8-bit luma, 10-bit chroma.
  const int bitDepths[NUM_CHANNEL_TYPES] = {8, 10};
  *prediction.getSampleAddr(COMPONENT_Y, 0, 0) = 250;
  *residual.getSampleAddr(COMPONENT_Y, 0, 0) = 10;
  *prediction.getSampleAddr(COMPONENT_Y, 7, 7) = 3;
  *residual.getSampleAddr(COMPONENT_Y, 7, 7) = -10;
  *prediction.getSampleAddr(COMPONENT_Cb, 3, 3) = 250;
  *residual.getSampleAddr(COMPONENT_Cb, 3, 3) = 10;
  *prediction.getSampleAddr(COMPONENT_Cr, 0, 1) = 1000;
  *residual.getSampleAddr(COMPONENT_Cr, 0, 1) = 100;
  // Luma clips to 0..255, so 260 becomes 255 and -7 becomes 0. Chroma clips to 0..1023, so the
  // same 260 survives while 1100 becomes 1023.
  reconstruction.addResidualClipped(&prediction, &residual, 8, bitDepths);
  EXPECT_EQ(*reconstruction.getSampleAddr(COMPONENT_Y, 0, 0), 255);
  EXPECT_EQ(*reconstruction.getSampleAddr(COMPONENT_Y, 7, 7), 0);
  EXPECT_EQ(*reconstruction.getSampleAddr(COMPONENT_Cb, 3, 3), 260);
  EXPECT_EQ(*reconstruction.getSampleAddr(COMPONENT_Cr, 0, 1), 1023);
  // Adding the residual back restores the source sample: 202 - 255 + 255 = 202, within 8 bits.
  EXPECT_EQ(*reconstruction.getSampleAddr(COMPONENT_Y, 2, 1),
            std::clamp(pattern(0, 2, 1, 3) - pattern(0, 2, 1, 4) + pattern(0, 2, 1, 4), 0, 255));
  for (TComYuv* yuv : {&source, &prediction, &residual, &reconstruction})
  {
    yuv->destroy();
  }
}

TEST_F(TComYuvTest, ResidualKernelsOfEveryCpuLevelMatchThePlainLoops)
{
  // 4:2:2 at a 16x16 CU: chroma blocks of 8x16, narrower than the buffers' strides.
  TComYuv source;
  TComYuv prediction;
  TComYuv plainResidual;
  TComYuv plainReconstruction;
  for (TComYuv* yuv : {&source, &prediction, &plainResidual, &plainReconstruction})
  {
    create(*yuv, 32, 32, CHROMA_422);
  }
  fillPattern(source, 7);
  fillPattern(prediction, 2);
  *prediction.getSampleAddr(COMPONENT_Y, 1, 1) = 1020; // clips at 8 bits
  const int bitDepths[NUM_CHANNEL_TYPES] = {8, 10};
  // No kernels have been set on these two buffers, so they supply the reference results for the
  // loop below.
  plainResidual.computeResidual(&source, &prediction, 16);
  // The source stands in as the residual. Its values reach 1023, so many sums exceed the 8-bit and
  // 10-bit limits and the kernels' clipping is exercised too.
  plainReconstruction.addResidualClipped(&prediction, &source, 16, bitDepths);

  // Stops at the detected level, since kernels above it may use instructions this CPU does not
  // have.
  for (int level = 0; level <= int(detectCpuLevel()); level++)
  {
    SCOPED_TRACE(cpuLevelName(CpuLevel(level)));
    TComKernelTable table;
    fillKernelTable(table, CpuLevel(level));
    TComYuv residual;
    TComYuv reconstruction;
    create(residual, 32, 32, CHROMA_422);
    create(reconstruction, 32, 32, CHROMA_422);
    // Kernels belong to the buffer that receives the result, so each output needs its own call
    // before the arithmetic.
    residual.setResidualKernels(table.residual);
    reconstruction.setResidualKernels(table.residual);
    residual.computeResidual(&source, &prediction, 16);
    reconstruction.addResidualClipped(&prediction, &source, 16, bitDepths);
    for (ColourComponent id : kComponents)
    {
      // The comparison runs over the full 32x32 buffers, not just the 16x16 block, so a kernel
      // that writes past the block's edge fails against the markers.
      for (uint32_t y = 0; y < residual.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < residual.getWidth(id); x++)
        {
          ASSERT_EQ(*residual.getSampleAddr(id, x, y), *plainResidual.getSampleAddr(id, x, y)) << id << " " << x;
          ASSERT_EQ(*reconstruction.getSampleAddr(id, x, y), *plainReconstruction.getSampleAddr(id, x, y))
              << id << " " << x;
        }
      }
    }
    residual.destroy();
    reconstruction.destroy();
  }
  EXPECT_EQ(*plainReconstruction.getSampleAddr(COMPONENT_Y, 1, 1), 255);
  EXPECT_EQ(*plainResidual.getSampleAddr(COMPONENT_Cb, 8, 0), -5) << "beyond the block";
  for (TComYuv* yuv : {&source, &prediction, &plainResidual, &plainReconstruction})
  {
    yuv->destroy();
  }
}

TEST_F(TComYuvTest, BiPredictionAverageRoundsAndClipsPerChannel)
{
  TComYuv first;
  TComYuv second;
  TComYuv output;
  create(first, 16, 16, CHROMA_420);
  create(second, 16, 16, CHROMA_420);
  create(output, 16, 16, CHROMA_420);
  // 8 bits: shift 7, offset 64 + 16384; an intermediate of -8192 + 64 v stands for sample v.
  fillValue(first, -8192 + 64 * 100);
  // Two intermediates of -1792 sum to -3584; adding 16448 gives 12864, and shifting by 7 gives
  // 100.
  fillValue(second, -8192 + 64 * 100);
  *first.getSampleAddr(COMPONENT_Y, 4, 4) = -8192 + 64 * 100;
  *second.getSampleAddr(COMPONENT_Y, 4, 4) = -8192 + 64 * 101; // 100.5 rounds up
  *first.getSampleAddr(COMPONENT_Y, 5, 4) = 16000;
  *second.getSampleAddr(COMPONENT_Y, 5, 4) = 16000; // above 255
  *first.getSampleAddr(COMPONENT_Cb, 2, 2) = -8192;
  *second.getSampleAddr(COMPONENT_Cb, 2, 2) = -8192 - 200; // below 0
  const int eightBit[NUM_CHANNEL_TYPES] = {8, 8};
  // Partition 3 with luma size 8x4: luma (4..11, 4..7), chroma (2..5, 2..3).
  output.averageBiPrediction(&first, &second, 3, 8, 4, eightBit);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 6, 5), 100);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 4, 4), 101);
  // 32000 + 16448 shifted by 7 is 378, clipped to 255. The Cb pair below sums to -16584, which
  // ends at -2 and is clipped to 0.
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 5, 4), 255);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 11, 7), 100);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 12, 4), -5);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 4, 8), -5);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Cb, 2, 2), 0);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Cr, 5, 3), 100);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Cr, 6, 3), -5);

  // 10-bit chroma: shift 5, an intermediate of -8192 + 16 v stands for sample v. Chroma width 2.
  fillValue(first, -8192 + 16 * 700);
  fillValue(second, -8192 + 16 * 702);
  const int tenBitChroma[NUM_CHANNEL_TYPES] = {8, 10};
  // A 4x4 luma part gives 2x2 chroma. The chroma sum 6048 plus 16 + 16384, shifted by 5, is 701.
  output.averageBiPrediction(&first, &second, 0, 4, 4, tenBitChroma);
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Cb, 1, 1), 701);
  // Luma is still 8-bit, so the same intermediates go through the shift by 7 and yield 175.
  EXPECT_EQ(*output.getSampleAddr(COMPONENT_Y, 1, 1), (16 * 700 + 16 * 702 - 2 * 8192 + 64 + 16384) >> 7);
  for (TComYuv* yuv : {&first, &second, &output})
  {
    yuv->destroy();
  }
}

// The width that matters is the one after chroma scaling: an even luma width is not enough in
// 4:2:0, while luma width 4, giving chroma 2, is accepted above.
TEST_F(TComYuvDeathTest, BiPredictionOfAnOddComponentWidthEndsTheProcess)
{
  TComYuv first;
  TComYuv second;
  TComYuv output;
  create(first, 8, 8, CHROMA_420);
  create(second, 8, 8, CHROMA_420);
  create(output, 8, 8, CHROMA_420);
  const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
  // Luma width 2 gives a chroma width of 1.
  EXPECT_EXIT(output.averageBiPrediction(&first, &second, 0, 2, 4, bitDepths), testing::ExitedWithCode(1),
              "^Assertion failed: 0, file source/Lib/TLibCommon/TComYuv.cpp, line [0-9]+\n$");
  for (TComYuv* yuv : {&first, &second, &output})
  {
    yuv->destroy();
  }
}

TEST_F(TComYuvTest, RemoveHighFrequencyDoublesOwnMinusOtherWithOptionalClip)
{
  TComYuv own;
  TComYuv other;
  create(own, 16, 16, CHROMA_444);
  create(other, 16, 16, CHROMA_444);
  const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};

  fillValue(own, 10);
  fillValue(other, 30);
  *own.getSampleAddr(COMPONENT_Cb, 12, 8) = 200;
  *other.getSampleAddr(COMPONENT_Cb, 12, 8) = 100;
  // Partition 12: luma (8, 8), an 8x8 block.
  own.removeHighFrequency(&other, 12, 8, 8, bitDepths, false);
  // Twice own minus other: 2 * 10 - 30 = -10, and for the Cb sample 2 * 200 - 100 = 300. Without
  // clipping both stay outside the 8-bit range.
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Y, 8, 8), -10);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Cr, 15, 15), -10);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Cb, 12, 8), 300);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Y, 7, 8), 10);

  // The operation works in place, so own has to be refilled before the clipped run; other is only
  // read and keeps its values.
  fillValue(own, 10);
  *own.getSampleAddr(COMPONENT_Cb, 12, 8) = 200;
  own.removeHighFrequency(&other, 12, 8, 8, bitDepths, true);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Y, 8, 8), 0);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Cb, 12, 8), 255);
  EXPECT_EQ(*own.getSampleAddr(COMPONENT_Y, 8, 7), 10);
  own.destroy();
  other.destroy();
}
TEST(TComYuvRowsTest, RowCopiesAndClearsTouchOnlyTheBlockAtEveryWidth)
{
  // The coding-block widths and others around them, each with strides wider than the row.
  struct Case
  {
    uint32_t width;
    uint32_t height;
    int srcStride;
    int dstStride;
  };
  // Widths such as 1, 6 and 12 lie outside the usual block sizes, and the final case has height 0,
  // where nothing may be written.
  const Case cases[] = {{4, 4, 4, 72}, {4, 8, 9, 5},  {8, 8, 8, 8},    {8, 3, 72, 13}, {16, 16, 16, 80},
                        {16, 2, 33, 17}, {32, 32, 64, 32}, {32, 1, 40, 41}, {64, 64, 64, 72}, {1, 5, 3, 2},
                        {2, 4, 2, 7},   {6, 3, 7, 9},  {12, 2, 12, 12}, {48, 3, 50, 49}, {4, 0, 4, 4}};
  const Sample guard = -77;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " strides " << c.srcStride << ", " << c.dstStride);
    // One spare row plus a row's width of tail keeps a write just past the block inside the
    // vector, where the guard check finds it.
    const size_t rows = c.height + 1;
    std::vector<Sample> src(rows * size_t(c.srcStride) + c.width);
    for (size_t i = 0; i < src.size(); i++)
    {
      src[i] = static_cast<Sample>(i * 7 + 1);
    }
    std::vector<Sample> dst(rows * size_t(c.dstStride) + c.width, guard);
    // Turns a flat index into row and column. With stride 5 and width 4, index 9 is row 1, column
    // 4, which is outside the block.
    auto inBlock = [&](size_t i)
    { return i / size_t(c.dstStride) < c.height && i % size_t(c.dstStride) < c.width; };

    copySampleRows(src.data(), c.srcStride, dst.data(), c.dstStride, c.width, c.height);
    for (size_t i = 0; i < dst.size(); i++)
    {
      const size_t x = i % size_t(c.dstStride);
      const size_t y = i / size_t(c.dstStride);
      ASSERT_EQ(dst[i], inBlock(i) ? src[y * size_t(c.srcStride) + x] : guard) << "sample " << i;
    }

    // Clears the block just copied, so the zeros checked below replace real data while the guards
    // around it must survive a second time.
    clearSampleRows(dst.data(), c.dstStride, c.width, c.height);
    for (size_t i = 0; i < dst.size(); i++)
    {
      ASSERT_EQ(dst[i], inBlock(i) ? Sample(0) : guard) << "sample " << i;
    }
  }
}
} // namespace
