#include "TEncChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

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
  return runChildProcessWithTimeout(argv, 0, stdoutFile, stderrFile) == ChildOutcome::SUCCEEDED;
}

ChildOutcome runChildProcessWithTimeout(const std::vector<std::string>& argv, int timeoutSeconds,
                                        const std::string& stdoutFile, const std::string& stderrFile)
{
  if (argv.empty())
    return ChildOutcome::FAILED;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // Output already buffered must not be written twice or out of order.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    return ChildOutcome::FAILED;
  if (pid == 0)
  {
    if (timeoutSeconds > 0)
      setpgid(0, 0);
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
  if (timeoutSeconds > 0)
    setpgid(pid, pid); // also from the parent, so that the kill below cannot miss the group
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (true)
  {
    const pid_t done = waitpid(pid, &status, timeoutSeconds > 0 ? WNOHANG : 0);
    if (done == pid)
      break;
    if (done < 0 && errno != EINTR)
      return ChildOutcome::FAILED;
    if (done == 0)
    {
      if (std::chrono::steady_clock::now() >= deadline)
      {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return ChildOutcome::TIMED_OUT;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildOutcome::SUCCEEDED : ChildOutcome::FAILED;
}
