/*
 * Checks reading and writing of raw YUV files by building small byte files whose samples follow
 * from their position, so each expected value can be worked out by hand. The read tests write such
 * a file to a temporary path, open it at chosen file and internal bit depths and compare single
 * samples of the resulting pictures. The write tests go the other way and compare the bytes of the
 * output file, which they close before reading back. The death tests expect the process to exit
 * with code 1 and a given message.
 */
#include "TLibVideoIO/TVideoIOYuv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
// Owns one file on disk: the constructor creates it empty and the destructor deletes it, so a test
// must keep the object alive while a reader or writer uses the path.
struct TempPath
{
  std::string path;
  TempPath()
  {
    // Must be a writable array, because mkstemp replaces the X characters in place. It also
    // creates and opens the file; only the name is needed, so the descriptor is closed at once.
    char name[] = "/tmp/kest-yuv-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    path = name;
  }
  ~TempPath() { std::remove(path.c_str()); }

  void write(const std::vector<uint8_t>& bytes) const
  {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before anyone opens it for reading. Earlier content is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> read() const
  {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// Ties the planes to a scope: allocated on construction, released by destroy() on destruction.
struct Picture
{
  TComPicYuv pic;
  Picture(int w, int h, ChromaFormatIdc fmt) { pic.allocatePlanes(w, h, fmt); }
  ~Picture() { pic.destroy(); }
  // x and y count samples of the component's own plane, so 4:2:0 chroma of an 8 x 4 picture runs
  // over 4 x 2. Rows are a stride apart, which need not equal the width.
  Sample at(ColourComponent c, int x, int y) const { return pic.getPlaneOrigin(c)[y * pic.getStride(c) + x]; }
};

// One file sample per byte: value v at plane position i is base + i.
std::vector<uint8_t> rampFile(int w, int h, ChromaFormatIdc fmt, int frames = 1)
{
  std::vector<uint8_t> bytes;
  for (int f = 0; f < frames; f++)
    for (uint32_t c = 0; c < validComponentCount(fmt); c++)
    {
      const ColourComponent comp = ColourComponent(c);
      // For 8 x 4 in 4:2:0 this gives 32 luma samples and 4 * 2 = 8 for each chroma plane. Cb
      // sample 5 of frame 0 is then 60 + 5 = 65, and the same sample of frame 1 is 66.
      const int n = (w >> componentScaleX(comp, fmt)) * (h >> componentScaleY(comp, fmt));
      for (int i = 0; i < n; i++)
        bytes.push_back(uint8_t(c * 60 + i + f));
    }
  return bytes;
}

// A negative chromaFileDepth means chroma has the luma file depth. In the depth arrays, entry 0 is
// luma and entry 1 is chroma.
void openRead(TVideoIOYuv& yuv, const std::string& path, int fileDepth, int internalDepth, int chromaFileDepth = -1)
{
  const int file[2] = {fileDepth, chromaFileDepth < 0 ? fileDepth : chromaFileDepth};
  const int internal[2] = {internalDepth, internalDepth};
  yuv.openFile(path, false, file, file, internal);
}
} // namespace

TEST(TVideoIOYuvTest, ReadScalesBitDepthAndConvertsChroma)
{
  TempPath file;
  file.write(rampFile(8, 4, CHROMA_420));
  {
    // 8-bit file into a 10-bit picture: shifted left by 2.
    TVideoIOYuv yuv;
    openRead(yuv, file.path, 8, 10);
    Picture user(8, 4, CHROMA_420), org(8, 4, CHROMA_420);
    const int pad[2] = {0, 0};
    ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
    // Row 1, column 3 of an 8-wide plane is position 11, stored as 44.
    EXPECT_EQ(user.at(COMPONENT_Y, 3, 1), (8 + 3) << 2);
    EXPECT_EQ(user.at(COMPONENT_Cb, 1, 1), (60 + 5) << 2);
    EXPECT_EQ(user.at(COMPONENT_Cr, 0, 0), 120 << 2);
    // The file holds exactly one picture, so the second read reports the end.
    EXPECT_FALSE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  }
  {
    // 4:2:0 file into a 4:4:4 picture: chroma repeated both ways.
    TVideoIOYuv yuv;
    openRead(yuv, file.path, 8, 8);
    Picture user(8, 4, CHROMA_444), org(8, 4, CHROMA_444);
    const int pad[2] = {0, 0};
    ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad, CHROMA_420));
    // Each file chroma sample covers a 2 x 2 block: (5, 3) comes from file position (2, 1), which
    // is 60 + 4 + 2 = 66.
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++)
        ASSERT_EQ(user.at(COMPONENT_Cb, x, y), 60 + (y / 2) * 4 + x / 2);
  }
  {
    // Swapped chroma on the way in.
    TVideoIOYuv yuv;
    openRead(yuv, file.path, 8, 8);
    Picture user(8, 4, CHROMA_420), org(8, 4, CHROMA_420);
    const int pad[2] = {0, 0};
    ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, YCbCrtoYCrCb, pad));
    // Only the first picture receives the converted order, so its Cb holds the file's Cr ramp
    // starting at 120. The second keeps the file's order.
    EXPECT_EQ(user.at(COMPONENT_Cb, 0, 0), 120);
    EXPECT_EQ(org.at(COMPONENT_Cb, 0, 0), 60);
  }
}

