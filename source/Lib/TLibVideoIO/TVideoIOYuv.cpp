/*
 * Reads and writes headerless planar YUV pictures one component at a time, changing bit depth,
 * chroma subsampling and plane order on the way. openFile comes first: it sets the file depths and
 * the per-channel shift that reading applies and writing negates. On reading, readFilePlane scales
 * file rows into one picture, and convertColourSpace then fills the caller's second picture from
 * it. On writing, conversion and scaling go into temporary pictures, so the caller's picture stays
 * as it was. The calls share one stream position, so pictures are handled in file order.
 */
#include "TVideoIOYuv.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
// A temporary picture that releases its planes when it goes.
struct ScopedPicture
{
  TComPicYuv pic;
  explicit ScopedPicture(const TComPicYuv& like)
  {
    pic.allocatePlanes(like.getWidth(COMPONENT_Y), like.getHeight(COMPONENT_Y), like.getChromaFormat());
  }
  ~ScopedPicture() { pic.destroy(); }
};

constexpr int MAX_STORED_SAMPLE = 32767; // largest value the 16-bit internal samples hold

// Range of written or read samples at bit depth d; Rec.709 keeps codes 0 and 255 (at 8 bits) free.
void sampleRange(int bitDepth, bool rec709, int& minVal, int& maxVal)
{
  // Callers ask for the Rec.709 range only at depths of 8 or more, since the shift by bitDepth - 8
  // must not be negative. At 10 bits it gives 1 << 2 = 4 to (255 << 2) - 1 = 1019, against 0 to
  // 1023 for the full range.
  if (rec709)
  {
    minVal = 1 << (bitDepth - 8);
    maxVal = (255 << (bitDepth - 8)) - 1;
  }
  else
  {
    minVal = 0;
    maxVal = (1 << bitDepth) - 1;
  }
}

// File sample to internal bit depth, in 32 bits so that two-byte samples above 32767 keep
// their value: a left shift, or a rounded right shift clipped to the range.
struct SampleScaling
{
  int shift = 0;
  int minVal = 0;
  int maxVal = 0;

  int operator()(int value) const
  {
    if (shift >= 0)
      return value << shift;
    // Adding half of the divisor rounds to nearest, which can carry the top value one past the
    // range: with shift -2, 1023 gives (1023 + 2) >> 2 = 256, and the clip brings it back to 255.
    return std::clamp((value + (1 << (-shift - 1))) >> -shift, minVal, maxVal);
  }
};

enum class PlaneRead
{
  Complete,
  EndOfFile,
  Unrepresentable // a sample above what the internal samples hold
};

