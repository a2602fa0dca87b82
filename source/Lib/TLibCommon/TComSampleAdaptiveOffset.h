// Sample adaptive offset of a deblocked picture (H.265 8.7.3), one CTU and component at a time:
// coded parameters turned into applicable ones (offset scaling, merge resolution), their
// application, and the restore of samples that in-loop filtering must leave (PCM without loop
// filtering, transquant bypass). Base of the encoder's SAO decision.
#pragma once

#include "TLibCommon/TComSaoParams.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <vector>

class TComDataCU;
class TComPic;
class TComPicYuv;

constexpr int SAO_MERGE_CANDIDATE_COUNT = 2; // indexed by SaoMergeSource

class TComSampleAdaptiveOffset
{
public:
  TComSampleAdaptiveOffset() = default;
  virtual ~TComSampleAdaptiveOffset();
  TComSampleAdaptiveOffset(const TComSampleAdaptiveOffset&) = delete;
  TComSampleAdaptiveOffset& operator=(const TComSampleAdaptiveOffset&) = delete;

  // Stores the geometry and makes the temporary picture anew; the shifts are the SAO offset
  // bit shifts of luma and chroma (log2_sao_offset_scale).
  void setupPictureGeometry(int picWidth, int picHeight, ChromaFormatIdc chromaFormat, int ctuWidth, int ctuHeight,
                            int maxCuDepth, int lumaBitShift, int chromaBitShift);
  void releaseTemporaryPicture();

  // Sample offsets of coded ones: the four carrying values scaled by the component's shift,
  // the rest 0. dstOffsets may be srcOffsets.
  void scaleCodedOffsets(ColourComponent compId, int typeIdc, int auxInfo, int32_t dstOffsets[SAO_BAND_COUNT],
                         const int32_t srcOffsets[SAO_BAND_COUNT]) const;
  // Left and above merge candidates of the CTU inside ctuParams (one per CTU, raster order):
  // null where the CTU does not exist or lies before the slice's first CTU or in another tile.
  int findMergeCandidates(const TComPic* pic, int ctuRsAddr, SaoCtuParams* ctuParams,
                          SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT]) const;
  // Merged components become copies of their (already resolved) candidate, new ones get
  // sample offsets.
  void resolveCtuParams(SaoCtuParams& params, SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT]) const;
  // Resolves every CTU in raster order and notes which components the picture uses.
  void resolveAllCtuParams(const TComPic* pic, SaoCtuParams* ctuParams);

  void applyOffsetsToBlock(int bitDepth, int typeIdc, const int32_t offsets[SAO_BAND_COUNT], const Sample* src,
                           int srcStride, Sample* dst, int dstStride, int width, int height, bool isLeftAvail,
                           bool isRightAvail, bool isAboveAvail, bool isBelowAvail, bool isAboveLeftAvail,
                           bool isAboveRightAvail, bool isBelowLeftAvail, bool isBelowRightAvail);
  // Applies the CTU's resolved parameters, reading srcYuv and writing dstYuv.
  void applyOffsetsToCtu(int ctuRsAddr, const TComPicYuv* srcYuv, TComPicYuv* dstYuv, const SaoCtuParams& params,
                         const TComPic* pic);
  // The picture-level pass over the picture's own (resolved) parameters.
  void applyToPicture(TComPic* pic);
  // Puts back the unfiltered samples of PCM CUs without loop filtering and of
  // transquant-bypass CUs.
  void restoreUnfilteredSamples(TComPic* pic) const;
  // Offsets applied with the kernel of table (the plain table until one is set); the table must
  // outlive this object.
  void setKernelTable(const TComKernelTable& table) { m_pcKernels = &table; }

protected:
  const TComKernelTable* m_pcKernels = &plainKernelTable();
  int m_offsetBitShift[MAX_NUM_COMPONENT] = {};
  TComPicYuv* m_tempPicture = nullptr; // the deblocked picture that SAO reads
  int m_picWidth = 0;                  // luma samples
  int m_picHeight = 0;
  int m_ctuWidth = 0;
  int m_ctuHeight = 0;
  int m_numCtusInWidth = 0; // rounded up
  int m_numCtusInHeight = 0;
  int m_numCtusInPic = 0;
  ChromaFormatIdc m_chromaFormat = CHROMA_420;
  bool m_pictureSaoEnabled[MAX_NUM_COMPONENT] = {};

private:
  void xRestoreCuSamples(TComPic* pic, const TComDataCU* ctu, uint32_t absZIdx, uint32_t depth) const;
  void xRestoreComponentSamples(TComPic* pic, const TComDataCU* ctu, uint32_t absZIdx, uint32_t depth,
                                ColourComponent compId) const;
  uint32_t xValidComponents() const;

  int m_lineBufWidth = 0; // CTU width the sign lines were made for
  std::vector<int8_t> m_signLineBuf1;
  std::vector<int8_t> m_signLineBuf2;
};
