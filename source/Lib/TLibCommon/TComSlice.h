// Slice segment state: the slice header values, the reference picture set in force, the two
// reference picture lists, the CTU range with its bit counters, the weighted-prediction table
// and the substream sizes of one slice segment of a picture.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPicList.h"
#include "TLibCommon/TComReferencePictureSet.h"
#include "TLibCommon/TComWpParam.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <vector>

// The header handles these types through pointers alone, so declarations are enough; code that
// looks inside them includes their headers, as TComSlice.cpp does for TComSPS.
class TComPic;
class TComSPS;
class TComPPS;

// An int constant used as the upper bound in isIRAP.
constexpr int NAL_UNIT_RESERVED_IRAP_VCL23 = 23; // last nal_unit_type reserved for IRAP pictures

// Most setters store their argument as it is, without range checks and without updating related
// fields, so callers keep pairs such as PPS and PPS id or picture and POC in step. Pictures,
// parameter sets and the reference picture set in force are borrowed pointers that must outlive
// their use here. Table accessors without an assertion trust the index they get.
class TComSlice
{
public:
  // Leaves the slice with no picture and no parameter sets; resetSliceState and the setters have
  // to follow before it describes a real slice.
  TComSlice();
  virtual ~TComSlice() = default;

  // Prepares the slice for a new picture.
  void resetSliceState();
  // Copies the header fields shared by the slices of one picture; the slice keeps its own
  // parameter-set pointers, PPS id, RPS index, own RPS, bit counters and substream sizes.
  void copySliceHeaderFrom(const TComSlice* pSrc);

  bool getSaoEnabledFlag(ChannelKind kind) const { return m_saoEnabledFlag[kind]; }
  // One flag covers luma and one covers both chroma components, as the index is a channel kind and
  // not a colour component.
  void setSaoEnabledFlag(ChannelKind kind, bool flag) { m_saoEnabledFlag[kind] = flag; }
  int getPPSId() const { return m_iPPSId; }
  // Independent of setPPS: neither call updates the other's field.
  void setPPSId(int ppsId) { m_iPPSId = ppsId; }
  bool getPicOutputFlag() const { return m_picOutputFlag; }
  void setPicOutputFlag(bool flag) { m_picOutputFlag = flag; }
  int getPOC() const { return m_iPOC; }
  void setPOC(int poc) { m_iPOC = poc; }
  int getLastIDR() const { return m_iLastIDR; }
  void setLastIDR(int poc) { m_iLastIDR = poc; }
  int getAssociatedIRAPPOC() const { return m_iAssociatedIRAP; }
  // Set together with the type below, since the two describe the same IRAP picture.
  void setAssociatedIRAPPOC(int poc) { m_iAssociatedIRAP = poc; }
  NalUnitType getAssociatedIRAPType() const { return m_iAssociatedIRAPType; }
  void setAssociatedIRAPType(NalUnitType type) { m_iAssociatedIRAPType = type; }

  // The set in force: one of the SPS list or the slice's own set.
  const TComReferencePictureSet* getRPS() const { return m_pRPS; }
  // Stores the pointer without copying the set. To put the slice's own set in force, pass
  // getLocalRPS() and set the index to -1; this call does not change the index.
  void setRPS(const TComReferencePictureSet* rps) { m_pRPS = rps; }
  // Edits through this pointer show in getRPS() just when the own set is the one in force.
  TComReferencePictureSet* getLocalRPS() { return &m_localRPS; }
  const TComReferencePictureSet* getLocalRPS() const { return &m_localRPS; }
  int getRPSidx() const { return m_rpsIdx; } // -1: the own set is in force
  void setRPSidx(int rpsIdx) { m_rpsIdx = rpsIdx; }
  TComRefPicListModification* getRefPicListModification() { return &m_refPicListModification; }
  const TComRefPicListModification* getRefPicListModification() const { return &m_refPicListModification; }

