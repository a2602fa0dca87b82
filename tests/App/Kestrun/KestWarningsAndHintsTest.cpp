// The kestrun program, run as a child process, on the mistakes of a first encode: no models, a bit
// depth the profile does not take, an input shorter than asked for, an input that ends inside a
// picture and a picture size that does not match the file. Each gets its message, and the
// system's own text stays in front of the hint.
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
constexpr int WIDTH = 64;
constexpr int HEIGHT = 64;
constexpr size_t PICTURE_BYTES = size_t(WIDTH) * HEIGHT * 3 / 2;

// A file of `bytes` bytes of a fixed 8-bit pattern.
void writeInput(const std::filesystem::path& file, size_t bytes)
{
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < bytes; i++)
  {
    out.put(char((i * 7 + i / WIDTH) & 0xff));
  }
}

struct MessageCase
{
  const char* what;
  size_t inputBytes;
  int width; // as given with -wdt; the file is WIDTH wide
  int frames;
  std::vector<std::string> options;
  int exitStatus;
  std::vector<std::string> out;    // each found on standard output
  std::vector<std::string> err;    // each found on standard error
  std::vector<std::string> absent; // on neither
  size_t reconstructedPictures;    // when the encode runs
};

const std::string NO_MODELS_HINT = "Hint: name the folder of the models with --SVMModelDir, or code without the "
                                   "learned intra shortcut with --SVMFastIntra=0\n";
const std::string INPUT_ENDED = "Warning: input ended after ";
const std::string NOT_WHOLE = "is not a whole number of";
} // namespace

TEST(KestWarningsAndHintsTest, EachMistakeOfAFirstEncodeIsNamed)
{
  const std::vector<MessageCase> cases = {
      {"no models in the model folder",
       PICTURE_BYTES,
       WIDTH,
       1,
       {"--SVMFastIntra=1", "--SVMModelDir=no-models"},
       1,
       {},
       {"Can not load models\n" + NO_MODELS_HINT},
       {},
       0},
      {"10-bit input with the Main profile of the all-intra file",
       2 * PICTURE_BYTES,
       WIDTH,
       1,
       {"--InputBitDepth=10"},
       1,
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n"
        "Hint: --Profile=main10 codes a bit depth of 10\n"},
       {},
       {},
       0},
      {"12-bit input with the Main profile: only a range-extension profile takes it",
       2 * PICTURE_BYTES,
       WIDTH,
       1,
       {"--InputBitDepth=12"},
       1,
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n"
        "Hint: --Profile=main-RExt codes a bit depth of 12\n"},
       {},
       {},
       0},
      {"fewer pictures than asked for",
       2 * PICTURE_BYTES,
       WIDTH,
       4,
       {},
       0,
       {},
       {"Warning: input ended after 2 pictures of the 4 requested (FramesToBeEncoded)\n"},
       {NOT_WHOLE},
       2},
      {"a partial last picture",
       2 * PICTURE_BYTES + 100,
       WIDTH,
       4,
       {},
       0,
       {},
       {"Warning: the input file input.yuv (12388 bytes) is not a whole number of 64x64 pictures of 6144 bytes "
        "(InputChromaFormat 420, InputBitDepth 8)\n",
        "Warning: the input file input.yuv ends inside picture 2, which is not coded\n",
        "Warning: input ended after 2 pictures of the 4 requested (FramesToBeEncoded)\n"},
       {},
       2},
      {"a width that does not match the file",
       2 * PICTURE_BYTES,
       48,
       1,
       {},
       0,
       {},
       {"Warning: the input file input.yuv (12288 bytes) is not a whole number of 48x64 pictures of 4608 bytes "
        "(InputChromaFormat 420, InputBitDepth 8)\n"},
       {INPUT_ENDED},
       1},
      {"exactly the pictures asked for: no warning",
       2 * PICTURE_BYTES,
       WIDTH,
       2,
       {},
       0,
       {},
       {},
       {INPUT_ENDED, NOT_WHOLE},
       2},
  };
  for (const MessageCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScopedWorkDir work;
    writeInput("input.yuv", c.inputBytes);
    std::vector<std::string> args = intraEncodeArgs("input.yuv", c.width, HEIGHT, c.frames, 37, "out.265", "rec.yuv");
    args.push_back("--SVMFastIntra=0");
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = runKestrun(args, work.path());
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
    for (const std::string& text : c.out)
    {
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
    }
    for (const std::string& text : c.err)
    {
      EXPECT_NE(run.err.find(text), std::string::npos) << text << " in\n" << run.err;
    }
    for (const std::string& text : c.absent)
    {
      EXPECT_EQ((run.out + run.err).find(text), std::string::npos) << text;
    }
    if (c.exitStatus == 0)
    {
      EXPECT_EQ(std::filesystem::file_size("rec.yuv"), size_t(c.width) * HEIGHT * 3 / 2 * c.reconstructedPictures);
    }
  }
}
