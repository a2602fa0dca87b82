// Builds a picture (TComPic) with its CTU store from an SPS and a PPS made for a few
// parameters, and splits it into slices, for the tests of everything that reads pictures.
#pragma once

#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibCommon/TComSPS.h"

#include <cstdint>
#include <vector>

struct PictureParams
{
  int width = 416; // luma samples; need not be a multiple of the CTU size
  int height = 240;
  ChromaFormatIdc chromaFormat = CHROMA_420;
  int bitDepth = 8;        // luma and chroma
  uint32_t ctuSize = 64;   // square CTUs, at most 64
  uint32_t totalDepth = 4; // partition unit = ctuSize >> totalDepth
  // Tiles: more than one column or row enables them. Without uniform spacing the first
  // columns - 1 widths and rows - 1 heights (in CTUs) are used.
  int tileColumns = 1;
  int tileRows = 1;
  bool uniformTileSpacing = true;
  std::vector<int> tileColumnWidths;
  std::vector<int> tileRowHeights;
  bool loopFilterAcrossTiles = true;
  bool wavefronts = false;
  // The range-extension profile sets no minimum tile size.
  Profile::Name profile = Profile::MAINREXT;
};

// Parameter sets for the parameters: minimum coding block max(8, ctuSize >> totalDepth),
// TUs of 4 up to min(32, ctuSize) with three levels, QP bit-depth offsets from the bit depth.
TComSPS makeFixtureSps(const PictureParams& params);
TComPPS makeFixturePps(const PictureParams& params);

// One slice of a split: where it starts (tile scan) and its loop-filter-across-slices flag.
struct FixtureSlice
{
  uint32_t startCtuTsAddr = 0;
  bool loopFilterAcrossSlices = false;
};

// Owns a created picture. The scan tables and the CTU tables of the process are built for the
// CTU geometry on construction and freed on destruction, so one fixture lives at a time.
class PictureFixture
{
public:
  explicit PictureFixture(const PictureParams& params = PictureParams());
  // For tests that change further fields of the sets; start from makeFixtureSps/Pps.
  PictureFixture(const TComSPS& sps, const TComPPS& pps);
  ~PictureFixture();
  PictureFixture(const PictureFixture&) = delete;
  PictureFixture& operator=(const PictureFixture&) = delete;

  TComPic& pic() { return m_pic; }
  TComPicSym& picSym() { return *m_pic.getSymbolStore(); }
  const TComSPS& sps() const { return m_pic.getSps(); }
  const TComPPS& pps() const { return m_pic.getPps(); }

  // Replaces the slices of the picture by slices starting at the given tile-scan addresses
  // (ascending, the first 0), sets their CTU ranges and indices and binds every CTU to its
  // slice (TComDataCU::resetForCtu with the slice as the current one). The current slice
  // index is left at the last slice.
  void splitIntoSlices(const std::vector<FixtureSlice>& slices);

private:
  TComPic m_pic;
};
