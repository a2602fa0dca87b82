#include "TEncSvmTrainingFolder.h"

#include "TLibCommon/TComAssert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace
{
std::string s_folder;

// Also on exit() from an error path; the forked LIBSVM tools leave by exec or _exit only.
void removeAtExit()
{
  removeSvmTrainingFolder();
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
  if (mkdtemp(name.data()) == nullptr)
  {
    std::fprintf(stderr, "Error: cannot create the online training folder in %s: %s\n", parent.c_str(),
                 std::strerror(errno));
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
  return true;
}

const std::string& svmTrainingFolder()
{
  return s_folder;
}

std::string svmTrainingFile(const std::string& name)
{
  TCOM_ASSERT(!s_folder.empty());
  return s_folder + "/" + name;
}

void removeSvmTrainingFolder()
{
  if (s_folder.empty())
    return;
  std::error_code error;
  std::filesystem::remove_all(s_folder, error);
  s_folder.clear();
}
