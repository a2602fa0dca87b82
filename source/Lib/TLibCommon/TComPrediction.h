// Prediction of a block: intra reference gathering and the planar, DC and angular predictors
// (H.265 8.4.4.2), and motion compensation with weighting (H.265 8.5.3.3). Base class of the
// encoder's search.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComWeightPrediction.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/TypeDef.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

class TComDataCU;
class TComPicYuv;
class TComTU;

// |intraPredAngle| and |invAngle| (H.265 8.4.4.2.6) by the distance of a mode from the pure
// horizontal or vertical direction.
inline constexpr int32_t g_aiIntraAngle[9] = {0, 2, 5, 9, 13, 17, 21, 26, 32};
inline constexpr int32_t g_aiIntraInvAngle[9] = {0, 4096, 1638, 910, 630, 482, 390, 315, 256};

constexpr int MAX_INTRA_FILTER_DEPTHS = 5;
// intraHorVerDistThres (H.265 8.4.4.2.3) by channel type and log2(width) - 2; 4x4 and 64x64
// (10) are never smoothed.
inline constexpr uint8_t g_aucIntraSmoothThreshold[NUM_CHANNEL_TYPES][MAX_INTRA_FILTER_DEPTHS] = {{10, 7, 1, 0, 10},
                                                                                                  {10, 7, 1, 0, 10}};

// List selector of predictInter: the lists the PU's own motion uses.
constexpr int REF_PIC_LIST_BOTH = 100;

class TComPrediction : public TComWeightPrediction
{
public:
  enum IntraRefKind : int
  {
    INTRA_REF_UNFILTERED = 0,
    INTRA_REF_FILTERED = 1,
    NUM_INTRA_REF_KINDS = 2
  };

  TComPrediction() = default;
  virtual ~TComPrediction();
  TComPrediction(const TComPrediction&) = delete;
  TComPrediction& operator=(const TComPrediction&) = delete;

  // Prediction sample loops run on the kernels of table (the plain table until one is set); the table
  // must outlive this object.
  void setKernelTable(const TComKernelTable& table) { m_pcKernels = &table; }
  const TComKernelTable& kernelTable() const { return *m_pcKernels; }

  // Idempotent for one format; another format reallocates.
  void allocateBuffers(ChromaFormatIdc chromaFormat);
  void releaseBuffers();

  // Intra (TComPrediction.cpp)
  Sample* referenceBuffer(ColourComponent compID, bool filtered)
  {
    return m_intraRefBuf[compID][filtered ? INTRA_REF_FILTERED : INTRA_REF_UNFILTERED];
  }
  // Whether the reference line of a uiTuChWidth x uiTuChHeight block is smoothed for mode.
  static bool useFilteredReference(ColourComponent compID, uint32_t mode, uint32_t uiTuChWidth, uint32_t uiTuChHeight,
                                   ChromaFormatIdc chromaFormat, bool smoothingDisabled);
  // Reference samples of the TU's component block from the reconstruction (H.265 8.4.4.2.2),
  // and with filter also their smoothed copy (H.265 8.4.4.2.3).
  void gatherIntraReferenceSamples(const TComTU& tu, ColourComponent compID, bool filter);
  // The buffers of the component hold the last gather's references for the TU's block (with
  // filter, also the smoothed copy). The caller knows whether the picture around it changed.
  bool holdsReferences(const TComTU& tu, ColourComponent compID, bool filter) const;
  void forgetReferences();
  // The prediction of the TU's component block from the last gathered references. src (may be
  // null) is read only for lossless DPCM, which predicts each sample from its source neighbour.
  void predictIntra(ColourComponent compID, uint32_t mode, const Sample* src, uint32_t srcStride, Sample* pred,
                    uint32_t predStride, const TComTU& tu, bool useFilteredRef, bool losslessDpcm);
  // Implicit or explicit RDPCM applies losslessly to mode 10 or 26 at the TU.
  static bool dpcmForFirstIntraPass(const TComTU& tu, uint32_t mode);

