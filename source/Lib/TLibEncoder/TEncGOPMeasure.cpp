// Per-picture PSNR, the picture log line, the end-of-run summary and the rate variation
// measure.
#include "TEncGOP.h"

#include "TEncCfg.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// Sum of squared differences over width by height samples. Strides count samples, not bytes, and
// may differ between the two planes. The difference is widened to 64 bits before squaring, so
// neither high bit depths nor large planes overflow the sum.
uint64_t computePlaneSSD(const Sample* org, int orgStride, const Sample* rec, int recStride, int width, int height)
{
  uint64_t ssd = 0;
  for (int y = 0; y < height; y++, org += orgStride, rec += recStride)
  {
    for (int x = 0; x < width; x++)
    {
      const int64_t diff = int64_t(org[x]) - int64_t(rec[x]);
      ssd += uint64_t(diff * diff);
    }
  }
  return ssd;
}

// The reconstruction plane that lands in component comp when the input colour-space
// conversion is undone before measuring (the inverse of the reader's conversion).
ColourComponent reconPlaneAfterInverseConversion(ColourSpaceConversion conversion, ColourComponent comp,
                                                 ChromaFormatIdc format)
{
  switch (conversion)
  {
  // Component 0 keeps its plane, while 1 reads plane 2 and 2 reads plane 1.
  case YCbCrtoYCrCb: return ColourComponent((3 - comp) % 3);
  case YCbCrtoYYY: TCOM_ASSERT(format == CHROMA_444); return comp;
  // Components 0, 1 and 2 read planes 2, 0 and 1: in G, B, R order, R is found in plane 2. Planes
  // trade places with luma here, so they must all have the same size, hence 4:4:4.
  case RGBtoGBR: TCOM_ASSERT(format == CHROMA_444); return ColourComponent((comp + 2) % 3);
  default: return comp;
  }
}

// Lower case marks a slice that is not used for reference: 'B' - 'A' + 'a' gives 'b'.
char sliceTypeLetter(const TComSlice& slice)
{
  const char letter = slice.isIntra() ? 'I' : slice.isInterP() ? 'P' : 'B';
  return slice.isReferenced() ? letter : char(letter - 'A' + 'a');
}

// SEI NAL units appear in the verbose listing but stay out of the total, so switching on hash or
// timing messages does not raise the reported rate.
uint32_t countAccessUnitBits(const AccessUnitNalList& accessUnit, bool verbose)
{
  uint32_t numBytes = 0;
  for (const auto& nalu : accessUnit)
  {
    const uint32_t size = uint32_t(nalu->m_nalUnitData.view().size());
    if (verbose)
    {
      std::printf("*** %6s numBytesInNALunit: %u\n", getNalUnitTypeName(nalu->m_nalUnitType), size);
    }
    if (nalu->m_nalUnitType != NAL_UNIT_PREFIX_SEI && nalu->m_nalUnitType != NAL_UNIT_SUFFIX_SEI)
    {
      numBytes += size;
    }
  }
  return numBytes * 8;
}
} // namespace

// Logs the picture itself and, in field coding, also the frame it completes. Whichever field of a
// pair is coded later triggers the frame measurement, because the earlier one finds its partner
// not yet reconstructed.
void TEncGOP::xMeasurePicture(bool isField, bool isTopFieldFirst, TComPic* pic, const AccessUnitNalList& accessUnit,
                              TComPicList& pictureList, double encodingTime, ColourSpaceConversion psnrColourConversion,
                              bool printFrameMSE)
{
  xComputePSNRAndLog(pic, pic->getReconstructionYuv(), accessUnit, encodingTime, psnrColourConversion, printFrameMSE);
  const int poc = pic->getPOC();
  // Field 0 stops here, so frame 0 is measured in the call for field 1.
  if (!isField || poc == 0)
  {
    return;
  }
  // The fields 2k and 2k + 1 form frame k. The partner may have been coded in an earlier group;
  // it still counts while its picture buffer holds it.
  const int partnerPoc = poc % 2 == 1 ? poc - 1 : poc + 1;
  TComPic* partner = nullptr;
  for (TComPic* candidate : pictureList)
  {
    if (candidate->getPOC() == partnerPoc)
    {
      partner = candidate;
      break;
    }
  }
  // A partner can be in the list before it is reconstructed. Its own later call then measures the
  // pair, if this field is still held.
  if (partner == nullptr || !partner->getReconMark())
  {
    return;
  }
  // With the top field first, a bottom field compares false with true, so it becomes the second
  // field and its partner the first.
  const bool currentFirst = pic->isTopField() == isTopFieldFirst;
  TComPic* first = currentFirst ? pic : partner;
  TComPic* second = currentFirst ? partner : pic;
  xComputeInterlacedPSNRAndLog(first, second, first->getReconstructionYuv(), second->getReconstructionYuv(),
                               psnrColourConversion, printFrameMSE);
}

