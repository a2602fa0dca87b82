// Sequence parameter set (seq_parameter_set_rbsp, H.265 7.3.2.2) with its range extension.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/ConformanceWindow.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibCommon/TComReferencePictureSet.h"
#include "TLibCommon/TComSPSRExt.h"
#include "TLibCommon/TComScalingList.h"
#include "TLibCommon/TComVUI.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>

// Sizes both long-term candidate arrays, so valid indices run from 0 to 32.
constexpr uint32_t MAX_NUM_LONG_TERM_REF_PICS = 33; // lt_ref_pic_poc_lsb_sps candidates

// With more layers the initialiser of m_uiMaxDecPicBuffering would leave the extra entries at 0
// instead of 1.
static_assert(MAX_TLAYER == 7, "the per-layer defaults below list one value per temporal layer");

// Holds the values of one sequence parameter set. Setters store a single value and leave related
// ones alone, so code that changes a bit depth, CTU size or transform size must also update the
// values that depend on it. Range checks cover the layer count and array indices; other values are
// taken as given.
class TComSPS
{
public:
  TComSPS() = default;
  // Virtual, so an object of a derived class can be deleted through a TComSPS pointer.
  virtual ~TComSPS() = default;

  int getSPSId() const { return m_SPSId; }
  // Picture parameter sets refer to this set by this id.
  void setSPSId(int id) { m_SPSId = id; }
  int getVPSId() const { return m_VPSId; }
  void setVPSId(int id) { m_VPSId = id; }
  ChromaFormatIdc getChromaFormatIdc() const { return m_chromaFormatIdc; }
  void setChromaFormatIdc(ChromaFormatIdc fmt) { m_chromaFormatIdc = fmt; }
  // sps_max_sub_layers_minus1 + 1.
  uint32_t getMaxTLayers() const { return m_uiMaxTLayers; }
  // The limit is inclusive because this is a count: 7 layers are accepted, while the per-layer
  // accessors take indices 0 to 6.
  void setMaxTLayers(uint32_t uiMaxTLayers)
  {
    TCOM_ASSERT(uiMaxTLayers <= MAX_TLAYER);
    m_uiMaxTLayers = uiMaxTLayers;
  }

  int getPicWidthInLumaSamples() const { return m_picWidthInLumaSamples; }
  // Coded size, before the conformance window crops it. The SAO restore pass compares block
  // positions with it to skip quadrants outside the picture.
  void setPicWidthInLumaSamples(int width) { m_picWidthInLumaSamples = width; }
  int getPicHeightInLumaSamples() const { return m_picHeightInLumaSamples; }
  void setPicHeightInLumaSamples(int height) { m_picHeightInLumaSamples = height; }
  // log2_min_luma_coding_block_size_minus3 + 3.
  int getLog2MinCodingBlockSize() const { return m_log2MinCodingBlockSize; }
  void setLog2MinCodingBlockSize(int log2Size) { m_log2MinCodingBlockSize = log2Size; }
  int getLog2DiffMaxMinCodingBlockSize() const { return m_log2DiffMaxMinCodingBlockSize; }
  // Added to the minimum it gives the log2 CTU size, which must agree with the CTU width: 3 + 3 =
  // 6 stands for 64 samples.
  void setLog2DiffMaxMinCodingBlockSize(int log2Diff) { m_log2DiffMaxMinCodingBlockSize = log2Diff; }
  // CTU size in luma samples; the writer requires width == height.
  uint32_t getMaxCUWidth() const { return m_uiMaxCUWidth; }
  // A block at quadtree depth d is this width shifted right by d, so 64 at depth 2 gives 16.
  void setMaxCUWidth(uint32_t width) { m_uiMaxCUWidth = width; }
  uint32_t getMaxCUHeight() const { return m_uiMaxCUHeight; }
  void setMaxCUHeight(uint32_t height) { m_uiMaxCUHeight = height; }
  // Quadtree levels below the CTU at which partition data is kept.
  uint32_t getMaxTotalCUDepth() const { return m_uiMaxTotalCUDepth; }
  // Together with the CTU size this fixes the partition unit: the defaults of 32 samples and 3
  // levels give 32 >> 3 = 4 samples, or 64 units per CTU.
  void setMaxTotalCUDepth(uint32_t depth) { m_uiMaxTotalCUDepth = depth; }

