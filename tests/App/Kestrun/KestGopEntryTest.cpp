// The kestrun program, run as a child process, on GOP entries: reference sets predicted from
// the entry before (ref idcs or derived), QP offsets and POCs far outside their ranges, sizes
// that would cost memory per requested picture, and the intra period. What cannot be coded is
// refused with an error naming the entry or option; what can is decoded by both independent
// decoders to exactly our reconstruction.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
// The result goes into -c arguments. The encoder runs in a scratch directory, so the path starts
// from the source directory instead of being a bare file name.
std::string cfgFile(const std::string& name)
{
  return (sourceDir() / "cfg" / name).string();
}

const std::string LOW_DELAY_B = "encoder_lowdelay_B.cfg";
// The IntraPeriod refusals override only the period, so their expected text, GOPSize 4, rests on
// the GOP size this configuration file sets.
const std::string LOW_DELAY_P = "encoder_lowdelay_P.cfg";
const std::string RANDOM_ACCESS = "encoder_randomaccess.cfg";

// A two-entry low-delay GOP whose second entry is given by the arguments after its explicit
// set "-1 -2": inter RPS mode, delta RPS, ref idc count and ref idcs.
std::vector<std::string> predictedLowDelay(const std::string& prediction)
{
  // Numbers after the slice type run POC, QP offset, QP factor, two deblocking offsets, temporal
  // layer, active references, reference count, then the references. Frame1 ends with mode 0,
  // nothing predicted. Its two references plus Frame1 itself mean Frame2 needs three ref idcs.
  // With delta RPS d they stand for -1 + d, -2 + d and d, in that order; idc 1 keeps a picture as
  // used, 2 keeps it unused, 0 drops it.
  return {"--GOPSize=2", "--Frame1=B 1 3 0.4 0 0 0 2 2 -1 -2 0", "--Frame2=B 2 2 0.4 0 0 0 2 2 -1 -2 " + prediction};
}

// The first list is taken by value, so a shared list stays unchanged for the next case. The
// additions must come last: a repeated option takes its later value, which is how a case replaces
// the -f of the base arguments.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One encode that must fail. The options follow the base arguments and so override the
// configuration file. Each text in out is searched for on its own, so neither their order nor
// other output around them matters.
struct RefusedCase
{
  const char* what;
  std::string cfg;
  int frames;
  std::vector<std::string> options;
  std::vector<std::string> out; // each on standard output
};

constexpr int SMALL_SIDE = 64;
// One 4:2:0 picture: 64 * 64 luma samples and half as many chroma samples, 6144 bytes at one byte
// per sample.
constexpr size_t SMALL_PICTURE_BYTES = size_t(SMALL_SIDE) * SMALL_SIDE * 3 / 2;

// Two 64x64 pictures of a fixed pattern.
void writeSmallInput(const std::string& file)
{
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < 2 * SMALL_PICTURE_BYTES; i++)
  {
    // The i / SMALL_SIDE term shifts each run of 64 bytes. With i * 7 alone the pattern would
    // repeat every four runs, as 4 * 64 * 7 is a multiple of 256; with it, run 1 starts at 449 &
    // 0xff = 193 and no two runs of the file start alike.
    out.put(char((i * 7 + i / SMALL_SIDE) & 0xff));
  }
}

// The file names are relative, so the encoder must run in the directory where writeSmallInput put
// in.yuv. The tests look for str.bin and rec.yuv there afterwards.
std::vector<std::string> smallEncodeArgs(const std::string& cfg, int frames)
{
  return {"-c",
          cfgFile(cfg),
          "-i",
          "in.yuv",
          "-wdt",
          std::to_string(SMALL_SIDE),
          "-hgt",
          std::to_string(SMALL_SIDE),
          "-fr",
          "30",
          "-f",
          std::to_string(frames),
          "-b",
          "str.bin",
          "-o",
          "rec.yuv",
          "--SVMFastIntra=0"};
}

void expectNoAssertionText(const ProcessResult& run)
{
  // The first letter is left out so that both "Assertion" and "assertion" are found, on either
  // output stream.
  EXPECT_EQ((run.out + run.err).find("ssertion"), std::string::npos) << run.out << run.err;
}
} // namespace