TEST(TVideoIOYuvTest, ReadDropsChromaAndPads)
{
  TempPath file;
  file.write(rampFile(8, 4, CHROMA_444));
  TVideoIOYuv yuv;
  openRead(yuv, file.path, 8, 8);
  // Coded size 16 x 8: 8 columns and 4 rows of padding.
  Picture user(16, 8, CHROMA_420), org(16, 8, CHROMA_420);
  // The padding is part of the coded size, so the file picture is 16 - 8 by 8 - 4, matching the 8
  // x 4 ramp.
  const int pad[2] = {8, 4};
  ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad, CHROMA_444));
  EXPECT_EQ(user.at(COMPONENT_Y, 7, 0), 7);
  EXPECT_EQ(user.at(COMPONENT_Y, 15, 0), 7); // last sample repeated
  // Beyond both edges the bottom right file sample is repeated: row 3, column 7, value 31.
  EXPECT_EQ(user.at(COMPONENT_Y, 12, 7), 3 * 8 + 7);
  // Even positions of even rows: file chroma (2x, 2y).
  EXPECT_EQ(user.at(COMPONENT_Cb, 1, 1), 60 + 2 * 8 + 2);
  // The unpadded 4:2:0 chroma is 4 x 2, so (7, 3) falls back to (3, 1), taken from file chroma (6,
  // 2): 60 + 16 + 6 = 82.
  EXPECT_EQ(user.at(COMPONENT_Cb, 7, 3), 60 + 2 * 8 + 6);
}

TEST(TVideoIOYuvTest, MonochromeFileAndRec709Clipping)
{
  TempPath mono;
  mono.write(rampFile(4, 2, CHROMA_400));
  TVideoIOYuv yuv;
  openRead(yuv, mono.path, 8, 10);
  Picture user(4, 2, CHROMA_420), org(4, 2, CHROMA_420);
  const int pad[2] = {0, 0};
  ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad, CHROMA_400));
  // The file has no chroma, so the planes are filled with the middle of the 10-bit range, 1 << 9.
  EXPECT_EQ(user.at(COMPONENT_Cr, 1, 0), 512);

  // 10-bit file read at 8 bits with Rec.709 clipping: (s + 2) >> 2 within [1, 254].
  TempPath deep;
  std::vector<uint8_t> bytes;
  for (int s : {0, 1021, 1023, 401, 0, 0, 0, 0, 0, 0, 0, 0})
  {
    // Samples deeper than 8 bits take two bytes, low byte first.
    bytes.push_back(uint8_t(s & 0xFF));
    bytes.push_back(uint8_t(s >> 8));
  }
  deep.write(bytes);
  TVideoIOYuv yuv10;
  openRead(yuv10, deep.path, 10, 8);
  Picture u(2, 2, CHROMA_444), o(2, 2, CHROMA_444);
  ASSERT_TRUE(yuv10.readPicture(&u.pic, &o.pic, UNCHANGED, pad, CHROMA_420, true));
  // 0 rounds to 0 and is raised to 1; 1021 gives 255 and 1023 gives 256, both lowered to 254; 401
  // gives 403 >> 2 = 100, inside the limits.
  EXPECT_EQ(u.at(COMPONENT_Y, 0, 0), 1);
  EXPECT_EQ(u.at(COMPONENT_Y, 1, 0), 254);
  EXPECT_EQ(u.at(COMPONENT_Y, 0, 1), 254);
  EXPECT_EQ(u.at(COMPONENT_Y, 1, 1), 100);
}