// Gives one PSNR for the whole frame by adding the squared errors of both fields before taking the
// logarithm; this is not the mean of the two field PSNRs. Both reconstructions must agree in
// chroma format and plane sizes.
void TEncGOP::xComputeInterlacedPSNRAndLog(TComPic* firstField, TComPic* secondField, const TComPicYuv* firstRecon,
                                           const TComPicYuv* secondRecon, ColourSpaceConversion psnrColourConversion,
                                           bool printFrameMSE)
{
  TCOM_ASSERT(firstRecon->getChromaFormat() == secondRecon->getChromaFormat());
  // With a conversion in use, errors are measured in the input colour space, so the reference is
  // the true original and the reconstruction planes are mapped back to match it.
  const bool trueOriginal = psnrColourConversion != UNCHANGED;
  TComPic* const fields[2] = {firstField, secondField};
  const TComPicYuv* const recons[2] = {firstRecon, secondRecon};
  const ChromaFormatIdc format = firstRecon->getChromaFormat();
  // The zeros matter for formats without chroma: the loop skips those components, yet the log line
  // still prints three values.
  double psnr[MAX_NUM_COMPONENT] = {};
  double mse[MAX_NUM_COMPONENT] = {};
  for (uint32_t c = 0; c < firstRecon->getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    TCOM_ASSERT(firstRecon->getWidth(comp) == secondRecon->getWidth(comp));
    TCOM_ASSERT(firstRecon->getHeight(comp) == secondRecon->getHeight(comp));
    const ColourComponent reconPlane = reconPlaneAfterInverseConversion(psnrColourConversion, comp, format);
    // Each field carries half of the frame's vertical padding.
    const int width = firstRecon->getWidth(comp) - (m_pcCfg->getPad(0) >> firstRecon->getComponentScaleX(comp));
    // With getPad(1) at 8 and 4:2:0 chroma, each field drops 4 luma rows and 2 chroma rows.
    const int height =
        firstRecon->getHeight(comp) - ((m_pcCfg->getPad(1) >> 1) >> firstRecon->getComponentScaleY(comp));
    uint64_t ssd = 0;
    for (int f = 0; f < 2; f++)
    {
      const TComPicYuv* org = trueOriginal ? fields[f]->getTrueOriginalYuv() : fields[f]->getOriginalYuv();
      ssd += computePlaneSSD(org->getPlaneOrigin(comp), org->getStride(comp), recons[f]->getPlaneOrigin(reconPlane),
                             recons[f]->getStride(reconPlane), width, height);
    }
    // The factor 2 covers the samples of both fields, as ssd does.
    const double size = 2.0 * double(width) * double(height);
    const int bitDepth = firstField->getSps().getBitDepth(toChannelKind(comp));
    // The peak is 255 scaled to the bit depth: 10 bits give 255 << 2 = 1020, not 1023. The shift
    // needs a depth of at least 8.
    const double maxval = double(255 << (bitDepth - 8));
    // Identical planes would divide by zero, so 999.99 stands in for an infinite PSNR.
    psnr[c] = ssd != 0 ? 10.0 * std::log10(maxval * maxval * size / double(ssd)) : 999.99;
    mse[c] = double(ssd) / size;
  }
  // No bits are added here; reportStatistics later copies the total from m_gcAnalyzeAll.
  m_gcAnalyzeInterlaced.accumulate(psnr, 0, mse);

  std::printf(
      "\n                                      Interlaced frame %d: [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]",
      secondField->getPOC() / 2, psnr[COMPONENT_Y], psnr[COMPONENT_Cb], psnr[COMPONENT_Cr]);
  if (printFrameMSE)
  {
    std::printf(" [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]", mse[COMPONENT_Y], mse[COMPONENT_Cb], mse[COMPONENT_Cr]);
  }
}