// Reads one component from the current stream position, so components must be read in file order.
// Sizes and padding come in luma samples and are shifted down by the subsampling of the file or of
// the picture, which may differ. dst may be null for a chroma component when picFormat is
// CHROMA_400, as that case returns before dst is used.
PlaneRead readFilePlane(Sample* dst, std::istream& fd, bool is16bit, int stride444, int width444, int height444,
                        int padX444, int padY444, ColourComponent compID, ChromaFormatIdc picFormat,
                        ChromaFormatIdc fileFormat, int fileBitDepth, const SampleScaling& scale)
{
  const uint32_t csxFile = componentScaleX(compID, fileFormat);
  const uint32_t csyFile = componentScaleY(compID, fileFormat);
  const uint32_t csxPic = componentScaleX(compID, picFormat);
  const uint32_t csyPic = componentScaleY(compID, picFormat);
  const int stride = stride444 >> csxPic;
  const int widthPic = width444 >> csxPic;
  const int padXPic = padX444 >> csxPic;
  const int bytesPerSample = is16bit ? 2 : 1;

  if (compID != COMPONENT_Y && fileFormat == CHROMA_400)
  {
    if (picFormat != CHROMA_400)
    {
      // A luma-only file has no bytes for this plane, so it is filled with the middle value,
      // padding included, and the stream is not touched. At file depth 8 and shift 2 that is 128
      // << 2 = 512; at file depth 16 and shift 0 it is 32768, which is refused.
      const int value = scale(1 << (fileBitDepth - 1));
      if (value > MAX_STORED_SAMPLE)
        return PlaneRead::Unrepresentable;
      const int rows = (height444 >> csyPic) + (padY444 >> csyPic);
      for (int y = 0; y < rows; y++)
        std::fill_n(dst + y * stride, widthPic + padXPic, Sample(value));
    }
    return PlaneRead::Complete;
  }
  const std::streamoff fileRowBytes = (bytesPerSample * width444) >> csxFile;
  if (compID != COMPONENT_Y && picFormat == CHROMA_400)
  {
    fd.seekg(fileRowBytes * (height444 >> csyFile), std::ios::cur);
    return fd.good() ? PlaneRead::Complete : PlaneRead::EndOfFile;
  }

  std::vector<uint8_t> row(static_cast<size_t>(fileRowBytes));
  // Walks luma rows so that file and picture may differ in vertical subsampling. With a 4:2:0 file
  // and a 4:4:4 picture, a chroma row is read at even y444 and stored twice from the kept row
  // buffer; the other way round, a row is read at each y444 and the odd ones are dropped.
  for (int y444 = 0; y444 < height444; y444++)
  {
    if ((y444 & ((1 << csyFile) - 1)) == 0)
    {
      fd.read(reinterpret_cast<char*>(row.data()), fileRowBytes);
      if (fd.eof() || fd.fail())
        return PlaneRead::EndOfFile;
    }
    if ((y444 & ((1 << csyPic) - 1)) != 0)
      continue;
    for (int x = 0; x < widthPic; x++)
    {
      // Maps a picture column to a file column: a 4:4:4 file for a 4:2:0 picture gives every
      // second sample (x = 3 reads column 6), and a 4:2:0 file for a 4:4:4 picture repeats samples
      // (x = 3 reads column 1).
      const int fileX = csxFile < csxPic ? x << (csxPic - csxFile) : x >> (csxFile - csxPic);
      const int value = scale(is16bit ? (row[2 * fileX + 1] << 8) | row[2 * fileX] : row[fileX]);
      if (value > MAX_STORED_SAMPLE)
        return PlaneRead::Unrepresentable;
      dst[x] = Sample(value);
    }
    std::fill_n(dst + widthPic, padXPic, dst[widthPic - 1]);
    dst += stride;
  }
  // dst now points one row below the last stored row, so dst - stride is that row with its right
  // padding already filled; copying it downward also fills the corner.
  for (int y = 0; y < (padY444 >> csyPic); y++)
  {
    std::copy_n(dst - stride, widthPic + padXPic, dst);
    dst += stride;
  }
  return PlaneRead::Complete;
}

// Builds (width >> sx) file samples from one plane row.
void packRow(const Sample* src, int width, bool is16bit, uint8_t* out)
{
  for (int x = 0; x < width; x++)
  {
    if (is16bit)
    {
      out[2 * x] = uint8_t(src[x] & 0xFF);
      out[2 * x + 1] = uint8_t((src[x] >> 8) & 0xFF);
    }
    else
    {
      out[x] = uint8_t(src[x]);
    }
  }
}

bool writeFilePlane(std::ostream& fd, const Sample* src, bool is16bit, int stride, int width444, int height444,
                    ColourComponent compID, ChromaFormatIdc format)
{
  const uint32_t csx = componentScaleX(compID, format);
  const uint32_t csy = componentScaleY(compID, format);
  const int width = width444 >> csx;
  std::vector<uint8_t> row(size_t(width) * (is16bit ? 2 : 1));
  for (int y444 = 0; y444 < height444; y444++)
  {
    if ((y444 & ((1 << csy) - 1)) != 0)
      continue;
    packRow(src, width, is16bit, row.data());
    fd.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    if (fd.eof() || fd.fail() || fd.bad())
      return false;
    src += stride;
  }
  return true;
}