// A refusal means exit status 1, the expected text on standard output, no assertion text and no
// bit stream file. All cases use the small input, since none should get as far as coding a
// picture.
TEST(KestGopEntryTest, EntriesThatCannotBeCodedAreRefusedByName)
{
  // Frame1 sits in temporal layer 1 here. Frame2 in layer 0 has delta RPS -1, so its ref idcs 0 1
  // 1 drop -2 and mark -3 and -1 used; -1 is POC 1, the picture of the higher layer.
  const std::string higherLayerFirst = "--Frame1=B 1 3 0.4 0 0 1 2 2 -1 -2 0";
  // In the first case delta RPS 1 turns Frame1's -1 into 0, the picture itself, and the second
  // shows that idc 2 is refused there like idc 1. With idcs 0 1 1 that entry is dropped, leaving
  // -1 and +1; +1 is POC 3, which is coded only in the next GOP.
  const std::vector<RefusedCase> cases = {
      {"predicted delta POC 0: the picture would refer to itself",
       LOW_DELAY_B,
       3,
       predictedLowDelay("1 1 3 1 1 0"),
       {"Error: Frame2: ref idc 0 predicts the picture itself (delta POC 0)\n"}},
      {"predicted delta POC 0 kept but not used by the picture",
       LOW_DELAY_B,
       3,
       predictedLowDelay("1 1 3 2 1 0"),
       {"Error: Frame2: ref idc 0 predicts the picture itself (delta POC 0)\n"}},
      {"predicted delta POC 0 in field coding",
       LOW_DELAY_B,
       3,
       with(predictedLowDelay("1 1 3 1 1 0"), {"--FieldCoding=1"}),
       {"Error: Frame2: ref idc 0 predicts the picture itself (delta POC 0)\n"}},
      {"fewer ref idcs than the previous set and its owner",
       LOW_DELAY_B,
       3,
       predictedLowDelay("1 -1 2 1 1"),
       {"Error: Frame2: the number of ref idcs (2) must be 3 (the reference pictures of Frame1 plus 1)\n"}},
      {"delta RPS 0",
       LOW_DELAY_B,
       3,
       predictedLowDelay("1 0 3 1 1 1"),
       {"Error: Frame2: the delta RPS (0) must be in the range -32768 to 32768 and not 0\n"}},
      {"a predicted reference after the picture that is never coded before it",
       LOW_DELAY_B,
       3,
       predictedLowDelay("1 1 3 0 1 1"),
       {"Error: ref pic 1 is not available for GOP frame 2\n", "Error: Invalid GOP structure given\n"}},
      {"ref idcs mark a picture of a higher temporal layer used",
       LOW_DELAY_B,
       3,
       {"--GOPSize=2", higherLayerFirst, "--Frame2=B 2 2 0.4 0 0 0 2 2 -1 -2 1 -1 3 0 1 1"},
       {"Error: ref pic -1 of GOP frame 2 is marked used by its ref idcs but lies in a higher temporal layer\n",
        "Error: Invalid GOP structure given\n"}},
      {"a QP offset the lambda cannot follow",
       LOW_DELAY_P,
       2,
       {"--GOPSize=1", "--Frame1=P 1 2000000000 0.5 0 0 0 1 1 -1 0"},
       {"Error: The QP offset of Frame1 must be in the range -1000 to 1000, got 2000000000\n"}},
      {"a negative QP offset the lambda cannot follow",
       LOW_DELAY_P,
       2,
       {"--GOPSize=1", "--Frame1=P 1 -2000000000 0.5 0 0 0 1 1 -1 0"},
       {"Error: The QP offset of Frame1 must be in the range -1000 to 1000, got -2000000000\n"}},
      {"an entry POC beyond GOPSize, two pictures",
       RANDOM_ACCESS,
       2,
       {"--GOPSize=1", "--Frame1=B 2 4 1.0 0 0 0 1 1 -2 0"},
       {"Error: Frame1: the POC (2) must be in the range 1 to GOPSize (1)\n"}},
      {"an entry POC beyond GOPSize, three pictures",
       RANDOM_ACCESS,
       3,
       {"--GOPSize=1", "--Frame1=B 2 4 1.0 0 0 0 1 1 -2 0"},
       {"Error: Frame1: the POC (2) must be in the range 1 to GOPSize (1)\n"}},
      {"an entry POC beyond GOPSize, nine pictures",
       RANDOM_ACCESS,
       9,
       {"--GOPSize=1", "--Frame1=B 2 4 1.0 0 0 0 1 1 -2 0"},
       {"Error: Frame1: the POC (2) must be in the range 1 to GOPSize (1)\n"}},
      {"two entries at one POC",
       LOW_DELAY_B,
       3,
       {"--GOPSize=2", "--Frame1=B 2 3 0.4 0 0 0 1 1 -2 0", "--Frame2=B 2 2 0.4 0 0 0 1 1 -2 0"},
       {"Error: Frame2: POC 2 is given by Frame1 as well\n"}},
      {"entry POC 0",
       LOW_DELAY_B,
       3,
       {"--GOPSize=2", "--Frame1=B 0 3 0.4 0 0 0 1 1 -1 0", "--Frame2=B 2 2 0.4 0 0 0 1 1 -2 0"},
       {"Error: Frame1: the POC (0) must be in the range 1 to GOPSize (2)\n"}},
      {"IntraPeriod 1 with a GOP of 4",
       LOW_DELAY_P,
       2,
       {"--IntraPeriod=1"},
       {"Error: Intra period must be more than GOP size, or -1 , not 0\n"
        "Hint: IntraPeriod is 1 and GOPSize 4: give -1 (intra only at the start) or a positive multiple of "
        "GOPSize\n"}},
      {"IntraPeriod 2 with a GOP of 4",
       LOW_DELAY_P,
       2,
       {"--IntraPeriod=2"},
       {"Error: Intra period must be more than GOP size, or -1 , not 0\n"
        "Hint: IntraPeriod is 2 and GOPSize 4: give -1 (intra only at the start) or a positive multiple of "
        "GOPSize\n"}},
      {"IntraPeriod 3 with a GOP of 4",
       LOW_DELAY_P,
       2,
       {"--IntraPeriod=3"},
       {"Error: Intra period must be more than GOP size, or -1 , not 0\n"
        "Hint: IntraPeriod is 3 and GOPSize 4: give -1 (intra only at the start) or a positive multiple of "
        "GOPSize\n"}},
      {"IntraPeriod 0",
       LOW_DELAY_P,
       2,
       {"--IntraPeriod=0"},
       {"Error: Intra period must be more than GOP size, or -1 , not 0\n"
        "Hint: IntraPeriod is 0 and GOPSize 4: give -1 (intra only at the start) or a positive multiple of "
        "GOPSize\n"}},
  };
  for (const RefusedCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScopedWorkDir work;
    writeSmallInput("in.yuv");
    const ProcessResult run = runKestrun(with(smallEncodeArgs(c.cfg, c.frames), c.options), work.path());
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    for (const std::string& text : c.out)
    {
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
    }
    expectNoAssertionText(run);
    // The refusal has to come before the output is opened, so not even an empty bit stream may be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists("str.bin"));
  }
}

