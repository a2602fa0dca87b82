/*
 * Checks the sample buffer of a picture: plane geometry for each chroma format, border extension,
 * copying between buffers and writing to a file. The helpers fill either the visible area with a
 * position-dependent pattern or whole planes, margins included, with one value, so a test can tell
 * which samples an operation touched. Buffers come from create(), which also sets up CTU offsets
 * and is called after initCtuTables(), or from allocatePlanes(), which needs no CTU tables here.
 * Tests release them with destroy().
 */
#include "TLibCommon/TComPicYuv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// Value that depends on component and position, kept within 0..1023 by the mask; for example
// component 1 at (2, 3) gives 301 + 111 + 6 = 418. It is never negative, so the negative fill
// values used below cannot be mistaken for it.
Sample pattern(int comp, int x, int y)
{
  return static_cast<Sample>((comp * 301 + y * 37 + x * 3) & 0x3ff);
}

// Writes through the plane origin and leaves the margins as they are, so a caller that reads
// margins has to fill or extend them as well.
void fillVisible(TComPicYuv& pic)
{
  for (uint32_t comp = 0; comp < pic.getNumberValidComponents(); comp++)
  {
    const ColourComponent id = kComponents[comp];
    for (int y = 0; y < pic.getHeight(id); y++)
    {
      for (int x = 0; x < pic.getWidth(id); x++)
      {
        pic.getPlaneOrigin(id)[y * pic.getStride(id) + x] = pattern(comp, x, y);
      }
    }
  }
}

// Starts at the beginning of the allocation, not at the plane origin, and covers stride times
// padded height, which includes the margins on all four sides.
void fillWholePlanes(TComPicYuv& pic, Sample value)
{
  for (uint32_t comp = 0; comp < pic.getNumberValidComponents(); comp++)
  {
    const ColourComponent id = kComponents[comp];
    std::fill(pic.planeBuffer(id), pic.planeBuffer(id) + pic.getStride(id) * pic.getPaddedHeight(id), value);
  }
}

// Expected layout of a 416x240 picture for one format. The luma margin of 80 makes the stride 416
// + 160 = 576 and the padded height 240 + 160 = 400. Chroma divides each horizontal value by the
// horizontal subsampling and each vertical value by the vertical one, so 4:2:2 halves only the
// widths.
struct GeometryCase
{
  ChromaFormatIdc format;
  int lumaStride;
  int chromaStride;
  int lumaPaddedHeight;
  int chromaPaddedHeight;
  int chromaMarginX;
  int chromaMarginY;
  int ctu8ChromaOffset; // CTU at raster address 8: row 1, column 1
};

TEST(TComPicYuvTest, CreateGivesMarginsStridesAndCtuOffsetsPerFormat)
{
  initCtuTables(64, 64, 4);
  // 416x240 is not a multiple of 64 in height: the partial bottom CTU row still counts.
  const GeometryCase cases[] = {
    {CHROMA_420, 576, 288, 400, 200, 40, 40, 32 * 288 + 32},
    {CHROMA_422, 576, 288, 400, 400, 40, 80, 64 * 288 + 32},
    {CHROMA_444, 576, 576, 400, 400, 80, 80, 64 * 576 + 64},
  };
  for (const GeometryCase& c : cases)
  {
    TComPicYuv pic;
    pic.create(416, 240, c.format, 64, 64, 4);
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    EXPECT_EQ(pic.getNumberValidComponents(), 3u);
    EXPECT_EQ(pic.getHorizontalMargin(COMPONENT_Y), 80);
    EXPECT_EQ(pic.getVerticalMargin(COMPONENT_Y), 80);
    EXPECT_EQ(pic.getStride(COMPONENT_Y), c.lumaStride);
    EXPECT_EQ(pic.getPaddedHeight(COMPONENT_Y), c.lumaPaddedHeight);
    for (ColourComponent id : {COMPONENT_Cb, COMPONENT_Cr})
    {
      EXPECT_EQ(pic.getStride(id), c.chromaStride);
      EXPECT_EQ(pic.getPaddedHeight(id), c.chromaPaddedHeight);
      EXPECT_EQ(pic.getHorizontalMargin(id), c.chromaMarginX);
      EXPECT_EQ(pic.getVerticalMargin(id), c.chromaMarginY);
      // The origin lies one vertical margin down and one horizontal margin in; for 4:2:0 that is
      // 40 * 288 + 40 = 11560 samples.
      EXPECT_EQ(pic.getPlaneOrigin(id) - pic.planeBuffer(id),
                c.chromaMarginY * c.chromaStride + c.chromaMarginX);
      EXPECT_EQ(pic.getCtuOrigin(id, 8) - pic.getPlaneOrigin(id), c.ctu8ChromaOffset);
    }
    EXPECT_EQ(pic.getPlaneOrigin(COMPONENT_Y) - pic.planeBuffer(COMPONENT_Y), 80 * c.lumaStride + 80);
    EXPECT_EQ(pic.getCtuOrigin(COMPONENT_Y, 8) - pic.getPlaneOrigin(COMPONENT_Y), 64 * 576 + 64);
    // 7 x 4 CTUs: the last one (row 3, column 6) starts at luma (384, 192).
    EXPECT_EQ(pic.getCtuOrigin(COMPONENT_Y, 27) - pic.getPlaneOrigin(COMPONENT_Y), 192 * 576 + 384);
    for (ColourComponent id : kComponents)
    {
      // The alignment holds for the start of the allocation, not for the first visible sample.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pic.planeBuffer(id)) % SAMPLE_BUFFER_ALIGNMENT, 0u);
    }
    pic.destroy();
  }
}