// height444 is the height of one field. Each step writes a row of first and then one of second, so
// the frame is twice as high and first supplies rows 0, 2, 4 and so on.
bool writeFilePlaneInterlaced(std::ostream& fd, const Sample* first, const Sample* second, bool is16bit, int stride,
                              int width444, int height444, ColourComponent compID, ChromaFormatIdc format)
{
  const uint32_t csx = componentScaleX(compID, format);
  const uint32_t csy = componentScaleY(compID, format);
  const int width = width444 >> csx;
  const size_t rowBytes = size_t(width) * (is16bit ? 2 : 1);
  std::vector<uint8_t> rows(2 * rowBytes);
  for (int y444 = 0; y444 < height444; y444++)
  {
    if ((y444 & ((1 << csy) - 1)) != 0)
      continue;
    packRow(first, width, is16bit, rows.data());
    packRow(second, width, is16bit, rows.data() + rowBytes);
    fd.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
    if (fd.eof() || fd.fail() || fd.bad())
      return false;
    first += stride;
    second += stride;
  }
  return true;
}

void warnIfEmpty(int width, int height)
{
  if (width == 0 || height == 0)
    std::printf("\nWarning: writing %d x %d luma sample output picture!", width, height);
}
} // namespace

void shiftPlaneSamples(Sample* plane, int stride, int width, int height, int shift, Sample minVal, Sample maxVal)
{
  if (shift == 0)
    return;
  for (int y = 0; y < height; y++, plane += stride)
  {
    for (int x = 0; x < width; x++)
    {
      if (shift > 0)
        plane[x] = Sample(plane[x] << shift);
      else
        plane[x] = Clip3<Sample>(minVal, maxVal, Sample((plane[x] + (1 << (-shift - 1))) >> -shift));
    }
  }
}

void copyPictureComponent(const TComPicYuv& src, ColourComponent srcPlane, TComPicYuv& dest, ColourComponent destPlane)
{
  const int width = src.getWidth(srcPlane);
  const int height = src.getHeight(srcPlane);
  TCOM_ASSERT(dest.getWidth(destPlane) == width);
  TCOM_ASSERT(dest.getHeight(destPlane) == height);
  const Sample* s = src.getPlaneOrigin(srcPlane);
  Sample* d = dest.getPlaneOrigin(destPlane);
  for (int y = 0; y < height; y++, s += src.getStride(srcPlane), d += dest.getStride(destPlane))
    std::copy_n(s, width, d);
}

// src and dest must be different pictures when planes change place, because a plane written early
// would otherwise be read again as a source.
void convertColourSpace(const TComPicYuv& src, TComPicYuv& dest, ColourSpaceConversion conversion, bool forward)
{
  const ChromaFormatIdc format = src.getChromaFormat();
  const uint32_t numComp = src.getNumberValidComponents();
  for (uint32_t i = 0; i < numComp; i++)
  {
    const ColourComponent comp = ColourComponent(i);
    switch (conversion)
    {
    // (3 - i) % 3 sends 0 to 0, 1 to 2 and 2 to 1. The swap is its own inverse, so forward is not
    // needed.
    case YCbCrtoYCrCb: copyPictureComponent(src, comp, dest, ColourComponent((3 - i) % 3)); break;
    case YCbCrtoYYY:
      TCOM_ASSERT(format == CHROMA_444);
      // Forward puts luma into all three components. That loses the chroma, so the other direction
      // can only copy each component to its own place.
      copyPictureComponent(src, forward ? COMPONENT_Y : comp, dest, comp);
      break;
    case RGBtoGBR:
      TCOM_ASSERT(format == CHROMA_444);
      // Forward fills components 0, 1, 2 from 1, 2, 0. The inverse sends 0, 1, 2 to 1, 2, 0 and so
      // restores the first order.
      if (forward)
        copyPictureComponent(src, ColourComponent((i + 1) % 3), dest, comp);
      else
        copyPictureComponent(src, comp, dest, ColourComponent((i + 1) % 3));
      break;
    default: copyPictureComponent(src, comp, dest, comp); break;
    }
  }
}

