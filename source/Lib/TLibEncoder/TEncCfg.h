// Every setting of the encoder library; the base of the encoder top. The application fills it
// once from its configuration; the coding objects only read it.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibCommon/TComVPS.h"
#include "TLibCommon/TypeDef.h"
#include "TLibEncoder/GOPEntry.h"
#include "TLibEncoder/TEncCfgTypes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Holds the settings as plain fields, each reached through its own accessors. The setters store
// what they are given and compare nothing with other fields, so values that depend on each other,
// such as a count and its array, must be made consistent by the caller before encoding starts.
// Apart from a few named defaults, numbers start at 0 and flags at false, so a forgotten setting
// shows up as a quiet zero and not as an error. The raw pointers are borrowed: copying the object
// copies the addresses, and both copies then refer to the same arrays.
class TEncCfg
{
public:
  // Leaves the start values to the initialisers beside the fields. A new number, flag or pointer
  // needs one there too, or it may start out indeterminate.
  TEncCfg() = default;
  // Virtual because the class serves as a base: deleting a derived encoder through a TEncCfg
  // pointer then runs the derived destructor. The arrays behind the const int* fields are not
  // freed here; they stay with the caller.
  virtual ~TEncCfg() = default;

  // Source
  int getFrameRate() const { return m_iFrameRate; }
  // Takes a whole number. A fractional rate is cut by the implicit conversion, 59.94 becoming 59,
  // so the caller has to round first if it wants 60.
  void setFrameRate(int value) { m_iFrameRate = value; }
  uint32_t getFrameSkip() const { return m_uiFrameSkip; }
  // Unsigned, so a negative count would wrap: -1 arrives as 4294967295. The sign has to be checked
  // before the call.
  void setFrameSkip(uint32_t value) { m_uiFrameSkip = value; }
  // Coded size in luma samples, padding included; the field height in field coding.
  int getSourceWidth() const { return m_iSourceWidth; }
  void setSourceWidth(int value) { m_iSourceWidth = value; }
  int getSourceHeight() const { return m_iSourceHeight; }
  // Adds nothing itself, so the caller passes the size after padding: a source of 1080 lines with
  // 8 lines of padding is stored as 1088.
  void setSourceHeight(int value) { m_iSourceHeight = value; }

  // Conformance window, luma samples
  bool getConformanceWindowEnabled() const { return m_bConformanceWindowEnabled; }
  // The flag and the four offsets are independent. Clearing the flag keeps the offsets, and
  // setting an offset does not raise the flag.
  void setConformanceWindowEnabled(bool value) { m_bConformanceWindowEnabled = value; }
  int getConfWinLeft() const { return m_iConfWinLeft; }
  // Each offset is a distance cropped from its own edge, not a coordinate. H.265 codes it in
  // chroma units, so with 4:2:0 a value of 8 becomes 4, and an odd number of luma samples has no
  // exact code.
  void setConfWinLeft(int value) { m_iConfWinLeft = value; }
  int getConfWinRight() const { return m_iConfWinRight; }
  void setConfWinRight(int value) { m_iConfWinRight = value; }
  int getConfWinTop() const { return m_iConfWinTop; }
  void setConfWinTop(int value) { m_iConfWinTop = value; }
  int getConfWinBottom() const { return m_iConfWinBottom; }
  // With a coded height of 1088, top 0 and bottom 8 leave 1080 lines for output. Top and bottom
  // together must stay below the height.
  void setConfWinBottom(int value) { m_iConfWinBottom = value; }
  int getFramesToBeEncoded() const { return m_iFramesToBeEncoded; }
  void setFramesToBeEncoded(int value) { m_iFramesToBeEncoded = value; }