  ConformanceWindow& getConformanceWindow() { return m_conformanceWindow; }
  const ConformanceWindow& getConformanceWindow() const { return m_conformanceWindow; }
  void setConformanceWindow(const ConformanceWindow& window) { m_conformanceWindow = window; }

  // Replaces the short-term set list by numberOfSets empty sets.
  void createRPSList(int numberOfSets) { m_RPSList.create(numberOfSets); }
  // Fill the sets through this reference after createRPSList, which discards the earlier list.
  TComRPSList& getRPSList() { return m_RPSList; }
  const TComRPSList& getRPSList() const { return m_RPSList; }
  bool getLongTermRefsPresent() const { return m_bLongTermRefsPresent; }
  void setLongTermRefsPresent(bool flag) { m_bLongTermRefsPresent = flag; }
  bool getSPSTemporalMVPEnabledFlag() const { return m_TMVPFlagsPresent; }
  // When set, slice headers carry their own flag to turn temporal motion prediction on or off.
  void setSPSTemporalMVPEnabledFlag(bool flag) { m_TMVPFlagsPresent = flag; }

  // Per temporal layer, tlayer below MAX_TLAYER.
  int getReorderPictureCount(uint32_t tlayer) const
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    return m_numReorderPics[tlayer];
  }
  // Number of pictures that may be decoded before a picture yet shown after it. It has to stay
  // below the DPB size stored for the same layer.
  void setReorderPictureCount(uint32_t tlayer, int count)
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    m_numReorderPics[tlayer] = count;
  }
  // sps_max_dec_pic_buffering_minus1 + 1.
  uint32_t getDpbSizeForLayer(uint32_t tlayer) const
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    return m_uiMaxDecPicBuffering[tlayer];
  }
  // The size includes the current picture, so the smallest meaningful value is 1, which is coded
  // as 0.
  void setDpbSizeForLayer(uint32_t tlayer, uint32_t size)
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    m_uiMaxDecPicBuffering[tlayer] = size;
  }
  uint32_t getMaxLatencyIncreasePlus1(uint32_t tlayer) const
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    return m_uiMaxLatencyIncreasePlus1[tlayer];
  }
  // A non-zero value limits latency to the reorder count plus this value minus 1: 2 reordered
  // pictures and a value of 4 allow 5.
  void setMaxLatencyIncreasePlus1(uint32_t tlayer, uint32_t value)
  {
    TCOM_ASSERT(tlayer < MAX_TLAYER);
    m_uiMaxLatencyIncreasePlus1[tlayer] = value;
  }

  // log2 of the largest and smallest TU.
  uint32_t getQuadtreeTULog2MaxSize() const { return m_uiQuadtreeTULog2MaxSize; }
  // Keep in step with setMaxTrSize, which holds the same limit in samples: log2 size 5 corresponds
  // to 32.
  void setQuadtreeTULog2MaxSize(uint32_t log2Size) { m_uiQuadtreeTULog2MaxSize = log2Size; }
  uint32_t getQuadtreeTULog2MinSize() const { return m_uiQuadtreeTULog2MinSize; }
  void setQuadtreeTULog2MinSize(uint32_t log2Size) { m_uiQuadtreeTULog2MinSize = log2Size; }
  // max_transform_hierarchy_depth_inter/intra + 1.
  uint32_t getQuadtreeTUMaxDepthInter() const { return m_uiQuadtreeTUMaxDepthInter; }
  // Stored one above the coded value, so 1 is the smallest depth that can be written.
  void setQuadtreeTUMaxDepthInter(uint32_t depth) { m_uiQuadtreeTUMaxDepthInter = depth; }
  uint32_t getQuadtreeTUMaxDepthIntra() const { return m_uiQuadtreeTUMaxDepthIntra; }
  void setQuadtreeTUMaxDepthIntra(uint32_t depth) { m_uiQuadtreeTUMaxDepthIntra = depth; }

  bool getUsePCM() const { return m_usePCM; }
  void setUsePCM(bool flag) { m_usePCM = flag; }
  uint32_t getPCMLog2MaxSize() const { return m_pcmLog2MaxSize; }
  // Bounds are log2 block sizes: 5 allows PCM blocks up to 32x32.
  void setPCMLog2MaxSize(uint32_t log2Size) { m_pcmLog2MaxSize = log2Size; }
  uint32_t getPCMLog2MinSize() const { return m_uiPCMLog2MinSize; }
  void setPCMLog2MinSize(uint32_t log2Size) { m_uiPCMLog2MinSize = log2Size; }
  bool getUseAMP() const { return m_useAMP; }
  void setUseAMP(bool flag) { m_useAMP = flag; }

  int getBitDepth(ChannelKind kind) const { return m_bitDepths[kind]; }
  // Does not touch the QP offset: moving from 8 to 10 bits also requires setQpBDOffset with 6 x 2
  // = 12.
  void setBitDepth(ChannelKind kind, int bitDepth) { m_bitDepths[kind] = bitDepth; }
  // 6 x (bit depth - 8), set beside the bit depth.
  int getQpBDOffset(ChannelKind kind) const { return m_qpBDOffset[kind]; }
  void setQpBDOffset(ChannelKind kind, int offset) { m_qpBDOffset[kind] = offset; }
  int getPCMBitDepth(ChannelKind kind) const { return m_pcmBitDepths[kind]; }
  // Must not exceed the bit depth of the same channel, because restored PCM samples are shifted
  // left by the difference: 10 - 8 = 2.
  void setPCMBitDepth(ChannelKind kind, int bitDepth) { m_pcmBitDepths[kind] = bitDepth; }
  bool getPCMFilterDisableFlag() const { return m_bPCMFilterDisableFlag; }
  // Has an effect together with PCM use: the SAO restore pass then writes the PCM samples back
  // over the filtered ones.
  void setPCMFilterDisableFlag(bool flag) { m_bPCMFilterDisableFlag = flag; }
  // Largest log2 coefficient range of the transform: 15, or more with extended precision.
  int getMaxLog2TrDynamicRange(ChannelKind kind) const;

  // log2_max_pic_order_cnt_lsb_minus4 + 4.
  uint32_t getBitsForPOC() const { return m_uiBitsForPOC; }
  // Number of low-order picture order count bits that are sent. With 8 bits, count 260 is sent as
  // 260 - 256 = 4.
  void setBitsForPOC(uint32_t bits) { m_uiBitsForPOC = bits; }
  uint32_t getNumLongTermRefPicSPS() const { return m_numLongTermRefPicSPS; }
  // Entries 0 to count - 1 of the two candidate arrays are in use; the count itself is not checked
  // here.
  void setNumLongTermRefPicSPS(uint32_t count) { m_numLongTermRefPicSPS = count; }
  uint32_t getLtRefPicPocLsbSps(uint32_t index) const
  {
    TCOM_ASSERT(index < MAX_NUM_LONG_TERM_REF_PICS);
    return m_ltRefPicPocLsbSps[index];
  }
  void setLtRefPicPocLsbSps(uint32_t index, uint32_t pocLsb)
  {
    TCOM_ASSERT(index < MAX_NUM_LONG_TERM_REF_PICS);
    m_ltRefPicPocLsbSps[index] = pocLsb;
  }
  bool getUsedByCurrPicLtSPSFlag(uint32_t i) const
  {
    TCOM_ASSERT(i < MAX_NUM_LONG_TERM_REF_PICS);
    return m_usedByCurrPicLtSPSFlag[i];
  }
  // Shares its index with the POC value above. False marks a candidate kept for later pictures but
  // not referenced by the current one.
  void setUsedByCurrPicLtSPSFlag(uint32_t i, bool flag)
  {
    TCOM_ASSERT(i < MAX_NUM_LONG_TERM_REF_PICS);
    m_usedByCurrPicLtSPSFlag[i] = flag;
  }

  // Largest TU width in samples.
  uint32_t getMaxTrSize() const { return m_uiMaxTrSize; }
  void setMaxTrSize(uint32_t size) { m_uiMaxTrSize = size; }
  bool getUseSAO() const { return m_bUseSAO; }
  void setUseSAO(bool flag) { m_bUseSAO = flag; }
  bool getTemporalIdNestingFlag() const { return m_bTemporalIdNestingFlag; }
  void setTemporalIdNestingFlag(bool flag) { m_bTemporalIdNestingFlag = flag; }
  bool getScalingListFlag() const { return m_scalingListEnabledFlag; }
  void setScalingListFlag(bool flag) { m_scalingListEnabledFlag = flag; }
  bool getScalingListPresentFlag() const { return m_scalingListPresentFlag; }
  // Distinguishes lists carried in the SPS from the default lists; it matters when scaling lists
  // are enabled.
  void setScalingListPresentFlag(bool flag) { m_scalingListPresentFlag = flag; }
  TComScalingList& getScalingList() { return m_scalingList; }
  const TComScalingList& getScalingList() const { return m_scalingList; }
  bool getUseStrongIntraSmoothing() const { return m_useStrongIntraSmoothing; }
  void setUseStrongIntraSmoothing(bool flag) { m_useStrongIntraSmoothing = flag; }
  bool getVuiParametersPresentFlag() const { return m_vuiParametersPresentFlag; }
  // Independent of the VUI contents: filling getVuiParameters does not set this flag.
  void setVuiParametersPresentFlag(bool flag) { m_vuiParametersPresentFlag = flag; }
  TComVUI& getVuiParameters() { return m_vuiParameters; }
  const TComVUI& getVuiParameters() const { return m_vuiParameters; }

  TComSPSRExt& getSpsRangeExtension() { return m_spsRangeExtension; }
  const TComSPSRExt& getSpsRangeExtension() const { return m_spsRangeExtension; }
  TComProfileTierLevel& getPTL() { return m_profileTierLevel; }
  const TComProfileTierLevel& getPTL() const { return m_profileTierLevel; }