void TVideoIOYuv::openFile(const std::string& fileName, bool writeMode, const int fileBitDepth[NUM_CHANNEL_TYPES],
                           const int msbExtendedBitDepth[NUM_CHANNEL_TYPES],
                           const int internalBitDepth[NUM_CHANNEL_TYPES])
{
  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    m_aiFileBitDepth[ch] = std::min(fileBitDepth[ch], 16);
    m_aiMsbExtendedBitDepth[ch] = msbExtendedBitDepth[ch];
    if (fileBitDepth[ch] > 16)
    {
      if (!writeMode)
      {
        std::cerr << "\nERROR: Cannot read a yuv file of bit depth greater than 16\n" << std::endl;
        std::exit(EXIT_FAILURE);
      }
      std::cerr << "\nWARNING: Cannot write a yuv file of bit depth greater than 16 - output will be right-shifted "
                   "down to 16-bit precision\n"
                << std::endl;
      m_aiMsbExtendedBitDepth[ch] = 16;
    }
    // Internal depth 10 and extended file depth 8 give 2: a left shift by 2 on reading, a right
    // shift by 2 on writing.
    m_aiBitDepthShift[ch] = internalBitDepth[ch] - m_aiMsbExtendedBitDepth[ch];
  }
  const auto mode = writeMode ? std::ios::binary | std::ios::out | std::ios::trunc : std::ios::binary | std::ios::in;
  // errno may still hold the error of an earlier call, so it is cleared here; if it is still zero
  // after a failed open, no reason is known and a general text is printed.
  errno = 0;
  m_cFileStream.open(fileName, mode);
  if (!m_cFileStream.is_open())
  {
    const std::string reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    std::cerr << (writeMode ? "\nfailed to write reconstructed YUV file\n" : "\nfailed to open Input YUV file\n");
    std::cerr << (writeMode ? "Error: cannot open the reconstruction file " : "Error: cannot open the input file ")
              << fileName << (writeMode ? " for writing: " : " for reading: ") << reason << std::endl;
    std::exit(EXIT_FAILURE);
  }
}

bool TVideoIOYuv::flush()
{
  return !m_cFileStream.is_open() || !m_cFileStream.flush().fail();
}

bool TVideoIOYuv::closeFile()
{
  // close() sets the fail state on a stream that is not open, so the state before it decides
  // whether a failure counts. Errors of earlier writes stay set and are reported here too.
  const bool wasOpen = m_cFileStream.is_open();
  m_cFileStream.close();
  return !wasOpen || !m_cFileStream.fail();
}

std::streamoff TVideoIOYuv::pictureFileBytes(int width, int height, ChromaFormatIdc fileFormat) const
{
  return pictureFileBytes(width, height, fileFormat, m_aiFileBitDepth);
}

std::streamoff TVideoIOYuv::pictureFileBytes(int width, int height, ChromaFormatIdc fileFormat,
                                             const int fileBitDepth[NUM_CHANNEL_TYPES])
{
  std::streamoff samples = 0;
  for (uint32_t c = 0; c < validComponentCount(fileFormat); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    // The cast comes first so that the product is formed in the wide type. 416x240 in 4:2:0 gives
    // 99840 + 2 * 24960 = 149760 samples.
    samples +=
        std::streamoff(width >> componentScaleX(comp, fileFormat)) * (height >> componentScaleY(comp, fileFormat));
  }
  return (xIsTwoBytes(fileBitDepth) ? 2 : 1) * samples;
}

void TVideoIOYuv::skipPictures(int count, int width, int height, ChromaFormatIdc fileFormat)
{
  if (count == 0)
    return;
  const std::streamoff bytes = std::streamoff(count) * pictureFileBytes(width, height, fileFormat);
  m_cFileStream.seekg(bytes, std::ios::cur);
  if (m_cFileStream.good())
    return;
  // Input that cannot seek, such as a pipe, is read and thrown away instead. The fail state has to
  // be cleared first, as a failed stream reads nothing. If the input ends early, good() turns
  // false and stops the loop.
  m_cFileStream.clear();
  char buffer[512];
  std::streamoff left = bytes;
  while (left > 0 && m_cFileStream.good())
  {
    const std::streamoff chunk = std::min<std::streamoff>(left, sizeof(buffer));
    m_cFileStream.read(buffer, chunk);
    left -= chunk;
  }
}