  NalUnitType getNalUnitType() const { return m_eNalUnitType; }
  // The IRAP, IDR and random-access queries are computed from this value at each call, so a change
  // takes effect at once.
  void setNalUnitType(NalUnitType type) { m_eNalUnitType = type; }
  SliceType getSliceType() const { return m_eSliceType; }
  void setSliceType(SliceType type) { m_eSliceType = type; }
  int getSliceQp() const { return m_iSliceQp; }
  // Does not touch the base QP or the QP delta; the three are stored separately and the caller
  // keeps them consistent.
  void setSliceQp(int qp) { m_iSliceQp = qp; }
  bool getDependentSliceSegmentFlag() const { return m_dependentSliceSegmentFlag; }
  void setDependentSliceSegmentFlag(bool flag) { m_dependentSliceSegmentFlag = flag; }
  int getSliceQpBase() const { return m_iSliceQpBase; }
  void setSliceQpBase(int qp) { m_iSliceQpBase = qp; }
  bool getUseChromaQpAdj() const { return m_chromaQpAdjEnabled; }
  void setUseChromaQpAdj(bool flag) { m_chromaQpAdjEnabled = flag; }
  bool getDeblockingFilterDisable() const { return m_deblockingFilterDisable; }
  void setDeblockingFilterDisable(bool flag) { m_deblockingFilterDisable = flag; }
  bool getDeblockingFilterOverrideFlag() const { return m_deblockingFilterOverrideFlag; }
  void setDeblockingFilterOverrideFlag(bool flag) { m_deblockingFilterOverrideFlag = flag; }
  int getDeblockingFilterBetaOffsetDiv2() const { return m_deblockingFilterBetaOffsetDiv2; }
  // Holds half of the offset, as the bitstream codes it: a value of 3 stands for an offset of 6.
  void setDeblockingFilterBetaOffsetDiv2(int value) { m_deblockingFilterBetaOffsetDiv2 = value; }
  int getDeblockingFilterTcOffsetDiv2() const { return m_deblockingFilterTcOffsetDiv2; }
  // Halved in the same way as the beta offset.
  void setDeblockingFilterTcOffsetDiv2(int value) { m_deblockingFilterTcOffsetDiv2 = value; }

  // List-0 index of the picture at list-1 index list1Idx, or -1.
  int getList1IdxToList0Idx(int list1Idx) const { return m_list1IdxToList0Idx[list1Idx]; }
  // list1Idx must lie in 0 .. MAX_NUM_REF - 1; this table lacks the extra entry that the picture
  // lists have.
  void setList1IdxToList0Idx(int list1Idx, int list0Idx) { m_list1IdxToList0Idx[list1Idx] = list0Idx; }
  int getNumRefIdx(RefPicList e) const { return m_aiNumRefIdx[e]; }
  // Number of active entries. Lowering it hides the entries above without clearing them.
  void setNumRefIdx(RefPicList e, int count) { m_aiNumRefIdx[e] = count; }
  // True when no reference follows the current picture in output order.
  bool getCheckLDC() const { return m_bCheckLDC; }
  void setCheckLDC(bool flag) { m_bCheckLDC = flag; }
  int getSliceQpDelta() const { return m_iSliceQpDelta; }
  void setSliceQpDelta(int delta) { m_iSliceQpDelta = delta; }
  int getSliceChromaQpDelta(ColourComponent compID) const { return m_iSliceChromaQpDelta[compID]; }
  // Indexed by colour component; resetSliceState returns the entries to 0.
  void setSliceChromaQpDelta(ColourComponent compID, int delta) { m_iSliceChromaQpDelta[compID] = delta; }

  // refIdx 0 .. MAX_NUM_REF.
  TComPic* getRefPic(RefPicList e, int refIdx) const { return m_apcRefPicList[e][refIdx]; }
  // Takes no ownership and leaves the stored POC and long-term mark of the entry as they were, so
  // those need their own update when a picture is replaced.
  void setRefPic(RefPicList e, int refIdx, TComPic* pic) { m_apcRefPicList[e][refIdx] = pic; }
  int getRefPOC(RefPicList e, int refIdx) const { return m_aiRefPOCList[e][refIdx]; }
  // A separate copy of the number, so reading it needs no access to the picture.
  void setRefPOC(RefPicList e, int refIdx, int poc) { m_aiRefPOCList[e][refIdx] = poc; }
  bool getIsUsedAsLongTerm(RefPicList e, int refIdx) const { return m_bIsUsedAsLongTerm[e][refIdx]; }
  void setIsUsedAsLongTerm(RefPicList e, int refIdx, bool flag) { m_bIsUsedAsLongTerm[e][refIdx] = flag; }

