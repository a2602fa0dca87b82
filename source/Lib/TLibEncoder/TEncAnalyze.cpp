/*
 * Sums per-picture PSNR, MSE and bits, and turns them into averages when a report is printed or
 * appended to a file. accumulate adds one picture and raises the count that each average divides
 * by, so reports belong after at least one picture, with the frame rate set for the bitrate. Both
 * reports take their YUV figures from computeCombinedPSNR, which works from the MSE sums and not
 * from the PSNR sums.
 */
#include "TEncAnalyze.h"

#include "TLibCommon/CommonDef.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Reported where the MSE is zero, since the PSNR formula would divide by it.
constexpr double LOSSLESS_PSNR = 999.99;

[[noreturn]] void unknownFormat()
{
  std::fprintf(stderr, "Unknown format during print out\n");
  std::exit(EXIT_FAILURE);
}

bool isPrintableFormat(ChromaFormatIdc chFmt)
{
  return chFmt >= CHROMA_400 && chFmt <= CHROMA_444;
}
} // namespace

void TEncAnalyze::accumulate(const double psnr[MAX_NUM_COMPONENT], double bits, const double mse[MAX_NUM_COMPONENT])
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_dPSNRSum[c] += psnr[c];
    m_MSEyuvframe[c] += mse[c];
  }
  m_dAddBits += bits;
  m_uiNumPic++;
}

void TEncAnalyze::computeCombinedPSNR(ChromaFormatIdc chFmt, double& psnrYUV, double& mseYUV,
                                      const int bitDepths[NUM_CHANNEL_TYPES]) const
{
  const int maxBitDepth = std::max(bitDepths[CHANNEL_LUMA], bitDepths[CHANNEL_CHROMA]);
  // The peak is 255 scaled to the larger bit depth, 1020 for 10 bits, not 1023. Depths must be at
  // least 8 for a valid shift; at 16 bits the square, 65280 * 65280, still fits in 32 bits.
  const uint32_t maxval = 255u << (maxBitDepth - 8);
  const uint32_t maxvalSquared = maxval * maxval;
  double sumWeights = 0.0;
  double weightedMse = 0.0;
  for (uint32_t c = 0; c < validComponentCount(chFmt); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const int bitDepth = bitDepths[toChannelKind(comp)];
    // Luma weighs 4; each halving of a chroma dimension halves its weight, giving 4, 1, 1 for
    // 4:2:0 and 4, 2, 2 for 4:2:2.
    const double weight = double(4 >> (componentScaleX(comp, chFmt) + componentScaleY(comp, chFmt)));
    // Brings the MSE to the scale of the larger depth before mixing: with 10-bit luma and 8-bit
    // chroma, the chroma MSE is multiplied by 16, the square of the sample factor 4.
    const double channelMse = m_MSEyuvframe[c] * double(1 << (2 * (maxBitDepth - bitDepth))) / double(m_uiNumPic);
    weightedMse += weight * channelMse;
    sumWeights += weight;
  }
  mseYUV = weightedMse / sumWeights;
  psnrYUV = mseYUV == 0 ? LOSSLESS_PSNR : 10.0 * std::log10(double(maxvalSquared) / mseYUV);
}

double TEncAnalyze::xMseBasedPsnr(ColourComponent compID, const int bitDepths[NUM_CHANNEL_TYPES]) const
{
  if (m_uiNumPic == 0)
    return 0 * (m_dFrmRate / 1000.0 / m_uiNumPic);
  if (m_MSEyuvframe[compID] == 0)
    return LOSSLESS_PSNR;
  // Uses the component's own bit depth, unlike the combined figure, because nothing is mixed here.
  const double maxval = double(255 << (bitDepths[toChannelKind(compID)] - 8));
  // PSNR of the mean MSE, which differs from the mean of the PSNRs: 8-bit pictures at 40 and 30 dB
  // average 35 dB, but their mean MSE gives about 32.6 dB.
  return 10.0 * std::log10(maxval * maxval / (m_MSEyuvframe[compID] / m_uiNumPic));
}