bool TVideoIOYuv::readPicture(TComPicYuv* pPicYuvUser, TComPicYuv* pPicYuvTrueOrg, ColourSpaceConversion ipcsc,
                              const int padding[2], ChromaFormatIdc fileFormat, bool clipToRec709)
{
  m_bShortPicture = false;
  // A picture that ends before its first byte is the clean end of the file.
  if (m_cFileStream.eof() || m_cFileStream.peek() == std::char_traits<char>::eof())
    return false;
  const ChromaFormatIdc picFormat = pPicYuvTrueOrg->getChromaFormat();
  if (fileFormat >= NUM_CHROMA_FORMAT)
    fileFormat = picFormat;
  const bool is16bit = xIsTwoBytes();
  const int width444 = pPicYuvTrueOrg->getWidth(COMPONENT_Y) - padding[0];
  const int height444 = pPicYuvTrueOrg->getHeight(COMPONENT_Y) - padding[1];
  const int stride444 = pPicYuvTrueOrg->getStride(COMPONENT_Y);

  // Runs over the chroma components even when the picture is luma only, so that their bytes in the
  // file are passed over and the next picture starts at the right place.
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const ChannelKind ch = toChannelKind(comp);
    SampleScaling scale;
    scale.shift = m_aiBitDepthShift[ch];
    // The sum is the internal depth again, since the shift is internal minus extended depth. The
    // range matters only for a right shift, which is why Rec.709 limits are asked for only then.
    const int depth = m_aiMsbExtendedBitDepth[ch] + scale.shift;
    sampleRange(depth, clipToRec709 && scale.shift < 0 && depth >= 8, scale.minVal, scale.maxVal);

    Sample* plane =
        uint32_t(c) < pPicYuvTrueOrg->getNumberValidComponents() ? pPicYuvTrueOrg->getPlaneOrigin(comp) : nullptr;
    const PlaneRead result = readFilePlane(plane, m_cFileStream, is16bit, stride444, width444, height444, padding[0],
                                           padding[1], comp, picFormat, fileFormat, m_aiFileBitDepth[ch], scale);
    if (result == PlaneRead::Unrepresentable)
    {
      std::cerr << "Error: the input file has samples that do not fit internal bit depth " << depth
                << " (the encoder's samples hold at most " << MAX_STORED_SAMPLE << ")" << std::endl;
      std::exit(EXIT_FAILURE);
    }
    if (result == PlaneRead::EndOfFile)
    {
      m_bShortPicture = true;
      return false;
    }
  }
  convertColourSpace(*pPicYuvTrueOrg, *pPicYuvUser, ipcsc, true);
  return true;
}

void TVideoIOYuv::xScaleForWriting(const TComPicYuv& pic, TComPicYuv& scaled, bool clipToRec709) const
{
  for (uint32_t c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const ChannelKind ch = toChannelKind(comp);
    const int fileDepth = m_aiMsbExtendedBitDepth[ch];
    int minVal, maxVal;
    sampleRange(fileDepth, clipToRec709 && m_aiBitDepthShift[ch] > 0 && fileDepth >= 8, minVal, maxVal);
    copyPictureComponent(pic, comp, scaled, comp);
    // The limit is passed as a Sample, so the 65535 of a 16-bit file is lowered to 32767 before
    // the cast.
    shiftPlaneSamples(scaled.getPlaneOrigin(comp), scaled.getStride(comp), scaled.getWidth(comp),
                      scaled.getHeight(comp), -m_aiBitDepthShift[ch], Sample(minVal),
                      Sample(std::min(maxVal, MAX_STORED_SAMPLE)));
  }
}

