// Runs the built kestrun program as a child process (no shell) and finds the source tree, both
// as configured by the build (support/TestData.h).
#pragma once

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kestrun_test
{
struct ProcessResult
{
  int exitStatus = -1; // -1: did not run or did not exit normally
  std::string out;
  std::string err;
};

inline std::string kestrunPath()
{
  return testKestrunProgram().string();
}

inline std::filesystem::path sourceDir()
{
  return testSourceDir();
}

// Arguments of an all-intra encode (cfg/encoder_intra.cfg, 30 Hz) of a 4:2:0 input file;
// callers append their own options.
inline std::vector<std::string> intraEncodeArgs(const std::string& input, int width, int height, int frames, int qp,
                                                const std::string& stream, const std::string& reconstruction)
{
  return {"-c",   (sourceDir() / "cfg/encoder_intra.cfg").string(),
          "-i",   input,
          "-wdt", std::to_string(width),
          "-hgt", std::to_string(height),
          "-fr",  "30",
          "-f",   std::to_string(frames),
          "-q",   std::to_string(qp),
          "-b",   stream,
          "-o",   reconstruction};
}

inline std::string readWholeFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts kestrun with the arguments in the current directory, standard input empty, standard
// output and error to the files (one file when both name the same); the process id, or -1.
inline pid_t startKestrun(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile)
{
  std::vector<std::string> argvStrings = {kestrunPath()};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings)
  {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errFile == outFile)
  {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  else
  {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Waits for a started kestrun: its exit status, -1 when it did not exit normally.
inline int waitForKestrun(pid_t pid)
{
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid)
  {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs kestrun with the arguments in `workDir`, standard output and error captured.
inline ProcessResult runKestrun(const std::vector<std::string>& args,
                                const std::filesystem::path& workDir = testing::TempDir())
{
  static int runCount = 0;
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     ("kestrun_run_" + std::to_string(getpid()) + "_" + std::to_string(runCount++));
  const std::string outFile = base.string() + ".out";
  const std::string errFile = base.string() + ".err";

  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(workDir);
  const pid_t pid = startKestrun(args, outFile, errFile);
  std::filesystem::current_path(previous);

  ProcessResult result;
  if (pid < 0)
  {
    ADD_FAILURE() << "cannot start " << kestrunPath();
    return result;
  }
  result.exitStatus = waitForKestrun(pid);
  result.out = readWholeFile(outFile);
  result.err = readWholeFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

// The lines of `text` that start with `prefix`, in order.
inline std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
  {
    if (line.rfind(prefix, 0) == 0)
    {
      lines.push_back(line);
    }
  }
  return lines;
}
} // namespace kestrun_test
