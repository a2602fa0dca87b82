// The R-lambda rate controller: the sequence level for the whole run, a GOP level while one
// group of pictures is coded, the picture level of the picture being coded, the recently coded
// pictures whose results steer the next ones, and a CPB fullness model.
#pragma once

#include "GOPEntry.h"
#include "TEncRateCtrlGOP.h"
#include "TEncRateCtrlPic.h"
#include "TEncRateCtrlSeq.h"

#include <cstdint>
#include <memory>
#include <span>

class TEncRateCtrl
{
public:
  // gopList holds at least gopSize entries.
  void setUp(int totalFrames, int targetBitrate, int frameRate, int gopSize, int picWidth, int picHeight, int ctuWidth,
             int ctuHeight, int keepHierBits, bool useCtuSeparateModel, std::span<const GOPEntry> gopList);
  // CPB of cpbSize bits filled at bitRate bits per second; prints the model.
  void setUpBufferModel(uint32_t cpbSize, uint32_t bitRate, int frameRate, double initialCpbFullness);
  void startGOP(int numPic);
  void endGOP();
  void startPicture(int frameLevel);
  // Moves the current picture into the list of recent pictures (at most 33 kept).
  void addPictureToList();
  // 1, 0 when the CPB overflows, -1 when it underflowed before the refill.
  int updateBufferFullness(int actualBits);
  // The CPB bounds on a picture's estimated bits: at most 90% full after the refill, at least
  // 10% full after the picture; with underflowFloor at least 200 bits in the latter case.
  int clipTargetBitsToCpb(int estimatedBits, bool underflowFloor) const;
  void release();

  TEncRateCtrlSeq* getRCSeq() const;
  TEncRateCtrlGOP* getRCGOP() const;
  TEncRateCtrlPic* getRCPic() const;
  const TEncRateCtrlPicList& getPicList() const { return m_listRCPictures; }
  bool getCpbSaturationEnabled() const { return m_cpbSaturationEnabled; }
  int64_t getCpbState() const { return m_cpbState; }
  int getCpbSize() const { return m_cpbSize; }
  int getBufferingRate() const { return m_bufferingRate; }

private:
  std::unique_ptr<TEncRateCtrlSeq> m_encRCSeq;
  std::unique_ptr<TEncRateCtrlGOP> m_encRCGOP;
  std::unique_ptr<TEncRateCtrlPic> m_pendingRCPic; // the current picture until it is listed
  TEncRateCtrlPic* m_encRCPic = nullptr;
  TEncRateCtrlPicList m_listRCPictures;
  bool m_cpbSaturationEnabled = false;
  int64_t m_cpbState = 0;  // bits; refills beyond the CPB size are kept
  int m_cpbSize = 0;       // bits
  int m_bufferingRate = 0; // bits per picture
};
