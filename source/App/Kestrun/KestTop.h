// The application object: the parsed configuration with the encoder, the two raw YUV files and
// the reconstruction buffers, and the encode loop that drives them.
#pragma once

#include "KestCfg.h"

#include "TLibEncoder/AccessUnitNalList.h"
#include "TLibEncoder/TEncTop.h"
#include "TLibVideoIO/TVideoIOYuv.h"

#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class KestTop : public KestCfg
{
public:
  KestTop() = default;
  ~KestTop() override;
  KestTop(const KestTop&) = delete;
  KestTop& operator=(const KestTop&) = delete;

  // The whole encode. Every file error ends the process with status 1; the bitstream file is
  // created (or truncated) only once the YUV files are open and the first read has not failed.
  void runEncoding();
  // Ends the process with status 1 when a regular file this run writes (bitstream,
  // reconstruction, summaries, feature dump) is the input file itself or another of them (same
  // name, or same device and inode); before anything is opened for writing.
  void refuseOutputsNamingTheInput() const;
  // The files the run writes, by role ("bitstream", ...); unset ones left out.
  std::vector<std::pair<std::string, std::string>> outputFiles() const;

protected:
  void copyConfigurationToEncoder();
  void openFilesAndCreateEncoder();
  void closeFilesAndDestroyEncoder();
  TComPicYuv* getReconstructionBuffer();
  void deleteReconstructionBuffers();
  // Writes the reconstructions and access units of the numEncoded pictures coded last; in field
  // coding the reconstructions are written as frames, two fields each.
  void writeOutputs(std::ostream& bitstream, int numEncoded, const std::list<AccessUnitNalList>& accessUnits);
  // Writes one access unit as a byte stream and counts its bytes.
  void writeAccessUnit(std::ostream& bitstream, const AccessUnitNalList& accessUnit);
  // Hands both outputs to the system after each coded batch, so that a signal keeps every picture
  // counted as written.
  void xFlushOutputs(std::ostream& bitstream);
  void accumulateRateStatistics(const AccessUnitNalList& accessUnit, const std::vector<uint32_t>& sizes);
  void reportRateSummary() const;
  void showChromaFormats() const;

  TEncTop m_cEncoder;
  TVideoIOYuv m_cInputYuvFile;
  TVideoIOYuv m_cReconYuvFile;
  std::list<TComPicYuv*> m_cReconBufferList; // output order, at most GOPSize buffers, oldest first
  int m_iFramesReceived = 0;
  uint32_t m_uiEssentialBytes = 0; // slices and parameter sets, start codes included
  uint32_t m_uiTotalBytes = 0;     // every NAL unit, start codes included
};

// True when both names lead to the same existing file (same device and inode).
bool isSameFile(const std::string& first, const std::string& second);