  // Lambda
  // Per temporal layer; index below MAX_TLAYER.
  double getLambdaModifier(int i) const
  {
    // The index is a temporal layer, not a position in the GOP. MAX_TLAYER is the size of the
    // array, so that number itself is already outside.
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    return m_adLambdaModifier[i];
  }
  void setLambdaModifier(int i, double value)
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    // Changes one layer alone. A layer that was never set keeps 0.0; there is no fallback to a
    // lower layer as there is for the intra modifiers.
    m_adLambdaModifier[i] = value;
  }
  // Per temporal layer; the last applies to higher layers.
  const std::vector<double>& getIntraLambdaModifiers() const { return m_intraLambdaModifiers; }
  // Copies the list, so the caller may change its own afterwards. With {1.0, 0.9}, layer 0 uses
  // 1.0 and layers 1 and up use 0.9. The getter hands out the raw list, so its user has to apply
  // this rule and cope with a list that was never filled.
  void setIntraLambdaModifiers(const std::vector<double>& value) { m_intraLambdaModifiers = value; }
  // Negative: the default equation.
  double getIQPFactor() const { return m_dIntraQpFactor; }
  // The field starts at 0.0, which is not negative and so does not select the default equation.
  // Pass a negative value such as -1.0 for that.
  void setIQPFactor(double value) { m_dIntraQpFactor = value; }

  // Reporting
  bool getMSEBasedSequencePSNR() const { return m_bMSEBasedSequencePSNR; }
  void setMSEBasedSequencePSNR(bool value) { m_bMSEBasedSequencePSNR = value; }
  bool getPrintFrameMSE() const { return m_bPrintFrameMSE; }
  void setPrintFrameMSE(bool value) { m_bPrintFrameMSE = value; }
  bool getPrintSequenceMSE() const { return m_bPrintSequenceMSE; }
  void setPrintSequenceMSE(bool value) { m_bPrintSequenceMSE = value; }
  bool getCabacZeroWordPaddingEnabled() const { return m_bCabacZeroWordPaddingEnabled; }
  // CABAC zero words are padding after the slice data of a picture that has too many bins for its
  // size in bytes. They carry no picture data but do count as bits, so sizes can differ with this
  // setting while the pictures stay the same.
  void setCabacZeroWordPaddingEnabled(bool value) { m_bCabacZeroWordPaddingEnabled = value; }

  // Profile, tier, level and constraint flags
  Profile::Name getProfile() const { return m_profile; }
  // NONE until set. The same enum decides in codeProfileTierFields which bits follow the source
  // flags: MAINREXT and HIGHTHROUGHPUTREXT send the range extension constraints one by one, other
  // profiles send zeros in their place.
  void setProfile(Profile::Name value) { m_profile = value; }
  Level::Tier getTier() const { return m_levelTier; }
  // codeProfileTierFields writes HIGH as 1 and anything else as 0. H.265 defines the high tier,
  // with its larger bit rates, from level 4 upwards, so tier and level have to be chosen together.
  void setTier(Level::Tier value) { m_levelTier = value; }
  Level::Name getLevel() const { return m_level; }
  // H.265 codes a level as 30 times its number, so level 4.1 is 123 in the eight bit field that
  // codeProfileTierLevel fills from this enum type.
  void setLevel(Level::Name value) { m_level = value; }
  bool getProgressiveSource() const { return m_bProgressiveSource; }
  // Progressive and interlaced are separate flags, and setting one leaves the other alone. H.265
  // gives all four combinations a meaning: both false says that the scan type is unknown, both
  // true that it is told picture by picture.
  void setProgressiveSource(bool value) { m_bProgressiveSource = value; }
  bool getInterlacedSource() const { return m_bInterlacedSource; }
  void setInterlacedSource(bool value) { m_bInterlacedSource = value; }
  bool getNonPackedSource() const { return m_bNonPackedSource; }
  void setNonPackedSource(bool value) { m_bNonPackedSource = value; }
  bool getFrameOnly() const { return m_bFrameOnly; }
  void setFrameOnly(bool value) { m_bFrameOnly = value; }
  uint32_t getMaxBitDepthConstraint() const { return m_uiMaxBitDepthConstraint; }
  // A limit declared to decoders, kept apart from the depth really used, which setInternalBitDepth
  // sets. H.265 expresses it through flags for at most 12, 10 and 8 bits: a limit of 10 makes the
  // first two true and the third false.
  void setMaxBitDepthConstraint(uint32_t value) { m_uiMaxBitDepthConstraint = value; }
  ChromaFormatIdc getChromaFormatConstraint() const { return m_chromaFormatConstraint; }
  // The format that the stream promises not to exceed, whereas setChromaFormatIdc gives the format
  // that is coded. Coding 4:4:4 under a 4:2:0 limit would break the promise, and nothing here
  // compares the two.
  void setChromaFormatConstraint(ChromaFormatIdc value) { m_chromaFormatConstraint = value; }
  bool getIntraConstraintFlag() const { return m_bIntraConstraintFlag; }
  void setIntraConstraintFlag(bool value) { m_bIntraConstraintFlag = value; }
  bool getOnePictureOnlyConstraintFlag() const { return m_bOnePictureOnlyConstraintFlag; }
  void setOnePictureOnlyConstraintFlag(bool value) { m_bOnePictureOnlyConstraintFlag = value; }
  bool getLowerBitRateConstraintFlag() const { return m_bLowerBitRateConstraintFlag; }
  void setLowerBitRateConstraintFlag(bool value) { m_bLowerBitRateConstraintFlag = value; }

  // GOP structure
  // -1: only the first picture.
  int getIntraPeriod() const { return m_iIntraPeriod; }
  // Must be non-zero before startsIntraPeriod is called, because the value is the divisor there. A
  // value of -1 is stored unchanged and turns into a large unsigned number only inside that
  // method.
  void setIntraPeriod(int value) { m_iIntraPeriod = value; }
  // 0 none, 1 CRA, 2 IDR, 3 recovery point SEI.
  int getDecodingRefreshType() const { return m_iDecodingRefreshType; }
  // The picture starts an intra period: (POC - shift) a multiple of IntraPeriod in unsigned
  // arithmetic, so that IntraPeriod -1 only matches POC 0 (shift 1: POC 1 of field coding).
  bool startsIntraPeriod(int poc, uint32_t shift) const
  {
    // With a period of 32 and shift 0, POC 64 leaves 64 % 32 = 0 and starts a period, while POC 65
    // leaves 1 and does not. With shift 1, POC 65 becomes 64 and matches. For a period of -1 the
    // divisor is 4294967295, so POC 5 with shift 0 leaves 5 and does not match.
    return (uint32_t(poc) - shift) % uint32_t(m_iIntraPeriod) == 0;
  }
  // A plain int without a range check. The types differ in what may follow: no picture decoded
  // after an IDR may refer to anything before it, while a CRA may have leading pictures that do.
  void setDecodingRefreshType(int value) { m_iDecodingRefreshType = value; }
  int getGOPSize() const { return m_iGOPSize; }
  // Counts the entries in use at the front of the GOP list.
  void setGOPSize(int value) { m_iGOPSize = value; }
  // Index below MAX_GOP.
  GOPEntry getGOPEntry(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < MAX_GOP);
    // Returns a copy, so changing the result leaves the configuration as it was. A change has to
    // go back in through assignGOPEntries.
    return m_GOPList[i];
  }
  // Copies MAX_GOP entries whatever the GOP size is. In spite of its brackets the parameter is a
  // pointer, so the compiler does not check the length and the caller must pass a full array,
  // unused entries included.
  void assignGOPEntries(const GOPEntry gopList[MAX_GOP]) { std::copy_n(gopList, MAX_GOP, m_GOPList); }
  // Entries after the GOP in the GOP list.
  int getExtraRPSs() const { return m_iExtraRPSs; }
  // With a GOP size of 8 and 2 extra sets, entries 8 and 9 hold them. GOP size and extra sets
  // together must stay within MAX_GOP.
  void setExtraRPSs(int value) { m_iExtraRPSs = value; }
  // Per temporal layer; index below MAX_TLAYER.
  int getMaxDecPicBuffering(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    return m_aiMaxDecPicBuffering[i];
  }
  void setMaxDecPicBuffering(int i, int value)
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    // Each layer has its own limit, because a decoder may drop the higher temporal layers and then
    // needs less memory. H.265 does not let the value fall from one layer to the next higher one.
    m_aiMaxDecPicBuffering[i] = value;
  }
  // Per temporal layer; index below MAX_TLAYER.
  int getNumReorderPics(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    return m_aiNumReorderPics[i];
  }
  void setNumReorderPics(int i, int value)
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TLAYER);
    // A picture held back for output takes up a place in the picture buffer, so this number cannot
    // be larger than the buffering of the same layer. The two setters do not check each other.
    m_aiNumReorderPics[i] = value;
  }

  // QP
  int getQP() const { return m_iQP; }
  // Signed, because H.265 lets the QP go below zero at higher bit depths: the lowest value is -6 *
  // (bitDepth - 8), which is -12 for 10 bits. The highest is 51.
  void setQP(int value) { m_iQP = value; }
  // Horizontal, vertical padding of the coded picture; index below 2.
  int getPad(int i) const
  {
    TCOM_ASSERT(i < 2);
    return m_aiPad[i];
  }
  // Reads two ints through the pointer and copies them, so the array must hold at least two and
  // need not stay valid after the call. The source size is not changed along with it.
  void setPad(const int* pad)
  {
    m_aiPad[0] = pad[0];
    m_aiPad[1] = pad[1];
  }
  bool getAccessUnitDelimiter() const { return m_bAccessUnitDelimiter; }
  // An access unit delimiter is a NAL unit at the front of an access unit. It marks the boundary
  // and carries no picture samples, so it changes the size of the stream but not the pictures.
  void setAccessUnitDelimiter(bool value) { m_bAccessUnitDelimiter = value; }
  int getMaxTempLayer() const { return m_iMaxTempLayer; }
  void setMaxTempLayer(int value) { m_iMaxTempLayer = value; }
  bool getAMP() const { return m_bAMP; }
  void setAMP(bool value) { m_bAMP = value; }

  // CU and TU structure
  uint32_t getMaxCUWidth() const { return m_uiMaxCUWidth; }
  // Width and height are stored apart, although H.265 coding tree blocks are square, so both need
  // the same value.
  void setMaxCUWidth(uint32_t value) { m_uiMaxCUWidth = value; }
  uint32_t getMaxCUHeight() const { return m_uiMaxCUHeight; }
  void setMaxCUHeight(uint32_t value) { m_uiMaxCUHeight = value; }
  uint32_t getMaxTotalCUDepth() const { return m_uiMaxTotalCUDepth; }
  void setMaxTotalCUDepth(uint32_t value) { m_uiMaxTotalCUDepth = value; }
  uint32_t getLog2DiffMaxMinCodingBlockSize() const { return m_uiLog2DiffMaxMinCodingBlockSize; }
  // A distance in powers of two: with 64 wide CTUs and a value of 3 the smallest coding block is
  // 64 >> 3 = 8. It is not derived from the total depth, so CTU size, depth and this value have to
  // be set to match.
  void setLog2DiffMaxMinCodingBlockSize(uint32_t value) { m_uiLog2DiffMaxMinCodingBlockSize = value; }
  uint32_t getQuadtreeTULog2MaxSize() const { return m_uiQuadtreeTULog2MaxSize; }
  // Log2 of the side length, so 5 stands for 32x32, the largest transform in H.265. It must not
  // exceed the size of the CTU.
  void setQuadtreeTULog2MaxSize(uint32_t value) { m_uiQuadtreeTULog2MaxSize = value; }
  uint32_t getQuadtreeTULog2MinSize() const { return m_uiQuadtreeTULog2MinSize; }
  // H.265 wants this below the log2 of the smallest coding block. With 8x8 coding blocks, log2 3,
  // the only possible value is 2, which means 4x4 transforms.
  void setQuadtreeTULog2MinSize(uint32_t value) { m_uiQuadtreeTULog2MinSize = value; }
  uint32_t getQuadtreeTUMaxDepthInter() const { return m_uiQuadtreeTUMaxDepthInter; }
  // Limits how often an inter coding block may be split into smaller transform blocks. The minimum
  // transform size limits it as well, and whichever is reached first ends the splitting. Intra
  // blocks have their own limit.
  void setQuadtreeTUMaxDepthInter(uint32_t value) { m_uiQuadtreeTUMaxDepthInter = value; }
  uint32_t getQuadtreeTUMaxDepthIntra() const { return m_uiQuadtreeTUMaxDepthIntra; }
  void setQuadtreeTUMaxDepthIntra(uint32_t value) { m_uiQuadtreeTUMaxDepthIntra = value; }

  // Deblocking
  bool getLoopFilterDisable() const { return m_bLoopFilterDisable; }
  // The sense is inverted: true switches deblocking off. The start value false therefore leaves
  // this filter on, whereas SAO, whose flag has the plain sense, starts switched off.
  void setLoopFilterDisable(bool value) { m_bLoopFilterDisable = value; }
  bool getLoopFilterOffsetInPPS() const { return m_bLoopFilterOffsetInPPS; }
  void setLoopFilterOffsetInPPS(bool value) { m_bLoopFilterOffsetInPPS = value; }
  int getLoopFilterBetaOffsetDiv2() const { return m_iLoopFilterBetaOffsetDiv2; }
  // Half of the offset that is applied: 3 stands for a beta offset of 6. H.265 allows -6 to 6 for
  // this value and for the tC one.
  void setLoopFilterBetaOffsetDiv2(int value) { m_iLoopFilterBetaOffsetDiv2 = value; }
  int getLoopFilterTcOffsetDiv2() const { return m_iLoopFilterTcOffsetDiv2; }
  void setLoopFilterTcOffsetDiv2(int value) { m_iLoopFilterTcOffsetDiv2 = value; }
  bool getDeblockingFilterMetric() const { return m_bDeblockingFilterMetric; }
  void setDeblockingFilterMetric(bool value) { m_bDeblockingFilterMetric = value; }

  // SAO
  bool getSAO() const { return m_bSAO; }
  void setSAO(bool value) { m_bSAO = value; }
  bool getTestSAODisableAtPictureLevel() const { return m_bTestSAODisableAtPictureLevel; }
  void setTestSAODisableAtPictureLevel(bool value) { m_bTestSAODisableAtPictureLevel = value; }
  double getSaoEncodingRate() const { return m_dSaoEncodingRate; }
  void setSaoEncodingRate(double value) { m_dSaoEncodingRate = value; }
  double getSaoEncodingRateChroma() const { return m_dSaoEncodingRateChroma; }
  void setSaoEncodingRateChroma(double value) { m_dSaoEncodingRateChroma = value; }
  int getMaxNumOffsetsPerPic() const { return m_iMaxNumOffsetsPerPic; }
  void setMaxNumOffsetsPerPic(int value) { m_iMaxNumOffsetsPerPic = value; }
  bool getSAOLcuBoundary() const { return m_bSAOLcuBoundary; }
  void setSAOLcuBoundary(bool value) { m_bSAOLcuBoundary = value; }

  // Motion search
  bool getDisableIntraInInter() const { return m_bDisableIntraInInter; }
  void setDisableIntraInInter(bool value) { m_bDisableIntraInInter = value; }
  MESearchMethod getMotionEstimationSearchMethod() const { return m_motionEstimationSearchMethod; }
  void setMotionEstimationSearchMethod(MESearchMethod value) { m_motionEstimationSearchMethod = value; }
  int getSearchRange() const { return m_iSearchRange; }
  void setSearchRange(int value) { m_iSearchRange = value; }
  int getBipredSearchRange() const { return m_iBipredSearchRange; }
  // Kept apart from the general search range, so widening one does not widen the other.
  void setBipredSearchRange(int value) { m_iBipredSearchRange = value; }
  bool getClipForBiPredMEEnabled() const { return m_bClipForBiPredMEEnabled; }
  void setClipForBiPredMEEnabled(bool value) { m_bClipForBiPredMEEnabled = value; }
  bool getFastMEAssumingSmootherMVEnabled() const { return m_bFastMEAssumingSmootherMVEnabled; }
  void setFastMEAssumingSmootherMVEnabled(bool value) { m_bFastMEAssumingSmootherMVEnabled = value; }
  int getMinSearchWindow() const { return m_iMinSearchWindow; }
  void setMinSearchWindow(int value) { m_iMinSearchWindow = value; }
  bool getRestrictMESampling() const { return m_bRestrictMESampling; }
  void setRestrictMESampling(bool value) { m_bRestrictMESampling = value; }

  // QP control
  int getMaxDeltaQP() const { return m_iMaxDeltaQP; }
  void setMaxDeltaQP(int value) { m_iMaxDeltaQP = value; }
  int getMaxCuDQPDepth() const { return m_iMaxCuDQPDepth; }
  // Each step halves the side of the area that can have its own QP change: with a 64 wide CTU,
  // depth 0 gives one per 64x64 and depth 2 one per 16x16. H.265 does not let it go deeper than
  // the smallest coding block.
  void setMaxCuDQPDepth(int value) { m_iMaxCuDQPDepth = value; }
  int getMaxCUChromaQpAdjustmentDepth() const { return m_iMaxCUChromaQpAdjustmentDepth; }
  void setMaxCUChromaQpAdjustmentDepth(int value) { m_iMaxCUChromaQpAdjustmentDepth = value; }
  int getCbQpOffset() const { return m_iCbQpOffset; }
  // Enters the derivation of the Cb QP from the luma QP, so a negative value makes Cb finer than
  // luma would ask for. H.265 keeps the picture offset within -12 to 12. Cr has a separate value,
  // and neither follows the other.
  void setCbQpOffset(int value) { m_iCbQpOffset = value; }
  int getCrQpOffset() const { return m_iCrQpOffset; }
  void setCrQpOffset(int value) { m_iCrQpOffset = value; }
  // Coded chroma format.
  ChromaFormatIdc getChromaFormatIdc() const { return m_chromaFormatIdc; }
  void setChromaFormatIdc(ChromaFormatIdc value) { m_chromaFormatIdc = value; }
  bool getAdaptiveQpSelection() const { return m_bAdaptiveQpSelection; }
  void setAdaptiveQpSelection(bool value) { m_bAdaptiveQpSelection = value; }
  bool getExtendedPrecision() const { return m_bExtendedPrecision; }
  // Raises the size limit of transform coefficients from 15 bits plus sign to max(15, bitDepth +
  // 6). For 16 bit video this gives 22; at 8 or 9 bits the maximum stays 15 and the range does not
  // change.
  void setExtendedPrecision(bool value) { m_bExtendedPrecision = value; }
  bool getHighPrecisionPredictionWeighting() const { return m_bHighPrecisionPredictionWeighting; }
  // Without this H.265 codes weighted prediction offsets at 8 bit precision and shifts them up: at
  // 10 bits an offset of 3 acts as 3 << 2 = 12. With it an offset is used at the full bit depth,
  // so 3 stays 3.
  void setHighPrecisionPredictionWeighting(bool value) { m_bHighPrecisionPredictionWeighting = value; }
  bool getAdaptiveQP() const { return m_bAdaptiveQP; }
  // Not the same switch as setAdaptiveQpSelection, in spite of the similar name. Each has its own
  // field, and setting one leaves the other alone.
  void setAdaptiveQP(bool value) { m_bAdaptiveQP = value; }
  int getMaxQPAdaptationRange() const { return m_iMaxQPAdaptationRange; }
  void setMaxQPAdaptationRange(int value) { m_iMaxQPAdaptationRange = value; }
  // Per channel type; index below NUM_CHANNEL_TYPES.
  int getInternalBitDepth(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    return m_aiInternalBitDepth[i];
  }
  void setInternalBitDepth(int i, int value)
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    // The index is a channel type, so Cb and Cr share one depth. The start value 0 is no usable
    // depth, so luma and chroma both have to be set.
    m_aiInternalBitDepth[i] = value;
  }

  // RD tools
  bool getASR() const { return m_bASR; }
  void setASR(bool value) { m_bASR = value; }
  bool getHadamardME() const { return m_bHadamardME; }
  void setHadamardME(bool value) { m_bHadamardME = value; }
  bool getRDOQ() const { return m_bRDOQ; }
  void setRDOQ(bool value) { m_bRDOQ = value; }
  bool getRDOQTS() const { return m_bRDOQTS; }
  void setRDOQTS(bool value) { m_bRDOQTS = value; }
  bool getSelectiveRDOQ() const { return m_bSelectiveRDOQ; }
  void setSelectiveRDOQ(bool value) { m_bSelectiveRDOQ = value; }
  // 0 off, 1 penalty, 2 maximum penalty for 32x32 intra TUs in inter slices.
  int getRDpenalty() const { return m_iRDpenalty; }
  void setRDpenalty(int value) { m_iRDpenalty = value; }
  FastInterSearchMode getFastInterSearchMode() const { return m_fastInterSearchMode; }
  void setFastInterSearchMode(FastInterSearchMode value) { m_fastInterSearchMode = value; }
  bool getECU() const { return m_bECU; }
  void setECU(bool value) { m_bECU = value; }
  bool getFDM() const { return m_bFDM; }
  void setFDM(bool value) { m_bFDM = value; }
  bool getCFM() const { return m_bCFM; }
  void setCFM(bool value) { m_bCFM = value; }
  bool getESD() const { return m_bESD; }
  void setESD(bool value) { m_bESD = value; }

  // Range extension
  bool getCrossComponentPrediction() const { return m_bCrossComponentPrediction; }
  // H.265 can predict chroma residuals from the luma residual in 4:4:4 alone, where the blocks
  // have the same size. The chroma format is not checked here.
  void setCrossComponentPrediction(bool value) { m_bCrossComponentPrediction = value; }
  bool getReconBasedCrossCPredictionEstimate() const { return m_bReconBasedCrossCPredictionEstimate; }
  void setReconBasedCrossCPredictionEstimate(bool value) { m_bReconBasedCrossCPredictionEstimate = value; }
  // Per channel type; index below NUM_CHANNEL_TYPES.
  int getLog2SaoOffsetScale(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    return m_aiLog2SaoOffsetScale[i];
  }
  void setLog2SaoOffsetScale(int i, int value)
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    // A coded SAO offset is shifted left by this number: with 2, an offset of 3 acts as 12. H.265
    // allows at most bitDepth - 10, so at 10 bits and below the value must be 0.
    m_aiLog2SaoOffsetScale[i] = value;
  }
  bool getTransformSkip() const { return m_bTransformSkip; }
  void setTransformSkip(bool value) { m_bTransformSkip = value; }
  bool getTransformSkipFast() const { return m_bTransformSkipFast; }
  void setTransformSkipFast(bool value) { m_bTransformSkipFast = value; }
  uint32_t getTransformSkipLog2MaxSize() const { return m_uiTransformSkipLog2MaxSize; }
  // Log2 of the largest side that may skip the transform: 2 means 4x4, the smallest transform
  // block, and 5 means 32x32. The start value 0 lies below that range, so this has to be set along
  // with the transform skip flag.
  void setTransformSkipLog2MaxSize(uint32_t value) { m_uiTransformSkipLog2MaxSize = value; }
  bool getResidualRotation() const { return m_bResidualRotation; }
  // This flag and those after it, up to the explicit residual DPCM, belong to the SPS range
  // extension of H.265. A stream that uses them needs a profile with these tools, and none of the
  // setters adjusts the profile.
  void setResidualRotation(bool value) { m_bResidualRotation = value; }
  bool getSingleSignificanceMapContext() const { return m_bSingleSignificanceMapContext; }
  void setSingleSignificanceMapContext(bool value) { m_bSingleSignificanceMapContext = value; }
  bool getGolombRiceParameterAdaptation() const { return m_bGolombRiceParameterAdaptation; }
  void setGolombRiceParameterAdaptation(bool value) { m_bGolombRiceParameterAdaptation = value; }
  bool getAlignCABACBeforeBypass() const { return m_bAlignCABACBeforeBypass; }
  // Aligns the arithmetic decoder before a run of bypass bins, so that several of them can be read
  // in one step. The gain is speed at very high bit rates, paid for with a few extra bits.
  void setAlignCABACBeforeBypass(bool value) { m_bAlignCABACBeforeBypass = value; }
  bool getImplicitResidualDPCM() const { return m_bImplicitResidualDPCM; }
  // Implicit means that no block flag is sent: the decoder concludes it from a horizontal or
  // vertical intra direction. The explicit form is for inter blocks, where use and direction are
  // signalled.
  void setImplicitResidualDPCM(bool value) { m_bImplicitResidualDPCM = value; }
  bool getExplicitResidualDPCM() const { return m_bExplicitResidualDPCM; }
  void setExplicitResidualDPCM(bool value) { m_bExplicitResidualDPCM = value; }

  // Delta QP
  // Per-picture QP offsets by POC, owned by the application; null when none.
  const int* getDQPs() const { return m_aiDQPs; }
  // Keeps the address alone, so the array must live as long as the encoder may read it, and later
  // changes to it are seen through the getter. Its length is not recorded; the caller has to
  // supply an entry for each POC that will be coded.
  void setDQPs(const int* value) { m_aiDQPs = value; }
  uint32_t getDeltaQpRD() const { return m_uiDeltaQpRD; }
  void setDeltaQpRD(uint32_t value) { m_uiDeltaQpRD = value; }
  bool getFastDeltaQP() const { return m_bFastDeltaQP; }
  void setFastDeltaQP(bool value) { m_bFastDeltaQP = value; }

  // Intra and fast modes
  bool getConstrainedIntraPred() const { return m_bConstrainedIntraPred; }
  // Intra blocks then take their reference samples from intra coded neighbours alone. An error in
  // an inter block cannot spread into them that way, at some cost in compression.
  void setConstrainedIntraPred(bool value) { m_bConstrainedIntraPred = value; }
  bool getFastUDIUseMPMEnabled() const { return m_bFastUDIUseMPMEnabled; }
  void setFastUDIUseMPMEnabled(bool value) { m_bFastUDIUseMPMEnabled = value; }
  bool getFastMEForGenBLowDelayEnabled() const { return m_bFastMEForGenBLowDelayEnabled; }
  void setFastMEForGenBLowDelayEnabled(bool value) { m_bFastMEForGenBLowDelayEnabled = value; }
  bool getUseBLambdaForNonKeyLowDelayPictures() const { return m_bUseBLambdaForNonKeyLowDelayPictures; }
  void setUseBLambdaForNonKeyLowDelayPictures(bool value) { m_bUseBLambdaForNonKeyLowDelayPictures = value; }

  // PCM
  bool getPCMEnabledFlag() const { return m_bPCMEnabledFlag; }
  void setPCMEnabledFlag(bool value) { m_bPCMEnabledFlag = value; }
  // Per channel type; index below NUM_CHANNEL_TYPES.
  int getPCMBitDepth(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    return m_aiPCMBitDepth[i];
  }
  void setPCMBitDepth(int i, int value)
  {
    TCOM_ASSERT(i >= 0 && i < NUM_CHANNEL_TYPES);
    // H.265 does not let this exceed the internal depth of the same channel. A smaller depth loses
    // the lowest bits: 8 PCM bits at an internal depth of 10 drop 2 bits of each sample.
    m_aiPCMBitDepth[i] = value;
  }
  uint32_t getPCMLog2MaxSize() const { return m_uiPCMLog2MaxSize; }
  // Log2 of the side length. H.265 stops at 5, that is 32x32, even when the CTU is 64 wide.
  void setPCMLog2MaxSize(uint32_t value) { m_uiPCMLog2MaxSize = value; }
  uint32_t getPCMLog2MinSize() const { return m_uiPCMLog2MinSize; }
  // PCM blocks start at 8x8 in H.265, so 3 is the lowest value; it must not be above the maximum
  // size. Both fields start at 0, so they need values before PCM is switched on.
  void setPCMLog2MinSize(uint32_t value) { m_uiPCMLog2MinSize = value; }

  // Slices
  SliceConstraint getSliceMode() const { return m_sliceMode; }
  // The mode gives the slice argument its unit, so the two have to be changed together. An
  // argument kept from another mode would be read in the wrong unit.
  void setSliceMode(SliceConstraint value) { m_sliceMode = value; }
  int getSliceArgument() const { return m_iSliceArgument; }
  void setSliceArgument(int value) { m_iSliceArgument = value; }
  SliceConstraint getSliceSegmentMode() const { return m_sliceSegmentMode; }
  // Slice segments divide a slice further. A dependent segment takes most of its header from the
  // slice it belongs to, which makes it cheaper than a new slice but impossible to decode without
  // that slice.
  void setSliceSegmentMode(SliceConstraint value) { m_sliceSegmentMode = value; }
  int getSliceSegmentArgument() const { return m_iSliceSegmentArgument; }
  void setSliceSegmentArgument(int value) { m_iSliceSegmentArgument = value; }
  bool getLFCrossSliceBoundaryFlag() const { return m_bLFCrossSliceBoundaryFlag; }
  // True lets the in-loop filters work across slice edges. The start value false keeps them within
  // each slice, which makes slices more independent but can leave their edges visible.
  void setLFCrossSliceBoundaryFlag(bool value) { m_bLFCrossSliceBoundaryFlag = value; }
  bool getPCMInputBitDepthFlag() const { return m_bPCMInputBitDepthFlag; }
  void setPCMInputBitDepthFlag(bool value) { m_bPCMInputBitDepthFlag = value; }
  bool getPCMFilterDisableFlag() const { return m_bPCMFilterDisableFlag; }
  // Inverted sense: true exempts PCM blocks from the in-loop filters, so their samples stay
  // exactly as they were sent.
  void setPCMFilterDisableFlag(bool value) { m_bPCMFilterDisableFlag = value; }
  bool getIntraSmoothingDisabled() const { return m_bIntraSmoothingDisabled; }
  void setIntraSmoothingDisabled(bool value) { m_bIntraSmoothingDisabled = value; }

  // Tiles and wavefronts
  bool getLFCrossTileBoundaryFlag() const { return m_bLFCrossTileBoundaryFlag; }
  // Tile edges have a flag of their own; the one for slice edges does not cover them.
  void setLFCrossTileBoundaryFlag(bool value) { m_bLFCrossTileBoundaryFlag = value; }
  bool getTileUniformSpacing() const { return m_bTileUniformSpacing; }
  // True spreads the tiles evenly: 10 CTU columns over 3 tile columns give widths of 3, 3 and 4.
  // False is the start value, and the two size lists then count.
  void setTileUniformSpacing(bool value) { m_bTileUniformSpacing = value; }
  int getNumTileColumnsMinus1() const { return m_iNumTileColumnsMinus1; }
  // One less than the number of columns, so 3 means four of them. With the start value 0 here and
  // for the rows, the whole picture is one tile.
  void setNumTileColumnsMinus1(int value) { m_iNumTileColumnsMinus1 = value; }
  int getNumTileRowsMinus1() const { return m_iNumTileRowsMinus1; }
  void setNumTileRowsMinus1(int value) { m_iNumTileRowsMinus1 = value; }
  // In CTUs; empty with uniform spacing.
  const std::vector<int>& getTileColumnWidths() const { return m_tileColumnWidths; }
  // H.265 codes a width for each column but the last, which takes the rest: in a picture 30 CTUs
  // wide, widths of 10 and 8 leave 12 for a third column. The list is copied and not compared with
  // the number of columns.
  void setTileColumnWidths(const std::vector<int>& value) { m_tileColumnWidths = value; }
  // In CTUs; empty with uniform spacing.
  const std::vector<int>& getTileRowHeights() const { return m_tileRowHeights; }
  void setTileRowHeights(const std::vector<int>& value) { m_tileRowHeights = value; }
  bool getWaveFrontSynchro() const { return m_bWaveFrontSynchro; }
  // Each CTU row then takes its CABAC contexts from the state saved after the second CTU of the
  // row above. Rows can be processed in parallel as long as each stays two CTUs behind the one
  // above it.
  void setWaveFrontSynchro(bool value) { m_bWaveFrontSynchro = value; }

  // SEI messages
  HashType getPictureHashMethod() const { return m_pictureHashMethod; }
  // With a hash in the stream a decoder can compare its own picture with the encoder's and notice
  // a mismatch. The field starts at HASHTYPE_NONE.
  void setPictureHashMethod(HashType value) { m_pictureHashMethod = value; }
  bool getSEIBufferingPeriod() const { return m_bSEIBufferingPeriod; }
  // The message carries initial CPB removal delays whose bit lengths stand in hrd_parameters, so
  // it is of use only if the HRD data is sent as well.
  void setSEIBufferingPeriod(bool value) { m_bSEIBufferingPeriod = value; }
  bool getSEIPictureTiming() const { return m_bSEIPictureTiming; }
  void setSEIPictureTiming(bool value) { m_bSEIPictureTiming = value; }
  bool getSEIRecoveryPoint() const { return m_bSEIRecoveryPoint; }
  void setSEIRecoveryPoint(bool value) { m_bSEIRecoveryPoint = value; }
  bool getSEIToneMappingInfo() const { return m_bSEIToneMappingInfo; }
  // Switches the message as a whole. The tone map values below are stored whether or not it is on.
  void setSEIToneMappingInfo(bool value) { m_bSEIToneMappingInfo = value; }
  int getSEIToneMapId() const { return m_iSEIToneMapId; }
  void setSEIToneMapId(int value) { m_iSEIToneMapId = value; }
  bool getSEIToneMapCancelFlag() const { return m_bSEIToneMapCancelFlag; }
  // True tells decoders to drop an earlier tone map. H.265 ends the message right after this flag,
  // so the model and its values then have no place in it.
  void setSEIToneMapCancelFlag(bool value) { m_bSEIToneMapCancelFlag = value; }
  bool getSEIToneMapPersistenceFlag() const { return m_bSEIToneMapPersistenceFlag; }
  // False limits the tone map to the current picture. True keeps it for the following pictures
  // until another message replaces or cancels it.
  void setSEIToneMapPersistenceFlag(bool value) { m_bSEIToneMapPersistenceFlag = value; }
  int getSEIToneMapCodedDataBitDepth() const { return m_iSEIToneMapCodedDataBitDepth; }
  void setSEIToneMapCodedDataBitDepth(int value) { m_iSEIToneMapCodedDataBitDepth = value; }
  int getSEIToneMapTargetBitDepth() const { return m_iSEIToneMapTargetBitDepth; }
  // Also fixes the length of the interval table, which has 2 to this power entries. Going from 8
  // to 10 bits needs 1024 entries in place of 256, so the table must be replaced along with the
  // depth.
  void setSEIToneMapTargetBitDepth(int value) { m_iSEIToneMapTargetBitDepth = value; }
  int getSEIToneMapModelId() const { return m_iSEIToneMapModelId; }
  // Selects which of the values below H.265 puts into the message: 0 the minimum and maximum, 1
  // the sigmoid pair, 2 the interval table, 3 the pivots, 4 the camera and luminance values.
  // Values of the other models are left out.
  void setSEIToneMapModelId(int value) { m_iSEIToneMapModelId = value; }
  int getSEIToneMapMinValue() const { return m_iSEIToneMapMinValue; }
  void setSEIToneMapMinValue(int value) { m_iSEIToneMapMinValue = value; }
  int getSEIToneMapMaxValue() const { return m_iSEIToneMapMaxValue; }
  void setSEIToneMapMaxValue(int value) { m_iSEIToneMapMaxValue = value; }
  int getSEIToneMapSigmoidMidpoint() const { return m_iSEIToneMapSigmoidMidpoint; }
  void setSEIToneMapSigmoidMidpoint(int value) { m_iSEIToneMapSigmoidMidpoint = value; }
  int getSEIToneMapSigmoidWidth() const { return m_iSEIToneMapSigmoidWidth; }
  void setSEIToneMapSigmoidWidth(int value) { m_iSEIToneMapSigmoidWidth = value; }
  int getSEIToneMapNumPivots() const { return m_iSEIToneMapNumPivots; }
  // The length of both pivot arrays. They are plain pointers, so nothing else records it, and a
  // number larger than the arrays would make a reader run past their end.
  void setSEIToneMapNumPivots(int value) { m_iSEIToneMapNumPivots = value; }
  int getSEIToneMapCameraIsoSpeedIdc() const { return m_iSEIToneMapCameraIsoSpeedIdc; }
  // In H.265 the code 255 announces an explicit speed, taken from the value below; other codes
  // stand for themselves and leave that value unused. The exposure index pair works in the same
  // way.
  void setSEIToneMapCameraIsoSpeedIdc(int value) { m_iSEIToneMapCameraIsoSpeedIdc = value; }
  int getSEIToneMapCameraIsoSpeedValue() const { return m_iSEIToneMapCameraIsoSpeedValue; }
  void setSEIToneMapCameraIsoSpeedValue(int value) { m_iSEIToneMapCameraIsoSpeedValue = value; }
  int getSEIToneMapExposureIndexIdc() const { return m_iSEIToneMapExposureIndexIdc; }
  void setSEIToneMapExposureIndexIdc(int value) { m_iSEIToneMapExposureIndexIdc = value; }
  int getSEIToneMapExposureIndexValue() const { return m_iSEIToneMapExposureIndexValue; }
  void setSEIToneMapExposureIndexValue(int value) { m_iSEIToneMapExposureIndexValue = value; }
  bool getSEIToneMapExposureCompensationValueSignFlag() const { return m_bSEIToneMapExposureCompensationValueSignFlag; }
  // The sign is sent apart from the amount, so the numerator is meant as a magnitude: true with a
  // numerator of 1 stands for a negative correction.
  void setSEIToneMapExposureCompensationValueSignFlag(bool value)
  {
    m_bSEIToneMapExposureCompensationValueSignFlag = value;
  }
  int getSEIToneMapExposureCompensationValueNumerator() const
  {
    return m_iSEIToneMapExposureCompensationValueNumerator;
  }
  void setSEIToneMapExposureCompensationValueNumerator(int value)
  {
    m_iSEIToneMapExposureCompensationValueNumerator = value;
  }
  int getSEIToneMapExposureCompensationValueDenomIdc() const { return m_iSEIToneMapExposureCompensationValueDenomIdc; }
  void setSEIToneMapExposureCompensationValueDenomIdc(int value)
  {
    m_iSEIToneMapExposureCompensationValueDenomIdc = value;
  }
  int getSEIToneMapRefScreenLuminanceWhite() const { return m_iSEIToneMapRefScreenLuminanceWhite; }
  void setSEIToneMapRefScreenLuminanceWhite(int value) { m_iSEIToneMapRefScreenLuminanceWhite = value; }
  int getSEIToneMapExtendedRangeWhiteLevel() const { return m_iSEIToneMapExtendedRangeWhiteLevel; }
  void setSEIToneMapExtendedRangeWhiteLevel(int value) { m_iSEIToneMapExtendedRangeWhiteLevel = value; }
  int getSEIToneMapNominalBlackLevelLumaCodeValue() const { return m_iSEIToneMapNominalBlackLevelLumaCodeValue; }
  void setSEIToneMapNominalBlackLevelLumaCodeValue(int value) { m_iSEIToneMapNominalBlackLevelLumaCodeValue = value; }
  int getSEIToneMapNominalWhiteLevelLumaCodeValue() const { return m_iSEIToneMapNominalWhiteLevelLumaCodeValue; }
  void setSEIToneMapNominalWhiteLevelLumaCodeValue(int value) { m_iSEIToneMapNominalWhiteLevelLumaCodeValue = value; }
  int getSEIToneMapExtendedWhiteLevelLumaCodeValue() const { return m_iSEIToneMapExtendedWhiteLevelLumaCodeValue; }
  void setSEIToneMapExtendedWhiteLevelLumaCodeValue(int value) { m_iSEIToneMapExtendedWhiteLevelLumaCodeValue = value; }
  // 2^SEIToneMapTargetBitDepth entries, owned by the application; null when none.
  const int* getSEIToneMapStartOfCodedInterval() const { return m_aiSEIToneMapStartOfCodedInterval; }
  // Entry i is the first coded value that maps to target value i, and its interval ends where
  // entry i + 1 begins. The entries must therefore not decrease.
  void setSEIToneMapStartOfCodedInterval(const int* value) { m_aiSEIToneMapStartOfCodedInterval = value; }
  // SEIToneMapNumPivots entries; null when none.
  const int* getSEIToneMapCodedPivotValue() const { return m_aiSEIToneMapCodedPivotValue; }
  void setSEIToneMapCodedPivotValue(const int* value) { m_aiSEIToneMapCodedPivotValue = value; }
  // SEIToneMapNumPivots entries; null when none.
  const int* getSEIToneMapTargetPivotValue() const { return m_aiSEIToneMapTargetPivotValue; }
  // Entry i belongs to entry i of the coded pivots, and together they form the corner points of a
  // piecewise linear curve. Change both arrays and their count together; as with the other
  // pointers, the caller keeps ownership.
  void setSEIToneMapTargetPivotValue(const int* value) { m_aiSEIToneMapTargetPivotValue = value; }
  bool getSEIFramePacking() const { return m_bSEIFramePacking; }
  void setSEIFramePacking(bool value) { m_bSEIFramePacking = value; }
  int getSEIFramePackingType() const { return m_iSEIFramePackingType; }
  void setSEIFramePackingType(int value) { m_iSEIFramePackingType = value; }
  int getSEIFramePackingId() const { return m_iSEIFramePackingId; }
  void setSEIFramePackingId(int value) { m_iSEIFramePackingId = value; }
  int getSEIFramePackingQuincunx() const { return m_iSEIFramePackingQuincunx; }
  void setSEIFramePackingQuincunx(int value) { m_iSEIFramePackingQuincunx = value; }
  int getSEIFramePackingInterpretation() const { return m_iSEIFramePackingInterpretation; }
  void setSEIFramePackingInterpretation(int value) { m_iSEIFramePackingInterpretation = value; }
  bool getSEISegmentedRectFramePacking() const { return m_bSEISegmentedRectFramePacking; }
  // A message of its own with its own type, cancel and persistence values. It shares nothing with
  // the frame packing settings above, and either can be switched on without the other.
  void setSEISegmentedRectFramePacking(bool value) { m_bSEISegmentedRectFramePacking = value; }
  bool getSEISegmentedRectFramePackingCancel() const { return m_bSEISegmentedRectFramePackingCancel; }
  void setSEISegmentedRectFramePackingCancel(bool value) { m_bSEISegmentedRectFramePackingCancel = value; }
  int getSEISegmentedRectFramePackingType() const { return m_iSEISegmentedRectFramePackingType; }
  void setSEISegmentedRectFramePackingType(int value) { m_iSEISegmentedRectFramePackingType = value; }
  bool getSEISegmentedRectFramePackingPersistence() const { return m_bSEISegmentedRectFramePackingPersistence; }
  void setSEISegmentedRectFramePackingPersistence(bool value) { m_bSEISegmentedRectFramePackingPersistence = value; }
  int getSEIDisplayOrientation() const { return m_iSEIDisplayOrientation; }
  void setSEIDisplayOrientation(int value) { m_iSEIDisplayOrientation = value; }
  bool getSEITemporalLevel0Index() const { return m_bSEITemporalLevel0Index; }
  void setSEITemporalLevel0Index(bool value) { m_bSEITemporalLevel0Index = value; }
  bool getSEIGradualDecodingRefreshInfo() const { return m_bSEIGradualDecodingRefreshInfo; }
  void setSEIGradualDecodingRefreshInfo(bool value) { m_bSEIGradualDecodingRefreshInfo = value; }
  int getSEINoDisplay() const { return m_iSEINoDisplay; }
  void setSEINoDisplay(int value) { m_iSEINoDisplay = value; }
  bool getSEIDecodingUnitInfo() const { return m_bSEIDecodingUnitInfo; }
  void setSEIDecodingUnitInfo(bool value) { m_bSEIDecodingUnitInfo = value; }
  bool getSEISOPDescription() const { return m_bSEISOPDescription; }
  void setSEISOPDescription(bool value) { m_bSEISOPDescription = value; }
  bool getSEIScalableNesting() const { return m_bSEIScalableNesting; }
  void setSEIScalableNesting(bool value) { m_bSEIScalableNesting = value; }
  bool getSEITempMotionConstrainedTileSets() const { return m_bSEITempMotionConstrainedTileSets; }
  void setSEITempMotionConstrainedTileSets(bool value) { m_bSEITempMotionConstrainedTileSets = value; }
  bool getSEITimeCodeEnabled() const { return m_bSEITimeCodeEnabled; }
  void setSEITimeCodeEnabled(bool value) { m_bSEITimeCodeEnabled = value; }
  int getSEITimeCodeNumClockTs() const { return m_iSEITimeCodeNumClockTs; }
  // Says how many sets are in use, counted from set 0: 2 means sets 0 and 1. It is not compared
  // with MAX_TIMECODE_SEI_SETS here. H.265 codes the number in two bits, so it cannot exceed 3.
  void setSEITimeCodeNumClockTs(int value) { m_iSEITimeCodeNumClockTs = value; }
  // Per clock time set; index below MAX_TIMECODE_SEI_SETS.
  const TimeCodeSet& getTimeCodeSet(int i) const
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TIMECODE_SEI_SETS);
    // Hands out a reference into this object: it shows later changes made by setTimeCodeSet and
    // ends with the configuration.
    return m_timeCodeSets[i];
  }
  void setTimeCodeSet(int i, const TimeCodeSet& value)
  {
    TCOM_ASSERT(i >= 0 && i < MAX_TIMECODE_SEI_SETS);
    m_timeCodeSets[i] = value;
  }
  bool getSEIKneeFunctionInfo() const { return m_bSEIKneeFunctionInfo; }
  void setSEIKneeFunctionInfo(bool value) { m_bSEIKneeFunctionInfo = value; }
  int getSEIKneeFunctionId() const { return m_iSEIKneeFunctionId; }
  void setSEIKneeFunctionId(int value) { m_iSEIKneeFunctionId = value; }
  bool getSEIKneeFunctionCancelFlag() const { return m_bSEIKneeFunctionCancelFlag; }
  // As with the tone map, true withdraws an earlier message, and H.265 then sends none of the knee
  // function values.
  void setSEIKneeFunctionCancelFlag(bool value) { m_bSEIKneeFunctionCancelFlag = value; }
  bool getSEIKneeFunctionPersistenceFlag() const { return m_bSEIKneeFunctionPersistenceFlag; }
  void setSEIKneeFunctionPersistenceFlag(bool value) { m_bSEIKneeFunctionPersistenceFlag = value; }
  int getSEIKneeFunctionInputDrange() const { return m_iSEIKneeFunctionInputDrange; }
  void setSEIKneeFunctionInputDrange(int value) { m_iSEIKneeFunctionInputDrange = value; }
  int getSEIKneeFunctionInputDispLuminance() const { return m_iSEIKneeFunctionInputDispLuminance; }
  void setSEIKneeFunctionInputDispLuminance(int value) { m_iSEIKneeFunctionInputDispLuminance = value; }
  int getSEIKneeFunctionOutputDrange() const { return m_iSEIKneeFunctionOutputDrange; }
  void setSEIKneeFunctionOutputDrange(int value) { m_iSEIKneeFunctionOutputDrange = value; }
  int getSEIKneeFunctionOutputDispLuminance() const { return m_iSEIKneeFunctionOutputDispLuminance; }
  void setSEIKneeFunctionOutputDispLuminance(int value) { m_iSEIKneeFunctionOutputDispLuminance = value; }
  int getSEIKneeFunctionNumKneePointsMinus1() const { return m_iSEIKneeFunctionNumKneePointsMinus1; }
  // One less than the number of points, so the start value 0 already stands for one point. A value
  // of 2 asks for three entries in each of the two point arrays.
  void setSEIKneeFunctionNumKneePointsMinus1(int value) { m_iSEIKneeFunctionNumKneePointsMinus1 = value; }
  // SEIKneeFunctionNumKneePointsMinus1 + 1 entries; null when none.
  const int* getSEIKneeFunctionInputKneePoints() const { return m_aiSEIKneeFunctionInputKneePoints; }
  void setSEIKneeFunctionInputKneePoints(const int* value) { m_aiSEIKneeFunctionInputKneePoints = value; }
  // SEIKneeFunctionNumKneePointsMinus1 + 1 entries; null when none.
  const int* getSEIKneeFunctionOutputKneePoints() const { return m_aiSEIKneeFunctionOutputKneePoints; }
  // Entry i is the output level for input point i. H.265 wants the input points to rise from entry
  // to entry, so sort the pairs together and not each array alone.
  void setSEIKneeFunctionOutputKneePoints(const int* value) { m_aiSEIKneeFunctionOutputKneePoints = value; }
  const std::string& getSEIColourRemappingInfoFileRoot() const { return m_strSEIColourRemappingInfoFileRoot; }
  void setSEIColourRemappingInfoFileRoot(const std::string& value) { m_strSEIColourRemappingInfoFileRoot = value; }
  const SEIMasteringDisplay& getMasteringDisplay() const { return m_masteringDisplay; }
  // Copies the structure, so the caller's object may change or go away afterwards.
  void setMasteringDisplay(const SEIMasteringDisplay& value) { m_masteringDisplay = value; }

  // Inter tools
  bool getWeightedPredP() const { return m_bWeightedPredP; }
  // P and B slices are switched separately, as in the PPS of H.265. Setting this one does not turn
  // weighted prediction on for B slices.
  void setWeightedPredP(bool value) { m_bWeightedPredP = value; }
  bool getWeightedPredB() const { return m_bWeightedPredB; }
  void setWeightedPredB(bool value) { m_bWeightedPredB = value; }
  WeightedPredictionMethod getWeightedPredictionMethod() const { return m_weightedPredictionMethod; }
  void setWeightedPredictionMethod(WeightedPredictionMethod value) { m_weightedPredictionMethod = value; }
  int getLog2ParallelMergeLevelMinus2() const { return m_iLog2ParallelMergeLevelMinus2; }
  // Stored as it is coded: 0 gives regions of 4x4, and 2 gives a side of 1 << (2 + 2) = 16. Merge
  // candidates from inside the same region are not used, which lets the blocks of a region be
  // estimated in parallel.
  void setLog2ParallelMergeLevelMinus2(int value) { m_iLog2ParallelMergeLevelMinus2 = value; }
  uint32_t getMaxNumMergeCand() const { return m_uiMaxNumMergeCand; }
  // H.265 allows 1 to 5 candidates, and the slice header sends 5 minus this number. The start
  // value 0 lies outside that range, so a value has to be set.
  void setMaxNumMergeCand(uint32_t value) { m_uiMaxNumMergeCand = value; }
  ScalingListMode getScalingListMode() const { return m_scalingListMode; }
  // The mode and the file name are stored separately. Naming a file does not switch scaling lists
  // on; the mode starts at SCALING_LIST_OFF.
  void setScalingListMode(ScalingListMode value) { m_scalingListMode = value; }
  const std::string& getScalingListFile() const { return m_strScalingListFile; }
  void setScalingListFile(const std::string& value) { m_strScalingListFile = value; }
  // 0 off, 1 all slices, 2 alternating.
  int getTMVPMode() const { return m_iTMVPMode; }
  void setTMVPMode(int value) { m_iTMVPMode = value; }
  bool getSignHideFlag() const { return m_bSignHideFlag; }
  // Saves one sign bit per suitable coefficient group. The decoder derives the sign from the sum
  // of the levels, even for plus and odd for minus, so the encoder has to adjust a level wherever
  // the parity does not fit.
  void setSignHideFlag(bool value) { m_bSignHideFlag = value; }

  // Rate control
  bool getRateControl() const { return m_bRateControl; }
  // The rate control values below are stored whether or not this is true, so switching it off and
  // on again loses none of them.
  void setRateControl(bool value) { m_bRateControl = value; }
  int getTargetBitrate() const { return m_iTargetBitrate; }
  void setTargetBitrate(int value) { m_iTargetBitrate = value; }
  int getKeepHierarchicalBit() const { return m_iKeepHierarchicalBit; }
  void setKeepHierarchicalBit(int value) { m_iKeepHierarchicalBit = value; }
  bool getLCULevelRateControl() const { return m_bLCULevelRateControl; }
  void setLCULevelRateControl(bool value) { m_bLCULevelRateControl = value; }
  bool getRCLCUSeparateModel() const { return m_bRCLCUSeparateModel; }
  void setRCLCUSeparateModel(bool value) { m_bRCLCUSeparateModel = value; }
  int getInitialQP() const { return m_iInitialQP; }
  void setInitialQP(int value) { m_iInitialQP = value; }
  bool getRCForceIntraQP() const { return m_bRCForceIntraQP; }
  void setRCForceIntraQP(bool value) { m_bRCForceIntraQP = value; }
  bool getRCCpbSaturation() const { return m_bRCCpbSaturation; }
  void setRCCpbSaturation(bool value) { m_bRCCpbSaturation = value; }
  uint32_t getRCCpbSize() const { return m_uiRCCpbSize; }
  void setRCCpbSize(uint32_t value) { m_uiRCCpbSize = value; }
  double getRCInitialCpbFullness() const { return m_dRCInitialCpbFullness; }
  void setRCInitialCpbFullness(double value) { m_dRCInitialCpbFullness = value; }

  // Lossless coding
  bool getTransquantBypassEnableFlag() const { return m_bTransquantBypassEnableFlag; }
  // Permits a flag per CU that skips transform, quantisation and the in-loop filters, which makes
  // such a CU lossless. By itself it does not make any CU lossless.
  void setTransquantBypassEnableFlag(bool value) { m_bTransquantBypassEnableFlag = value; }
  bool getCUTransquantBypassFlagForce() const { return m_bCUTransquantBypassFlagForce; }
  // H.265 sends the CU flag only when bypass is enabled, so this needs the enable flag above as
  // well. Setting it does not raise that flag.
  void setCUTransquantBypassFlagForce(bool value) { m_bCUTransquantBypassFlagForce = value; }
  CostMode getCostMode() const { return m_costMode; }
  void setCostMode(CostMode value) { m_costMode = value; }
  // Returns the address of the VPS held inside this object, which stays valid as long as the
  // object does. A later setVPS writes to the same place, so a pointer obtained earlier sees the
  // new content.
  const TComVPS* getVPS() const { return &m_cVPS; }
  // Assigns the whole VPS from the object pointed to, so the pointer must not be null. Later
  // changes to the members of the caller's VPS have to be passed in again.
  void setVPS(const TComVPS* vps) { m_cVPS = *vps; }
  bool getRecalculateQPAccordingToLambda() const { return m_bRecalculateQPAccordingToLambda; }
  void setRecalculateQPAccordingToLambda(bool value) { m_bRecalculateQPAccordingToLambda = value; }
  int getSEIActiveParameterSets() const { return m_iSEIActiveParameterSets; }
  void setSEIActiveParameterSets(int value) { m_iSEIActiveParameterSets = value; }

  // Video usability information
  bool getVuiParametersPresent() const { return m_bVuiParametersPresent; }
  // Stands for the VUI as a whole. Inside it the groups have presence flags of their own, as
  // codeVuiParameters shows, so a value needs both this flag and that of its group.
  void setVuiParametersPresent(bool value) { m_bVuiParametersPresent = value; }
  bool getAspectRatioInfoPresent() const { return m_bAspectRatioInfoPresent; }
  void setAspectRatioInfoPresent(bool value) { m_bAspectRatioInfoPresent = value; }
  bool getSEIChromaResamplingFilterHint() const { return m_bSEIChromaResamplingFilterHint; }
  // An SEI setting in spite of its place among the VUI values; it has no part in
  // codeVuiParameters. The two filter types below go with it.
  void setSEIChromaResamplingFilterHint(bool value) { m_bSEIChromaResamplingFilterHint = value; }
  int getSEIChromaResamplingHorizontalFilterType() const { return m_iSEIChromaResamplingHorizontalFilterType; }
  void setSEIChromaResamplingHorizontalFilterType(int value) { m_iSEIChromaResamplingHorizontalFilterType = value; }
  int getSEIChromaResamplingVerticalFilterType() const { return m_iSEIChromaResamplingVerticalFilterType; }
  void setSEIChromaResamplingVerticalFilterType(int value) { m_iSEIChromaResamplingVerticalFilterType = value; }
  int getAspectRatioIdc() const { return m_iAspectRatioIdc; }
  // codeVuiParameters writes this index in 8 bits, so it must lie within 0 to 255. With 255 the
  // ratio comes from the SAR width and height, which have 16 bits each and so end at 65535.
  void setAspectRatioIdc(int value) { m_iAspectRatioIdc = value; }
  int getSarWidth() const { return m_iSarWidth; }
  void setSarWidth(int value) { m_iSarWidth = value; }
  int getSarHeight() const { return m_iSarHeight; }
  void setSarHeight(int value) { m_iSarHeight = value; }
  bool getOverscanInfoPresent() const { return m_bOverscanInfoPresent; }
  void setOverscanInfoPresent(bool value) { m_bOverscanInfoPresent = value; }
  bool getOverscanAppropriate() const { return m_bOverscanAppropriate; }
  void setOverscanAppropriate(bool value) { m_bOverscanAppropriate = value; }
  bool getVideoSignalTypePresent() const { return m_bVideoSignalTypePresent; }
  void setVideoSignalTypePresent(bool value) { m_bVideoSignalTypePresent = value; }
  int getVideoFormat() const { return m_iVideoFormat; }
  // Written in 3 bits, which leaves room for 0 to 7.
  void setVideoFormat(int value) { m_iVideoFormat = value; }
  bool getVideoFullRange() const { return m_bVideoFullRange; }
  void setVideoFullRange(bool value) { m_bVideoFullRange = value; }
  bool getColourDescriptionPresent() const { return m_bColourDescriptionPresent; }
  // codeVuiParameters reaches the colour description only inside the video signal type group, so
  // both presence flags must be true for the three colour codes to be sent.
  void setColourDescriptionPresent(bool value) { m_bColourDescriptionPresent = value; }
  int getColourPrimaries() const { return m_iColourPrimaries; }
  void setColourPrimaries(int value) { m_iColourPrimaries = value; }
  int getTransferCharacteristics() const { return m_iTransferCharacteristics; }
  void setTransferCharacteristics(int value) { m_iTransferCharacteristics = value; }
  int getMatrixCoefficients() const { return m_iMatrixCoefficients; }
  void setMatrixCoefficients(int value) { m_iMatrixCoefficients = value; }
  bool getChromaLocInfoPresent() const { return m_bChromaLocInfoPresent; }
  void setChromaLocInfoPresent(bool value) { m_bChromaLocInfoPresent = value; }
  int getChromaSampleLocTypeTopField() const { return m_iChromaSampleLocTypeTopField; }
  // H.265 defines the values 0 to 5, for 4:2:0 video. The two fields of a frame have separate
  // values; for progressive pictures both should be the same.
  void setChromaSampleLocTypeTopField(int value) { m_iChromaSampleLocTypeTopField = value; }
  int getChromaSampleLocTypeBottomField() const { return m_iChromaSampleLocTypeBottomField; }
  void setChromaSampleLocTypeBottomField(int value) { m_iChromaSampleLocTypeBottomField = value; }
  bool getNeutralChromaIndication() const { return m_bNeutralChromaIndication; }
  void setNeutralChromaIndication(bool value) { m_bNeutralChromaIndication = value; }
  bool getDefaultDisplayWindowEnabled() const { return m_bDefaultDisplayWindowEnabled; }
  // Unlike the conformance window, this one is a suggestion for display: a decoder still outputs
  // the samples outside it. The two windows have separate flags and offsets.
  void setDefaultDisplayWindowEnabled(bool value) { m_bDefaultDisplayWindowEnabled = value; }
  int getDefDispWinLeftOffset() const { return m_iDefDispWinLeftOffset; }
  void setDefDispWinLeftOffset(int value) { m_iDefDispWinLeftOffset = value; }
  int getDefDispWinRightOffset() const { return m_iDefDispWinRightOffset; }
  void setDefDispWinRightOffset(int value) { m_iDefDispWinRightOffset = value; }
  int getDefDispWinTopOffset() const { return m_iDefDispWinTopOffset; }
  void setDefDispWinTopOffset(int value) { m_iDefDispWinTopOffset = value; }
  int getDefDispWinBottomOffset() const { return m_iDefDispWinBottomOffset; }
  void setDefDispWinBottomOffset(int value) { m_iDefDispWinBottomOffset = value; }
  bool getFrameFieldInfoPresentFlag() const { return m_bFrameFieldInfoPresentFlag; }
  // In H.265 this promises picture timing messages that tell the frame or field structure of every
  // picture, so setSEIPictureTiming has to be on with it.
  void setFrameFieldInfoPresentFlag(bool value) { m_bFrameFieldInfoPresentFlag = value; }
  bool getPocProportionalToTimingFlag() const { return m_bPocProportionalToTimingFlag; }
  // codeVuiParameters writes this flag inside the timing group, and the tick count below only when
  // the flag is true.
  void setPocProportionalToTimingFlag(bool value) { m_bPocProportionalToTimingFlag = value; }
  int getNumTicksPocDiffOneMinus1() const { return m_iNumTicksPocDiffOneMinus1; }
  // One less than the number of clock ticks between pictures whose POC differs by 1. The value 0
  // means one tick: at 50 ticks per second, POC 10 then comes 200 ms after POC 0.
  void setNumTicksPocDiffOneMinus1(int value) { m_iNumTicksPocDiffOneMinus1 = value; }
  bool getBitstreamRestriction() const { return m_bBitstreamRestriction; }
  // False leaves the whole group out, and decoders then assume the defaults of H.265. These are
  // not the zeros stored here: motion vectors over picture boundaries, for one, are then taken as
  // allowed.
  void setBitstreamRestriction(bool value) { m_bBitstreamRestriction = value; }
  bool getTilesFixedStructure() const { return m_bTilesFixedStructure; }
  void setTilesFixedStructure(bool value) { m_bTilesFixedStructure = value; }
  bool getMotionVectorsOverPicBoundaries() const { return m_bMotionVectorsOverPicBoundaries; }
  void setMotionVectorsOverPicBoundaries(bool value) { m_bMotionVectorsOverPicBoundaries = value; }
  int getMinSpatialSegmentationIdc() const { return m_iMinSpatialSegmentationIdc; }
  // Promises a largest size for slices, tiles and similar units, so that decoders can plan
  // parallel work: no unit exceeds 4 / (value + 4) of the picture. A value of 4 means at most half
  // of it, and 0 promises nothing.
  void setMinSpatialSegmentationIdc(int value) { m_iMinSpatialSegmentationIdc = value; }
  int getMaxBytesPerPicDenom() const { return m_iMaxBytesPerPicDenom; }
  // Divides the raw picture size, so a larger number promises smaller coded pictures: 2 means at
  // most half the raw size. The value 0 states no limit.
  void setMaxBytesPerPicDenom(int value) { m_iMaxBytesPerPicDenom = value; }
  int getMaxBitsPerMinCuDenom() const { return m_iMaxBitsPerMinCuDenom; }
  void setMaxBitsPerMinCuDenom(int value) { m_iMaxBitsPerMinCuDenom = value; }
  int getLog2MaxMvLengthHorizontal() const { return m_iLog2MaxMvLengthHorizontal; }
  // A value n limits the component to -2^n to 2^n - 1 in quarter samples: 10 gives -1024 to 1023,
  // a reach of about 256 luma samples. The start value 0 would be a very tight promise, so set
  // this before the restriction group is switched on.
  void setLog2MaxMvLengthHorizontal(int value) { m_iLog2MaxMvLengthHorizontal = value; }
  int getLog2MaxMvLengthVertical() const { return m_iLog2MaxMvLengthVertical; }
  void setLog2MaxMvLengthVertical(int value) { m_iLog2MaxMvLengthVertical = value; }

  // Intra smoothing, field coding and summaries
  bool getStrongIntraSmoothing() const { return m_bStrongIntraSmoothing; }
  // For 32x32 luma blocks whose neighbouring samples are nearly flat, H.265 then replaces the
  // usual smoothing by a straight line between the corner samples. This avoids visible steps in
  // smooth areas.
  void setStrongIntraSmoothing(bool value) { m_bStrongIntraSmoothing = value; }
  bool getEfficientFieldIRAPEnabled() const { return m_bEfficientFieldIRAPEnabled; }
  void setEfficientFieldIRAPEnabled(bool value) { m_bEfficientFieldIRAPEnabled = value; }
  bool getHarmonizeGopFirstFieldCoupleEnabled() const { return m_bHarmonizeGopFirstFieldCoupleEnabled; }
  void setHarmonizeGopFirstFieldCoupleEnabled(bool value) { m_bHarmonizeGopFirstFieldCoupleEnabled = value; }
  const std::string& getSummaryOutFilename() const { return m_strSummaryOutFilename; }
  void setSummaryOutFilename(const std::string& value) { m_strSummaryOutFilename = value; }
  const std::string& getSummaryPicFilenameBase() const { return m_strSummaryPicFilenameBase; }
  void setSummaryPicFilenameBase(const std::string& value) { m_strSummaryPicFilenameBase = value; }
  uint32_t getSummaryVerboseness() const { return m_uiSummaryVerboseness; }
  void setSummaryVerboseness(uint32_t value) { m_uiSummaryVerboseness = value; }

  // Learned fast intra partitioning
  // False: full intra RD search, no model files.
  bool getSVMFastIntra() const { return m_bSVMFastIntra; }
  void setSVMFastIntra(bool value) { m_bSVMFastIntra = value; }
  // Offline range and model files; empty: the working directory.
  const std::string& getSVMModelDir() const { return m_strSVMModelDir; }
  void setSVMModelDir(const std::string& value) { m_strSVMModelDir = value; }
  // Empty: no feature dump.
  const std::string& getSVMFeatureDumpFile() const { return m_strSVMFeatureDumpFile; }
  // Stored independently of the fast intra switch; setting a name here does not turn that switch
  // on.
  void setSVMFeatureDumpFile(const std::string& value) { m_strSVMFeatureDumpFile = value; }
  const std::string& getSVMToolDir() const { return m_strSVMToolDir; }
  void setSVMToolDir(const std::string& value) { m_strSVMToolDir = value; }

