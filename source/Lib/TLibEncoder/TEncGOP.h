// Picture-group encoder: codes the pictures the encoder top has collected, in coding order.
// For each picture it chooses the NAL unit type and the reference picture set, has the slice
// encoder decide every slice, filters the reconstruction, assembles the access unit, prints
// the picture's log line and hands the reconstruction to the application. It also keeps the
// statistics of the end-of-run summary.
//
// In field coding each picture is one field; an IRAP field and its partner field may be coded
// in swapped order, and each frame gets an interlaced PSNR once both of its fields are coded.
// So far every picture is an intra picture: inter pictures come later (the configuration
// checks refuse their settings, and the steps that would need them assert).
#pragma once

#include "AccessUnitNalList.h"
#include "SEIwrite.h"
#include "TEncAnalyze.h"
#include "TEncSEI.h"

#include "TLibCommon/SEI.h"
#include "TLibCommon/TComPicList.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class TComLoopFilter;
class TComOutputBitstream;
class TComPPS;
class TComPic;
class TComPicYuv;
class TComSPS;
class TComSlice;
class TComVPS;
class TEncCavlc;
class TEncCfg;
class TEncRateCtrl;
class TEncEntropy;
class TEncSampleAdaptiveOffset;
class TEncSlice;
class TEncTop;
struct TEncGOPTestAccess;
struct TEncGOPDeblockingTestAccess;
struct TEncGOPSeiTestAccess;
struct TEncGOPFieldTestAccess;

// The IRAP field of a group to be coded before (swapForward) or after its partner field; set up
// once per group, irapGopIndex -1 when there is nothing to reorder.
struct FieldIrapSwap
{
  int irapGopIndex = -1;
  bool swapPending = false;
  bool swapForward = false;
};

// Bits and NAL units from the start of the access unit to the end of one decoding unit.
struct DecodingUnitTally
{
  int accumulatedBits = 0;
  int accumulatedNalUnits = 0;
};

class TEncGOP
{
public:
  TEncGOP() = default;
  virtual ~TEncGOP() = default;
  TEncGOP(const TEncGOP&) = delete;
  TEncGOP& operator=(const TEncGOP&) = delete;

  // Once, while the encoder top is configured.
  void bindEncoder(TEncTop* encTop);

  // Codes the numPicRcvd (at least 1) pictures received up to POC pocLast. One access unit per
  // coded picture is appended to accessUnits in coding order; reconOutList holds the
  // application's reconstruction buffers in output order. psnrColourConversion and
  // printFrameMSE only change the log line.
  void encodePictureGroup(int pocLast, int numPicRcvd, TComPicList& pictureList, std::list<TComPicYuv*>& reconOutList,
                          std::list<AccessUnitNalList>& accessUnits, bool isField, bool isTopFieldFirst,
                          ColourSpaceConversion psnrColourConversion, bool printFrameMSE);

  // The end-of-run summary tables, summary files and rate variation measure.
  void reportStatistics(uint32_t numAllPicCoded, bool isField, bool printMSEBasedSNR, bool printSequenceMSE,
                        const int bitDepths[NUM_CHANNEL_TYPES]);

  NalUnitType chooseNalUnitType(int pocCurr, int lastIdrPoc, bool isField) const;

  const TEncAnalyze& getAnalyzeAll() const { return m_gcAnalyzeAll; }
  const TEncAnalyze& getAnalyzeI() const { return m_gcAnalyzeI; }
  const TEncAnalyze& getAnalyzeP() const { return m_gcAnalyzeP; }
  const TEncAnalyze& getAnalyzeB() const { return m_gcAnalyzeB; }
  const TEncAnalyze& getAnalyzeInterlaced() const { return m_gcAnalyzeInterlaced; }

private:
  friend struct TEncGOPTestAccess;
  friend struct TEncGOPDeblockingTestAccess;
  friend struct TEncGOPSeiTestAccess;
  friend struct TEncGOPFieldTestAccess;

