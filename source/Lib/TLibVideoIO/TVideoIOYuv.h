// Raw planar YUV files: no header, pictures one after another, each plane row by row; one byte
// per sample when both file bit depths are 8 or less, else two bytes, least significant first.
#pragma once

#include "TLibCommon/TComPicYuv.h"

#include <fstream>
#include <string>

class TVideoIOYuv
{
public:
  virtual ~TVideoIOYuv() = default;

  // Bit depths per channel type. Reading a file deeper than 16 bits, or a file that cannot be
  // opened, is an error (exit 1); a written file deeper than 16 bits is written at 16.
  void openFile(const std::string& fileName, bool writeMode, const int fileBitDepth[NUM_CHANNEL_TYPES],
                const int msbExtendedBitDepth[NUM_CHANNEL_TYPES], const int internalBitDepth[NUM_CHANNEL_TYPES]);
  // False when writing the last buffered data failed.
  bool closeFile();
  // Hands what was written to the system, so that a signal ending the process keeps it; false
  // when the write failed. A file that is not open has nothing to hand over.
  bool flush();
  bool reachedEnd() const { return m_cFileStream.eof(); }
  bool hasFailed() const { return m_cFileStream.fail(); }
  bool isOpen() const { return m_cFileStream.is_open(); }
  // The last readPicture found the file ending inside a picture, not at its start.
  bool readShortPicture() const { return m_bShortPicture; }

  // Bytes of one picture of the file at its bit depths.
  std::streamoff pictureFileBytes(int width, int height, ChromaFormatIdc fileFormat) const;
  // Bytes of one picture of a file of the format and bit depths, before any file is opened.
  static std::streamoff pictureFileBytes(int width, int height, ChromaFormatIdc fileFormat,
                                         const int fileBitDepth[NUM_CHANNEL_TYPES]);
  void skipPictures(int count, int width, int height, ChromaFormatIdc fileFormat);
  // False at end of file or when a plane cannot be read whole. Samples that do not fit the
  // internal 16-bit samples end the run with an error (exit 1). padding[0] and padding[1] are
  // the columns and rows (luma) the coded size adds to the file's picture; a file format of
  // NUM_CHROMA_FORMAT means the picture's own.
  bool readPicture(TComPicYuv* pPicYuvUser, TComPicYuv* pPicYuvTrueOrg, ColourSpaceConversion ipcsc,
                   const int padding[2], ChromaFormatIdc fileFormat = NUM_CHROMA_FORMAT, bool clipToRec709 = false);
  // Writes the picture's own chroma format, cropped by the window (luma samples).
  bool writePicture(const TComPicYuv* pPicYuv, ColourSpaceConversion ipCSC, int confLeft = 0, int confRight = 0,
                    int confTop = 0, int confBottom = 0, bool clipToRec709 = false);
  // Interleaves two fields into one frame; its even rows come from the top field.
  bool writeFieldPair(const TComPicYuv* pPicYuvTop, const TComPicYuv* pPicYuvBottom, ColourSpaceConversion ipCSC,
                      int confLeft, int confRight, int confTop, int confBottom, bool isTff);

private:
  static bool xIsTwoBytes(const int fileBitDepth[NUM_CHANNEL_TYPES])
  {
    return fileBitDepth[CHANNEL_LUMA] > 8 || fileBitDepth[CHANNEL_CHROMA] > 8;
  }
  bool xIsTwoBytes() const { return xIsTwoBytes(m_aiFileBitDepth); }
  bool xNeedsScaling() const { return m_aiBitDepthShift[CHANNEL_LUMA] != 0 || m_aiBitDepthShift[CHANNEL_CHROMA] != 0; }
  // Copies pic into scaled at the file bit depths.
  void xScaleForWriting(const TComPicYuv& pic, TComPicYuv& scaled, bool clipToRec709) const;

  std::fstream m_cFileStream;
  int m_aiFileBitDepth[NUM_CHANNEL_TYPES] = {8, 8};
  int m_aiMsbExtendedBitDepth[NUM_CHANNEL_TYPES] = {8, 8};
  int m_aiBitDepthShift[NUM_CHANNEL_TYPES] = {0, 0};
  bool m_bShortPicture = false;
};

// Bit-depth scaling of one plane in place: a left shift, or a rounded right shift clipped to
// [minVal, maxVal].
void shiftPlaneSamples(Sample* plane, int stride, int width, int height, int shift, Sample minVal, Sample maxVal);
// The destination plane must have the source plane's size.
void copyPictureComponent(const TComPicYuv& src, ColourComponent srcPlane, TComPicYuv& dest, ColourComponent destPlane);
// forward: after reading; otherwise the inverse, before writing.
void convertColourSpace(const TComPicYuv& src, TComPicYuv& dest, ColourSpaceConversion conversion, bool forward);
