// The encoder's one object: the configuration record and every coding object, the parameter
// sets and the per-depth CABAC coder states through which the coding objects reach each other.
#pragma once

#include "TEncBinCoderCABAC.h"
#include "TEncBinCoderCABACCounter.h"
#include "TEncCavlc.h"
#include "TEncCfg.h"
#include "TEncCu.h"
#include "TEncEntropy.h"
#include "TEncGOP.h"
#include "TEncPreanalyzer.h"
#include "TEncRateCtrl.h"
#include "TEncSampleAdaptiveOffset.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncSlice.h"

#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComTrQuant.h"

#include <array>
#include <memory>
#include <vector>

class TEncTop : public TEncCfg
{
public:
  // Builds the process-wide CABAC state-transition table.
  TEncTop();
  ~TEncTop() override;
  TEncTop(const TEncTop&) = delete;
  TEncTop& operator=(const TEncTop&) = delete;

  // Builds the process-wide scan and CTU tables and creates the coding objects whose sizes
  // depend on the configuration, with six coder states per CU depth.
  void allocateTools();
  // Binds the coding objects to each other and to the settings; after allocateTools, once the
  // parameter sets are filled.
  void initCodingObjects();
  // Releases what allocateTools made; safe to call twice.
  void freeTools();

  TEncSearch* getPredSearch() { return &m_cSearch; }
  TComTrQuant* getTrQuant() { return &m_cTrQuant; }
  TComLoopFilter* getLoopFilter() { return &m_cLoopFilter; }
  TEncSampleAdaptiveOffset* getSAO() { return &m_cEncSAO; }
  TEncEntropy* getEntropyCoder() { return &m_cEntropyCoder; }
  TEncCavlc* getCavlcCoder() { return &m_cCavlcCoder; }
  TEncSbac* getSbacCoder() { return &m_cSbacCoder; }
  TEncBinCABAC* getBinCABAC() { return &m_cBinCoderCABAC; }
  TEncSlice* getSliceEncoder() { return &m_cSliceEncoder; }
  TEncCu* getCuEncoder() { return &m_cCuEncoder; }
  TComSPS* getSPS() { return &m_cSPS; }
  TComPPS* getPPS() { return &m_cPPS; }
  TComRdCost* getRdCost() { return &m_cRdCost; }
  // One row of CoderStateSlot states per CU depth 0 .. MaxTotalCUDepth.
  CoderStateRow* getRdCoderStates() { return m_rdCoderStates.data(); }
  TEncSbac* getRdGoOnCoder() { return &m_rdGoOnCoder; }
  TEncRateCtrl* getRateCtrl() { return &m_cRateCtrl; }

  // Reference picture set list (TEncTopRps.cpp)
  // Fills the SPS's list: one set per GOP entry and extra entry, then a spare set used by the
  // second field of the first frame (empty without field coding). Called once while the
  // encoder is configured.
  void xBuildRPSList(bool isFieldCoding);
  // Selects the slice's set from the SPS list for the picture at poc with GOP entry gopIndex.
  void assignRPSToSlice(TComSlice* slice, int poc, int gopIndex) const;
  // The index assignRPSToSlice would choose for a frame picture.
  int findRPSIndex(int poc, int gopIndex) const;

  // Parameter-set set-up (TEncTopParameterSets.cpp)
  // The records follow from the configuration alone.
  static void setUpSPS(const TEncCfg& cfg, TComSPS& sps);
  // The configuration's VPS takes the SPS's profile, tier and level; one layer set, no timing.
  static void setUpVPS(TEncCfg& cfg, const TComSPS& sps);
  static void setUpPPS(const TEncCfg& cfg, TComPPS& pps);
  static void setUpPPSTiles(const TEncCfg& cfg, TComPPS& pps);
  // Scaling lists of the SPS and PPS and the matching quantiser tables; after setUpSPS.
  static void setUpScalingLists(const TEncCfg& cfg, TComSPS& sps, TComPPS& pps, TComTrQuant& trQuant);
  // Ends the process with status 1 when the tile grid does not fit the picture.
  static void checkTileLayout(const TEncCfg& cfg);
  // Most frequent number of active references over the GOP entries, the smaller on ties.
  static int defaultActiveReferenceCount(const TEncCfg& cfg);