  // Inter (TComPredictionInter.cpp). Partition indices are relative to the CU, sizes in luma.
  // puIdx < 0 predicts every PU of the CU; refList is a RefPicList or REF_PIC_LIST_BOTH.
  // Only the components of comps are predicted.
  void predictInter(TComDataCU* pcCU, TComYuv* pcYuvPred, int refList, int puIdx,
                    ComponentRange comps = allComponents);
  // An unweighted B-slice PU with the same picture and vector in both lists.
  bool xSameMotionBothLists(const TComDataCU* pcCU, uint32_t partIdx) const;
  void xPredictInterOneList(const TComDataCU* pcCU, uint32_t partIdx, int width, int height, RefPicList eRefPicList,
                            TComYuv* pcYuvPred, bool bi, ComponentRange comps);
  void xPredictInterTwoLists(const TComDataCU* pcCU, uint32_t partIdx, int width, int height, TComYuv* pcYuvPred,
                             ComponentRange comps);
  // One component of one PU from the reference picture at the clipped vector; bi keeps the
  // intermediate representation.
  void xPredictInterBlock(ColourComponent compID, const TComDataCU* pcCU, const TComPicYuv* refPic, uint32_t partIdx,
                          const TComMotionVector& mv, int width, int height, TComYuv* dst, bool bi, int bitDepth);
  void xAverageOrCopy(const TComYuv* src0, const TComYuv* src1, int iRefIdx0, int iRefIdx1, uint32_t partIdx, int width,
                      int height, TComYuv* dst, const int clipBitDepths[NUM_CHANNEL_TYPES],
                      ComponentRange comps) const;
  // The AMVP predictor of the PU's vector, the candidate at the CU's MVP index.
  void getAmvpPredictor(TComDataCU* pcCU, uint32_t puIdx, uint32_t uiPartAddr, RefPicList eRefPicList,
                        TComMotionVector& mvPred) const;

  // Sample loops of intra prediction (TComIntraKernels.cpp). ref points at the reference
  // array's element (0, 0) - the block's own top-left - with the corner at -refStride - 1.
  static void xPlanarPrediction(const Sample* ref, int refStride, Sample* dst, int dstStride, uint32_t width,
                                uint32_t height);
  static Sample dcPredictionValue(const Sample* ref, int refStride, uint32_t iWidth, uint32_t iHeight);
  // Also DC (mode 1); edge filters: the boundary filter of modes 10 and 26.
  static void xAngularPrediction(int bitDepth, const Sample* ref, int refStride, Sample* dst, int dstStride,
                                 uint32_t width, uint32_t height, ChannelKind channelType, uint32_t dirMode,
                                 bool enableEdgeFilters, const IntraKernelTable& kernels = plainKernelTable().intra);
  static void xSmoothDcEdges(const Sample* ref, int refStride, Sample* dst, int dstStride, uint32_t width,
                             uint32_t height, ChannelKind channelType);
  // [1 2 1] or, with strong, bilinear smoothing of a (2W + 1) x (2H + 1) reference array.
  static void xFilterReferenceSamples(const Sample* src, Sample* dst, uint32_t width, uint32_t height, bool strong);
  // The strong smoothing condition on the unfiltered array (the flat-edge test).
  static bool xUseStrongSmoothing(const Sample* ref, uint32_t width, uint32_t height, int bitDepth);

protected:
  Sample* m_intraRefBuf[MAX_NUM_COMPONENT][NUM_INTRA_REF_KINDS] = {};
  int m_iYuvExtSize = 0;
  TComYuv m_predYuv[NUM_REF_PIC_LIST_01];
  TComYuv m_predYuvTemp;
  TComYuv m_fracBlocks[4][4]; // [vertical phase][horizontal phase] of the fractional search
  TComYuv m_fracBlockTemps[4];

private:
  // The block of the last gather per component.
  struct GatheredBlock
  {
    const TComDataCU* cu = nullptr;
    uint32_t partIdx = 0; // z-order index in the CTU
    uint32_t width = 0;
    uint32_t height = 0;
    bool filtered = false;
  };

  static bool xLosslessRdpcm(const TComTU& tu);

  GatheredBlock m_gathered[MAX_NUM_COMPONENT];
};

// Inline: the mode search asks once per mode and block.
inline bool TComPrediction::useFilteredReference(ColourComponent compID, uint32_t mode, uint32_t uiTuChWidth,
                                                 uint32_t uiTuChHeight, ChromaFormatIdc chromaFormat,
                                                 bool smoothingDisabled)
{
  if (!referenceSmoothingAllowed(compID, chromaFormat, smoothingDisabled))
  {
    return false;
  }
  // clang-format off
  TCOM_ASSERT(uiTuChWidth>=4 && uiTuChHeight>=4 && uiTuChWidth<128 && uiTuChHeight<128);
  // clang-format on
  if (mode == INTRA_DC_IDX)
  {
    return false;
  }
  const int sizeIndex = g_aucConvertToBit[uiTuChWidth];
  TCOM_ASSERT(sizeIndex < MAX_INTRA_FILTER_DEPTHS);
  const int m = static_cast<int>(mode);
  const int distance =
      std::min(std::abs(m - static_cast<int>(INTRA_VER_IDX)), std::abs(m - static_cast<int>(INTRA_HOR_IDX)));
  return distance > g_aucIntraSmoothThreshold[toChannelKind(compID)][sizeIndex];
}
