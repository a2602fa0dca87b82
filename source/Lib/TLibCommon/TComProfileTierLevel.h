// Profile, tier and level (profile_tier_level, H.265 7.3.3) with the profile and level values.
#pragma once

#include "TLibCommon/CommonDef.h"

#include <cstdint>

namespace Profile
{
// general_profile_idc values.
enum Name : int
{
  // Default of a new TComPtlEntry. The numbers are fixed by the standard, so enumerators must not
  // be renumbered.
  NONE = 0,
  MAIN = 1,
  MAIN10 = 2,
  MAINSTILLPICTURE = 3,
  MAINREXT = 4,
  HIGHTHROUGHPUTREXT = 5
};
} // namespace Profile

namespace Level
{
// general_tier_flag values.
enum Tier : int
{
  // Unscoped enumerators share their namespace: Level::MAIN is tier 0, while Profile::MAIN is
  // profile 1. Keep the qualifier when using either.
  MAIN = 0,
  HIGH = 1
};

// general_level_idc values: 30 times the level number.
enum Name : int
{
  NONE = 0,
  LEVEL1 = 30,
  LEVEL2 = 60,
  // A minor level adds 3 per tenth: 2.1 * 30 = 63.
  LEVEL2_1 = 63,
  LEVEL3 = 90,
  LEVEL3_1 = 93,
  LEVEL4 = 120,
  LEVEL4_1 = 123,
  LEVEL5 = 150,
  LEVEL5_1 = 153,
  LEVEL5_2 = 156,
  LEVEL6 = 180,
  LEVEL6_1 = 183,
  LEVEL6_2 = 186,
  // 8.5 * 30 = 255, the largest value the 8-bit level field can hold.
  LEVEL8_5 = 255
};
} // namespace Level

// The highest sub-layer is described by the general entry, so one entry fewer than the number of
// temporal layers is enough.
constexpr int MAX_NUM_SUB_LAYERS = MAX_TLAYER - 1; // sub-layer entries of profile_tier_level
constexpr int NUM_PROFILE_COMPATIBILITY_FLAGS = 32;

// One general or sub-layer entry.
class TComPtlEntry
{
public:
  int getProfileSpace() const { return m_iProfileSpace; }
  void setProfileSpace(int value) { m_iProfileSpace = value; }
  Level::Tier getTierFlag() const { return m_tierFlag; }
  void setTierFlag(Level::Tier value) { m_tierFlag = value; }
  Profile::Name getProfileIdc() const { return m_profileIdc; }
  // Leaves the compatibility flags alone; the flag for the same profile has to be set separately.
  void setProfileIdc(Profile::Name value) { m_profileIdc = value; }
  // j below NUM_PROFILE_COMPATIBILITY_FLAGS; not checked.
  bool getProfileCompatibilityFlag(int j) const { return m_abProfileCompatibilityFlag[j]; }
  // j is a profile idc: flag 2 concerns Profile::MAIN10. As in the getter, j is not checked.
  void setProfileCompatibilityFlag(int j, bool flag) { m_abProfileCompatibilityFlag[j] = flag; }
  Level::Name getLevelIdc() const { return m_levelIdc; }
  // The enum has int as its fixed underlying type, so a level number without an enumerator can be
  // cast and stored unchanged.
  void setLevelIdc(Level::Name value) { m_levelIdc = value; }

  bool getProgressiveSourceFlag() const { return m_bProgressiveSourceFlag; }
  void setProgressiveSourceFlag(bool flag) { m_bProgressiveSourceFlag = flag; }
  bool getInterlacedSourceFlag() const { return m_bInterlacedSourceFlag; }
  void setInterlacedSourceFlag(bool flag) { m_bInterlacedSourceFlag = flag; }
  bool getNonPackedConstraintFlag() const { return m_bNonPackedConstraintFlag; }
  void setNonPackedConstraintFlag(bool flag) { m_bNonPackedConstraintFlag = flag; }
  bool getFrameOnlyConstraintFlag() const { return m_bFrameOnlyConstraintFlag; }
  void setFrameOnlyConstraintFlag(bool flag) { m_bFrameOnlyConstraintFlag = flag; }