void TEncAnalyze::printTable(char delim, ChromaFormatIdc chFmt, bool printMSEBasedSNR, bool printSequenceMSE,
                             const int bitDepths[NUM_CHANNEL_TYPES]) const
{
  if (!isPrintableFormat(chFmt))
    unknownFormat();
  const double n = m_uiNumPic;
  // In kbit/s: 1,000,000 bits over 25 pictures at 50 pictures per second give 2000.
  const double bitrate = xBitrate();
  // Null means that MSE columns follow and end the row themselves; otherwise this newline ends it.
  const char* mseEnd = printSequenceMSE ? nullptr : "\n";
  if (chFmt == CHROMA_400)
  {
    const char* header = "\tTotal Frames |   Bitrate     Y-PSNR";
    // The nine blanks match the width of the row labels, so the tab after them lines the columns
    // up.
    std::printf(printMSEBasedSNR ? "         %s" : "%s", header);
    std::printf(printSequenceMSE ? "    Y-MSE\n" : "\n");
    std::printf(printMSEBasedSNR ? "Average: \t %8d    %c %12.4lf  %8.4lf" : "\t %8d    %c %12.4lf  %8.4lf",
                int(m_uiNumPic), delim, bitrate, m_dPSNRSum[COMPONENT_Y] / n);
    if (mseEnd)
      std::printf("%s", mseEnd);
    else
      std::printf("  %8.4lf\n", m_MSEyuvframe[COMPONENT_Y] / n);
    if (printMSEBasedSNR)
      std::printf("From MSE:\t %8d    %c %12.4lf  %8.4lf\n", int(m_uiNumPic), delim, bitrate,
                  xMseBasedPsnr(COMPONENT_Y, bitDepths));
    return;
  }
  double psnrYUV = LOSSLESS_PSNR;
  double mseYUV = 0.0;
  computeCombinedPSNR(chFmt, psnrYUV, mseYUV, bitDepths);
  const char* header = "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR ";
  std::printf(printMSEBasedSNR ? "         %s" : "%s", header);
  std::printf(printSequenceMSE ? " Y-MSE     U-MSE     V-MSE    YUV-MSE \n" : "\n");
  std::printf(printMSEBasedSNR ? "Average: \t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf"
                               : "\t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf",
              int(m_uiNumPic), delim, bitrate, m_dPSNRSum[COMPONENT_Y] / n, m_dPSNRSum[COMPONENT_Cb] / n,
              m_dPSNRSum[COMPONENT_Cr] / n, psnrYUV);
  if (mseEnd)
    std::printf("%s", mseEnd);
  else
    std::printf("  %8.4lf  %8.4lf  %8.4lf  %8.4lf\n", m_MSEyuvframe[COMPONENT_Y] / n, m_MSEyuvframe[COMPONENT_Cb] / n,
                m_MSEyuvframe[COMPONENT_Cr] / n, mseYUV);
  // The last column repeats the value of the row above, as the combined PSNR already comes from
  // the MSE.
  if (printMSEBasedSNR)
    std::printf("From MSE:\t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf\n", int(m_uiNumPic), delim, bitrate,
                xMseBasedPsnr(COMPONENT_Y, bitDepths), xMseBasedPsnr(COMPONENT_Cb, bitDepths),
                xMseBasedPsnr(COMPONENT_Cr, bitDepths), psnrYUV);
}

void TEncAnalyze::appendToSummaryFile(ChromaFormatIdc chFmt, bool printSequenceMSE,
                                      const int bitDepths[NUM_CHANNEL_TYPES], const std::string& fileName) const
{
  // Checked before opening, so an unprintable format exits without creating or touching the file.
  if (!isPrintableFormat(chFmt))
    unknownFormat();
  std::FILE* file = std::fopen(fileName.c_str(), "at");
  if (file == nullptr)
    return;
  const double n = m_uiNumPic;
  if (chFmt == CHROMA_400)
  {
    // A 4:0:0 line carries bitrate and luma PSNR only, whatever printSequenceMSE says.
    std::fprintf(file, "%f\t %f\n", xBitrate(), m_dPSNRSum[COMPONENT_Y] / n);
  }
  else
  {
    double psnrYUV = LOSSLESS_PSNR;
    double mseYUV = 0.0;
    computeCombinedPSNR(chFmt, psnrYUV, mseYUV, bitDepths);
    // Has no newline yet; both branches below end the line.
    std::fprintf(file, "%f\t %f\t %f\t %f\t %f", xBitrate(), m_dPSNRSum[COMPONENT_Y] / n, m_dPSNRSum[COMPONENT_Cb] / n,
                 m_dPSNRSum[COMPONENT_Cr] / n, psnrYUV);
    if (printSequenceMSE)
      std::fprintf(file, "\t %f\t %f\t %f\t %f\n", m_MSEyuvframe[COMPONENT_Y] / n, m_MSEyuvframe[COMPONENT_Cb] / n,
                   m_MSEyuvframe[COMPONENT_Cr] / n, mseYUV);
    else
      std::fprintf(file, "\n");
  }
  std::fclose(file);
}