// Compares getPartOrigin() with an address computed from the z-order and raster tables, for each
// partition of one CTU that is not at the picture edge.
TEST(TComPicYuvTest, PartOriginsFollowTheZOrderOfEveryComponent)
{
  initCtuTables(64, 64, 4);
  for (ChromaFormatIdc format : {CHROMA_420, CHROMA_422, CHROMA_444})
  {
    TComPicYuv pic;
    pic.create(200, 130, format, 64, 64, 4);
    for (ColourComponent id : kComponents)
    {
      const int ctuRsAddr = 5; // row 1, column 1 of a 4-wide CTU grid
      for (uint32_t zIdx = 0; zIdx < MAX_PARTS_PER_CTU; zIdx++)
      {
        const uint32_t raster = g_auiZOrderToRaster[zIdx];
        // Luma position first, then scaled to the component. A partition at luma offset (4, 0) in
        // this CTU is at (68, 64), which becomes (34, 32) in 4:2:0 chroma.
        const int x = (64 + g_auiRasterToLumaPosX[raster]) >> pic.getComponentScaleX(id);
        const int y = (64 + g_auiRasterToLumaPosY[raster]) >> pic.getComponentScaleY(id);
        ASSERT_EQ(pic.getPartOrigin(id, ctuRsAddr, zIdx), pic.getPlaneOrigin(id) + y * pic.getStride(id) + x)
          << "format " << format << ", component " << id << ", partition " << zIdx;
      }
    }
    pic.destroy();
  }
}

TEST(TComPicYuvTest, MonochromeBufferHasOnlyALumaPlane)
{
  initCtuTables(32, 32, 3);
  TComPicYuv pic;
  pic.create(96, 64, CHROMA_400, 32, 32, 3);
  EXPECT_EQ(pic.getNumberValidComponents(), 1u);
  EXPECT_NE(pic.planeBuffer(COMPONENT_Y), nullptr);
  // Here the margin is 32 + 16 = 48, so it follows the CTU size: 64-sample CTUs gave 80.
  EXPECT_EQ(pic.getStride(COMPONENT_Y), 96 + 2 * 48);
  // The grid is 96 / 32 = 3 CTUs wide, so address 4 is row 1, column 1.
  EXPECT_EQ(pic.getCtuOrigin(COMPONENT_Y, 4) - pic.getPlaneOrigin(COMPONENT_Y), 32 * 192 + 32);
  for (ColourComponent id : {COMPONENT_Cb, COMPONENT_Cr})
  {
    EXPECT_EQ(pic.planeBuffer(id), nullptr);
    EXPECT_EQ(pic.getPlaneOrigin(id), nullptr);
  }
  pic.destroy();
}

