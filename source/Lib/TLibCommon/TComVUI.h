// Video usability information of the SPS (vui_parameters, H.265 E.2.1).
#pragma once

#include "TLibCommon/ConformanceWindow.h"
#include "TLibCommon/TComHRD.h"
#include "TLibCommon/TComTimingInfo.h"

// Plain storage for the VUI syntax elements: the setters store what they are given, without range
// checks, and the getters return it unchanged. Presence flags and the values they govern are
// independent members, so setting a value does not raise its flag and clearing a flag does not
// reset the value. Code that fills the object has to keep the two in step, and code that reads it
// has to test the flag to tell a coded value from a default. The display window, HRD and timing
// data are held by value and share this object's lifetime.
class TComVUI
{
public:
  // The member initializers below supply the starting state, in which the presence flags are false
  // and the values are usable without any setter call.
  TComVUI() = default;
  virtual ~TComVUI() = default;

  bool getAspectRatioInfoPresentFlag() const { return m_bAspectRatioInfoPresentFlag; }
  // Clearing the flag leaves the idc and both SAR members as they were, so a reused object can
  // still hold an earlier ratio.
  void setAspectRatioInfoPresentFlag(bool flag) { m_bAspectRatioInfoPresentFlag = flag; }
  int getAspectRatioIdc() const { return m_iAspectRatioIdc; }
  // Width and height matter only with idc 255; for another idc they are not updated here to the
  // ratio that the idc stands for.
  void setAspectRatioIdc(int value) { m_iAspectRatioIdc = value; }
  int getSarWidth() const { return m_iSarWidth; }
  void setSarWidth(int value) { m_iSarWidth = value; }
  int getSarHeight() const { return m_iSarHeight; }
  void setSarHeight(int value) { m_iSarHeight = value; }

  bool getOverscanInfoPresentFlag() const { return m_bOverscanInfoPresentFlag; }
  void setOverscanInfoPresentFlag(bool flag) { m_bOverscanInfoPresentFlag = flag; }
  bool getOverscanAppropriateFlag() const { return m_bOverscanAppropriateFlag; }
  void setOverscanAppropriateFlag(bool flag) { m_bOverscanAppropriateFlag = flag; }

  bool getVideoSignalTypePresentFlag() const { return m_bVideoSignalTypePresentFlag; }
  // Outer flag of a nested group: in the syntax the format, the range flag and the colour
  // description flag are coded only when it is set.
  void setVideoSignalTypePresentFlag(bool flag) { m_bVideoSignalTypePresentFlag = flag; }
  int getVideoFormat() const { return m_iVideoFormat; }
  void setVideoFormat(int value) { m_iVideoFormat = value; }
  bool getVideoFullRangeFlag() const { return m_bVideoFullRangeFlag; }
  void setVideoFullRangeFlag(bool flag) { m_bVideoFullRangeFlag = flag; }
  bool getColourDescriptionPresentFlag() const { return m_bColourDescriptionPresentFlag; }
  // Inner flag, governing the primaries, transfer and matrix values. It reaches the bitstream only
  // if the video signal type flag is set too, so a colour description needs both.
  void setColourDescriptionPresentFlag(bool flag) { m_bColourDescriptionPresentFlag = flag; }
  int getColourPrimaries() const { return m_iColourPrimaries; }
  void setColourPrimaries(int value) { m_iColourPrimaries = value; }
  int getTransferCharacteristics() const { return m_iTransferCharacteristics; }
  void setTransferCharacteristics(int value) { m_iTransferCharacteristics = value; }
  int getMatrixCoefficients() const { return m_iMatrixCoefficients; }
  void setMatrixCoefficients(int value) { m_iMatrixCoefficients = value; }

  bool getChromaLocInfoPresentFlag() const { return m_bChromaLocInfoPresentFlag; }
  // One flag covers both fields' location types, so set the top and the bottom value together.
  void setChromaLocInfoPresentFlag(bool flag) { m_bChromaLocInfoPresentFlag = flag; }
  int getChromaSampleLocTypeTopField() const { return m_iChromaSampleLocTypeTopField; }
  void setChromaSampleLocTypeTopField(int value) { m_iChromaSampleLocTypeTopField = value; }
  int getChromaSampleLocTypeBottomField() const { return m_iChromaSampleLocTypeBottomField; }
  void setChromaSampleLocTypeBottomField(int value) { m_iChromaSampleLocTypeBottomField = value; }

  bool getNeutralChromaIndicationFlag() const { return m_bNeutralChromaIndicationFlag; }
  void setNeutralChromaIndicationFlag(bool flag) { m_bNeutralChromaIndicationFlag = flag; }
  bool getFieldSeqFlag() const { return m_bFieldSeqFlag; }
  void setFieldSeqFlag(bool flag) { m_bFieldSeqFlag = flag; }

  // Writes through this reference change the stored window directly. The class keeps no presence
  // flag for the window beside it.
  ConformanceWindow& getDefaultDisplayWindow() { return m_defaultDisplayWindow; }
  const ConformanceWindow& getDefaultDisplayWindow() const { return m_defaultDisplayWindow; }
  void setDefaultDisplayWindow(const ConformanceWindow& window) { m_defaultDisplayWindow = window; }

