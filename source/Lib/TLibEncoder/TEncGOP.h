// Picture-group encoder: codes the pictures the encoder top has collected, in coding order.
// For each picture it chooses the NAL unit type and the reference picture set, has the slice
// encoder decide every slice, filters the reconstruction, assembles the access unit, prints
// the picture's log line and hands the reconstruction to the application. It also keeps the
// statistics of the end-of-run summary.
//
// So far every picture is an intra picture: inter pictures and field coding come later (the
// configuration checks refuse their settings, and the steps that would need them assert).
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

private:
  friend struct TEncGOPTestAccess;
  friend struct TEncGOPDeblockingTestAccess;
  friend struct TEncGOPSeiTestAccess;

  // Picture loop (TEncGOP.cpp)
  void xSetGroupSize(int pocLast, int numPicRcvd, bool isField);
  void xFindPictureForPOC(int pocCurr, int timeOffset, int numPicRcvd, bool isField, TComPicList& pictureList,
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
  // Creates the picture's leading SEI messages (with the sequence-start ones on the first
  // picture) and writes them after the access unit delimiter and parameter sets.
  void xWritePictureLeadingSEIs(AccessUnitNalList& accessUnit, TComSlice* slice, int gopIndex, bool sequenceStart);
  void xCreateSequenceStartSEIs(SEIMessageList& leading, const TComSPS* sps, const TComPPS* pps);
  void xCreatePictureSEIs(int gopIndex, SEIMessageList& leading, TComSlice* slice);
  // Active parameter sets, buffering period and picture timing each in one NAL unit, then every
  // scalable nesting and every other message in its own; the messages are deleted afterwards.
  void xWriteLeadingSEIsInOrder(SEIMessageList& leading, AccessUnitNalList& accessUnit, int temporalId,
                                const TComSPS& sps);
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
  void xMeasurePicture(bool isField, TComPic* pic, const AccessUnitNalList& accessUnit, double encodingTime,
                       ColourSpaceConversion psnrColourConversion, bool printFrameMSE);
  void xComputePSNRAndLog(TComPic* pic, const TComPicYuv* recon, const AccessUnitNalList& accessUnit,
                          double encodingTime, ColourSpaceConversion psnrColourConversion, bool printFrameMSE);
  void xPrintHashText(const std::string& digestText) const;
  double xComputeRVM() const;

  TEncAnalyze m_gcAnalyzeAll;
  TEncAnalyze m_gcAnalyzeI;
  TEncAnalyze m_gcAnalyzeP;
  TEncAnalyze m_gcAnalyzeB;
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
  SEIEncoder m_seiEncoder;
};