// Measures one coded picture, frame or field, and feeds three consumers: the running statistics,
// the bit history that xComputeRVM reads, and the log line. It should run once per coded picture,
// because reportStatistics checks the number of pictures accumulated.
void TEncGOP::xComputePSNRAndLog(TComPic* pic, const TComPicYuv* recon, const AccessUnitNalList& accessUnit,
                                 double encodingTime, ColourSpaceConversion psnrColourConversion, bool printFrameMSE)
{
  const TComPicYuv* org = psnrColourConversion != UNCHANGED ? pic->getTrueOriginalYuv() : pic->getOriginalYuv();
  const ChromaFormatIdc format = recon->getChromaFormat();
  double psnr[MAX_NUM_COMPONENT] = {};
  double mse[MAX_NUM_COMPONENT] = {};
  for (uint32_t c = 0; c < recon->getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const ColourComponent reconPlane = reconPlaneAfterInverseConversion(psnrColourConversion, comp, format);
    const uint32_t csx = recon->getComponentScaleX(comp);
    const uint32_t csy = recon->getComponentScaleY(comp);
    // The padded right and bottom borders are not part of the source.
    const int verticalPad = pic->isField() ? m_pcCfg->getPad(1) >> 1 : m_pcCfg->getPad(1);
    const int width = recon->getWidth(comp) - (m_pcCfg->getPad(0) >> csx);
    const int height = recon->getHeight(comp) - (verticalPad >> csy);
    const uint64_t ssd =
        computePlaneSSD(org->getPlaneOrigin(comp), org->getStride(comp), recon->getPlaneOrigin(reconPlane),
                        recon->getStride(reconPlane), width, height);
    const double size = double(width) * double(height);
    const int bitDepth = pic->getSps().getBitDepth(toChannelKind(comp));
    const double maxval = double(255 << (bitDepth - 8));
    psnr[c] = ssd != 0 ? 10.0 * std::log10(maxval * maxval * size / double(ssd)) : 999.99;
    mse[c] = double(ssd) / size;
  }

  // Any verbose NAL unit listing is printed inside this call, so it comes out ahead of the
  // picture's log line.
  const uint32_t bits = countAccessUnitBits(accessUnit, m_pcCfg->getSummaryVerboseness() > 0);
  m_auBitsPerPicture.push_back(int(bits));

  const TComSlice* slice = pic->getSlice(0);
  m_gcAnalyzeAll.accumulate(psnr, bits, mse);
  // The first slice decides the type for the whole picture, so each picture counts in
  // m_gcAnalyzeAll and in exactly one of the three type totals.
  TEncAnalyze& byType = slice->isIntra() ? m_gcAnalyzeI : slice->isInterP() ? m_gcAnalyzeP : m_gcAnalyzeB;
  byType.accumulate(psnr, bits, mse);

  std::printf("POC %4d TId: %1d ( %c-SLICE, nQP %d QP %d ) %10d bits", slice->getPOC(), int(slice->getTLayer()),
              sliceTypeLetter(*slice), slice->getSliceQpBase(), slice->getSliceQp(), int(bits));
  std::printf(" [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]", psnr[COMPONENT_Y], psnr[COMPONENT_Cb],
              psnr[COMPONENT_Cr]);
  if (printFrameMSE)
  {
    std::printf(" [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]", mse[COMPONENT_Y], mse[COMPONENT_Cb], mse[COMPONENT_Cr]);
  }
  std::printf(" [ET %5.0f ]", encodingTime);
  for (const RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    std::printf(" [L%d ", int(list));
    for (int refIdx = 0; refIdx < slice->getNumRefIdx(list); refIdx++)
    {
      // Reference POCs are shown relative to the last IDR picture: a reference at POC 36 after an
      // IDR at 32 prints as 4.
      std::printf("%d ", slice->getRefPOC(list, refIdx) - slice->getLastIDR());
    }
    std::printf("]");
  }
}

// Methods other than MD5 and CRC print as Checksum, and an empty digest prints as a question mark,
// for example [MD5:?].
void TEncGOP::xPrintHashText(const std::string& digestText) const
{
  const HashType method = m_pcCfg->getPictureHashMethod();
  const char* name = method == HASHTYPE_MD5 ? "MD5" : method == HASHTYPE_CRC ? "CRC" : "Checksum";
  std::printf(" [%s:%s]", name, digestText.empty() ? "?" : digestText.c_str());
}

