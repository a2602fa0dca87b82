// The kestrun program, run as a child process, on the mistakes of a first encode: no models, a bit
// depth the profile does not take, an input shorter than asked for, an input that ends inside a
// picture, a picture size that does not match the file, a missing -f or -c, a frame rate that is
// not a whole number, files that cannot be opened, a 10-bit file read as 8-bit and Ctrl-C. Each
// gets its message, and the system's own text stays in front of the hint.
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kestrun_test;

namespace
{
constexpr int WIDTH = 64;
constexpr int HEIGHT = 64;
constexpr size_t PICTURE_BYTES = size_t(WIDTH) * HEIGHT * 3 / 2;

// A fixed pattern: one byte per sample, or 10-bit samples of two bytes, least significant first.
std::string inputPattern(size_t bytes, bool tenBit)
{
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; i++)
  {
    const size_t sample = tenBit ? i / 2 : i;
    const size_t value = (sample * 7 + sample / WIDTH) & (tenBit ? 0x3ff : 0xff);
    data[i] = char(tenBit && i % 2 == 1 ? value >> 8 : value & 0xff);
  }
  return data;
}

enum class Input
{
  EIGHT_BIT,
  TEN_BIT,
  FIFO_INTERRUPTED, // fed through a pipe, then Ctrl-C once the pictures fed are written
};

struct MessageCase
{
  const char* what;
  Input input;
  size_t inputBytes;
  int width; // as given with -wdt; the file is WIDTH wide
  int frames;
  std::vector<std::string> dropped; // options of the usual encode left out, with their values
  std::vector<std::string> options;
  int exitStatus;                  // 128 + the signal for a run a signal ended, as a shell reports it
  std::vector<std::string> out;    // each found on standard output
  std::vector<std::string> err;    // each found on standard error
  std::vector<std::string> absent; // on neither
  size_t reconstructedPictures;    // when the encode runs (or ran until the signal)
};

const std::string NO_MODELS_HINT = "Hint: name the folder of the models with --SVMModelDir, or code without the "
                                   "learned intra shortcut with --SVMFastIntra=0\n";
const std::string INPUT_ENDED = "Warning: input ended after ";
const std::string NOT_WHOLE = "is not a whole number of";
const std::string NO_CFG_HINT = "Hint: no configuration file was given (-c), and the built-in defaults are not a "
                                "complete configuration: start from one of cfg/encoder_intra.cfg, "
                                "cfg/encoder_lowdelay_P.cfg, cfg/encoder_lowdelay_B.cfg or "
                                "cfg/encoder_randomaccess.cfg of the source tree\n";
const std::string FRAME_RATE_HINT =
    "Hint: FrameRate (-fr) takes a whole number of pictures per second, 1 or more (-fr 30 for 29.97 Hz video)\n";
const std::string TEN_BIT_WARNING =
    "Warning: the input file input.yuv is read with 8-bit samples, but in its first picture every second byte is "
    "below 4, as in a 10-bit file; a 10-bit file needs --InputBitDepth=10 and a profile that codes 10 bits "
    "(--Profile=main10)\n";

std::vector<std::string> withoutOptions(std::vector<std::string> args, const std::vector<std::string>& dropped)
{
  for (const std::string& option : dropped)
  {
    const auto at = std::find(args.begin(), args.end(), option);
    if (at != args.end())
    {
      args.erase(at, at + 2);
    }
  }
  return args;
}

