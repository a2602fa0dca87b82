/*
 * Runs one encode from the raw input file to the bitstream and the optional reconstruction file.
 * runEncoding copies the configuration, opens the files, then reads one picture per pass, hands it
 * to the encoder and writes whatever the encoder has finished. The reconstruction buffers form a
 * rotating list shared with the encoder, with the newest at the back. Output files are listed in
 * g_partialOutputs while the run lasts, so an exit on an error removes them; the list is emptied
 * only after the last write has succeeded.
 */
#include "KestTop.h"

#include "KestAnnexB.h"
#include "KestCfgCopy.h"
#include "KestInputBitDepthGuess.h"
#include "KestInterruptReport.h"

#include "TLibEncoder/TEncSvmState.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

namespace
{
// In HEVC numbering 0 to 9 and 16 to 21 are coded slices and 32 to 34 the VPS, SPS and PPS. Other
// units, such as SEI messages, count only towards the total bytes.
bool isEssentialNalUnit(NalUnitType type)
{
  const int t = int(type);
  return (t >= 0 && t <= 9) || (t >= 16 && t <= 21) || (t >= 32 && t <= 34);
}

// A format outside the four ends the program, so a returned pointer always names a format.
const char* chromaFormatName(ChromaFormatIdc format)
{
  switch (format)
  {
  case CHROMA_400: return "  4:0:0";
  case CHROMA_420: return "  4:2:0";
  case CHROMA_422: return "  4:2:2";
  case CHROMA_444: return "  4:4:4";
  default: std::cerr << "Invalid"; std::exit(1);
  }
}

// Narrower pictures give fewer samples each, so more of them are used: 416 wide gives 4, 832 gives
// 3 and 1920 gives 2.
int trainingPictureCount(int sourceWidth)
{
  return sourceWidth < 500 ? 4 : sourceWidth < 1000 ? 3 : 2;
}

// A wrong size, chroma format or bit depth (or a file with a header) reads as garbage pictures:
// worth a word before the encode. Pipes and devices have no size to check.
void warnIfNotWholePictures(const KestCfg& cfg, const std::string& file, std::streamoff pictureBytes, int width,
                            int height)
{
  std::error_code error;
  const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
  // The size test must come before the remainder, which would otherwise divide by zero. An 8-bit
  // 4:2:0 picture of 416x240 has 149760 bytes, so a file of 1500000 bytes leaves 2400 and is
  // reported.
  if (error || !std::filesystem::is_regular_file(file, error) || pictureBytes <= 0 ||
      fileBytes % std::uintmax_t(pictureBytes) == 0)
  {
    return;
  }
  static const int FORMAT_NUMBERS[NUM_CHROMA_FORMAT] = {400, 420, 422, 444};
  // One number when luma and chroma agree, otherwise both, as in 8/10.
  const std::string depths = cfg.m_iInputBitDepth == cfg.m_iInputBitDepthC
                                 ? std::to_string(cfg.m_iInputBitDepth)
                                 : std::to_string(cfg.m_iInputBitDepth) + "/" + std::to_string(cfg.m_iInputBitDepthC);
  std::fprintf(stderr,
               "Warning: the input file %s (%ju bytes) is not a whole number of %dx%d pictures of %lld bytes "
               "(InputChromaFormat %d, InputBitDepth %s)\n",
               file.c_str(), fileBytes, width, height, static_cast<long long>(pictureBytes),
               FORMAT_NUMBERS[cfg.m_inputChromaFormat], depths.c_str());
}
} // namespace