  bool isReferenced() const { return m_bReferenced; }
  void setReferenced(bool flag) { m_bReferenced = flag; }
  const TComSPS* getSPS() const { return m_pcSPS; }
  // Borrowed, and not carried over by copySliceHeaderFrom, so each slice needs its own call.
  // prepareWeightedPrediction takes the SPS as an argument and does not read this field.
  void setSPS(const TComSPS* sps) { m_pcSPS = sps; }
  const TComPPS* getPPS() const { return m_pcPPS; }
  // Borrowed like the SPS, and likewise not copied between slices.
  void setPPS(const TComPPS* pps) { m_pcPPS = pps; }
  TComPic* getPic() const { return m_pcPic; }
  // A back pointer to the picture; copySliceHeaderFrom copies it, so both slices then refer to the
  // same picture.
  void setPic(TComPic* pic) { m_pcPic = pic; }

  bool getColFromL0Flag() const { return m_colFromL0Flag; }
  // Together with the index from setColRefIdx this names the collocated picture for temporal
  // motion prediction: true looks the index up in list 0, false in list 1.
  void setColFromL0Flag(bool flag) { m_colFromL0Flag = flag; }
  bool getNoOutputPriorPicsFlag() const { return m_noOutputPriorPicsFlag; }
  void setNoOutputPriorPicsFlag(bool flag) { m_noOutputPriorPicsFlag = flag; }
  bool getNoRaslOutputFlag() const { return m_noRaslOutputFlag; }
  void setNoRaslOutputFlag(bool flag) { m_noRaslOutputFlag = flag; }
  uint32_t getColRefIdx() const { return m_colRefIdx; }
  // An index into the list chosen by the collocated flag, so the two have to be changed together.
  void setColRefIdx(uint32_t refIdx) { m_colRefIdx = refIdx; }
  uint32_t getMaxNumMergeCand() const { return m_maxNumMergeCand; } // at most MRG_MAX_NUM_CANDS
  // The upper limit is not enforced here.
  void setMaxNumMergeCand(uint32_t count) { m_maxNumMergeCand = count; }

  // RD lambda per component.
  const double* getLambdas() const { return m_lambdas; }
  // The argument must hold one value for each of the MAX_NUM_COMPONENT components; as an array
  // parameter it is a plain pointer and its length is not checked.
  void setLambdas(const double lambdas[MAX_NUM_COMPONENT]);

  // Whether entries i and j of list e hold the same picture; false for an index below 0.
  bool isEqualRef(RefPicList e, int refIdx1, int refIdx2) const;
  // Unlike isEqualRef this asserts that both indices are non-negative, since there is no entry to
  // write for a missing reference.
  void setEqualRef(RefPicList e, int refIdx1, int refIdx2, bool equal);

  uint32_t getTLayer() const { return m_uiTLayer; }
  void setTLayer(uint32_t tLayer) { m_uiTLayer = tLayer; }
  // Depth of the picture in its picture group.
  int getDepth() const { return m_iDepth; }
  void setDepth(int depth) { m_iDepth = depth; }