bool waitFor(const std::function<bool()>& condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

size_t fileSize(const std::string& file)
{
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size_t(size);
}

// Runs kestrun on the pipe "input.yuv", feeds it `bytes`, waits until the reconstruction holds
// `pictures` pictures and the encoder waits for the next one (it has taken bytes sent after
// that), then sends SIGINT.
ProcessResult runInterrupted(const std::vector<std::string>& args, const std::string& bytes, size_t pictures)
{
  ProcessResult result;
  if (mkfifo("input.yuv", 0600) != 0)
  {
    ADD_FAILURE() << "cannot make a pipe";
    return result;
  }
  // Read and write: opening does not wait for the reader, and the pipe never reports its end.
  const int pipe = open("input.yuv", O_RDWR);
  const pid_t pid = startKestrun(args, "out.txt", "err.txt");
  const auto unread = [pipe]()
  {
    int bytesLeft = -1;
    return ioctl(pipe, FIONREAD, &bytesLeft) == 0 && bytesLeft == 0;
  };
  const bool fed = pipe >= 0 && pid > 0 && write(pipe, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                   waitFor([&]() { return fileSize("rec.yuv") >= pictures * PICTURE_BYTES; }) &&
                   write(pipe, bytes.data(), 1) == 1 && waitFor(unread);
  EXPECT_TRUE(fed) << "the encoder did not take the pictures fed";
  if (pid > 0)
  {
    kill(pid, SIGINT);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
    {
      result.exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  if (pipe >= 0)
  {
    close(pipe);
  }
  result.out = readWholeFile("out.txt");
  result.err = readWholeFile("err.txt");
  return result;
}
} // namespace

TEST(KestWarningsAndHintsTest, EachMistakeOfAFirstEncodeIsNamed)
{
  const std::vector<MessageCase> cases = {
      {"no models in the model folder",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {},
       {"--SVMFastIntra=1", "--SVMModelDir=no-models"},
       1,
       {},
       {"Can not load models\n" + NO_MODELS_HINT},
       {},
       0},
      {"10-bit input with the Main profile of the all-intra file",
       Input::TEN_BIT,
       2 * PICTURE_BYTES,
       WIDTH,
       1,
       {},
       {"--InputBitDepth=10"},
       1,
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n"
        "Hint: --Profile=main10 codes a bit depth of 10\n"},
       {},
       {},
       0},
      {"12-bit input with the Main profile: only a range-extension profile takes it",
       Input::EIGHT_BIT,
       2 * PICTURE_BYTES,
       WIDTH,
       1,
       {},
       {"--InputBitDepth=12"},
       1,
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n"
        "Hint: --Profile=main-RExt codes a bit depth of 12\n"},
       {},
       {},
       0},
      {"12-bit input with a 10-bit range-extension profile: the 12-bit one of its chroma format",
       Input::EIGHT_BIT,
       4 * WIDTH * HEIGHT,
       WIDTH,
       1,
       {},
       {"--InputBitDepth=12", "--InputChromaFormat=422", "--Profile=main_422_10"},
       1,
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n"
        "Hint: --Profile=main_422_12 codes a bit depth of 12\n"},
       {},
       {},
       0},
      {"a 10-bit file read as 8-bit",
       Input::TEN_BIT,
       2 * PICTURE_BYTES,
       WIDTH,
       2,
       {},
       {},
       0,
       {},
       {TEN_BIT_WARNING},
       {},
       2},
      {"fewer pictures than asked for",
       Input::EIGHT_BIT,
       2 * PICTURE_BYTES,
       WIDTH,
       4,
       {},
       {},
       0,
       {},
       {"Warning: input ended after 2 pictures of the 4 requested (FramesToBeEncoded)\n"},
       {NOT_WHOLE},
       2},
      {"a partial last picture",
       Input::EIGHT_BIT,
       2 * PICTURE_BYTES + 100,
       WIDTH,
       4,
       {},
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
       Input::EIGHT_BIT,
       2 * PICTURE_BYTES,
       48,
       1,
       {},
       {},
       0,
       {},
       {"Warning: the input file input.yuv (12288 bytes) is not a whole number of 48x64 pictures of 4608 bytes "
        "(InputChromaFormat 420, InputBitDepth 8)\n"},
       {INPUT_ENDED},
       1},
      {"exactly the pictures asked for: no warning",
       Input::EIGHT_BIT,
       2 * PICTURE_BYTES,
       WIDTH,
       2,
       {},
       {},
       0,
       {},
       {},
       {INPUT_ENDED, NOT_WHOLE, "Hint:", "10-bit file"},
       2},
      {"no -f: the number of pictures has no default",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {"-f"},
       {},
       1,
       {"Error: Total Number Of Frames encoded must be more than 0\n"
        "Hint: -f (FramesToBeEncoded) must give the number of pictures to code\n"},
       {},
       {NO_CFG_HINT},
       0},
      {"no -c: the defaults fail the checks",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {"-c"},
       {},
       1,
       {"Error: QuadtreeTULog2MaxSize must be 5 or smaller.\n", "Error: Invalid GOP structure given\n", NO_CFG_HINT},
       {},
       {},
       0},
      {"a frame rate with a fraction",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {"-fr"},
       {"-fr", "29.97"},
       1,
       {},
       {"Error parsing option \"FrameRate,-fr\" with argument \"29.97\".\n" + FRAME_RATE_HINT},
       {},
       0},
      {"no frame rate",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {"-fr"},
       {},
       1,
       {"Error: Frame rate must be more than 1\n" + FRAME_RATE_HINT},
       {},
       {},
       0},
      {"an input file that is not there",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {},
       {"-i", "missing.yuv"},
       1,
       {},
       {"\nfailed to open Input YUV file\n"
        "Error: cannot open the input file missing.yuv for reading: No such file or directory\n"},
       {},
       0},
      {"a reconstruction file in a folder that is not there",
       Input::EIGHT_BIT,
       PICTURE_BYTES,
       WIDTH,
       1,
       {},
       {"-o", "no-folder/rec.yuv"},
       1,
       {},
       {"\nfailed to write reconstructed YUV file\n"
        "Error: cannot open the reconstruction file no-folder/rec.yuv for writing: No such file or directory\n"},
       {},
       0},
      {"Ctrl-C after two pictures",
       Input::FIFO_INTERRUPTED,
       2 * PICTURE_BYTES,
       WIDTH,
       100,
       {},
       {},
       128 + SIGINT,
       {},
       {"Interrupted: kept the 2 pictures written so far in out.265 and rec.yuv\n"},
       {},
       2},
  };
  for (const MessageCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScopedWorkDir work;
    const std::string input = inputPattern(c.inputBytes, c.input == Input::TEN_BIT);
    std::vector<std::string> args =
        withoutOptions(intraEncodeArgs("input.yuv", c.width, HEIGHT, c.frames, 37, "out.265", "rec.yuv"), c.dropped);
    args.push_back("--SVMFastIntra=0");
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessResult run;
    if (c.input == Input::FIFO_INTERRUPTED)
    {
      run = runInterrupted(args, input, c.reconstructedPictures);
    }
    else
    {
      std::ofstream("input.yuv", std::ios::binary) << input;
      run = runKestrun(args, work.path());
    }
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
    if (c.exitStatus == 0 || c.input == Input::FIFO_INTERRUPTED)
    {
      EXPECT_EQ(fileSize("rec.yuv"), size_t(c.width) * HEIGHT * 3 / 2 * c.reconstructedPictures);
    }
  }
}