namespace
{
// Regular output files of a run in progress: removed when the process exits before the run
// ends (every error ends the process), kept when a signal ends it.
std::vector<std::string> g_partialOutputs;

// std::exit runs the atexit handlers, so the unfinished outputs are removed on the way out.
[[noreturn]] void failedWrite(const char* role, const std::string& file)
{
  std::fprintf(stderr, "Error: cannot write the %s file %s\n", role, file.c_str());
  std::exit(1);
}

void removePartialOutputs()
{
  for (const std::string& file : g_partialOutputs)
  {
    // The error_code forms keep a file that has vanished or cannot be removed from throwing inside
    // an exit handler.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error))
    {
      std::filesystem::remove(file, error);
    }
  }
  g_partialOutputs.clear();
}

// Call this after the file has been opened: a name that does not exist yet is not a regular file
// and would not be listed. Devices such as /dev/null are left out for the same reason, so they are
// not removed.
void registerPartialOutput(const std::string& file)
{
  // The static initializer registers the handler once, at the first call, however many files
  // follow.
  static const bool registered = std::atexit(removePartialOutputs) == 0;
  std::error_code error;
  if (registered && std::filesystem::is_regular_file(file, error))
  {
    g_partialOutputs.push_back(file);
  }
}
} // namespace

// Compares device and inode after following links, so two different names of one file match. A
// name that does not exist yet matches nothing.
bool isSameFile(const std::string& first, const std::string& second)
{
  struct stat a = {};
  struct stat b = {};
  return !first.empty() && !second.empty() && stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

KestTop::~KestTop()
{
  m_cReconBufferList.clear();
}

// Pairs of role and file name, with unset names dropped. A picture summary base of "sum" stands
// for sumI.txt, sumP.txt and sumB.txt.
std::vector<std::pair<std::string, std::string>> KestTop::outputFiles() const
{
  std::vector<std::pair<std::string, std::string>> outputs = {{"bitstream", m_strBitstreamFile},
                                                              {"reconstruction", m_strReconFile},
                                                              {"summary", m_strSummaryOutFilename},
                                                              {"feature dump", m_strSVMFeatureDumpFile}};
  if (!m_strSummaryPicFilenameBase.empty())
  {
    for (const char* type : {"I", "P", "B"})
    {
      outputs.emplace_back("picture summary", m_strSummaryPicFilenameBase + type + ".txt");
    }
  }
  std::erase_if(outputs, [](const auto& output) { return output.second.empty(); });
  return outputs;
}

void KestTop::refuseOutputsNamingTheInput() const
{
  // Devices and pipes (/dev/null, /dev/stdout) may be shared; a regular file, or a name that
  // will become one, must be neither the input nor another output. The shortcut's training
  // files live in a fresh private folder, never the input.
  const auto writesRegularFile = [](const std::string& name)
  {
    struct stat info = {};
    // A failing stat counts as a regular file, because opening the name for writing would create
    // one.
    return stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode);
  };
  // Absolute first: a relative name with no existing prefix would stay relative.
  const auto sameName = [](const std::string& first, const std::string& second)
  {
    std::error_code error;
    // Works on names that do not exist yet, where isSameFile cannot: out.bin and ./out.bin compare
    // equal before either is created.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(first, error), error) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(second, error), error);
  };
  const std::vector<std::pair<std::string, std::string>> outputs = outputFiles();
  bool refused = false;
  for (size_t i = 0; i < outputs.size(); i++)
  {
    const auto& [role, name] = outputs[i];
    if (!writesRegularFile(name))
    {
      continue;
    }
    if (isSameFile(name, m_strInputFile))
    {
      std::fprintf(stderr, "Error: the output file %s is the input file %s\n", name.c_str(), m_strInputFile.c_str());
      refused = true;
    }
    // Starting at i + 1 compares each pair once and no output with itself.
    for (size_t j = i + 1; j < outputs.size(); j++)
    {
      const auto& [otherRole, otherName] = outputs[j];
      if (writesRegularFile(otherName) && (sameName(name, otherName) || isSameFile(name, otherName)))
      {
        std::fprintf(stderr, "Error: the %s file %s and the %s file %s are the same file\n", role.c_str(),
                     name.c_str(), otherRole.c_str(), otherName.c_str());
        refused = true;
      }
    }
  }
  // The exit waits until the loops are done, so one run reports every clash.
  if (refused)
  {
    std::exit(1);
  }
}