private:
  int m_SPSId = 0;
  int m_VPSId = 0;
  ChromaFormatIdc m_chromaFormatIdc = CHROMA_420;
  uint32_t m_uiMaxTLayers = 1;
  int m_picWidthInLumaSamples = 352;
  int m_picHeightInLumaSamples = 288;
  int m_log2MinCodingBlockSize = 0;
  int m_log2DiffMaxMinCodingBlockSize = 0;
  uint32_t m_uiMaxCUWidth = 32;
  uint32_t m_uiMaxCUHeight = 32;
  uint32_t m_uiMaxTotalCUDepth = 3;
  ConformanceWindow m_conformanceWindow;
  TComRPSList m_RPSList;
  bool m_bLongTermRefsPresent = false;
  bool m_TMVPFlagsPresent = false;
  int m_numReorderPics[MAX_TLAYER] = {};
  uint32_t m_uiQuadtreeTULog2MaxSize = 0;
  uint32_t m_uiQuadtreeTULog2MinSize = 0;
  uint32_t m_uiQuadtreeTUMaxDepthInter = 0;
  uint32_t m_uiQuadtreeTUMaxDepthIntra = 0;
  bool m_usePCM = false;
  uint32_t m_pcmLog2MaxSize = 5;
  // The default minimum is above the default maximum of 5, so no block size lies in the PCM range
  // until the limits are set.
  uint32_t m_uiPCMLog2MinSize = 7;
  bool m_useAMP = false;
  int m_bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
  // Zero matches the default depth of 8 bits, since 6 x (8 - 8) = 0.
  int m_qpBDOffset[NUM_CHANNEL_TYPES] = {};
  int m_pcmBitDepths[NUM_CHANNEL_TYPES] = {8, 8};
  bool m_bPCMFilterDisableFlag = false;
  uint32_t m_uiBitsForPOC = 8;
  uint32_t m_numLongTermRefPicSPS = 0;
  uint32_t m_ltRefPicPocLsbSps[MAX_NUM_LONG_TERM_REF_PICS] = {};
  bool m_usedByCurrPicLtSPSFlag[MAX_NUM_LONG_TERM_REF_PICS] = {};
  uint32_t m_uiMaxTrSize = 32;
  bool m_bUseSAO = false;
  bool m_bTemporalIdNestingFlag = false;
  bool m_scalingListEnabledFlag = false;
  bool m_scalingListPresentFlag = false;
  TComScalingList m_scalingList;
  // One picture per layer leaves room for the current picture alone, which fits the default
  // reorder count of 0.
  uint32_t m_uiMaxDecPicBuffering[MAX_TLAYER] = {1, 1, 1, 1, 1, 1, 1};
  uint32_t m_uiMaxLatencyIncreasePlus1[MAX_TLAYER] = {}; // 0: no latency limit
  bool m_useStrongIntraSmoothing = false;
  bool m_vuiParametersPresentFlag = false;
  TComVUI m_vuiParameters;
  // Its flags start false, so getMaxLog2TrDynamicRange returns 15 until extended precision is
  // enabled.
  TComSPSRExt m_spsRangeExtension;
  TComProfileTierLevel m_profileTierLevel;
};
