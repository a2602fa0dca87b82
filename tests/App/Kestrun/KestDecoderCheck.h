// Black-box check of an encoded stream against two independent decoders.
#pragma once

#include "App/Kestrun/KestrunProcess.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrun_test
{
inline bool onPath(const std::string& tool)
{
  return runChildProcess({"sh", "-c", "command -v \"$0\"", tool}, "/dev/null");
}

// xz for the shared sequences and the two decoders.
inline bool haveDecoderTools()
{
  return onPath("xz") && onPath("libde265-dec265") && onPath("ffmpeg");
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
} // namespace kestrun_test
