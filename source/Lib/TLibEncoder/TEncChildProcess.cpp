#include "TEncChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace
{
// The child's files and process group, set up between its start and the tool.
class ChildSetup
{
public:
  ChildSetup(int timeoutSeconds, const std::string& stdoutFile, const std::string& stderrFile)
  {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attributes);
    m_ready = posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    xRedirectTo(stdoutFile, STDOUT_FILENO);
    if (!stderrFile.empty() && stderrFile == stdoutFile)
      m_ready &= posix_spawn_file_actions_adddup2(&m_actions, STDOUT_FILENO, STDERR_FILENO) == 0;
    else
      xRedirectTo(stderrFile, STDERR_FILENO);
    m_ready &= posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0;
    if (timeoutSeconds > 0)
    {
      m_ready &= posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP) == 0;
      m_ready &= posix_spawnattr_setpgroup(&m_attributes, 0) == 0;
    }
  }
  ChildSetup(const ChildSetup&) = delete;
  ChildSetup& operator=(const ChildSetup&) = delete;
  ~ChildSetup()
  {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }

  // False when a step could not be recorded: the child must not start without it.
  bool ready() const { return m_ready; }
  const posix_spawn_file_actions_t* actions() const { return &m_actions; }
  const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
  void xRedirectTo(const std::string& file, int descriptor)
  {
    if (!file.empty())
      m_ready &= posix_spawn_file_actions_addopen(&m_actions, descriptor, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                  0644) == 0;
  }

  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
  bool m_ready = false;
};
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
  // Spawned rather than forked: the child shares our memory until the tool replaces it, so the
  // encoder's page tables are not copied for it, nor its pages copied on write afterwards. A
  // redirection that fails or a tool that cannot run is an error here.
  const ChildSetup setup(timeoutSeconds, stdoutFile, stderrFile);
  pid_t pid = 0;
  if (!setup.ready() || posix_spawnp(&pid, args[0], setup.actions(), setup.attributes(), args.data(), environ) != 0)
    return ChildOutcome::FAILED;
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