TEST(TComPicYuvTest, AllocatePlanesWithoutMarginStillKeepsSixteenSamples)
{
  TComPicYuv pic;
  pic.allocatePlanes(64, 32, CHROMA_420);
  // With no margin asked for, 16 luma samples remain on each side, halved for 4:2:0 chroma. That
  // gives the strides 64 + 32 = 96 and 32 + 16 = 48.
  EXPECT_EQ(pic.getHorizontalMargin(COMPONENT_Y), 16);
  EXPECT_EQ(pic.getVerticalMargin(COMPONENT_Y), 16);
  EXPECT_EQ(pic.getHorizontalMargin(COMPONENT_Cb), 8);
  EXPECT_EQ(pic.getVerticalMargin(COMPONENT_Cr), 8);
  EXPECT_EQ(pic.getStride(COMPONENT_Y), 96);
  EXPECT_EQ(pic.getStride(COMPONENT_Cb), 48);
  EXPECT_EQ(pic.getPaddedHeight(COMPONENT_Cb), 32);
  // Re-allocating releases the earlier planes (the sanitizer build checks for leaks).
  pic.allocatePlanes(32, 32, CHROMA_444, true, 8, 4);
  // The 16 samples are added to the requested margin: 8 + 16 = 24 and 4 + 16 = 20. Chroma has the
  // same margins as luma in 4:4:4.
  EXPECT_EQ(pic.getHorizontalMargin(COMPONENT_Cb), 24);
  EXPECT_EQ(pic.getVerticalMargin(COMPONENT_Cb), 20);
  pic.destroy();
  // A second destroy() on an already released buffer has to be harmless.
  pic.destroy();
  EXPECT_EQ(pic.planeBuffer(COMPONENT_Y), nullptr);
}

// First compares the whole padded area with the nearest visible sample, then shows that the flag,
// not the content, decides whether extendBorders() does its work.
TEST(TComPicYuvTest, ExtendBordersRepeatsEdgeSamplesOnceUntilTheFlagIsCleared)
{
  for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444})
  {
    TComPicYuv pic;
    pic.allocatePlanes(24, 16, format, true, 8, 8);
    fillVisible(pic);
    EXPECT_FALSE(pic.isBorderExtended());
    pic.extendBorders();
    EXPECT_TRUE(pic.isBorderExtended());
    for (uint32_t comp = 0; comp < pic.getNumberValidComponents(); comp++)
    {
      const ColourComponent id = kComponents[comp];
      const int mx = pic.getHorizontalMargin(id);
      const int my = pic.getVerticalMargin(id);
      const int w = pic.getWidth(id);
      const int h = pic.getHeight(id);
      const Sample* origin = pic.getPlaneOrigin(id);
      for (int y = -my; y < h + my; y++)
      {
        for (int x = -mx; x < w + mx; x++)
        {
          // Clamping both coordinates describes edges and corners alike: the sample at (-5, -3)
          // must equal the one at (0, 0).
          const Sample expected = pattern(comp, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
          ASSERT_EQ(origin[y * pic.getStride(id) + x], expected)
            << "format " << format << ", component " << id << " at (" << x << ", " << y << ")";
        }
      }
    }

    Sample* luma = pic.getPlaneOrigin(COMPONENT_Y);
    const int stride = pic.getStride(COMPONENT_Y);
    // Changes a corner sample while the flag is still set, so the next extendBorders() must leave
    // the old value, pattern(0, 0, 0) = 0, in the margin.
    luma[0] = 999;
    pic.extendBorders();
    EXPECT_EQ(luma[-1], pattern(0, 0, 0));
    EXPECT_EQ(luma[-stride - 1], pattern(0, 0, 0));
    // Whoever changes visible samples after an extension has to clear the flag, or the margins
    // stay stale.
    pic.setBorderExtended(false);
    pic.extendBorders();
    EXPECT_EQ(luma[-1], 999);
    // The outermost top-left margin sample, which shows that the new corner value reaches the far
    // end of the margin.
    EXPECT_EQ(luma[-pic.getVerticalMargin(COMPONENT_Y) * stride - pic.getHorizontalMargin(COMPONENT_Y)], 999);
    pic.destroy();
  }
}

