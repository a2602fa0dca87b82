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

// In the current folder: libde265-dec265 and ffmpeg both decode the stream to exactly the
// reconstruction file, and ffmpeg verifies every MD5 picture hash (dec265's own check misses
// some mismatches). pixelFormat is ffmpeg's name for the reconstruction's sample format.
inline void expectDecodersReproduce(const std::string& stream, const std::string& reconstructionFile,
                                    const std::string& pixelFormat)
{
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", stream}, "/dev/null", "dec265.log"))
      << readWholeFile("dec265.log");
  ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-threads", "1", "-v", "debug", "-err_detect", "crccheck", "-i",
                               stream, "-f", "rawvideo", "-pix_fmt", pixelFormat, "-y", "ffmpeg.yuv"},
                              "/dev/null", "ffmpeg.log"));
  const std::string ffmpegLog = readWholeFile("ffmpeg.log");
  EXPECT_EQ(ffmpegLog.find("ismatching checksum"), std::string::npos) << "MD5 picture hash mismatch";
  EXPECT_NE(ffmpegLog.find("plane 0 - correct"), std::string::npos) << "no MD5 picture hash checked";

  const std::string reconstruction = readWholeFile(reconstructionFile);
  ASSERT_FALSE(reconstruction.empty());
  EXPECT_TRUE(readWholeFile("dec265.yuv") == reconstruction) << "dec265 output differs from the reconstruction";
  EXPECT_TRUE(readWholeFile("ffmpeg.yuv") == reconstruction) << "ffmpeg output differs from the reconstruction";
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
