#include "TEncChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// In the child: the file replaces the descriptor, or the child ends.
void redirectTo(const std::string& file, int descriptor)
{
  if (file.empty())
    return;
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || dup2(fd, descriptor) < 0)
    _exit(127);
}
} // namespace

bool runChildProcess(const std::vector<std::string>& argv, const std::string& stdoutFile, const std::string& stderrFile)
{
  if (argv.empty())
    return false;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // Output already buffered must not be written twice or out of order.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    return false;
  if (pid == 0)
  {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0)
      _exit(127);
    redirectTo(stdoutFile, STDOUT_FILENO);
    if (!stderrFile.empty() && stderrFile == stdoutFile)
    {
      if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        _exit(127);
    }
    else
    {
      redirectTo(stderrFile, STDERR_FILENO);
    }
    closefrom(STDERR_FILENO + 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
  {
    if (errno != EINTR)
      return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