// Each case pairs a huge number with a tiny input and checks the peak memory of the child process.
// A GOP size over the limit is refused; a frame count beyond the input only draws a warning, and
// the pictures that exist are coded.
TEST(KestGopEntryTest, AbsurdSizesCostNoMemoryBeforeTheirChecks)
{
  struct SizeCase
  {
    const char* what;
    std::vector<std::string> options;
    int exitStatus;
    std::string message; // on standard output for status 1, standard error for 0
  };
  // In field coding the 2147483647 requested frames become 1073741823, half rounded down, so that
  // twice that number, 2147483646 fields, still fits an int.
  const std::vector<SizeCase> cases = {
      {"GOPSize 2147483647", {"--GOPSize=2147483647"}, 1, "Error: GOP Size must not exceed 64, got 2147483647\n"},
      {"2147483647 frames requested of an input of two",
       {"-f", "2147483647"},
       0,
       "Warning: input ended after 2 pictures of the 2147483647 requested (FramesToBeEncoded)\n"},
      {"2147483647 frames in field coding, the fields counted in an int",
       {"-f", "2147483647", "--FieldCoding=1"},
       0,
       "Warning: input ended after 2 pictures of the 1073741823 requested (FramesToBeEncoded)\n"},
      {"2147483647 frames with a fractional QP",
       {"-f", "2147483647", "--QP=30.5"},
       0,
       "Warning: input ended after 2 pictures of the 2147483647 requested (FramesToBeEncoded)\n"},
  };
  // Far below the 8 GB a table entry per requested picture takes.
  constexpr long MAX_RESIDENT_KB = 512 * 1024;
  for (const SizeCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScopedWorkDir work;
    writeSmallInput("in.yuv");
    // The child is started without waiting, because the test needs its process id to collect the
    // resource usage of this one run.
    const pid_t pid = startKestrun(with(smallEncodeArgs(LOW_DELAY_P, 2), c.options), "out.txt", "err.txt");
    // This must hold before wait4, where a pid of 0 or -1 would mean waiting for other children
    // instead of failing.
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child ends and reaps it, filling usage for this child alone. Usage
    // summed up over all children would carry the peak of an earlier case into later ones.
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal, for
    // instance for lack of memory, stops the test here.
    ASSERT_TRUE(WIFEXITED(status)) << readWholeFile("out.txt") << readWholeFile("err.txt");
    EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << readWholeFile("out.txt") << readWholeFile("err.txt");
    // Linux reports ru_maxrss in kilobytes, so the limit is 512 MB. It counts memory actually
    // touched, not address space merely reserved.
    EXPECT_LT(usage.ru_maxrss, MAX_RESIDENT_KB);
    const std::string stream = c.exitStatus == 0 ? readWholeFile("err.txt") : readWholeFile("out.txt");
    EXPECT_NE(stream.find(c.message), std::string::npos) << c.message << " in\n" << stream;
    if (c.exitStatus == 0)
    {
      // The reconstruction holds exactly the two pictures of the input, 12288 bytes, whatever
      // number was requested.
      EXPECT_EQ(std::filesystem::file_size("rec.yuv"), 2 * SMALL_PICTURE_BYTES);
    }
  }
}