  // Picture loop (TEncGOP.cpp)
  void xSetGroupSize(int pocLast, int numPicRcvd, bool isField);
  void xFindPictureForPOC(int pocCurr, int timeOffset, int numPicRcvd, TComPicList& pictureList,
                          std::list<TComPicYuv*>& reconOutList, TComPic*& pic, TComPicYuv*& reconOut) const;
  // Slice 0 is set up; the further slice segments are appended while the CTUs are decided.
  void xDecideSlices(TComPic* pic);
  // Pre-deblocking SAO statistics and deblocking.
  void xFilterPicture(TComPic* pic);
  // Deblocking parameters of the first numSliceSegments slices from the blockiness of the
  // unfiltered luma (TEncGOPDeblocking.cpp): an override with stronger offsets for a blocky
  // picture, else the PPS settings.
  static void xTuneDeblockingFromMetric(TComPic* pic, uint32_t numSliceSegments);
  // SAO parameters of every CTU and the slice enables; filters the reconstruction.
  void xDecidePictureSao(TComPic* pic);

  // NAL unit type and reference set-up of slice 0 (TEncGOPPictureType.cpp)
  void xSetUpReferences(TComSlice* slice, TComPicList& pictureList, int pocCurr, int gopIndex);
  // TSA or STSA for a picture above sub-layer 0 that may serve as a switching point.
  void xPromoteToSwitchingPoint(TComSlice* slice, TComPicList& pictureList, int gopIndex) const;
  void xOrderLongTermPictures(TComSlice* slice, TComPicList& pictureList) const;
  // 1: a B slice takes its collocated picture from list 1, 0: from list 0.
  int xDecideCollocatedFromL0(int gopIndex, int gopSize) const;

  // Access-unit assembly (TEncGOPAccessUnit.cpp); each writer returns the bits it appended.
  uint32_t xWriteVPSNalUnit(AccessUnitNalList& accessUnit, const TComVPS* vps);
  uint32_t xWriteSPSNalUnit(AccessUnitNalList& accessUnit, const TComSPS* sps);
  uint32_t xWritePPSNalUnit(AccessUnitNalList& accessUnit, const TComPPS* pps);
  uint32_t xWriteParameterSetNalUnits(AccessUnitNalList& accessUnit, const TComVPS* vps, const TComSPS* sps,
                                      const TComPPS* pps);
  void xWriteAUDNalUnit(AccessUnitNalList& accessUnit, const TComSlice* slice);
  // One NAL unit of the given type per message, in list order, inserted before position.
  void xWriteSEIsInSeparateNalUnits(NalUnitType nalUnitType, const SEIMessageList& messages,
                                    AccessUnitNalList& accessUnit, AccessUnitNalList::iterator& position,
                                    int temporalId, const TComSPS& sps);
  // All messages in one prefix SEI NAL unit (none for an empty list), inserted before position.
  void xWriteSEIsInOneNalUnit(const SEIMessageList& messages, AccessUnitNalList& accessUnit,
                              AccessUnitNalList::iterator& position, int temporalId, const TComSPS& sps);
  // The picture's leading SEI messages before its slices are written (with the sequence-start
  // ones on the first picture); nested receives the copies scalable nesting will wrap.
  void xCreateLeadingSEIs(SEIMessageList& leading, SEIMessageList& nested, TComSlice* slice, int gopIndex,
                          bool sequenceStart);
  void xCreateSequenceStartSEIs(SEIMessageList& leading, const TComSPS* sps, const TComPPS* pps);
  void xCreatePictureSEIs(int gopIndex, SEIMessageList& leading, SEIMessageList& nested, TComSlice* slice);
  // Active parameter sets, buffering period, picture timing and the first decoding-unit info
  // each in one NAL unit, then every scalable nesting and every other message in its own. A
  // real write deletes the messages and empties leading; a test write changes no list.
  void xWriteLeadingSEIsInOrder(SEIMessageList& leading, SEIMessageList& duInfo, AccessUnitNalList& accessUnit,
                                int temporalId, const TComSPS& sps, bool testWrite);