  bool getFrameFieldInfoPresentFlag() const { return m_bFrameFieldInfoPresentFlag; }
  void setFrameFieldInfoPresentFlag(bool flag) { m_bFrameFieldInfoPresentFlag = flag; }
  bool getHrdParametersPresentFlag() const { return m_bHrdParametersPresentFlag; }
  // Independent of the contents of m_hrdParameters: filling those does not set this flag. In the
  // syntax the flag is nested in the timing information, so it is coded only when timing
  // information is present.
  void setHrdParametersPresentFlag(bool flag) { m_bHrdParametersPresentFlag = flag; }

  bool getBitstreamRestrictionFlag() const { return m_bBitstreamRestrictionFlag; }
  // Governs the tiles, motion vector, reference list, segmentation, size and vector length members
  // that follow.
  void setBitstreamRestrictionFlag(bool flag) { m_bBitstreamRestrictionFlag = flag; }
  bool getTilesFixedStructureFlag() const { return m_bTilesFixedStructureFlag; }
  void setTilesFixedStructureFlag(bool flag) { m_bTilesFixedStructureFlag = flag; }
  bool getMotionVectorsOverPicBoundariesFlag() const { return m_bMotionVectorsOverPicBoundariesFlag; }
  void setMotionVectorsOverPicBoundariesFlag(bool flag) { m_bMotionVectorsOverPicBoundariesFlag = flag; }
  bool getRestrictedRefPicListsFlag() const { return m_bRestrictedRefPicListsFlag; }
  void setRestrictedRefPicListsFlag(bool flag) { m_bRestrictedRefPicListsFlag = flag; }
  int getMinSpatialSegmentationIdc() const { return m_iMinSpatialSegmentationIdc; }
  void setMinSpatialSegmentationIdc(int value) { m_iMinSpatialSegmentationIdc = value; }
  int getMaxBytesPerPicDenom() const { return m_iMaxBytesPerPicDenom; }
  void setMaxBytesPerPicDenom(int value) { m_iMaxBytesPerPicDenom = value; }
  int getMaxBitsPerMinCuDenom() const { return m_iMaxBitsPerMinCuDenom; }
  void setMaxBitsPerMinCuDenom(int value) { m_iMaxBitsPerMinCuDenom = value; }
  int getLog2MaxMvLengthHorizontal() const { return m_iLog2MaxMvLengthHorizontal; }
  void setLog2MaxMvLengthHorizontal(int value) { m_iLog2MaxMvLengthHorizontal = value; }
  int getLog2MaxMvLengthVertical() const { return m_iLog2MaxMvLengthVertical; }
  void setLog2MaxMvLengthVertical(int value) { m_iLog2MaxMvLengthVertical = value; }

  // There is no setter for the HRD or the timing data; both are filled in place through these
  // references, which stay valid as long as this object lives.
  TComHRD& getHrdParameters() { return m_hrdParameters; }
  const TComHRD& getHrdParameters() const { return m_hrdParameters; }
  TComTimingInfo& getTimingInfo() { return m_timingInfo; }
  const TComTimingInfo& getTimingInfo() const { return m_timingInfo; }

private:
  bool m_bAspectRatioInfoPresentFlag = false;
  int m_iAspectRatioIdc = 0; // 255 = explicit SAR
  int m_iSarWidth = 0;
  int m_iSarHeight = 0;
  bool m_bOverscanInfoPresentFlag = false;
  bool m_bOverscanAppropriateFlag = false;
  bool m_bVideoSignalTypePresentFlag = false;
  int m_iVideoFormat = 5; // unspecified
  bool m_bVideoFullRangeFlag = false;
  bool m_bColourDescriptionPresentFlag = false;
  int m_iColourPrimaries = 2; // unspecified
  int m_iTransferCharacteristics = 2; // unspecified
  int m_iMatrixCoefficients = 2; // unspecified
  bool m_bChromaLocInfoPresentFlag = false;
  int m_iChromaSampleLocTypeTopField = 0;
  int m_iChromaSampleLocTypeBottomField = 0;
  bool m_bNeutralChromaIndicationFlag = false;
  bool m_bFieldSeqFlag = false;
  ConformanceWindow m_defaultDisplayWindow;
  bool m_bFrameFieldInfoPresentFlag = false;
  bool m_bHrdParametersPresentFlag = false;
  bool m_bBitstreamRestrictionFlag = false;
  bool m_bTilesFixedStructureFlag = false;
  // This flag and the next start as true, unlike the other flags, so a false value here always
  // comes from an explicit set.
  bool m_bMotionVectorsOverPicBoundariesFlag = true;
  bool m_bRestrictedRefPicListsFlag = true;
  int m_iMinSpatialSegmentationIdc = 0;
  // Nonzero on purpose: 0 in this element or the next means that no limit is indicated, which
  // differs from leaving the element out.
  int m_iMaxBytesPerPicDenom = 2;
  int m_iMaxBitsPerMinCuDenom = 1;
  // An exponent, not a length: 15 allows vector components from -32768 to 32767 in quarter luma
  // samples.
  int m_iLog2MaxMvLengthHorizontal = 15;
  int m_iLog2MaxMvLengthVertical = 15;
  TComHRD m_hrdParameters;
  TComTimingInfo m_timingInfo;
};