bool TVideoIOYuv::writePicture(const TComPicYuv* pPicYuv, ColourSpaceConversion ipCSC, int confLeft, int confRight,
                               int confTop, int confBottom, bool clipToRec709)
{
  // Both live until the return because pic may point into them; their planes are then released,
  // after a failed write too.
  std::optional<ScopedPicture> converted, scaled;
  const TComPicYuv* pic = pPicYuv;
  if (ipCSC != UNCHANGED)
  {
    converted.emplace(*pPicYuv);
    convertColourSpace(*pic, converted->pic, ipCSC, false);
    pic = &converted->pic;
  }
  if (xNeedsScaling())
  {
    scaled.emplace(*pPicYuv);
    xScaleForWriting(*pic, scaled->pic, clipToRec709);
    pic = &scaled->pic;
  }
  const bool is16bit = xIsTwoBytes();
  const int width444 = pic->getWidth(COMPONENT_Y) - confLeft - confRight;
  const int height444 = pic->getHeight(COMPONENT_Y) - confTop - confBottom;
  warnIfEmpty(width444, height444);
  const ChromaFormatIdc format = pic->getChromaFormat();
  for (uint32_t c = 0; c < pic->getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const int stride = pic->getStride(comp);
    // Window offsets are in luma samples: with confLeft = confTop = 8 a 4:2:0 chroma plane starts
    // at row 4, column 4.
    const Sample* src = pic->getPlaneOrigin(comp) + (confTop >> componentScaleY(comp, format)) * stride +
                        (confLeft >> componentScaleX(comp, format));
    if (!writeFilePlane(m_cFileStream, src, is16bit, stride, width444, height444, comp, format))
      return false;
  }
  return true;
}

bool TVideoIOYuv::writeFieldPair(const TComPicYuv* pPicYuvTop, const TComPicYuv* pPicYuvBottom,
                                 ColourSpaceConversion ipCSC, int confLeft, int confRight, int confTop, int confBottom,
                                 bool isTff)
{
  const TComPicYuv* fields[2] = {pPicYuvTop, pPicYuvBottom};
  // Arrays outside the loop keep the temporary pictures of both fields alive, since fields[]
  // points into them until the last row is written.
  std::optional<ScopedPicture> converted[2], scaled[2];
  for (int f = 0; f < 2; f++)
  {
    if (ipCSC != UNCHANGED)
    {
      converted[f].emplace(*fields[f]);
      convertColourSpace(*fields[f], converted[f]->pic, ipCSC, false);
      fields[f] = &converted[f]->pic;
    }
    if (xNeedsScaling())
    {
      scaled[f].emplace(*fields[f]);
      xScaleForWriting(*fields[f], scaled[f]->pic, false);
      fields[f] = &scaled[f]->pic;
    }
  }
  const TComPicYuv& top = *fields[0];
  const TComPicYuv& bottom = *fields[1];
  TCOM_ASSERT(top.getNumberValidComponents() == bottom.getNumberValidComponents());
  TCOM_ASSERT(top.getChromaFormat() == bottom.getChromaFormat());
  const bool is16bit = xIsTwoBytes();
  const ChromaFormatIdc format = top.getChromaFormat();
  for (uint32_t c = 0; c < top.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    TCOM_ASSERT(top.getWidth(comp) == bottom.getWidth(comp));
    TCOM_ASSERT(top.getHeight(comp) == bottom.getHeight(comp));
    TCOM_ASSERT(top.getStride(comp) == bottom.getStride(comp));
    const int width444 = top.getWidth(COMPONENT_Y) - confLeft - confRight;
    const int height444 = top.getHeight(COMPONENT_Y) - confTop - confBottom;
    warnIfEmpty(width444, height444);
    const int stride = top.getStride(comp);
    const int offset =
        (confTop >> componentScaleY(comp, format)) * stride + (confLeft >> componentScaleX(comp, format));
    // isTff picks the field that supplies frame rows 0, 2, 4 and so on: the top field when true,
    // the bottom field when false.
    const Sample* first = (isTff ? top : bottom).getPlaneOrigin(comp) + offset;
    const Sample* second = (isTff ? bottom : top).getPlaneOrigin(comp) + offset;
    if (!writeFilePlaneInterlaced(m_cFileStream, first, second, is16bit, stride, width444, height444, comp, format))
      return false;
  }
  return true;
}