// Drives the whole run and returns only on success; errors on the way end the process. Each pass
// reads one picture, or one frame in field coding, and the encoder may return none or several
// coded pictures for it.
void KestTop::runEncoding()
{
  installInterruptReport(m_strBitstreamFile, m_strReconFile);
  copyConfigurationToEncoder();
  openFilesAndCreateEncoder();
  m_cEncoder.configureEncoder(m_bFieldCoding);
  showChromaFormats();

  const ColourSpaceConversion inputConversion = m_inputColourSpaceConversion;
  // The SNR is measured in the internal colour space only on request; otherwise the encoder is
  // given the conversion that was applied to the input.
  const ColourSpaceConversion snrConversion = m_bSNRInternalColourSpace ? UNCHANGED : inputConversion;
  TComPicYuv* inputPicture = new TComPicYuv;
  TComPicYuv trueOrgPicture;
  // In field coding one read delivers a whole frame, so the source buffers take the frame height,
  // while the reconstruction buffers use m_iSourceHeight.
  const int pictureHeight = m_bFieldCoding ? m_sourceFrameHeight : m_iSourceHeight;
  inputPicture->create(m_iSourceWidth, pictureHeight, m_chromaFormatIdc, int(m_uiMaxCUWidth), int(m_uiMaxCUHeight),
                       int(m_maxTotalCUDepth));
  trueOrgPicture.create(m_iSourceWidth, pictureHeight, m_chromaFormatIdc, int(m_uiMaxCUWidth), int(m_uiMaxCUHeight),
                        int(m_maxTotalCUDepth));
  if (m_bSVMFastIntra)
  {
    // startSvmFastIntra sets a flat 2, so it has to run before this line for the count by width to
    // take effect.
    g_numTrainingPictures = trainingPictureCount(m_iSourceWidth);
  }

  std::ofstream bitstream;
  std::list<AccessUnitNalList> accessUnits;
  const int padding[2] = {m_iHorizontalPadding, m_iVerticalPadding};
  // Two fields make one pass of the loop: 60 pictures to encode are 30 frames to read.
  const int framesInSequence = m_bFieldCoding ? m_iFramesToBeEncoded >> 1 : m_iFramesToBeEncoded;
  bool endOfSequence = false;
  int picturesWritten = 0;
  while (!endOfSequence)
  {
    getReconstructionBuffer();
    const bool read = m_cInputYuvFile.readPicture(inputPicture, &trueOrgPicture, inputConversion, padding,
                                                  m_inputChromaFormat, m_bClipInputVideoToRec709Range);
    // Counted before the outcome is looked at. If 10 pictures are requested and the file holds 7,
    // the eighth read raises the count to 8 and the flush branch takes it back to 7.
    m_iFramesReceived++;
    // The flag is set along with the last requested picture, so the encoder learns of the end in
    // the same call.
    endOfSequence = m_iFramesReceived == framesInSequence;
    // A failed read at the end of the file is a normal early end; any other failed read is an
    // error.
    const bool flush = !read && m_cInputYuvFile.reachedEnd();
    if (!read && !flush)
    {
      std::fprintf(stderr, "Error: cannot read picture %d of the input file %s\n", m_iFramesReceived - 1,
                   m_strInputFile.c_str());
      std::exit(1);
    }
    if (flush)
    {
      endOfSequence = true;
      m_iFramesReceived--;
      // The encoder counts pictures: two per frame in field coding.
      m_cEncoder.setFramesToBeEncoded(m_bFieldCoding ? 2 * m_iFramesReceived : m_iFramesReceived);
      if (m_iFramesReceived == 0)
      {
        std::fprintf(stderr, "Error: no picture could be read from the input file %s\n", m_strInputFile.c_str());
        std::exit(1);
      }
      if (m_cInputYuvFile.readShortPicture())
      {
        std::fprintf(stderr, "Warning: the input file %s ends inside picture %d, which is not coded\n",
                     m_strInputFile.c_str(), m_iFramesReceived);
      }
      std::fprintf(stderr, "Warning: input ended after %d pictures of the %d requested (FramesToBeEncoded)\n",
                   m_iFramesReceived, framesInSequence);
    }
    if (!bitstream.is_open())
    {
      // Created only once the input has proved readable.
      bitstream.open(m_strBitstreamFile, std::ios::binary | std::ios::out | std::ios::trunc);
      if (!bitstream)
      {
        std::fprintf(stderr, "\nfailed to open bitstream file `%s' for writing\n", m_strBitstreamFile.c_str());
        std::exit(1);
      }
      registerPartialOutput(m_strBitstreamFile);
    }

    int numEncoded = 0;
    // After a failed read the buffers hold no new picture, so null is passed instead, together
    // with endOfSequence set to true.
    TComPicYuv* const source = flush ? nullptr : inputPicture;
    TComPicYuv* const trueSource = flush ? nullptr : &trueOrgPicture;
    if (m_bFieldCoding)
    {
      m_cEncoder.encodeFieldPictures(endOfSequence, source, trueSource, snrConversion, m_cReconBufferList, accessUnits,
                                     numEncoded, m_bTopFieldFirst);
    }
    else
    {
      m_cEncoder.encodePictures(endOfSequence, source, trueSource, snrConversion, m_cReconBufferList, accessUnits,
                                numEncoded);
    }
    // Zero means that no picture was finished in this pass, so there is nothing to write yet.
    if (numEncoded > 0)
    {
      writeOutputs(bitstream, numEncoded, accessUnits);
      // writeOutputs starts at the front of this list, so units already written must be gone
      // before the next pass.
      accessUnits.clear();
      xFlushOutputs(bitstream);
      picturesWritten += numEncoded;
      // Reported only after the flush, so the interrupt message counts no picture still sitting in
      // a stream buffer.
      notePicturesWritten(picturesWritten);
    }
  }

  // The statistics need the encoder's SPS and GOP encoder, so they come before
  // closeFilesAndDestroyEncoder.
  int bitDepths[NUM_CHANNEL_TYPES];
  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    bitDepths[ch] = m_cEncoder.getSPS()->getBitDepth(ChannelKind(ch));
  }
  m_cEncoder.getGOPEncoder()->reportStatistics(m_cEncoder.getNumAllPicCoded(), m_bFieldCoding, m_bMSEBasedSequencePSNR,
                                               m_bPrintSequenceMSE, bitDepths);

  inputPicture->destroy();
  delete inputPicture;
  m_cEncoder.releasePictureList();
  trueOrgPicture.destroy();

  deleteReconstructionBuffers();
  closeFilesAndDestroyEncoder();
  // Still ahead of the clearing of g_partialOutputs: if this last flush fails, the exit removes
  // the incomplete files.
  if (!bitstream.flush())
  {
    failedWrite("bitstream", m_strBitstreamFile);
  }
  g_partialOutputs.clear(); // the run is complete
  reportRateSummary();
}