// Each buffer is addressed with its own stride, so the margins may differ. Size and component
// count come from the first one, and the second must have at least as many samples. A mismatch
// ends only this helper, not the calling test.
void expectSameVisibleSamples(const TComPicYuv& a, const TComPicYuv& b)
{
  for (uint32_t comp = 0; comp < a.getNumberValidComponents(); comp++)
  {
    const ColourComponent id = kComponents[comp];
    for (int y = 0; y < a.getHeight(id); y++)
    {
      for (int x = 0; x < a.getWidth(id); x++)
      {
        ASSERT_EQ(a.getPlaneOrigin(id)[y * a.getStride(id) + x], b.getPlaneOrigin(id)[y * b.getStride(id) + x])
          << "component " << id << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(TComPicYuvTest, CopyPlanesToSameLayoutCopiesMarginsToo)
{
  initCtuTables(16, 16, 2);
  TComPicYuv src;
  TComPicYuv dst;
  src.create(48, 32, CHROMA_420, 16, 16, 2);
  dst.create(48, 32, CHROMA_420, 16, 16, 2);
  fillVisible(src);
  src.extendBorders();
  // The pattern has no negative values, so a sample that is not copied stays visible as -1.
  fillWholePlanes(dst, -1);
  src.copyPlanesTo(&dst);
  for (ColourComponent id : kComponents)
  {
    const size_t count = static_cast<size_t>(src.getStride(id)) * src.getPaddedHeight(id);
    // Compares whole allocations, margins included, which is possible only because both buffers
    // have the same layout.
    EXPECT_TRUE(std::equal(src.planeBuffer(id), src.planeBuffer(id) + count, dst.planeBuffer(id))) << id;
  }
  src.destroy();
  dst.destroy();
}

TEST(TComPicYuvTest, CopyPlanesToOtherMarginsCopiesRowsAndLeavesDestinationMargins)
{
  struct MarginCase
  {
    int srcMarginX, srcMarginY, dstMarginX, dstMarginY;
  };
  // The last case has equal strides but different vertical margins.
  for (const MarginCase& m : {MarginCase{64, 64, 0, 0}, MarginCase{0, 0, 32, 16}, MarginCase{16, 48, 16, 0}})
  {
    for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444})
    {
      TComPicYuv src;
      TComPicYuv dst;
      src.allocatePlanes(40, 24, format, true, m.srcMarginX, m.srcMarginY);
      dst.allocatePlanes(40, 24, format, true, m.dstMarginX, m.dstMarginY);
      // Source margins hold 5 and destination margins -7, so a copied margin sample can be told
      // from an untouched one.
      fillWholePlanes(src, 5);
      fillVisible(src);
      fillWholePlanes(dst, -7);
      src.copyPlanesTo(&dst);
      SCOPED_TRACE(testing::Message() << "format " << format << ", source margins " << m.srcMarginX << "x"
                                      << m.srcMarginY);
      expectSameVisibleSamples(src, dst);
      for (uint32_t comp = 0; comp < dst.getNumberValidComponents(); comp++)
      {
        const ColourComponent id = kComponents[comp];
        const Sample* origin = dst.getPlaneOrigin(id);
        const int stride = dst.getStride(id);
        // Looks at the samples directly left and right of the first row and directly above and
        // below the first column. They exist even for a requested margin of 0, since 16 luma
        // samples always remain.
        EXPECT_EQ(origin[-1], -7);
        EXPECT_EQ(origin[dst.getWidth(id)], -7);
        EXPECT_EQ(origin[-stride], -7);
        EXPECT_EQ(origin[dst.getHeight(id) * stride], -7);
      }
      src.destroy();
      dst.destroy();
    }
  }
}

// EXPECT_EXIT runs each copy in a child process, so the buffers stay usable in the test and are
// released at its end.
TEST(TComPicYuvDeathTest, CopyPlanesToAssertsEqualFormatAndSize)
{
  TComPicYuv src;
  src.allocatePlanes(32, 32, CHROMA_420);
  TComPicYuv otherFormat;
  otherFormat.allocatePlanes(32, 32, CHROMA_444);
  TComPicYuv otherWidth;
  otherWidth.allocatePlanes(48, 32, CHROMA_420);
  TComPicYuv otherHeight;
  otherHeight.allocatePlanes(32, 16, CHROMA_420);
  // The line number is matched by a pattern, so edits elsewhere in the source file do not break
  // the test, while the text of the conditions must stay the same.
  const std::string where = ", file source/Lib/TLibCommon/TComPicYuv.cpp, line [0-9]+\n$";
  EXPECT_EXIT(src.copyPlanesTo(&otherFormat), testing::ExitedWithCode(1),
              "^Assertion failed: m_chromaFormatIDC == pcPicYuvDst->getChromaFormat\\(\\)" + where);
  EXPECT_EXIT(src.copyPlanesTo(&otherWidth), testing::ExitedWithCode(1),
              "^Assertion failed: pcPicYuvDst->getWidth\\(compId\\) == width" + where);
  // The width is equal here, so the copy gets past the width check and reaches the one for the
  // height.
  EXPECT_EXIT(src.copyPlanesTo(&otherHeight), testing::ExitedWithCode(1),
              "^Assertion failed: pcPicYuvDst->getHeight\\(compId\\) == height" + where);
  for (TComPicYuv* pic : {&src, &otherFormat, &otherWidth, &otherHeight})
  {
    pic->destroy();
  }
}

TEST(TComPicYuvDeathTest, CreateRejectsACtuGeometryBeyondTheTables)
{
  TComPicYuv pic;
  EXPECT_EXIT(pic.create(256, 256, CHROMA_420, 128, 128, 5), testing::ExitedWithCode(1),
              "^Error: CTU size 128x128 is not supported");
  // Five splits of 64 samples give 2-sample units, that is 32 x 32 = 1024 partitions per CTU.
  EXPECT_EXIT(pic.create(256, 256, CHROMA_420, 64, 64, 5), testing::ExitedWithCode(1),
              "^Error: a CTU split 5 times has more partition units");
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector, which
// the size checks of the caller then report.
std::vector<unsigned char> readFile(const std::string& name)
{
  std::ifstream file(name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(TComPicYuvTest, DumpWritesTheVisibleAreaInEightOrSixteenBits)
{
  TComPicYuv pic;
  pic.allocatePlanes(4, 2, CHROMA_420);
  // Gives the margins a known value, so margin samples that got into the file would be noticed.
  fillWholePlanes(pic, 77);
  const Sample luma[8] = {0, 1, 2, 3, 1022, 1023, 512, 300};
  for (int i = 0; i < 8; i++)
  {
    // The index runs in raster order over the 4x2 area: i = 5 is row 1, column 1.
    pic.getPlaneOrigin(COMPONENT_Y)[i / 4 * pic.getStride(COMPONENT_Y) + i % 4] = luma[i];
  }
  pic.getPlaneOrigin(COMPONENT_Cb)[0] = 258;
  pic.getPlaneOrigin(COMPONENT_Cb)[1] = 4;
  pic.getPlaneOrigin(COMPONENT_Cr)[0] = 1;
  pic.getPlaneOrigin(COMPONENT_Cr)[1] = 1023;
  const std::string name = testing::TempDir() + "picyuv_dump.yuv";

  const int tenBit[NUM_CHANNEL_TYPES] = {10, 10};
  pic.dump(name, tenBit);
  const std::vector<unsigned char> wide = readFile(name);
  // Eight luma and two samples for each chroma component make 12 samples of 2 bytes each.
  ASSERT_EQ(wide.size(), 24u);
  // Samples are stored low byte first: sample 4 starts at byte 8, and 1022 is written as 254, 3.
  // The Cb plane begins at byte 16, after 8 luma samples.
  EXPECT_EQ(wide[8], 1022 & 0xff);
  EXPECT_EQ(wide[9], 1022 >> 8);
  EXPECT_EQ(wide[16], 258 & 0xff);
  EXPECT_EQ(wide[17], 1);

  // Forced to 8 bits: (sample + 2) >> 2, limited to 255; appended after the 16-bit picture.
  pic.dump(name, tenBit, true, true);
  const std::vector<unsigned char> both = readFile(name);
  ASSERT_EQ(both.size(), 36u);
  EXPECT_EQ(std::vector<unsigned char>(both.begin() + 24, both.end()),
            (std::vector<unsigned char>{0, 0, 1, 1, 255, 255, 128, 75, 65, 1, 0, 255}));

  // At a depth of 8 bits samples are limited to 255 without scaling, so 300 becomes 255. Without
  // the append argument the earlier 36 bytes are replaced, leaving the 12 compared here.
  const int eightBit[NUM_CHANNEL_TYPES] = {8, 8};
  pic.dump(name, eightBit);
  const std::vector<unsigned char> narrow = readFile(name);
  EXPECT_EQ(narrow, (std::vector<unsigned char>{0, 1, 2, 3, 255, 255, 255, 255, 255, 4, 1, 255}));
  std::remove(name.c_str());
  pic.destroy();
}
} // namespace