  // Slice ends: 0 none, 1 by CTU count, 2 by bytes, 3 by tiles.
  int getSliceMode() const { return m_sliceMode; }
  void setSliceMode(int mode) { m_sliceMode = mode; }
  uint32_t getSliceArgument() const { return m_sliceArgument; }
  // The unit follows the slice mode: with mode 1 an argument of 50 means 50 CTUs, with mode 2 it
  // means 50 bytes and with mode 3 it means 50 tiles. Mode and argument therefore have to be set
  // as a pair.
  void setSliceArgument(uint32_t argument) { m_sliceArgument = argument; }
  // CTU addresses in tile-scan order; an end address is one past the last CTU.
  uint32_t getSliceCurStartCtuTsAddr() const { return m_sliceCurStartCtuTsAddr; }
  // Start and end form a half-open range: start 0 and end 120 cover CTUs 0 to 119, and a slice
  // that follows starts at 120.
  void setSliceCurStartCtuTsAddr(uint32_t ctuTsAddr) { m_sliceCurStartCtuTsAddr = ctuTsAddr; }
  uint32_t getSliceCurEndCtuTsAddr() const { return m_sliceCurEndCtuTsAddr; }
  void setSliceCurEndCtuTsAddr(uint32_t ctuTsAddr) { m_sliceCurEndCtuTsAddr = ctuTsAddr; }
  uint32_t getSliceIdx() const { return m_sliceIdx; }
  void setSliceIdx(uint32_t idx) { m_sliceIdx = idx; }
  int getSliceSegmentMode() const { return m_sliceSegmentMode; }
  // The segment limits are kept apart from the slice limits because one slice may be split into
  // several segments, each ending by its own rule.
  void setSliceSegmentMode(int mode) { m_sliceSegmentMode = mode; }
  uint32_t getSliceSegmentArgument() const { return m_sliceSegmentArgument; }
  void setSliceSegmentArgument(uint32_t argument) { m_sliceSegmentArgument = argument; }
  uint32_t getSliceSegmentCurStartCtuTsAddr() const { return m_sliceSegmentCurStartCtuTsAddr; }
  // The segment's range lies within the range of the slice it belongs to.
  void setSliceSegmentCurStartCtuTsAddr(uint32_t ctuTsAddr) { m_sliceSegmentCurStartCtuTsAddr = ctuTsAddr; }
  uint32_t getSliceSegmentCurEndCtuTsAddr() const { return m_sliceSegmentCurEndCtuTsAddr; }
  void setSliceSegmentCurEndCtuTsAddr(uint32_t ctuTsAddr) { m_sliceSegmentCurEndCtuTsAddr = ctuTsAddr; }
  bool isNextSlice() const { return m_nextSlice; }
  void setNextSlice(bool flag) { m_nextSlice = flag; }
  bool isNextSliceSegment() const { return m_nextSliceSegment; }
  void setNextSliceSegment(bool flag) { m_nextSliceSegment = flag; }
  uint32_t getSliceBits() const { return m_sliceBits; }
  // Replaces the count and does not add to it, so accumulating is up to the caller.
  // resetSliceState does not clear either bit counter.
  void setSliceBits(uint32_t bits) { m_sliceBits = bits; }
  uint32_t getSliceSegmentBits() const { return m_sliceSegmentBits; }
  void setSliceSegmentBits(uint32_t bits) { m_sliceSegmentBits = bits; }
  bool getFinalized() const { return m_bFinalized; }
  // Cleared by resetSliceState and not taken over by copySliceHeaderFrom, so a copy keeps its own
  // state.
  void setFinalized(bool flag) { m_bFinalized = flag; }

  // The three component records of reference refIdx (0 .. MAX_NUM_REF - 1) of list e.
  TComWpParam* getWpScaling(RefPicList e, int refIdx);
  const TComWpParam* getWpScaling(RefPicList e, int refIdx) const;
  // Every record not present, denominator 0, weight 1, offset 0.
  void resetWpScaling();
  // Derives w, o, shift and round of every record from the coded values.
  void prepareWeightedPrediction(const TComSPS* sps);

  // Weighted prediction in use by a P slice / weighted bi-prediction by a B slice: the PPS
  // allows it and the analysis kept a weight or an offset.
  bool getApplyWeightedPred() const { return m_applyWeightedPred; }
  // Stored apart from the weight table: resetWpScaling leaves this flag and the bi-prediction flag
  // unchanged.
  void setApplyWeightedPred(bool flag) { m_applyWeightedPred = flag; }
  bool getApplyWeightedBiPred() const { return m_applyWeightedBiPred; }
  void setApplyWeightedBiPred(bool flag) { m_applyWeightedBiPred = flag; }

  // Points to MAX_NUM_COMPONENT records indexed by component, owned by the slice.
  TComWpAcDcParam* getWpAcDcParam() { return m_weightACDCParam; }
  const TComWpAcDcParam* getWpAcDcParam() const { return m_weightACDCParam; }
  void clearWpAcDcParam();

  // Byte sizes of the substreams (entry points).
  void clearSubstreamSizes() { m_substreamSizes.clear(); }
  // The position in the list is the substream's index, so sizes have to be added in substream
  // order. After a clear, the next size added gets index 0.
  void addSubstreamSize(uint32_t size) { m_substreamSizes.push_back(size); }
  uint32_t getNumberOfSubstreamSizes() const { return static_cast<uint32_t>(m_substreamSizes.size()); }
  uint32_t getSubstreamSize(uint32_t idx) const
  {
    // An index equal to the count is already out of range, and on an empty list every index fails.
    TCOM_ASSERT(idx<getNumberOfSubstreamSizes());
    return m_substreamSizes[idx];
  }

