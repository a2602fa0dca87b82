// Corrupted offline model and range files: each ends the run at start-up with an error naming
// the file, "Can not load models" and exit status 1, never a crash in LIBSVM's loader or in a
// later prediction.
#include "KestrunProcess.h"

#include "TLibEncoder/TEncSvmModelCheck.h"
#include "TLibEncoder/TEncSvmState.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
namespace fs = std::filesystem;

// A named edit of a shipped file's text. The same type serves edits that must be refused and
// spellings that must be accepted, so the table an entry sits in decides what is expected of it.
// The name appears only in failure messages.
struct Corruption
{
  const char* what;
  std::function<std::string(const std::string&)> apply; // shipped text -> corrupted text
};

// Swaps the first match of the pattern, not necessarily a whole line: the regex is unanchored and
// may span line ends. Groups are available as $1 and so on, so "nr_sv (\d+) \d+" with "nr_sv $1"
// turns "nr_sv 100 200" into "nr_sv 100". Text without a match comes back unchanged, which the
// tests catch by comparing the result with the shipped text.
std::function<std::string(const std::string&)> replaceLine(const std::string& pattern, const std::string& with)
{
  // Both strings are captured by value because the closure lives on in the tables long after the
  // arguments are gone.
  return [pattern, with](const std::string& text)
  { return std::regex_replace(text, std::regex(pattern), with, std::regex_constants::format_first_only); };
}

// Ignores the shipped text and yields a fixed one. Holding a std::string keeps embedded zero
// bytes, which the binary garbage entry needs and for which it passes its length of 11 explicitly.
std::function<std::string(const std::string&)> constant(const std::string& text)
{
  return [text](const std::string&) { return text; };
}