// Prints the tables for all pictures and for each slice type, appends to the summary files whose
// names are configured, and ends with the rate variation measure. Frame rates are set first
// because rates per second depend on them.
void TEncGOP::reportStatistics(uint32_t numAllPicCoded, bool isField, bool printMSEBasedSNR, bool printSequenceMSE,
                               const int bitDepths[NUM_CHANNEL_TYPES])
{
  TCOM_ASSERT(numAllPicCoded == m_gcAnalyzeAll.getNumPic());

  // Pictures per second: twice the frame rate in field coding.
  const double frameRate = double(m_pcCfg->getFrameRate()) * (isField ? 2.0 : 1.0);
  const ChromaFormatIdc format = m_pcCfg->getChromaFormatIdc();
  m_gcAnalyzeAll.setFrmRate(frameRate);
  m_gcAnalyzeI.setFrmRate(frameRate);
  m_gcAnalyzeP.setFrmRate(frameRate);
  m_gcAnalyzeB.setFrmRate(frameRate);

  std::printf("\n\nSUMMARY --------------------------------------------------------\n");
  m_gcAnalyzeAll.printTable('a', format, printMSEBasedSNR, printSequenceMSE, bitDepths);
  std::printf("\n\nI Slices--------------------------------------------------------\n");
  m_gcAnalyzeI.printTable('i', format, printMSEBasedSNR, printSequenceMSE, bitDepths);
  std::printf("\n\nP Slices--------------------------------------------------------\n");
  m_gcAnalyzeP.printTable('p', format, printMSEBasedSNR, printSequenceMSE, bitDepths);
  std::printf("\n\nB Slices--------------------------------------------------------\n");
  m_gcAnalyzeB.printTable('b', format, printMSEBasedSNR, printSequenceMSE, bitDepths);

  if (!m_pcCfg->getSummaryOutFilename().empty())
  {
    m_gcAnalyzeAll.appendToSummaryFile(format, printSequenceMSE, bitDepths, m_pcCfg->getSummaryOutFilename());
  }
  const std::string& picBase = m_pcCfg->getSummaryPicFilenameBase();
  if (!picBase.empty())
  {
    m_gcAnalyzeI.appendToSummaryFile(format, printSequenceMSE, bitDepths, picBase + "I.txt");
    m_gcAnalyzeP.appendToSummaryFile(format, printSequenceMSE, bitDepths, picBase + "P.txt");
    m_gcAnalyzeB.appendToSummaryFile(format, printSequenceMSE, bitDepths, picBase + "B.txt");
  }
  if (isField)
  {
    // Two fields make one interlaced frame, so this table uses the plain frame rate, not the
    // doubled one. Its bits come from the total over all fields, since the frames were accumulated
    // with 0 bits.
    m_gcAnalyzeInterlaced.setFrmRate(double(m_pcCfg->getFrameRate()));
    m_gcAnalyzeInterlaced.setBits(m_gcAnalyzeAll.getBits());
    std::printf("\n\nSUMMARY INTERLACED ---------------------------------------------\n");
    m_gcAnalyzeInterlaced.printTable('a', format, printMSEBasedSNR, printSequenceMSE, bitDepths);
    if (!m_pcCfg->getSummaryOutFilename().empty())
    {
      m_gcAnalyzeInterlaced.appendToSummaryFile(format, printSequenceMSE, bitDepths, m_pcCfg->getSummaryOutFilename());
    }
  }
  std::printf("\nRVM: %.3lf\n", xComputeRVM());
}

// Measures how unevenly bits are spread over time. Each picture's deviation from a local average
// rate is summed into a virtual buffer level, and the result is the standard deviation of that
// level relative to the mean rate. A constant rate keeps the level at 0 and gives 0.
double TEncGOP::xComputeRVM() const
{
  constexpr int halfWindow = 4;
  const int numPics = int(m_auBitsPerPicture.size());
  // Only low-delay runs with a single intra picture have a meaningful rate variation; a run
  // shorter than the window has none to measure.
  if (m_pcCfg->getGOPSize() != 1 || m_pcCfg->getIntraPeriod() == 1 || m_pcCfg->getFramesToBeEncoded() <= 8 ||
      numPics <= 2 * halfWindow)
  {
    return 0.0;
  }
  const std::vector<int>& rate = m_auBitsPerPicture;
  std::vector<double> buffer(size_t(numPics), 0.0);
  double rateSum = 0.0;
  double bufferSum = 0.0;
  // The bounds keep the window inside the history. With 20 pictures, i runs from 5 to 16, which is
  // 20 - 8 = 12 values, and the last window ends at index 19.
  for (int i = halfWindow + 1; i <= numPics - halfWindow; i++)
  {
    double localRate = 0.0;
    // The window holds 8 pictures: four before i, picture i itself and three after it.
    for (int j = i - halfWindow; j < i + halfWindow; j++)
    {
      localRate += rate[j];
    }
    localRate /= 2 * halfWindow;
    // buffer[4] is never written and keeps its initial 0, which is the starting level for i = 5.
    buffer[i] = buffer[i - 1] + rate[i] - localRate;
    rateSum += rate[i];
    bufferSum += buffer[i];
  }
  // Matches the number of loop steps and is at least 1, because the check above returned for 8
  // pictures or fewer.
  const double count = numPics - 2 * halfWindow;
  const double rateMean = rateSum / count;
  const double bufferMean = bufferSum / count;
  double variance = 0.0;
  for (int i = halfWindow + 1; i <= numPics - halfWindow; i++)
  {
    const double d = buffer[i] - bufferMean;
    variance += d * d;
  }
  const double sigma = std::sqrt(variance / count);
  // With halfWindow at 4 the scale factor is sqrt(12 * 3 / 5), about 2.68.
  return sigma / rateMean * std::sqrt(12.0 * (halfWindow - 1) / (halfWindow + 1));
}