  bool getCabacInitFlag() const { return m_cabacInitFlag; }
  void setCabacInitFlag(bool flag) { m_cabacInitFlag = flag; }
  bool getMvdL1ZeroFlag() const { return m_bLMvdL1Zero; }
  // When set, the list-1 motion vector difference of bi-predicted blocks is taken as zero and is
  // not coded.
  void setMvdL1ZeroFlag(bool flag) { m_bLMvdL1Zero = flag; }
  bool getTemporalLayerNonReferenceFlag() const { return m_temporalLayerNonReferenceFlag; }
  void setTemporalLayerNonReferenceFlag(bool flag) { m_temporalLayerNonReferenceFlag = flag; }
  bool getLFCrossSliceBoundaryFlag() const { return m_LFCrossSliceBoundaryFlag; }
  // Tells whether in-loop filtering may cross the boundary to a neighbouring slice.
  void setLFCrossSliceBoundaryFlag(bool flag) { m_LFCrossSliceBoundaryFlag = flag; }
  bool getEnableTMVPFlag() const { return m_enableTMVPFlag; }
  void setEnableTMVPFlag(bool flag) { m_enableTMVPFlag = flag; }
  // Slice type whose CABAC initialisation tables code this slice.
  SliceType getEncCABACTableIdx() const { return m_encCABACTableIdx; }
  // Kept apart from the slice type so that a P slice can start from the B tables, or a B slice
  // from the P tables, without changing what isInterP and isInterB report.
  void setEncCABACTableIdx(SliceType type) { m_encCABACTableIdx = type; }

  // BLA_W_LP .. CRA.
  bool getRapPicFlag() const;
  // BLA_W_LP .. the last reserved IRAP type (23).
  bool isIRAP() const;
  bool getIdrPicFlag() const;
  // Tests the slice type of this slice alone; an IRAP NAL unit type is a separate question
  // answered by isIRAP.
  bool isIntra() const { return m_eSliceType == I_SLICE; }
  bool isInterP() const { return m_eSliceType == P_SLICE; }
  bool isInterB() const { return m_eSliceType == B_SLICE; }

  // Reference lists and picture marking (TComSliceReferences.cpp).
  static void orderPicturesByPoc(TComPicList& rcListPic);
  // pocCRA and refreshPending are references to variables of the caller, which lets the refresh
  // state live on from one picture to the next.
  void markForRandomAccessRefresh(int& pocCRA, bool& refreshPending, TComPicList& rcListPic, bool efficientFieldIRAP);
  int findUnavailableRefPic(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet, int pocRandomAccess,
                            bool useRecoveryPoint);
  // Receives the wanted set as const, so the set it is given stays as it was.
  void buildExplicitRpsFromAvailable(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet, bool isIRAP,
                                     int pocRandomAccess, bool useRecoveryPoint, bool efficientFieldIRAP);
  void applyRpsMarking(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet);
  void assertLeadingPictureRules(TComPicList& rcListPic);
  bool qualifiesAsTsa(TComPicList& rcListPic);
  bool qualifiesAsStsa(TComPicList& rcListPic);
  void buildRefPicLists(TComPicList& rcListPic);
  void fillRefPocTable();
  void matchList1EntriesInList0();
  int countCurrentRefPics() const;
  // Static because it works on a whole picture and a slice index, not on the slice it might be
  // called through.
  static void verifyCollocatedRefIdx(uint32_t curSliceIdx, TComPic* pic);
  TComPic* xFindPicWithPoc(TComPicList& rcListPic, int poc);
  TComPic* xGetLongTermRefPic(TComPicList& rcListPic, int poc, bool msbKnown);
  // Takes the CRA POC and the associated IRAP type by reference, so the caller's variables, not
  // the members of this slice, are what it can update.
  void xCheckCraReferences(const TComReferencePictureSet* pReferencePictureSet, int& pocCRA, NalUnitType& associatedIRAPType,
                           TComPicList& rcListPic);

private:
  // Shared by the constructor and resetSliceState, so a new slice and a reset one start from the
  // same table.
  void xResetEqualRefTable();