protected:
  // Source
  int m_iFrameRate = 0;
  // The fields are protected, so a derived encoder can use them directly. It then goes past the
  // index assertions in the accessors and has to keep the ranges itself.
  uint32_t m_uiFrameSkip = 0;
  int m_iSourceWidth = 0;
  int m_iSourceHeight = 0;

  // Conformance window, luma samples
  bool m_bConformanceWindowEnabled = false;
  int m_iConfWinLeft = 0;
  int m_iConfWinRight = 0;
  int m_iConfWinTop = 0;
  int m_iConfWinBottom = 0;
  int m_iFramesToBeEncoded = 0;

  // Lambda
  double m_adLambdaModifier[MAX_TLAYER] = {};
  // Starts without entries, so taking the last one for higher layers needs a check that there is
  // one.
  std::vector<double> m_intraLambdaModifiers;
  double m_dIntraQpFactor = 0.0;

  // Reporting
  bool m_bMSEBasedSequencePSNR = false;
  bool m_bPrintFrameMSE = false;
  bool m_bPrintSequenceMSE = false;
  bool m_bCabacZeroWordPaddingEnabled = false;

  // Profile, tier, level and constraint flags
  Profile::Name m_profile = Profile::NONE;
  Level::Tier m_levelTier = Level::MAIN;
  Level::Name m_level = Level::NONE;
  bool m_bProgressiveSource = false;
  bool m_bInterlacedSource = false;
  bool m_bNonPackedSource = false;
  bool m_bFrameOnly = false;
  uint32_t m_uiMaxBitDepthConstraint = 0;
  // Equal to the start value of the coded format, m_chromaFormatIdc, so limit and format agree
  // until one of them is changed alone.
  ChromaFormatIdc m_chromaFormatConstraint = CHROMA_420;
  bool m_bIntraConstraintFlag = false;
  bool m_bOnePictureOnlyConstraintFlag = false;
  bool m_bLowerBitRateConstraintFlag = false;

  // GOP structure
  int m_iIntraPeriod = 0;
  int m_iDecodingRefreshType = 0;
  int m_iGOPSize = 0;
  // Stored inside the object, so each copy of a TEncCfg carries all MAX_GOP entries, used or not.
  GOPEntry m_GOPList[MAX_GOP];
  int m_iExtraRPSs = 0;
  int m_aiMaxDecPicBuffering[MAX_TLAYER] = {};
  int m_aiNumReorderPics[MAX_TLAYER] = {};

  // QP
  int m_iQP = 0;
  int m_aiPad[2] = {};
  bool m_bAccessUnitDelimiter = false;
  int m_iMaxTempLayer = 0;
  bool m_bAMP = false;

  // CU and TU structure
  uint32_t m_uiMaxCUWidth = 0;
  uint32_t m_uiMaxCUHeight = 0;
  uint32_t m_uiMaxTotalCUDepth = 0;
  uint32_t m_uiLog2DiffMaxMinCodingBlockSize = 0;
  uint32_t m_uiQuadtreeTULog2MaxSize = 0;
  uint32_t m_uiQuadtreeTULog2MinSize = 0;
  uint32_t m_uiQuadtreeTUMaxDepthInter = 0;
  uint32_t m_uiQuadtreeTUMaxDepthIntra = 0;

  // Deblocking
  bool m_bLoopFilterDisable = false;
  bool m_bLoopFilterOffsetInPPS = false;
  int m_iLoopFilterBetaOffsetDiv2 = 0;
  int m_iLoopFilterTcOffsetDiv2 = 0;
  bool m_bDeblockingFilterMetric = false;

  // SAO
  bool m_bSAO = false;
  bool m_bTestSAODisableAtPictureLevel = false;
  double m_dSaoEncodingRate = 0.0;
  double m_dSaoEncodingRateChroma = 0.0;
  int m_iMaxNumOffsetsPerPic = 0;
  bool m_bSAOLcuBoundary = false;

  // Motion search
  bool m_bDisableIntraInInter = false;
  MESearchMethod m_motionEstimationSearchMethod = MESEARCH_FULL;
  int m_iSearchRange = 0;
  int m_iBipredSearchRange = 0;
  bool m_bClipForBiPredMEEnabled = false;
  bool m_bFastMEAssumingSmootherMVEnabled = false;
  int m_iMinSearchWindow = 0;
  bool m_bRestrictMESampling = false;

  // QP control
  int m_iMaxDeltaQP = 0;
  int m_iMaxCuDQPDepth = 0;
  int m_iMaxCUChromaQpAdjustmentDepth = 0;
  int m_iCbQpOffset = 0;
  int m_iCrQpOffset = 0;
  ChromaFormatIdc m_chromaFormatIdc = CHROMA_420;
  bool m_bAdaptiveQpSelection = false;
  bool m_bExtendedPrecision = false;
  bool m_bHighPrecisionPredictionWeighting = false;
  bool m_bAdaptiveQP = false;
  int m_iMaxQPAdaptationRange = 0;
  int m_aiInternalBitDepth[NUM_CHANNEL_TYPES] = {};

  // RD tools
  bool m_bASR = false;
  bool m_bHadamardME = false;
  bool m_bRDOQ = false;
  bool m_bRDOQTS = false;
  bool m_bSelectiveRDOQ = false;
  int m_iRDpenalty = 0;
  FastInterSearchMode m_fastInterSearchMode = FASTINTERSEARCH_DISABLED;
  bool m_bECU = false;
  bool m_bFDM = false;
  bool m_bCFM = false;
  bool m_bESD = false;

  // Range extension
  bool m_bCrossComponentPrediction = false;
  bool m_bReconBasedCrossCPredictionEstimate = false;
  int m_aiLog2SaoOffsetScale[NUM_CHANNEL_TYPES] = {};
  bool m_bTransformSkip = false;
  bool m_bTransformSkipFast = false;
  uint32_t m_uiTransformSkipLog2MaxSize = 0;
  bool m_bResidualRotation = false;
  bool m_bSingleSignificanceMapContext = false;
  bool m_bGolombRiceParameterAdaptation = false;
  bool m_bAlignCABACBeforeBypass = false;
  bool m_bImplicitResidualDPCM = false;
  bool m_bExplicitResidualDPCM = false;

  // Delta QP
  const int* m_aiDQPs = nullptr;
  uint32_t m_uiDeltaQpRD = 0;
  bool m_bFastDeltaQP = false;

  // Intra and fast modes
  bool m_bConstrainedIntraPred = false;
  bool m_bFastUDIUseMPMEnabled = false;
  bool m_bFastMEForGenBLowDelayEnabled = false;
  bool m_bUseBLambdaForNonKeyLowDelayPictures = false;

  // PCM
  bool m_bPCMEnabledFlag = false;
  // Starts at 8 bits for two channel types, unlike the plain numbers around it. A further channel
  // type would start at 0 unless a value were added to the list.
  int m_aiPCMBitDepth[NUM_CHANNEL_TYPES] = {8, 8};
  uint32_t m_uiPCMLog2MaxSize = 0;
  uint32_t m_uiPCMLog2MinSize = 0;

  // Slices
  SliceConstraint m_sliceMode = NO_SLICES;
  int m_iSliceArgument = 0;
  SliceConstraint m_sliceSegmentMode = NO_SLICES;
  int m_iSliceSegmentArgument = 0;
  bool m_bLFCrossSliceBoundaryFlag = false;
  bool m_bPCMInputBitDepthFlag = false;
  bool m_bPCMFilterDisableFlag = false;
  bool m_bIntraSmoothingDisabled = false;

  // Tiles and wavefronts
  bool m_bLFCrossTileBoundaryFlag = false;
  bool m_bTileUniformSpacing = false;
  int m_iNumTileColumnsMinus1 = 0;
  int m_iNumTileRowsMinus1 = 0;
  std::vector<int> m_tileColumnWidths;
  std::vector<int> m_tileRowHeights;
  bool m_bWaveFrontSynchro = false;

  // SEI messages
  HashType m_pictureHashMethod = HASHTYPE_NONE;
  bool m_bSEIBufferingPeriod = false;
  bool m_bSEIPictureTiming = false;
  bool m_bSEIRecoveryPoint = false;
  bool m_bSEIToneMappingInfo = false;
  int m_iSEIToneMapId = 0;
  bool m_bSEIToneMapCancelFlag = false;
  bool m_bSEIToneMapPersistenceFlag = false;
  int m_iSEIToneMapCodedDataBitDepth = 0;
  int m_iSEIToneMapTargetBitDepth = 0;
  int m_iSEIToneMapModelId = 0;
  int m_iSEIToneMapMinValue = 0;
  int m_iSEIToneMapMaxValue = 0;
  int m_iSEIToneMapSigmoidMidpoint = 0;
  int m_iSEIToneMapSigmoidWidth = 0;
  int m_iSEIToneMapNumPivots = 0;
  int m_iSEIToneMapCameraIsoSpeedIdc = 0;
  int m_iSEIToneMapCameraIsoSpeedValue = 0;
  int m_iSEIToneMapExposureIndexIdc = 0;
  int m_iSEIToneMapExposureIndexValue = 0;
  bool m_bSEIToneMapExposureCompensationValueSignFlag = false;
  int m_iSEIToneMapExposureCompensationValueNumerator = 0;
  int m_iSEIToneMapExposureCompensationValueDenomIdc = 0;
  int m_iSEIToneMapRefScreenLuminanceWhite = 0;
  int m_iSEIToneMapExtendedRangeWhiteLevel = 0;
  int m_iSEIToneMapNominalBlackLevelLumaCodeValue = 0;
  int m_iSEIToneMapNominalWhiteLevelLumaCodeValue = 0;
  int m_iSEIToneMapExtendedWhiteLevelLumaCodeValue = 0;
  // The null start value distinguishes a table that was never given from a real one, so test the
  // pointer before indexing.
  const int* m_aiSEIToneMapStartOfCodedInterval = nullptr;
  const int* m_aiSEIToneMapCodedPivotValue = nullptr;
  const int* m_aiSEIToneMapTargetPivotValue = nullptr;
  bool m_bSEIFramePacking = false;
  int m_iSEIFramePackingType = 0;
  int m_iSEIFramePackingId = 0;
  int m_iSEIFramePackingQuincunx = 0;
  int m_iSEIFramePackingInterpretation = 0;
  bool m_bSEISegmentedRectFramePacking = false;
  bool m_bSEISegmentedRectFramePackingCancel = false;
  int m_iSEISegmentedRectFramePackingType = 0;
  bool m_bSEISegmentedRectFramePackingPersistence = false;
  int m_iSEIDisplayOrientation = 0;
  bool m_bSEITemporalLevel0Index = false;
  bool m_bSEIGradualDecodingRefreshInfo = false;
  int m_iSEINoDisplay = 0;
  bool m_bSEIDecodingUnitInfo = false;
  bool m_bSEISOPDescription = false;
  bool m_bSEIScalableNesting = false;
  bool m_bSEITempMotionConstrainedTileSets = false;
  bool m_bSEITimeCodeEnabled = false;
  int m_iSEITimeCodeNumClockTs = 0;
  // The braces value-initialise each set, so a set that was never assigned still has defined
  // content.
  TimeCodeSet m_timeCodeSets[MAX_TIMECODE_SEI_SETS] = {};
  bool m_bSEIKneeFunctionInfo = false;
  int m_iSEIKneeFunctionId = 0;
  bool m_bSEIKneeFunctionCancelFlag = false;
  bool m_bSEIKneeFunctionPersistenceFlag = false;
  int m_iSEIKneeFunctionInputDrange = 0;
  int m_iSEIKneeFunctionInputDispLuminance = 0;
  int m_iSEIKneeFunctionOutputDrange = 0;
  int m_iSEIKneeFunctionOutputDispLuminance = 0;
  int m_iSEIKneeFunctionNumKneePointsMinus1 = 0;
  const int* m_aiSEIKneeFunctionInputKneePoints = nullptr;
  const int* m_aiSEIKneeFunctionOutputKneePoints = nullptr;
  std::string m_strSEIColourRemappingInfoFileRoot;
  SEIMasteringDisplay m_masteringDisplay;

  // Inter tools
  bool m_bWeightedPredP = false;
  bool m_bWeightedPredB = false;
  // Preselects a method, which matters only once weighted prediction is on: the flags for P and B
  // slices both start at false.
  WeightedPredictionMethod m_weightedPredictionMethod = WP_PER_PICTURE_WITH_SIMPLE_DC_COMBINED_COMPONENT;
  int m_iLog2ParallelMergeLevelMinus2 = 0;
  uint32_t m_uiMaxNumMergeCand = 0;
  ScalingListMode m_scalingListMode = SCALING_LIST_OFF;
  std::string m_strScalingListFile;
  int m_iTMVPMode = 0;
  bool m_bSignHideFlag = false;

  // Rate control
  bool m_bRateControl = false;
  int m_iTargetBitrate = 0;
  int m_iKeepHierarchicalBit = 0;
  bool m_bLCULevelRateControl = false;
  bool m_bRCLCUSeparateModel = false;
  int m_iInitialQP = 0;
  bool m_bRCForceIntraQP = false;
  bool m_bRCCpbSaturation = false;
  uint32_t m_uiRCCpbSize = 0;
  double m_dRCInitialCpbFullness = 0.0;

  // Lossless coding
  bool m_bTransquantBypassEnableFlag = false;
  bool m_bCUTransquantBypassFlagForce = false;
  CostMode m_costMode = COST_STANDARD_LOSSY;
  // Held by value, so it lives and ends with the configuration, and the pointer from getVPS must
  // not be deleted.
  TComVPS m_cVPS;
  bool m_bRecalculateQPAccordingToLambda = false;
  int m_iSEIActiveParameterSets = 0;

  // Video usability information
  bool m_bVuiParametersPresent = false;
  bool m_bAspectRatioInfoPresent = false;
  bool m_bSEIChromaResamplingFilterHint = false;
  int m_iSEIChromaResamplingHorizontalFilterType = 0;
  int m_iSEIChromaResamplingVerticalFilterType = 0;
  int m_iAspectRatioIdc = 0;
  int m_iSarWidth = 0;
  int m_iSarHeight = 0;
  bool m_bOverscanInfoPresent = false;
  bool m_bOverscanAppropriate = false;
  bool m_bVideoSignalTypePresent = false;
  int m_iVideoFormat = 0;
  bool m_bVideoFullRange = false;
  bool m_bColourDescriptionPresent = false;
  int m_iColourPrimaries = 0;
  int m_iTransferCharacteristics = 0;
  int m_iMatrixCoefficients = 0;
  bool m_bChromaLocInfoPresent = false;
  int m_iChromaSampleLocTypeTopField = 0;
  int m_iChromaSampleLocTypeBottomField = 0;
  bool m_bNeutralChromaIndication = false;
  bool m_bDefaultDisplayWindowEnabled = false;
  int m_iDefDispWinLeftOffset = 0;
  int m_iDefDispWinRightOffset = 0;
  int m_iDefDispWinTopOffset = 0;
  int m_iDefDispWinBottomOffset = 0;
  bool m_bFrameFieldInfoPresentFlag = false;
  bool m_bPocProportionalToTimingFlag = false;
  int m_iNumTicksPocDiffOneMinus1 = 0;
  bool m_bBitstreamRestriction = false;
  bool m_bTilesFixedStructure = false;
  bool m_bMotionVectorsOverPicBoundaries = false;
  int m_iMinSpatialSegmentationIdc = 0;
  int m_iMaxBytesPerPicDenom = 0;
  int m_iMaxBitsPerMinCuDenom = 0;
  int m_iLog2MaxMvLengthHorizontal = 0;
  int m_iLog2MaxMvLengthVertical = 0;

  // Intra smoothing, field coding and summaries
  bool m_bStrongIntraSmoothing = false;
  bool m_bEfficientFieldIRAPEnabled = false;
  bool m_bHarmonizeGopFirstFieldCoupleEnabled = false;
  std::string m_strSummaryOutFilename;
  std::string m_strSummaryPicFilenameBase;
  uint32_t m_uiSummaryVerboseness = 0;

  // Learned fast intra partitioning
  bool m_bSVMFastIntra = false;
  std::string m_strSVMModelDir;
  std::string m_strSVMFeatureDumpFile;
  std::string m_strSVMToolDir; // folder of svm-scale and svm-train; empty: PATH
};