// The file arguments are the depths stored in the file, the extended depths and the internal
// depths, each for luma and chroma. The second argument is false for the input and true for the
// file that is written.
void KestTop::openFilesAndCreateEncoder()
{
  const int inputBitDepths[NUM_CHANNEL_TYPES] = {m_iInputBitDepth, m_iInputBitDepthC};
  const int msbExtendedBitDepths[NUM_CHANNEL_TYPES] = {m_iMSBExtendedBitDepth, m_iMSBExtendedBitDepthC};
  const int internalBitDepths[NUM_CHANNEL_TYPES] = {m_iInternalBitDepth, m_iInternalBitDepthC};
  m_cInputYuvFile.openFile(m_strInputFile, false, inputBitDepths, msbExtendedBitDepths, internalBitDepths);
  const int fileWidth = xInputFileWidth();
  const int fileHeight = xInputFileHeight();
  // The size uses the dimensions of the picture in the file, since padding is added after reading
  // and takes up no bytes there.
  const std::streamoff pictureBytes = m_cInputYuvFile.pictureFileBytes(fileWidth, fileHeight, m_inputChromaFormat);
  warnIfNotWholePictures(*this, m_strInputFile, pictureBytes, fileWidth, fileHeight);
  warnIfInputLooksTenBit(*this, m_strInputFile, pictureBytes);
  m_cInputYuvFile.skipPictures(int(m_uiFrameSkip), fileWidth, m_iSourceHeight - m_iVerticalPadding,
                               m_inputChromaFormat);
  if (!m_strReconFile.empty())
  {
    const int outputBitDepths[NUM_CHANNEL_TYPES] = {m_iOutputBitDepth, m_iOutputBitDepthC};
    m_cReconYuvFile.openFile(m_strReconFile, true, outputBitDepths, outputBitDepths, internalBitDepths);
    // Listed as soon as it is open, so that any later error exit removes it.
    registerPartialOutput(m_strReconFile);
  }
  m_cEncoder.allocateTools();
}