  bool m_saoEnabledFlag[NUM_CHANNEL_TYPES] = {};
  // -1 until a PPS id has been set.
  int m_iPPSId = -1;
  bool m_picOutputFlag = true;
  int m_iPOC = 0;
  int m_iLastIDR = 0; // slice_pic_order_cnt_lsb is coded relative to it
  int m_iAssociatedIRAP = 0;
  // NAL_UNIT_NONE stands for no associated IRAP picture yet.
  NalUnitType m_iAssociatedIRAPType = NAL_UNIT_NONE;
  const TComReferencePictureSet* m_pRPS = nullptr; // not owned
  // Owned storage for a set coded in the slice header; it has an effect when m_pRPS points to it.
  TComReferencePictureSet m_localRPS;
  // Starts at 0, an index into the SPS list, and not at the -1 that marks the own set.
  int m_rpsIdx = 0;
  TComRefPicListModification m_refPicListModification;
  NalUnitType m_eNalUnitType = NAL_UNIT_CODED_SLICE_IDR_W_RADL;
  SliceType m_eSliceType = I_SLICE;
  int m_iSliceQp = 0;
  bool m_dependentSliceSegmentFlag = false;
  int m_iSliceQpBase = 0;
  bool m_chromaQpAdjEnabled = false;
  bool m_deblockingFilterDisable = false;
  bool m_deblockingFilterOverrideFlag = false;
  int m_deblockingFilterBetaOffsetDiv2 = 0;
  int m_deblockingFilterTcOffsetDiv2 = 0;
  int m_list1IdxToList0Idx[MAX_NUM_REF] = {}; // -1 after construction
  int m_aiNumRefIdx[NUM_REF_PIC_LIST_01] = {};
  bool m_bCheckLDC = false;
  int m_iSliceQpDelta = 0;
  int m_iSliceChromaQpDelta[MAX_NUM_COMPONENT] = {}; // entry 0 stays 0
  TComPic* m_apcRefPicList[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1] = {}; // not owned
  // Parallel to m_apcRefPicList: the same list and index describe the same entry here and in the
  // long-term marks, which is why all three have MAX_NUM_REF + 1 entries.
  int m_aiRefPOCList[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1] = {};
  bool m_bIsUsedAsLongTerm[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1] = {};
  bool m_bReferenced = false;
  const TComSPS* m_pcSPS = nullptr;
  const TComPPS* m_pcPPS = nullptr;
  TComPic* m_pcPic = nullptr;
  bool m_colFromL0Flag = true;
  bool m_noOutputPriorPicsFlag = false;
  bool m_noRaslOutputFlag = false;
  uint32_t m_colRefIdx = 0;
  // Stays 0 until resetSliceState or the setter gives a usable count.
  uint32_t m_maxNumMergeCand = 0;
  double m_lambdas[MAX_NUM_COMPONENT] = {};
  // The initialiser makes all pairs unequal; the constructor then sets the diagonal through
  // xResetEqualRefTable.
  bool m_bEqualRef[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_REF] = {};
  uint32_t m_uiTLayer = 0;
  int m_iDepth = 0;
  int m_sliceMode = 0;
  uint32_t m_sliceArgument = 0;
  uint32_t m_sliceCurStartCtuTsAddr = 0;
  uint32_t m_sliceCurEndCtuTsAddr = 0;
  uint32_t m_sliceIdx = 0;
  int m_sliceSegmentMode = 0;
  uint32_t m_sliceSegmentArgument = 0;
  uint32_t m_sliceSegmentCurStartCtuTsAddr = 0;
  uint32_t m_sliceSegmentCurEndCtuTsAddr = 0;
  bool m_nextSlice = false;
  bool m_nextSliceSegment = false;
  uint32_t m_sliceBits = 0;
  uint32_t m_sliceSegmentBits = 0;
  bool m_bFinalized = false;
  bool m_applyWeightedPred = false;
  bool m_applyWeightedBiPred = false;
  // Indexed by list, reference and component. One reference's components lie side by side, so
  // getWpScaling can hand out a single pointer for all of them.
  TComWpParam m_weightPredTable[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_COMPONENT];
  TComWpAcDcParam m_weightACDCParam[MAX_NUM_COMPONENT];
  // Emptied by resetSliceState and left alone by copySliceHeaderFrom, since the sizes belong to
  // the data of one segment.
  std::vector<uint32_t> m_substreamSizes;
  bool m_cabacInitFlag = false;
  bool m_bLMvdL1Zero = false;
  bool m_temporalLayerNonReferenceFlag = false;
  bool m_LFCrossSliceBoundaryFlag = false;
  // On by default, and switched on again by resetSliceState, so a caller that wants it off has to
  // clear it after each reset.
  bool m_enableTMVPFlag = true;
  SliceType m_encCABACTableIdx = I_SLICE;
};