  // HRD timing SEI messages (TEncGOPHrd.cpp), after the slices and the picture hash are written.
  // Adds picture timing and decoding-unit info to the lists, wraps the nested messages and
  // writes every leading SEI message and the decoding-unit info before its decoding unit.
  // lastSlice is the picture's last slice; irapGopIndex the field IRAP's GOP index, else 0.
  void xWriteTimingAndLeadingSEIs(AccessUnitNalList& accessUnit, SEIMessageList& leading, SEIMessageList& nested,
                                  TComSlice* lastSlice, bool isField, int irapGopIndex);
  void xCreatePictureTimingAndDUInfoSEIs(int irapGopIndex, SEIMessageList& leading, SEIMessageList& nested,
                                         SEIMessageList& duInfo, const TComSlice* slice, bool isField,
                                         const std::vector<DecodingUnitTally>& tallies);
  void xWrapInScalableNesting(SEIMessageList& leading, SEIMessageList& nested) const;
  // Measures the leading SEI NAL units in a test write, corrects the tallies and the picture
  // timing's decoding-unit fields, then writes them into the access unit.
  void xWriteLeadingSEIs(SEIMessageList& leading, SEIMessageList& duInfo, AccessUnitNalList& accessUnit, int temporalId,
                         const TComSPS& sps, std::vector<DecodingUnitTally>& tallies);
  void xWriteDecodingUnitInfoSEIs(SEIMessageList& duInfo, AccessUnitNalList& accessUnit, int temporalId,
                                  const TComSPS& sps, const std::vector<DecodingUnitTally>& tallies);
  void xAccumulateDecodingUnitSizes(const AccessUnitNalList& scratchAccessUnit,
                                    std::vector<DecodingUnitTally>& tallies) const;
  // Decoding-unit NAL counts and CPB removal delays (ticks of the sub-picture clock) from the
  // tallies; nothing without sub-picture CPB parameters.
  static void xSetPictureTimingDUFields(SEIPictureTiming& pictureTiming, const std::vector<DecodingUnitTally>& tallies,
                                        const TComSPS& sps, int targetBitrate);
  static void xNumberDecodingUnitInfoSEIs(SEIMessageList& duInfo, const SEIPictureTiming& pictureTiming);
  // Suffix SEI NAL units at the end of the access unit; the messages are deleted afterwards.
  void xWriteTrailingSEIs(SEIMessageList& trailing, AccessUnitNalList& accessUnit, int temporalId, const TComSPS& sps);
  // Writes every slice segment of the picture into its own NAL unit at the end of the access
  // unit and accumulates the header bits, the access unit's total bits, the bins and the VCL
  // bytes.
  void xWriteSlices(TComPic* pic, AccessUnitNalList& accessUnit, std::vector<TComOutputBitstream>& substreams,
                    TComOutputBitstream& redirect, uint32_t& headerBits, uint32_t& totalBits, uint32_t& binCount,
                    uint32_t& vclBytes);
  void xAttachSliceDataToNalUnit(TComOutputBitstream& nalPayload, TComOutputBitstream& redirect);
  // cabac_zero_words (H.265 7.4.3.11 bin-to-byte limit) appended to the last slice NAL unit.
  void xAppendCabacZeroWords(const TComSlice* slice, const TComPic* pic, uint32_t binCount, uint32_t vclBytes,
                             NALUnitEBSP& lastNalUnit, bool paddingEnabled) const;
  // Fills the decoded picture hash, appends it as a suffix SEI and returns the log text.
  std::string xWriteDecodedPictureHash(TComPic* pic, AccessUnitNalList& accessUnit);