// Model 00 has six features, as depth 0's offline machines.
const std::vector<Corruption> MODEL_CORRUPTIONS = {
    {"negative total_sv", replaceLine("total_sv \\d+", "total_sv -5")},
    {"huge total_sv", replaceLine("total_sv \\d+", "total_sv 2000000000")},
    {"nr_sv above total_sv", replaceLine("nr_sv \\d+ \\d+", "nr_sv 100 2000")},
    {"no classes", replaceLine("nr_class 2", "nr_class 0")},
    {"three classes", replaceLine("nr_class 2", "nr_class 3")},
    {"labels not +1 and -1", replaceLine("label 1 -1", "label 1 2")},
    {"one nr_sv value", replaceLine("nr_sv (\\d+) \\d+", "nr_sv $1")},
    {"nr_sv not a number", replaceLine("nr_sv \\d+", "nr_sv x")},
    {"rho not finite", replaceLine("rho \\S+", "rho nan")},
    {"gamma infinite", replaceLine("gamma \\S+", "gamma inf")},
    {"precomputed kernel", replaceLine("kernel_type rbf", "kernel_type precomputed")},
    {"unknown header line", replaceLine("SV\n", "weight 3\nSV\n")},
    {"no SV line", replaceLine("SV\n", "")},
    {"a support vector missing", [](const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); }},
    {"a support vector too many", [](const std::string& t) { return t + t.substr(t.rfind('\n', t.size() - 2) + 1); }},
    {"coefficient not finite", replaceLine("\nSV\n\\S+", "\nSV\nnan")},
    {"value infinite", replaceLine(" 1:\\S+", " 1:1e999")},
    {"index beyond the features", replaceLine(" 6:(\\S+)", " 7:$1")},
    {"index 0", replaceLine(" 1:", " 0:")},
    {"descending indices", replaceLine(" 1:(\\S+) 2:(\\S+)", " 2:$2 1:$1")},
    {"entry without value", replaceLine(" 3:\\S+", " 3:")},
    {"entry with two colons", replaceLine(" 3:", " 3:1:")},
    {"value with text after it", replaceLine(" 4:(\\S+)", " 4:$1x")},
    {"exponent without digits", replaceLine(" 5:(\\S+)", " 5:$1e")},
    {"cut inside a line", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
    {"empty file", constant("")},
    {"binary garbage", constant(std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\xff\xfe", 11))},
};

// Spellings LIBSVM's loader reads as the shipped model does; the check must pass them too.
const std::vector<Corruption> MODEL_VARIANTS = {
    {"CR LF line ends", [](const std::string& t) { return std::regex_replace(t, std::regex("\n"), "\r\n"); }},
    {"tabs and spaces between entries", replaceLine(" 2:", " \t  2:")},
    {"exponent forms", replaceLine(" 1:(\\S+) 2:\\S+ 3:\\S+", " 1:$1e0 2:-1.5E-3 3:25e-2")},
    {"signs and bare points", replaceLine("\nSV\n(\\S+) 1:\\S+ 2:\\S+", "\nSV\n+$1 1:-.5 2:+1.")},
    {"blank lines among the vectors", replaceLine("\n(\\S+ 1:)", "\n \t\n\n$1")},
    {"no line end after the last vector", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
};

const std::vector<Corruption> RANGE_CORRUPTIONS = {
    {"no x line", replaceLine("x\n", "")},
    {"reversed target bounds", replaceLine("-1 1\n", "1 -1\n")},
    {"index 0", replaceLine("\n1 ", "\n0 ")},
    {"index beyond the features", replaceLine("\n6 ", "\n7 ")},
    {"negative index", replaceLine("\n2 ", "\n-2 ")},
    {"bound not finite", replaceLine("\n3 0 ", "\n3 nan ")},
    {"min above max", replaceLine("\n3 0 192", "\n3 200 192")},
    {"feature twice", replaceLine("\n2 ", "\n1 ")},
    {"missing bound", replaceLine("\n4 (\\S+) \\S+", "\n4 $1")},
    {"header only", constant("x\n-1 1\n")},
    {"empty file", constant("")},
};

// Gives a test its own copy of the models, so that overwriting one leaves the source tree
// untouched.
void copyShippedModels(const fs::path& dir)
{
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(sourceDir() / "models"))
  {
    // Without an overwrite option copy_file throws when the target exists, so the folder must not
    // already hold these files.
    fs::copy_file(entry.path(), dir / entry.path().filename());
  }
}

// Binary mode keeps line ends and zero bytes exactly as given. The temporary stream closes at the
// end of the statement, so the text is on disk before a check or an encoder run reads it.
void writeFile(const fs::path& file, const std::string& text)
{
  std::ofstream(file, std::ios::binary) << text;
}

ProcessResult encodeWithModels(const fs::path& modelDir)
{
  // One flat 8-bit 4:2:0 picture: 4096 luma and 2048 chroma samples, 6144 bytes in all.
  writeFile("in.yuv", std::string(64 * 64 * 3 / 2, char(90)));
  std::vector<std::string> args = intraEncodeArgs("in.yuv", 64, 64, 1, 32, "str.bin", "rec.yuv");
  args.push_back("--SVMModelDir=" + modelDir.string());
  return runKestrun(args, fs::current_path());
}

// Uses EXPECT throughout, so one accepted file does not stop the caller's loop over the remaining
// corruptions. The file is looked up in stderr by its bare name, without the folder.
void expectRefusedAtStartUp(const fs::path& dir, const std::string& file, const char* what)
{
  const ProcessResult result = encodeWithModels(dir);
  EXPECT_EQ(result.exitStatus, 1) << file << ": " << what << "\n" << result.err;
  EXPECT_NE(result.err.find("Can not load models"), std::string::npos) << file << ": " << what << "\n" << result.err;
  EXPECT_NE(result.err.find("Error: "), std::string::npos) << file << ": " << what;
  EXPECT_NE(result.err.find(file), std::string::npos) << file << ": " << what << "\n" << result.err;
  // A missing bitstream shows that the run ended before encoding began. This holds only if no
  // earlier successful run in the same folder has left a str.bin.
  EXPECT_FALSE(fs::exists("str.bin")) << what;
}

// The counterpart of the refusal tests: it shows that the checks and the program accept intact
// files, so a refusal elsewhere comes from the edit. File names join depth and machine, as in
// model00.txt, while each depth has one range file and its own feature count.
TEST(KestSvmModelCorruptionTest, ShippedModelsPassTheCheckAndEncode)
{
  ScopedWorkDir work;
  copyShippedModels("models");
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    const int features = svmOfflineFeatureCount(depth);
    std::string problem;
    for (int machine = 0; machine < SVM_NUM_MACHINES; machine++)
    {
      const std::string model = "models/model" + std::to_string(depth) + std::to_string(machine) + ".txt";
      EXPECT_TRUE(checkSvmModelFile(model, features, problem)) << model << ": " << problem;
    }
    const std::string ranges = "models/scale-para" + std::to_string(depth) + ".txt";
    EXPECT_TRUE(checkSvmRangeFile(ranges, features, problem)) << ranges << ": " << problem;
  }
  const ProcessResult result = encodeWithModels("models");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
}

TEST(KestSvmModelCorruptionTest, EachCorruptModelIsRefusedAtStartUp)
{
  ScopedWorkDir work;
  copyShippedModels("models");
  const std::string shipped = readWholeFile("models/model00.txt");
  for (const Corruption& c : MODEL_CORRUPTIONS)
  {
    const std::string corrupted = c.apply(shipped);
    // Stops the test if an edit no longer matches the shipped text; otherwise an intact model
    // would be tested under the corruption's name.
    ASSERT_NE(corrupted, shipped) << c.what;
    writeFile("models/model00.txt", corrupted);
    expectRefusedAtStartUp("models", "model00.txt", c.what);
    std::string problem;
    // Calls the check directly as well, so the refusal is tied to the file check itself and not
    // only to the program's exit.
    EXPECT_FALSE(checkSvmModelFile("models/model00.txt", 6, problem)) << c.what;
  }
  // The last case is a path that exists but is no regular file. The file has to go first, as a
  // directory cannot be created under a name already taken.
  fs::remove("models/model00.txt");
  fs::create_directory("models/model00.txt");
  expectRefusedAtStartUp("models", "model00.txt", "a directory");
}

// Guards against a check stricter than the loader. Only the check runs here, without an encode, so
// a single model file is enough and no folder is copied.
TEST(KestSvmModelCorruptionTest, SpellingsLibsvmReadsPassTheCheck)
{
  ScopedWorkDir work;
  const std::string shipped = readWholeFile(sourceDir() / "models" / "model00.txt");
  for (const Corruption& c : MODEL_VARIANTS)
  {
    const std::string variant = c.apply(shipped);
    ASSERT_NE(variant, shipped) << c.what;
    writeFile("model.txt", variant);
    std::string problem;
    EXPECT_TRUE(checkSvmModelFile("model.txt", 6, problem)) << c.what << ": " << problem;
  }
}

TEST(KestSvmModelCorruptionTest, EachCorruptRangeFileIsRefusedAtStartUp)
{
  ScopedWorkDir work;
  copyShippedModels("models");
  const std::string shipped = readWholeFile("models/scale-para0.txt");
  for (const Corruption& c : RANGE_CORRUPTIONS)
  {
    // Every edit starts from the shipped text, not from the previous result, so corruptions never
    // add up and the other files in the folder stay intact.
    const std::string corrupted = c.apply(shipped);
    ASSERT_NE(corrupted, shipped) << c.what;
    writeFile("models/scale-para0.txt", corrupted);
    expectRefusedAtStartUp("models", "scale-para0.txt", c.what);
  }
}
} // namespace