TEST(KestGopEntryTest, CodableEntriesDecodeToOurReconstruction)
{
  const std::filesystem::path source = testSequencePath("cup_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  struct CodedCase
  {
    const char* what;
    std::string cfg;
    int frames;
    std::vector<std::string> options;
    // An empty string skips the check; it does not demand that the encoder stays silent.
    std::string warning; // on standard output, when not empty
  };
  // A hierarchical GOP of 4 whose sets after the first are derived from the set before
  // (inter RPS mode 2) or given by ref idcs that repeat the explicit set.
  const std::vector<std::string> predictedHierarchy = {
      "--GOPSize=4", "--Frame1=B 4 1 0.45 0 0 0 2 3 -4 -6 -8 0", "--Frame2=B 2 2 0.36 0 0 1 2 2 -2 2 2 0",
      "--Frame3=B 1 3 0.65 0 0 2 2 3 -1 1 3 1 1 3 1 1 1", "--Frame4=B 3 3 0.65 0 0 2 2 3 -1 -3 1 2 0"};
  // Fields whose first entry lies above the lowest temporal layer: the second field of the
  // first frame still serves the first group as a reference.
  const std::vector<std::string> fieldsAboveLowestLayer = {"--GOPSize=4",
                                                           "--IntraPeriod=-1",
                                                           "--FieldCoding=1",
                                                           "--Frame1=B 1 3 0.4 0 0 1 3 4 -1 -5 -9 -13 0",
                                                           "--Frame2=B 2 2 0.4 0 0 0 2 4 -1 -2 -6 -10 2 0",
                                                           "--Frame3=B 3 3 0.4 0 0 0 1 4 -1 -3 -7 -11 1 -1 5 0 1 1 1 1",
                                                           "--Frame4=B 4 1 0.4 0 0 0 2 4 -1 -4 -8 -12 2 0"};
  // With delta RPS -1, Frame1's -1 and -2 become -2 and -3, and Frame1 itself is -1. Idcs 1 1 1
  // therefore code -1 -2 -3, while 0 1 1 drop -2 and leave -1 -3. The offsets 1000 and -1000 are
  // the ends of the accepted range, next to the values refused above.
  const std::vector<CodedCase> cases = {
      {"ref idcs that add a reference to the explicit set", LOW_DELAY_B, 4, predictedLowDelay("1 -1 3 1 1 1"),
       "Warning: Frame2: the ref idcs code the reference pictures -1 -2 -3 in place of -1 -2\n"},
      {"ref idcs that drop a reference of the explicit set", LOW_DELAY_B, 4, predictedLowDelay("1 -1 3 0 1 1"),
       "Warning: Frame2: the ref idcs code the reference pictures -1 -3 in place of -1 -2\n"},
      {"derived and ref-idc sets in a hierarchical GOP", RANDOM_ACCESS, 5, predictedHierarchy, ""},
      {"derived and ref-idc sets in a hierarchical GOP of fields", RANDOM_ACCESS, 3,
       with(predictedHierarchy, {"--FieldCoding=1", "--IntraPeriod=-1"}), ""},
      {"fields whose first entry is above the lowest layer", LOW_DELAY_B, 3, fieldsAboveLowestLayer, ""},
      {"QP offset 1000, the slice QP clipped",
       LOW_DELAY_P,
       2,
       {"--GOPSize=1", "--Frame1=P 1 1000 0.5 0 0 0 1 1 -1 0"},
       ""},
      {"QP offset -1000, the slice QP clipped",
       LOW_DELAY_P,
       2,
       {"--GOPSize=1", "--Frame1=P 1 -1000 0.5 0 0 0 1 1 -1 0"},
       ""},
  };
  for (const CodedCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScopedWorkDir work;
    // The comparison is with the whole string, so a field case must spell the option exactly this
    // way to get the field checks below.
    const bool fields = std::find(c.options.begin(), c.options.end(), "--FieldCoding=1") != c.options.end();
    ASSERT_TRUE(unpackPictures(source, 416, 240, c.frames, "in.yuv"));
    // The picture hash option is needed by the field branch, which looks for verified checksums in
    // the ffmpeg log.
    std::vector<std::string> args = {"-c",
                                     cfgFile(c.cfg),
                                     "-i",
                                     "in.yuv",
                                     "-wdt",
                                     "416",
                                     "-hgt",
                                     "240",
                                     "-fr",
                                     "30",
                                     "-f",
                                     std::to_string(c.frames),
                                     "-b",
                                     "str.bin",
                                     "-o",
                                     "rec.yuv",
                                     "--SVMFastIntra=0",
                                     "--SEIDecodedPictureHash=1"};
    const ProcessResult run = runKestrun(with(args, c.options), work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    expectNoAssertionText(run);
    if (!c.warning.empty())
    {
      EXPECT_NE(run.out.find(c.warning), std::string::npos) << c.warning << " in\n" << run.out;
    }
    if (!fields)
    {
      expectDecodersReproduce("str.bin", "rec.yuv", "yuv420p");
      continue;
    }
    // The decoders give the fields one by one, the reconstruction whole frames: each field
    // must match the hash of our reconstructed field, and the two decoders each other.
    ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", "str.bin"}, "/dev/null", "dec265.log"));
    // The crccheck flag makes ffmpeg verify the picture hashes, and the debug level is needed
    // because it logs a matching plane only there.
    ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-threads", "1", "-v", "debug", "-err_detect", "crccheck", "-i",
                                 "str.bin", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", "ffmpeg.yuv"},
                                "/dev/null", "ffmpeg.log"));
    const std::string ffmpegLog = readWholeFile("ffmpeg.log");
    EXPECT_EQ(ffmpegLog.find("ismatching checksum"), std::string::npos) << "MD5 picture hash mismatch";
    // Finding no mismatch proves nothing if no hash was checked, so at least one plane must be
    // reported correct.
    EXPECT_NE(ffmpegLog.find("plane 0 - correct"), std::string::npos) << "no MD5 picture hash checked";
    const std::string decoded = readWholeFile("dec265.yuv");
    // Two fields of 416x120 hold as many bytes as one 416x240 frame, so the sizes agree although
    // the line order differs.
    EXPECT_EQ(decoded.size(), std::filesystem::file_size("rec.yuv"));
    // Comparing inside EXPECT_TRUE keeps gtest from printing whole binary files on a mismatch.
    EXPECT_TRUE(decoded == readWholeFile("ffmpeg.yuv")) << "the decoders disagree";
  }
}
