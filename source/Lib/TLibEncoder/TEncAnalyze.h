// Accumulated PSNR, MSE and bits of a class of pictures, and the summary table and file line
// printed from them at the end of a run.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <string>

class TEncAnalyze
{
public:
  virtual ~TEncAnalyze() = default;

  void reset() { *this = TEncAnalyze(); }
  void accumulate(const double psnr[MAX_NUM_COMPONENT], double bits, const double mse[MAX_NUM_COMPONENT]);

  double getBits() const { return m_dAddBits; }
  void setBits(double bits) { m_dAddBits = bits; }
  uint32_t getNumPic() const { return m_uiNumPic; }
  void setFrmRate(double frameRate) { m_dFrmRate = frameRate; }
  double getFrmRate() const { return m_dFrmRate; }
  double getPsnr(ColourComponent compID) const { return m_dPSNRSum[compID]; }
  void addPsnr(ColourComponent compID, double psnr) { m_dPSNRSum[compID] += psnr; }

  // YUV values weighted by the samples of each component (4:2:0 counts chroma a quarter).
  void computeCombinedPSNR(ChromaFormatIdc chFmt, double& psnrYUV, double& mseYUV,
                           const int bitDepths[NUM_CHANNEL_TYPES]) const;
  // Exits with status 1 on a chroma format it cannot print.
  void printTable(char delim, ChromaFormatIdc chFmt, bool printMSEBasedSNR, bool printSequenceMSE,
                  const int bitDepths[NUM_CHANNEL_TYPES]) const;
  // Appends one line; a file that cannot be opened gets none.
  void appendToSummaryFile(ChromaFormatIdc chFmt, bool printSequenceMSE, const int bitDepths[NUM_CHANNEL_TYPES],
                           const std::string& fileName) const;

private:
  double xBitrate() const { return m_dAddBits * m_dFrmRate / 1000.0 / m_uiNumPic; }
  double xMseBasedPsnr(ColourComponent compID, const int bitDepths[NUM_CHANNEL_TYPES]) const;

  double m_dPSNRSum[MAX_NUM_COMPONENT] = {};
  double m_dAddBits = 0.0;
  uint32_t m_uiNumPic = 0;
  double m_dFrmRate = 0.0; // set before printing
  double m_MSEyuvframe[MAX_NUM_COMPONENT] = {};
};