  // Range-extension constraints, coded only for profile idc 4 and 5.
  uint32_t getBitDepthConstraint() const { return m_uiBitDepthConstraint; }
  // One number stands for three coded flags. A limit of 10 makes the 12-bit and 10-bit flags true
  // and the 8-bit flag false.
  void setBitDepthConstraint(uint32_t bitDepth) { m_uiBitDepthConstraint = bitDepth; }
  ChromaFormatIdc getChromaFormatConstraint() const { return m_chromaFormatConstraint; }
  // The derived flags compare with <=, so they rely on ChromaFormatIdc rising from 4:0:0 through
  // 4:2:0 and 4:2:2. CHROMA_420 makes the 4:2:2 and 4:2:0 flags true and the monochrome flag
  // false.
  void setChromaFormatConstraint(ChromaFormatIdc fmt) { m_chromaFormatConstraint = fmt; }
  bool getIntraConstraintFlag() const { return m_bIntraConstraintFlag; }
  void setIntraConstraintFlag(bool flag) { m_bIntraConstraintFlag = flag; }
  bool getOnePictureOnlyConstraintFlag() const { return m_bOnePictureOnlyConstraintFlag; }
  void setOnePictureOnlyConstraintFlag(bool flag) { m_bOnePictureOnlyConstraintFlag = flag; }
  bool getLowerBitRateConstraintFlag() const { return m_bLowerBitRateConstraintFlag; }
  void setLowerBitRateConstraintFlag(bool flag) { m_bLowerBitRateConstraintFlag = flag; }

  // The coded constraint flags derived from the two constraint values.
  bool getMax12BitConstraintFlag() const { return m_uiBitDepthConstraint <= 12; }
  bool getMax10BitConstraintFlag() const { return m_uiBitDepthConstraint <= 10; }
  // The flags are nested: when this one is true, the 10-bit and 12-bit flags are true as well.
  bool getMax8BitConstraintFlag() const { return m_uiBitDepthConstraint <= 8; }
  bool getMax422ChromaConstraintFlag() const { return m_chromaFormatConstraint <= CHROMA_422; }
  bool getMax420ChromaConstraintFlag() const { return m_chromaFormatConstraint <= CHROMA_420; }
  // Equality is enough here, as no format lies below 4:0:0.
  bool getMaxMonochromeConstraintFlag() const { return m_chromaFormatConstraint == CHROMA_400; }

private:
  // Coded range 0 to 3; the setter does not mask or check the value.
  int m_iProfileSpace = 0; // 2 bits
  Level::Tier m_tierFlag = Level::MAIN;
  Profile::Name m_profileIdc = Profile::NONE;
  bool m_abProfileCompatibilityFlag[NUM_PROFILE_COMPATIBILITY_FLAGS] = {};
  Level::Name m_levelIdc = Level::NONE;
  bool m_bProgressiveSourceFlag = false;
  bool m_bInterlacedSourceFlag = false;
  bool m_bNonPackedConstraintFlag = false;
  bool m_bFrameOnlyConstraintFlag = false;
  // The initial 0 satisfies each comparison, so all three bit depth flags read true until a limit
  // is set.
  uint32_t m_uiBitDepthConstraint = 0;                  // largest bit depth allowed
  // The initial 4:0:0 likewise makes all three chroma flags read true, the monochrome one
  // included.
  ChromaFormatIdc m_chromaFormatConstraint = CHROMA_400; // largest chroma format allowed
  bool m_bIntraConstraintFlag = false;
  bool m_bOnePictureOnlyConstraintFlag = false;
  bool m_bLowerBitRateConstraintFlag = false;
};

// Holds the general entry plus one entry per lower sub-layer. The presence flags are stored apart
// from the entries: filling a sub-layer entry does not mark it present, and clearing a flag does
// not reset the entry.
class TComProfileTierLevel
{
public:
  // The pointer leads into this object, so edits through it take effect directly and it is valid
  // only while the object lives.
  TComPtlEntry* getGeneralPTL() { return &m_generalPTL; }
  const TComPtlEntry* getGeneralPTL() const { return &m_generalPTL; }
  // i below MAX_NUM_SUB_LAYERS; not checked.
  TComPtlEntry* getSubLayerPTL(int i) { return &m_subLayerPTL[i]; }
  const TComPtlEntry* getSubLayerPTL(int i) const { return &m_subLayerPTL[i]; }

  // Profile and level presence are independent, so a sub-layer can have one without the other. In
  // these four accessors i must be below MAX_NUM_SUB_LAYERS; it is not checked.
  bool getSubLayerProfilePresentFlag(int i) const { return m_abSubLayerProfilePresentFlag[i]; }
  void setSubLayerProfilePresentFlag(int i, bool flag) { m_abSubLayerProfilePresentFlag[i] = flag; }
  bool getSubLayerLevelPresentFlag(int i) const { return m_abSubLayerLevelPresentFlag[i]; }
  void setSubLayerLevelPresentFlag(int i, bool flag) { m_abSubLayerLevelPresentFlag[i] = flag; }

private:
  TComPtlEntry m_generalPTL;
  TComPtlEntry m_subLayerPTL[MAX_NUM_SUB_LAYERS];
  // Both arrays start false: no sub-layer information is present until it is set.
  bool m_abSubLayerProfilePresentFlag[MAX_NUM_SUB_LAYERS] = {};
  bool m_abSubLayerLevelPresentFlag[MAX_NUM_SUB_LAYERS] = {};
};