TEST(TVideoIOYuvTest, NineBitLumaMakesEveryPlaneTwoBytes)
{
  TempPath file;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4 + 1 + 1; i++)
  {
    bytes.push_back(uint8_t(i + 1));
    // Only the first sample has a high byte, making it 256 + 1 = 257, a value that needs the ninth
    // bit.
    bytes.push_back(i == 0 ? 1 : 0);
  }
  file.write(bytes);
  TVideoIOYuv yuv;
  openRead(yuv, file.path, 9, 9, 8);
  Picture user(2, 2, CHROMA_420), org(2, 2, CHROMA_420);
  const int pad[2] = {0, 0};
  ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  EXPECT_EQ(user.at(COMPONENT_Y, 0, 0), 257);
  // Cr is the sixth two-byte sample. Were chroma read as single bytes, Cr would come from the zero
  // high byte of Cb instead.
  EXPECT_EQ(user.at(COMPONENT_Cr, 0, 0), 6 << 1); // 8-bit chroma scaled to 9 bits
}

TEST(TVideoIOYuvTest, WriteCropsScalesAndRoundTrips)
{
  TempPath in, out;
  in.write(rampFile(8, 4, CHROMA_420, 2));
  TVideoIOYuv reader;
  openRead(reader, in.path, 8, 10);
  TVideoIOYuv writer;
  const int file[2] = {8, 8}, internal[2] = {10, 10};
  writer.openFile(out.path, true, file, file, internal);
  Picture user(8, 4, CHROMA_420), org(8, 4, CHROMA_420);
  const int pad[2] = {0, 0};
  // Going from 8 to 10 bits and back loses nothing, so the two files must match byte for byte. The
  // loop ends after two frames and leaves the second one in user, which the cropping check below
  // relies on.
  while (reader.readPicture(&user.pic, &org.pic, UNCHANGED, pad))
    ASSERT_TRUE(writer.writePicture(&user.pic, UNCHANGED));
  writer.closeFile();
  EXPECT_EQ(out.read(), in.read());

  // Cropping 2 columns left and 2 rows top.
  TVideoIOYuv cropper;
  cropper.openFile(out.path, true, file, file, internal);
  ASSERT_TRUE(cropper.writePicture(&user.pic, UNCHANGED, 2, 0, 2, 0));
  cropper.closeFile();
  const std::vector<uint8_t> cropped = out.read();
  // Luma is 6 x 2 and each chroma plane 3 x 1, 18 bytes in all. The 96 bytes of the earlier round
  // trip are gone, as opening for writing starts the file afresh.
  ASSERT_EQ(cropped.size(), 6u * 2 + 2 * (3 * 1));
  // Row 2, column 2 of the second frame: 16 + 2, plus 1 for the frame number.
  EXPECT_EQ(cropped[0], 2 * 8 + 2 + 1);

  // An empty window warns and writes nothing.
  TVideoIOYuv empty;
  empty.openFile(out.path, true, file, file, internal);
  testing::internal::CaptureStdout();
  // Cropping 8 columns from the left of an 8-wide picture leaves no width. The call still counts
  // as a success.
  EXPECT_TRUE(empty.writePicture(&user.pic, UNCHANGED, 8, 0, 0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWarning: writing 0 x 4 luma sample output picture!");
  empty.closeFile();
  EXPECT_TRUE(out.read().empty());
}

TEST(TVideoIOYuvTest, FieldPairInterleavesRows)
{
  Picture top(2, 2, CHROMA_400), bottom(2, 2, CHROMA_400);
  for (int i = 0; i < 2; i++)
    for (int x = 0; x < 2; x++)
    {
      top.pic.getPlaneOrigin(COMPONENT_Y)[i * top.pic.getStride(COMPONENT_Y) + x] = Sample(10 + i);
      bottom.pic.getPlaneOrigin(COMPONENT_Y)[i * bottom.pic.getStride(COMPONENT_Y) + x] = Sample(20 + i);
    }
  TempPath out;
  TVideoIOYuv writer;
  const int depth[2] = {8, 8};
  writer.openFile(out.path, true, depth, depth, depth);
  // The last argument false puts the bottom field's rows first, so the output starts with 20 and
  // then alternates with the top field.
  ASSERT_TRUE(writer.writeFieldPair(&top.pic, &bottom.pic, UNCHANGED, 0, 0, 0, 0, false));
  writer.closeFile();
  EXPECT_EQ(out.read(), (std::vector<uint8_t>{20, 20, 10, 10, 21, 21, 11, 11}));
}

TEST(TVideoIOYuvDeathTest, UnreadableInputIsAnError)
{
  const int depth[2] = {8, 8};
  TVideoIOYuv yuv;
  // The statement runs in a child process, so its exit does not end the test and yuv stays
  // unopened here for the next check.
  EXPECT_EXIT(yuv.openFile("/nonexistent/in.yuv", false, depth, depth, depth), testing::ExitedWithCode(1),
              "failed to open Input YUV file");
  const int deep[2] = {17, 8};
  // /dev/null can be opened, so the exit comes from the luma depth of 17 and not from a missing
  // file.
  EXPECT_EXIT(yuv.openFile("/dev/null", false, deep, deep, depth), testing::ExitedWithCode(1),
              "Cannot read a yuv file of bit depth greater than 16");
  Picture pic(4, 4, CHROMA_420);
  Picture other(4, 4, CHROMA_420);
  EXPECT_EXIT(convertColourSpace(pic.pic, other.pic, RGBtoGBR, true), testing::ExitedWithCode(1), "CHROMA_444");
}

TEST(TVideoIOYuvTest, TwoByteSamplesAboveInt16KeepTheirValue)
{
  TempPath file;
  std::vector<uint8_t> bytes;
  for (int s : {40000, 65535, 1, 2, 30000, 30000})
  {
    bytes.push_back(uint8_t(s & 0xFF));
    bytes.push_back(uint8_t(s >> 8));
  }
  file.write(bytes);
  TVideoIOYuv yuv;
  const int fileDepth[2] = {16, 16}, internal[2] = {15, 15};
  yuv.openFile(file.path, false, fileDepth, fileDepth, internal);
  Picture user(2, 2, CHROMA_420), org(2, 2, CHROMA_420);
  const int pad[2] = {0, 0};
  ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  // Going from 16 to 15 bits halves with rounding: 40000 becomes 20000, which a signed 16-bit
  // reading of the file would turn negative. 65535 ends at the 15-bit maximum 32767, and 1 stays 1
  // because (1 + 1) >> 1 is 1.
  EXPECT_EQ(user.at(COMPONENT_Y, 0, 0), 20000);
  EXPECT_EQ(user.at(COMPONENT_Y, 1, 0), 32767);
  EXPECT_EQ(user.at(COMPONENT_Y, 0, 1), 1);
  EXPECT_EQ(user.at(COMPONENT_Cb, 0, 0), 15000);
}

TEST(TVideoIOYuvTest, ShortLastPictureIsToldApartFromTheEnd)
{
  TempPath file;
  std::vector<uint8_t> bytes = rampFile(4, 4, CHROMA_420, 1);
  // A 4 x 4 picture in 4:2:0 takes 24 bytes, so 10 more cannot complete a second one.
  bytes.resize(bytes.size() + 10, 7); // the start of a second picture
  file.write(bytes);
  TVideoIOYuv yuv;
  openRead(yuv, file.path, 8, 8);
  Picture user(4, 4, CHROMA_420), org(4, 4, CHROMA_420);
  const int pad[2] = {0, 0};
  ASSERT_TRUE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  EXPECT_FALSE(yuv.readShortPicture());
  EXPECT_FALSE(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  // Both kinds of ending make readPicture return false; only this flag tells a cut-off picture
  // from a file that stops on a picture boundary.
  EXPECT_TRUE(yuv.readShortPicture());

  TempPath whole;
  whole.write(rampFile(4, 4, CHROMA_420, 1));
  TVideoIOYuv exact;
  openRead(exact, whole.path, 8, 8);
  ASSERT_TRUE(exact.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  EXPECT_FALSE(exact.readPicture(&user.pic, &org.pic, UNCHANGED, pad));
  EXPECT_FALSE(exact.readShortPicture());
}

TEST(TVideoIOYuvDeathTest, SamplesBeyondTheInternalSamplesAreRefused)
{
  TempPath file;
  file.write({0x40, 0x9C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // 40000 in the first sample
  TVideoIOYuv yuv;
  // With file and internal depth both 16 no scaling brings 40000 down, unlike the 15-bit case
  // above, so the read must exit rather than store a changed value.
  const int depth[2] = {16, 16};
  yuv.openFile(file.path, false, depth, depth, depth);
  Picture user(2, 2, CHROMA_420), org(2, 2, CHROMA_420);
  const int pad[2] = {0, 0};
  EXPECT_EXIT(yuv.readPicture(&user.pic, &org.pic, UNCHANGED, pad), testing::ExitedWithCode(1),
              "do not fit internal bit depth 16");
}