  // Frame path and picture list (TEncTopFrame.cpp)
  // Fills the parameter sets and binds the coding objects; after allocateTools.
  void configureEncoder(bool isFieldCoding);
  // Queues the input picture (none when flushing) and codes the collected group once it is
  // complete: at the first picture, at GOPSize pictures, or at the flush. numEncoded receives
  // the number of pictures coded by this call; their access units are appended to accessUnits
  // and their reconstructions written into reconList (output order).
  void encodePictures(bool flush, TComPicYuv* pcPicYuvOrg, TComPicYuv* pcPicYuvTrueOrg, ColourSpaceConversion snrCSC,
                      std::list<TComPicYuv*>& reconList, std::list<AccessUnitNalList>& accessUnits, int& numEncoded);
  // Field path (TEncTopField.cpp): as encodePictures for one interlaced frame, coded as two
  // field pictures in the order isTff gives. The pictures of a group are coded once GOPSize
  // fields are waiting, at each field of the first frame, and at the flush. The reconstruction
  // list gains a second buffer per frame (GOPSize + 1 buffers at most, the oldest recycled).
  void encodeFieldPictures(bool flush, TComPicYuv* pcPicYuvOrg, TComPicYuv* pcPicYuvTrueOrg,
                           ColourSpaceConversion snrCSC, std::list<TComPicYuv*>& reconList,
                           std::list<AccessUnitNalList>& accessUnits, int& numEncoded, bool isTff);
  // Copies the frameHeight / 2 rows of one field (the even frame rows for the top field, the
  // odd ones for the bottom field), width samples each, from a frame plane into a field plane.
  static void separateFieldLines(const Sample* frame, int frameStride, Sample* field, int fieldStride, int width,
                                 int frameHeight, bool isTop);
  // Destroys every picture of the picture list.
  void releasePictureList();
  uint32_t getNumAllPicCoded() const { return m_uiNumAllPicCoded; }
  TComPicList* getListPic() { return &m_cListPic; }
  TEncGOP* getGOPEncoder() { return &m_cGOPEncoder; }

private:
  friend struct TEncTopTestAccess;

  // Frame path and picture list (TEncTopFrame.cpp)
  // A picture for the next POC, marked referenced until it is coded: a new one (a TEncPic with
  // one activity layer per QP depth when adaptive QP is on) until the list holds GOPSize + 2 +
  // the largest DPB size, then the first unreferenced one in POC order, or a new one when every
  // picture is still referenced.
  void xTakePictureBuffer(TComPic*& rpcPic);
  // Every plane of the field picture from the matching rows of the frame.
  static void xSeparateFields(const TComPicYuv& frame, TComPicYuv& field, bool isTop);
  void xAddFieldReconstructionBuffer(std::list<TComPicYuv*>& reconList) const;
  int m_iPOCLast = -1;
  int m_iNumPicRcvd = 0;
  uint32_t m_uiNumAllPicCoded = 0;
  TComPicList m_cListPic; // owns its pictures
  TEncGOP m_cGOPEncoder;
  TEncPreanalyzer m_cPreanalyzer;

  TComKernelTable m_cKernelTable; // sample loops of every coding object below, at the CPU's level
  TEncSearch m_cSearch;
  TComTrQuant m_cTrQuant;
  TComLoopFilter m_cLoopFilter;
  TEncSampleAdaptiveOffset m_cEncSAO;
  TEncEntropy m_cEntropyCoder;
  TEncCavlc m_cCavlcCoder;
  TEncSbac m_cSbacCoder;
  TEncBinCABAC m_cBinCoderCABAC;
  TEncSlice m_cSliceEncoder;
  TEncCu m_cCuEncoder;
  TComSPS m_cSPS;
  TComPPS m_cPPS;
  TComRdCost m_cRdCost;
  std::vector<CoderStateRow> m_rdCoderStates;
  TEncSbac m_rdGoOnCoder;
  // Owners of the per-depth states and their counting engines, row by row.
  std::vector<std::array<std::unique_ptr<TEncSbac>, NUM_CODER_STATE_SLOTS>> m_rdCoderStateStore;
  std::vector<std::array<std::unique_ptr<TEncBinCABACCounter>, NUM_CODER_STATE_SLOTS>> m_rdBinCounters;
  TEncBinCABACCounter m_rdGoOnBinCounter;
  TEncRateCtrl m_cRateCtrl; // set up only with RateControl
  bool m_toolsAllocated = false;
};
