#include "TEncSvmTrainingFolder.h"

#include "TLibCommon/TComAssert.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace
{
std::string s_folder;

// What a signal handler may remove: fixed storage, filled before each file is created.
constexpr int MAX_TRAINING_FILES = 32;
char s_signalFolder[PATH_MAX] = {};
char s_signalFiles[MAX_TRAINING_FILES][PATH_MAX] = {};
volatile sig_atomic_t s_signalFileCount = 0;
constexpr int CLEANUP_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};

// Also on exit() from an error path; the forked LIBSVM tools leave by exec or _exit only.
void removeAtExit()
{
  removeSvmTrainingFolder();
}

// Async-signal-safe: unlink and rmdir only, then the signal's default action (SA_RESETHAND).
void removeOnSignal(int signal)
{
  for (sig_atomic_t i = 0; i < s_signalFileCount; i++)
    unlink(s_signalFiles[i]);
  if (s_signalFolder[0] != '\0')
    rmdir(s_signalFolder);
  raise(signal);
}

void installSignalCleanup()
{
  for (const int signal : CLEANUP_SIGNALS)
  {
    struct sigaction previous = {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
      continue; // e.g. under nohup: the signal does not end the run
    struct sigaction action = {};
    action.sa_handler = removeOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

bool fitsSignalStorage(const std::string& path)
{
  return path.size() < PATH_MAX;
}
} // namespace

bool createSvmTrainingFolder()
{
  TCOM_ASSERT(s_folder.empty());
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const std::string pattern = parent + "/kestrun-svm-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Room for the longest file name inside it.
  const int error = !fitsSignalStorage(pattern + "/ONTrain_result_0.txt") ? ENAMETOOLONG
                    : mkdtemp(name.data()) == nullptr                      ? errno
                                                                           : 0;
  if (error != 0)
  {
    std::fprintf(stderr, "Error: cannot create the online training folder in %s: %s\n", parent.c_str(),
                 std::strerror(error));
    return false;
  }
  s_folder = name.data();
  static const bool registered = std::atexit(removeAtExit) == 0;
  if (!registered)
  {
    removeSvmTrainingFolder();
    std::fprintf(stderr, "Error: cannot arrange the removal of the online training folder\n");
    return false;
  }
  std::memcpy(s_signalFolder, s_folder.c_str(), s_folder.size() + 1);
  installSignalCleanup();
  return true;
}

const std::string& svmTrainingFolder()
{
  return s_folder;
}

std::string svmTrainingFile(const std::string& name)
{
  TCOM_ASSERT(!s_folder.empty() && name.find('/') == std::string::npos);
  const std::string path = s_folder + "/" + name;
  TCOM_ASSERT(fitsSignalStorage(path));
  for (sig_atomic_t i = 0; i < s_signalFileCount; i++)
  {
    if (path == s_signalFiles[i])
      return path;
  }
  TCOM_ASSERT(s_signalFileCount < MAX_TRAINING_FILES);
  std::memcpy(s_signalFiles[s_signalFileCount], path.c_str(), path.size() + 1);
  s_signalFileCount = s_signalFileCount + 1; // published after the copy
  return path;
}

void removeSvmTrainingFolder()
{
  if (s_folder.empty())
    return;
  std::error_code error;
  std::filesystem::remove_all(s_folder, error);
  s_signalFileCount = 0;
  s_signalFolder[0] = '\0';
  s_folder.clear();
}