  // Picture level of rate control (TEncGOPRateCtrl.cpp): before the slice decisions, the
  // picture's target bits, QP and lambda into slice 0; lambda and estimatedBits are kept for
  // the update after the picture, which prints the CPB state when CPB saturation is on.
  void xStartPictureRateControl(TComPic* pic, int gopIndex, double& lambda, int& estimatedBits);
  void xUpdateRateControl(const TComPic* pic, double lambda, int estimatedBits, uint32_t headerBits,
                          uint32_t totalBits);

  // PSNR, log line and summary (TEncGOPMeasure.cpp)
  // The picture's own values, then in field coding the interlaced frame once both fields of
  // the frame are coded (the partner found in pictureList, still holding its reconstruction).
  void xMeasurePicture(bool isField, bool isTopFieldFirst, TComPic* pic, const AccessUnitNalList& accessUnit,
                       TComPicList& pictureList, double encodingTime, ColourSpaceConversion psnrColourConversion,
                       bool printFrameMSE);
  // PSNR and MSE of the frame interleaved from two fields (first = the earlier field in display
  // order), accumulated without bits and printed after the second field's values.
  void xComputeInterlacedPSNRAndLog(TComPic* firstField, TComPic* secondField, const TComPicYuv* firstRecon,
                                    const TComPicYuv* secondRecon, ColourSpaceConversion psnrColourConversion,
                                    bool printFrameMSE);
  void xComputePSNRAndLog(TComPic* pic, const TComPicYuv* recon, const AccessUnitNalList& accessUnit,
                          double encodingTime, ColourSpaceConversion psnrColourConversion, bool printFrameMSE);
  void xPrintHashText(const std::string& digestText) const;
  double xComputeRVM() const;

  // Field IRAP reordering (TEncGOPField.cpp), only with EfficientFieldIRAPEnabled.
  FieldIrapSwap xLocateFieldIRAP(bool isField, int gopSize, int pocLast, int numPicRcvd, int lastIdrPoc) const;
  // The GOP entry coded at loop step gopIndex, and back to the loop step at its end.
  static int xMapFieldGOPIndex(const FieldIrapSwap& swap, int gopIndex);
  static int xRestoreFieldGOPIndex(FieldIrapSwap& swap, int gopIndex);

  TEncAnalyze m_gcAnalyzeAll;
  TEncAnalyze m_gcAnalyzeI;
  TEncAnalyze m_gcAnalyzeP;
  TEncAnalyze m_gcAnalyzeB;
  TEncAnalyze m_gcAnalyzeInterlaced; // frames of two fields, no bits
  int m_iLastIdrPoc = 0;
  int m_iGopSize = 0;
  int m_iNumPicCoded = 0;
  TEncTop* m_pcEncTop = nullptr;
  const TEncCfg* m_pcCfg = nullptr; // the encoder top, seen as its configuration
  TEncSlice* m_pcSliceEncoder = nullptr;
  TEncEntropy* m_pcEntropyCoder = nullptr;
  TEncCavlc* m_pcCavlcCoder = nullptr;
  TComLoopFilter* m_pcLoopFilter = nullptr;
  SEIWriter m_seiWriter;
  TEncSampleAdaptiveOffset* m_pcSAO = nullptr;
  TEncRateCtrl* m_pcRateCtrl = nullptr;
  bool m_bSeqStart = true; // the parameter sets are still to be written
  bool m_bCraRefreshPending = false;
  int m_iCraPoc = 0;
  NalUnitType m_lastIrapType = NAL_UNIT_CODED_SLICE_IDR_N_LP;
  int m_lastIrapPoc = 0;
  // Access-unit bits of every coded picture, SEI NAL units excluded.
  std::vector<int> m_auBitsPerPicture;
  uint32_t m_lastBufferingPeriodPicture = 0; // m_numPicturesCodedTotal at the last buffering period
  uint32_t m_numPicturesCodedTotal = 0;
  bool m_bBufferingPeriodInAu = false;
  // One per slice NAL unit of the current picture, gathered while the slices are written.
  std::vector<DecodingUnitTally> m_duTallies;
  SEIEncoder m_seiEncoder;
};