void KestTop::closeFilesAndDestroyEncoder()
{
  m_cInputYuvFile.closeFile();
  // Closing can write out buffered data, so a full disk may show up only here.
  if (!m_cReconYuvFile.closeFile())
  {
    failedWrite("reconstruction", m_strReconFile);
  }
  m_cEncoder.freeTools();
}

// Keeps at most m_iGOPSize pictures. With a GOP size of 8 the first eight calls allocate; the
// ninth takes the oldest buffer from the front and moves it to the back for reuse. The caller may
// ignore the result, since the encoder receives the list itself.
TComPicYuv* KestTop::getReconstructionBuffer()
{
  // With a size of 0 the list would stay empty and front() would be undefined.
  TCOM_ASSERT(m_iGOPSize > 0);
  TComPicYuv* buffer = nullptr;
  if (m_cReconBufferList.size() < size_t(m_iGOPSize))
  {
    buffer = new TComPicYuv;
    buffer->create(m_iSourceWidth, m_iSourceHeight, m_chromaFormatIdc, int(m_uiMaxCUWidth), int(m_uiMaxCUHeight),
                   int(m_maxTotalCUDepth));
  }
  else
  {
    buffer = m_cReconBufferList.front();
    m_cReconBufferList.pop_front();
  }
  m_cReconBufferList.push_back(buffer);
  return buffer;
}

// The list owns its pictures through raw pointers, so each is destroyed and deleted here before
// the list is cleared.
void KestTop::deleteReconstructionBuffers()
{
  for (TComPicYuv*& buffer : m_cReconBufferList)
  {
    buffer->destroy();
    delete buffer;
    buffer = nullptr;
  }
  m_cReconBufferList.clear();
}

void KestTop::writeOutputs(std::ostream& bitstream, int numEncoded, const std::list<AccessUnitNalList>& accessUnits)
{
  // Without this bound std::prev below would step back past the start of the list.
  TCOM_ASSERT(numEncoded <= int(m_cReconBufferList.size()) && numEncoded <= int(accessUnits.size()));
  const ColourSpaceConversion outputConversion =
      m_bOutputInternalColourSpace ? UNCHANGED : m_inputColourSpaceConversion;
  const auto failedRecon = [this]() { failedWrite("reconstruction", m_strReconFile); };
  // The pictures just coded are the last ones in the list: with 8 buffers and 3 coded pictures the
  // walk starts at index 5.
  auto recon = std::prev(m_cReconBufferList.end(), numEncoded);
  auto accessUnit = accessUnits.begin();
  if (!m_bFieldCoding)
  {
    for (int i = 0; i < numEncoded; i++, ++recon, ++accessUnit)
    {
      if (!m_strReconFile.empty() &&
          !m_cReconYuvFile.writePicture(*recon, outputConversion, m_iConfWinLeft, m_iConfWinRight, m_iConfWinTop,
                                        m_iConfWinBottom, m_bClipOutputVideoToRec709Range))
      {
        failedRecon();
      }
      writeAccessUnit(bitstream, *accessUnit);
    }
    return;
  }
  // Field pairs in display order; the field-pair path always receives whole frames.
  TCOM_ASSERT(numEncoded % 2 == 0);
  // Each pass takes two reconstructed fields and writes them as one frame, while their access
  // units are written one after the other: 8 coded fields give 4 frames and 8 access units.
  for (int i = 0; i < numEncoded / 2; i++)
  {
    const TComPicYuv* first = *recon++;
    const TComPicYuv* second = *recon++;
    if (!m_strReconFile.empty() &&
        !m_cReconYuvFile.writeFieldPair(first, second, outputConversion, m_iConfWinLeft, m_iConfWinRight, m_iConfWinTop,
                                        m_iConfWinBottom, m_bTopFieldFirst))
    {
      failedRecon();
    }
    writeAccessUnit(bitstream, *accessUnit++);
    writeAccessUnit(bitstream, *accessUnit++);
  }
}

