// Black-box check of an encoded stream against two independent decoders.
#pragma once

#include "App/Kestrun/KestrunProcess.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kestrun_test
{
// xz for the shared sequences and the two decoders.
inline bool haveDecoderTools()
{
  return onPath("xz") && onPath("libde265-dec265") && onPath("ffmpeg");
}

// The first frames of a 4:2:0 8-bit sequence packed with xz, unpacked to file.
inline bool unpackPictures(const std::filesystem::path& source, int width, int height, int frames,
                           const std::string& file)
{
  if (!runChildProcess({"xz", "-dc", source.string()}, file))
    return false;
  std::filesystem::resize_file(file, size_t(width) * size_t(height) * 3 / 2 * size_t(frames));
  return true;
}

// In the current folder: ffmpeg decodes the stream to exactly the reconstruction file and
// verifies every MD5 picture hash. pixelFormat is ffmpeg's name for the reconstruction's sample
// format.
inline void expectFfmpegReproduces(const std::string& stream, const std::string& reconstructionFile,
                                   const std::string& pixelFormat)
{
  ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-threads", "1", "-v", "debug", "-err_detect", "crccheck", "-i",
                               stream, "-f", "rawvideo", "-pix_fmt", pixelFormat, "-y", "ffmpeg.yuv"},
                              "/dev/null", "ffmpeg.log"));
  const std::string ffmpegLog = readWholeFile("ffmpeg.log");
  EXPECT_EQ(ffmpegLog.find("ismatching checksum"), std::string::npos) << "MD5 picture hash mismatch";
  EXPECT_NE(ffmpegLog.find("plane 0 - correct"), std::string::npos) << "no MD5 picture hash checked";
  // ffmpeg drops a picture whose POC is already in its buffer.
  EXPECT_EQ(ffmpegLog.find("Duplicate POC"), std::string::npos) << "a picture repeats the POC of another";
  const std::string reconstruction = readWholeFile(reconstructionFile);
  ASSERT_FALSE(reconstruction.empty());
  EXPECT_TRUE(readWholeFile("ffmpeg.yuv") == reconstruction) << "ffmpeg output differs from the reconstruction";
}

// In the current folder: libde265-dec265 decodes the stream to exactly the reconstruction and
// verifies its picture hashes.
inline void expectLibde265Reproduces(const std::string& stream, const std::string& reconstructionFile)
{
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-c", "-o", "dec265.yuv", stream}, "/dev/null", "dec265.log"))
      << "dec265 rejects the stream or a picture hash: " << readWholeFile("dec265.log");
  const std::string reconstruction = readWholeFile(reconstructionFile);
  ASSERT_FALSE(reconstruction.empty());
  EXPECT_TRUE(readWholeFile("dec265.yuv") == reconstruction) << "dec265 output differs from the reconstruction";
}

// In the current folder: libde265-dec265 and ffmpeg both decode the stream to exactly the
// reconstruction file, and ffmpeg verifies every MD5 picture hash (dec265's own check misses
// some mismatches).
inline void expectDecodersReproduce(const std::string& stream, const std::string& reconstructionFile,
                                    const std::string& pixelFormat)
{
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", stream}, "/dev/null", "dec265.log"))
      << readWholeFile("dec265.log");
  EXPECT_TRUE(readWholeFile("dec265.yuv") == readWholeFile(reconstructionFile))
      << "dec265 output differs from the reconstruction";
  expectFfmpegReproduces(stream, reconstructionFile, pixelFormat);
}

// The decoders that check a stream: both, or the one that decodes its tools as H.265 defines them.
enum class Checkers
{
  BOTH,
  // ffmpeg applies the edge filter of the horizontal and vertical intra predictions also in
  // transquant-bypassed CUs of an SPS with implicit RDPCM, where H.265 disables it; and with
  // constrained intra prediction it predicts otherwise even in I slices, where the flag changes
  // nothing, once CUs of 16x16 or more split their transform tree.
  LIBDE265,
  // libde265 scales the 32x32 luma TUs of inter CUs with the 8x8 intra Cb matrix instead of the
  // coded 32x32 inter one, and decodes the Cr plane of 4:4:4 pictures with scaling lists and
  // 32x32 TUs otherwise.
  FFMPEG,
};

inline void expectCheckersReproduce(Checkers checkers, const std::string& stream, const std::string& reconstructionFile,
                                    const std::string& pixelFormat)
{
  switch (checkers)
  {
  case Checkers::BOTH: expectDecodersReproduce(stream, reconstructionFile, pixelFormat); break;
  case Checkers::LIBDE265: expectLibde265Reproduces(stream, reconstructionFile); break;
  case Checkers::FFMPEG: expectFfmpegReproduces(stream, reconstructionFile, pixelFormat); break;
  }
}

// The fields of each frame of an 8-bit 4:2:0 file as separate pictures, the first field of each
// frame (the top one when topFieldFirst) before the second: the decoders' output of a field-coded
// stream.
inline std::string fieldsInOutputOrder(const std::string& frames, int width, int height, bool topFieldFirst)
{
  const size_t luma = size_t(width) * size_t(height);
  const size_t frameBytes = luma * 3 / 2;
  struct Plane
  {
    size_t offset;
    int width;
    int height;
  };
  const Plane planes[] = {{0, width, height}, {luma, width / 2, height / 2}, {luma + luma / 4, width / 2, height / 2}};
  std::string fields;
  for (size_t base = 0; base + frameBytes <= frames.size(); base += frameBytes)
  {
    for (const int parity : {topFieldFirst ? 0 : 1, topFieldFirst ? 1 : 0})
    {
      for (const Plane& plane : planes)
      {
        for (int y = parity; y < plane.height; y += 2)
        {
          fields += frames.substr(base + plane.offset + size_t(y) * size_t(plane.width), size_t(plane.width));
        }
      }
    }
  }
  return fields;
}

// One "name = value" line of ffmpeg's header trace (-bsf:v trace_headers).
struct TraceField
{
  std::string name;
  long long value = 0;
};

inline std::vector<TraceField> readHeaderTrace(const std::string& log)
{
  std::vector<TraceField> fields;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
  {
    const size_t tag = line.find("[trace_headers @ ");
    const size_t equals = line.rfind(" = ");
    if (tag == std::string::npos || equals == std::string::npos)
    {
      continue;
    }
    std::istringstream words(line.substr(line.find("] ", tag) + 2));
    std::string position;
    TraceField field;
    words >> position >> field.name;
    std::istringstream(line.substr(equals + 3)) >> field.value;
    fields.push_back(field);
  }
  return fields;
}

// The values of one syntax element in a header trace, in stream order.
inline std::vector<long long> traceValues(const std::vector<TraceField>& trace, const std::string& name)
{
  std::vector<long long> values;
  for (const TraceField& field : trace)
  {
    if (field.name == name)
    {
      values.push_back(field.value);
    }
  }
  return values;
}
} // namespace kestrun_test
