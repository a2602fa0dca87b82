// Reference picture set (st_ref_pic_set plus the slice's long-term entries, H.265 7.3.7,
// 7.3.6.1), the SPS's list of candidate sets and a slice's reference-list modification.
#pragma once

#include <cstdint>
#include <vector>

constexpr int MAX_NUM_REF_PICS = 16;        // entries of one reference picture set
constexpr uint32_t REF_PIC_LIST_NUM_IDX = 32; // list_entry_lX entries of one list

class TComReferencePictureSet
{
public:
  TComReferencePictureSet() = default;
  virtual ~TComReferencePictureSet() = default;

  int getNumberOfPictures() const { return m_iNumberOfPictures; }
  void setNumberOfPictures(int value) { m_iNumberOfPictures = value; }
  int getNumberOfNegativePictures() const { return m_iNumberOfNegativePictures; }
  void setNumberOfNegativePictures(int value) { m_iNumberOfNegativePictures = value; }
  int getNumberOfPositivePictures() const { return m_iNumberOfPositivePictures; }
  void setNumberOfPositivePictures(int value) { m_iNumberOfPositivePictures = value; }
  int getNumberOfLongtermPictures() const { return m_iNumberOfLongtermPictures; }
  void setNumberOfLongtermPictures(int value) { m_iNumberOfLongtermPictures = value; }

  // Entry i below MAX_NUM_REF_PICS; not checked.
  int getDeltaPOC(int i) const { return m_aiDeltaPOC[i]; }
  void setDeltaPOC(int i, int value) { m_aiDeltaPOC[i] = value; }
  int getPOC(int i) const { return m_aiPOC[i]; }
  void setPOC(int i, int value) { m_aiPOC[i] = value; }
  bool getUsed(int i) const { return m_abUsed[i]; }
  void setUsed(int i, bool value) { m_abUsed[i] = value; }

  bool getInterRPSPrediction() const { return m_bInterRPSPrediction; }
  void setInterRPSPrediction(bool value) { m_bInterRPSPrediction = value; }
  int getDeltaRIdxMinus1() const { return m_iDeltaRIdxMinus1; }
  void setDeltaRIdxMinus1(int value) { m_iDeltaRIdxMinus1 = value; }
  int getDeltaRPS() const { return m_iDeltaRPS; }
  void setDeltaRPS(int value) { m_iDeltaRPS = value; }
  int getNumRefIdc() const { return m_iNumRefIdc; }
  void setNumRefIdc(int value) { m_iNumRefIdc = value; }
  // Entry i below MAX_NUM_REF_PICS + 1: 0 not carried, 1 carried and used, 2 carried, not used.
  int getRefIdc(int i) const { return m_aiRefIdc[i]; }
  void setRefIdc(int i, int value) { m_aiRefIdc[i] = value; }

  bool getCheckLTMSBPresent(int i) const { return m_abCheckLTMSB[i]; }
  void setCheckLTMSBPresent(int i, bool value) { m_abCheckLTMSB[i] = value; }
  int getPocLSBLT(int i) const { return m_aiPocLSBLT[i]; }
  void setPocLSBLT(int i, int value) { m_aiPocLSBLT[i] = value; }
  int getDeltaPocMSBCycleLT(int i) const { return m_aiDeltaPocMSBCycleLT[i]; }
  void setDeltaPocMSBCycleLT(int i, int value) { m_aiDeltaPocMSBCycleLT[i] = value; }
  bool getDeltaPocMSBPresentFlag(int i) const { return m_abDeltaPocMSBPresent[i]; }
  void setDeltaPocMSBPresentFlag(int i, bool value) { m_abDeltaPocMSBPresent[i] = value; }

  // Sorts the entries by ascending delta POC (used flags move along), then reverses the
  // negative ones so that both halves run from the nearest picture outwards.
  void orderDeltaPocs();
  // Diagnostic dump to standard output.
  void printDeltaPocs() const;

private:
  int m_iNumberOfPictures = 0; // negative + positive + long-term
  int m_iNumberOfNegativePictures = 0;
  int m_iNumberOfPositivePictures = 0;
  int m_iNumberOfLongtermPictures = 0;
  int m_aiDeltaPOC[MAX_NUM_REF_PICS] = {};
  int m_aiPOC[MAX_NUM_REF_PICS] = {};
  bool m_abUsed[MAX_NUM_REF_PICS] = {};
  bool m_bInterRPSPrediction = false;
  int m_iDeltaRIdxMinus1 = 0;
  int m_iDeltaRPS = 0; // signed; magnitude abs_delta_rps_minus1 + 1
  int m_iNumRefIdc = 0;
  int m_aiRefIdc[MAX_NUM_REF_PICS + 1] = {};
  bool m_abCheckLTMSB[MAX_NUM_REF_PICS] = {};
  int m_aiPocLSBLT[MAX_NUM_REF_PICS] = {};
  int m_aiDeltaPocMSBCycleLT[MAX_NUM_REF_PICS] = {};
  bool m_abDeltaPocMSBPresent[MAX_NUM_REF_PICS] = {};
};

// The SPS's candidate sets, held by value.
class TComRPSList
{
public:
  TComRPSList() = default;
  virtual ~TComRPSList() = default;

  // Replaces the list by numberOfSets default-constructed sets.
  void create(int numberOfSets);

  // 0 <= idx < getNumberOfReferencePictureSets(); not checked.
  TComReferencePictureSet* getReferencePictureSet(int idx) { return &m_referencePictureSets[idx]; }
  const TComReferencePictureSet* getReferencePictureSet(int idx) const { return &m_referencePictureSets[idx]; }
  int getNumberOfReferencePictureSets() const { return static_cast<int>(m_referencePictureSets.size()); }

private:
  std::vector<TComReferencePictureSet> m_referencePictureSets;
};

// ref_pic_lists_modification() of one slice (H.265 7.3.6.2).
class TComRefPicListModification
{
public:
  TComRefPicListModification() = default;
  virtual ~TComRefPicListModification() = default;

  bool getRefPicListModificationFlagL0() const { return m_bRefPicListModificationFlagL0; }
  void setRefPicListModificationFlagL0(bool flag) { m_bRefPicListModificationFlagL0 = flag; }
  bool getRefPicListModificationFlagL1() const { return m_bRefPicListModificationFlagL1; }
  void setRefPicListModificationFlagL1(bool flag) { m_bRefPicListModificationFlagL1 = flag; }

  uint32_t getRefPicSetIdxL0(uint32_t idx) const;
  void setRefPicSetIdxL0(uint32_t idx, uint32_t refPicSetIdx);
  uint32_t getRefPicSetIdxL1(uint32_t idx) const;
  void setRefPicSetIdxL1(uint32_t idx, uint32_t refPicSetIdx);

private:
  bool m_bRefPicListModificationFlagL0 = false;
  bool m_bRefPicListModificationFlagL1 = false;
  uint32_t m_auiRefPicSetIdxL0[REF_PIC_LIST_NUM_IDX] = {}; // index into the combined candidate list
  uint32_t m_auiRefPicSetIdxL1[REF_PIC_LIST_NUM_IDX] = {};
};
