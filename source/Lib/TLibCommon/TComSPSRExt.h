// Range-extension part of the SPS (sps_range_extension, H.265 7.3.2.2.2).
#pragma once

// Holds the nine range-extension tools as independent switches. The setters do not check them
// against the profile or against each other.
class TComSPSRExt
{
public:
  // True when any flag is set: the SPS then carries its range extension.
  bool settingsDifferFromDefaults() const
  {
    // Works as a comparison with the defaults because the nine flags all start false. A flag added
    // to the class must join this expression, or setting it alone would not be reported; one that
    // defaults to true would need a negated term.
    return m_transformSkipRotationEnabledFlag || m_transformSkipContextEnabledFlag || m_implicitRdpcmEnabledFlag ||
           m_explicitRdpcmEnabledFlag || m_extendedPrecisionProcessingFlag || m_intraSmoothingDisabledFlag ||
           m_highPrecisionOffsetsEnabledFlag || m_persistentRiceAdaptationEnabledFlag || m_cabacBypassAlignmentEnabledFlag;
  }

  bool getTransformSkipRotationEnabledFlag() const { return m_transformSkipRotationEnabledFlag; }
  void setTransformSkipRotationEnabledFlag(bool flag) { m_transformSkipRotationEnabledFlag = flag; }
  bool getTransformSkipContextEnabledFlag() const { return m_transformSkipContextEnabledFlag; }
  void setTransformSkipContextEnabledFlag(bool flag) { m_transformSkipContextEnabledFlag = flag; }
  bool getImplicitRdpcmEnabledFlag() const { return m_implicitRdpcmEnabledFlag; }
  // Implicit RDPCM follows from the intra prediction direction, whereas the explicit form below is
  // signalled in the bitstream for inter blocks.
  void setImplicitRdpcmEnabledFlag(bool flag) { m_implicitRdpcmEnabledFlag = flag; }
  bool getExplicitRdpcmEnabledFlag() const { return m_explicitRdpcmEnabledFlag; }
  void setExplicitRdpcmEnabledFlag(bool flag) { m_explicitRdpcmEnabledFlag = flag; }
  bool getExtendedPrecisionProcessingFlag() const { return m_extendedPrecisionProcessingFlag; }
  // Read by TComSPS::getMaxLog2TrDynamicRange, which then allows bit depth + 6 where that exceeds
  // 15: 12 bits give 18, while 8 bits stay at 15.
  void setExtendedPrecisionProcessingFlag(bool flag) { m_extendedPrecisionProcessingFlag = flag; }
  bool getIntraSmoothingDisabledFlag() const { return m_intraSmoothingDisabledFlag; }
  void setIntraSmoothingDisabledFlag(bool flag) { m_intraSmoothingDisabledFlag = flag; }
  bool getHighPrecisionOffsetsEnabledFlag() const { return m_highPrecisionOffsetsEnabledFlag; }
  void setHighPrecisionOffsetsEnabledFlag(bool flag) { m_highPrecisionOffsetsEnabledFlag = flag; }
  bool getPersistentRiceAdaptationEnabledFlag() const { return m_persistentRiceAdaptationEnabledFlag; }
  void setPersistentRiceAdaptationEnabledFlag(bool flag) { m_persistentRiceAdaptationEnabledFlag = flag; }
  bool getCabacBypassAlignmentEnabledFlag() const { return m_cabacBypassAlignmentEnabledFlag; }
  void setCabacBypassAlignmentEnabledFlag(bool flag) { m_cabacBypassAlignmentEnabledFlag = flag; }

private:
  // False is the value a decoder infers when the extension is absent, so these defaults describe a
  // stream without it.
  bool m_transformSkipRotationEnabledFlag = false;
  bool m_transformSkipContextEnabledFlag = false;
  bool m_implicitRdpcmEnabledFlag = false;
  bool m_explicitRdpcmEnabledFlag = false;
  bool m_extendedPrecisionProcessingFlag = false;
  bool m_intraSmoothingDisabledFlag = false;
  bool m_highPrecisionOffsetsEnabledFlag = false;
  bool m_persistentRiceAdaptationEnabledFlag = false;
  bool m_cabacBypassAlignmentEnabledFlag = false;
};