// Hands both files to the system after each group of coded pictures, which makes the count given
// to notePicturesWritten true for both.
void KestTop::xFlushOutputs(std::ostream& bitstream)
{
  if (!bitstream.flush())
  {
    failedWrite("bitstream", m_strBitstreamFile);
  }
  if (!m_cReconYuvFile.flush())
  {
    failedWrite("reconstruction", m_strReconFile);
  }
}

void KestTop::writeAccessUnit(std::ostream& bitstream, const AccessUnitNalList& accessUnit)
{
  const std::vector<uint32_t> sizes = writeByteStreamAccessUnit(bitstream, accessUnit);
  // A failed write leaves the stream in a failed state, so one test after the whole access unit
  // covers all its NAL units.
  if (!bitstream)
  {
    failedWrite("bitstream", m_strBitstreamFile);
  }
  accumulateRateStatistics(accessUnit, sizes);
}

void KestTop::accumulateRateStatistics(const AccessUnitNalList& accessUnit, const std::vector<uint32_t>& sizes)
{
  auto size = sizes.begin();
  // The sizes are in the order of the NAL units; the walk stops at the end of the shorter list.
  for (auto nalu = accessUnit.begin(); nalu != accessUnit.end() && size != sizes.end(); ++nalu, ++size)
  {
    m_uiTotalBytes += *size;
    if (isEssentialNalUnit((*nalu)->m_nalUnitType))
    {
      m_uiEssentialBytes += *size;
    }
  }
}

void KestTop::reportRateSummary() const
{
  // Seconds of video; an input that ends before its first picture gives no rate at all.
  const double time = double(m_iFramesReceived) / double(m_iFrameRate);
  // Bytes times 8 bits over 1000 is the factor 0.008: 125000 bytes for 50 frames at 25 per second
  // cover 2 seconds and give 500 kbps.
  const auto kbps = [time](uint32_t bytes) { return time > 0.0 ? bytes * 0.008 / time : 0.0; };
  std::printf("Bytes written to file: %u (%.3f kbps)\n", m_uiTotalBytes, kbps(m_uiTotalBytes));
  if (m_uiSummaryVerboseness != 0)
  {
    std::printf("Bytes for SPS/PPS/Slice (Incl. Annex B): %u (%.3f kbps)\n", m_uiEssentialBytes,
                kbps(m_uiEssentialBytes));
  }
}

// Runs after configureEncoder, because the second line shows the format the encoder holds and not
// the option.
void KestTop::showChromaFormats() const
{
  std::cout << std::setw(43) << "Input ChromaFormatIDC = " << chromaFormatName(m_inputChromaFormat) << std::endl;
  std::cout << std::setw(43)
            << "Output (internal) ChromaFormatIDC = " << chromaFormatName(m_cEncoder.getChromaFormatIdc()) << "\n"
            << std::endl;
}

void KestTop::copyConfigurationToEncoder()
{
  copyConfiguration(*this, m_cEncoder);
}
