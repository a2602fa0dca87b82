/*
 * Runs short shell commands through runChildProcessWithTimeout and checks the reported outcome,
 * then that a timed-out command leaves no background process running.
 */
#include "TLibEncoder/TEncChildProcess.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
bool processGone(pid_t pid)
{
  // A killed process keeps its pid until it is reaped, so this polls for about 2 seconds (200 x 10
  // ms).
  for (int i = 0; i < 200; i++)
  {
    // Signal 0 only probes; EPERM would still mean the process exists.
    if (kill(pid, 0) != 0 && errno == ESRCH)
    {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(TEncChildProcessTest, OutcomesWithinAndPastTheTimeLimit)
{
  ScopedWorkDir work;
  EXPECT_EQ(runChildProcessWithTimeout({"sh", "-c", "exit 0"}, 5), ChildOutcome::SUCCEEDED);
  EXPECT_EQ(runChildProcessWithTimeout({"sh", "-c", "exit 3"}, 5), ChildOutcome::FAILED);
  EXPECT_EQ(runChildProcessWithTimeout({"no-such-tool-anywhere"}, 5), ChildOutcome::FAILED);
  // A limit of 0 must not count as already expired.
  EXPECT_EQ(runChildProcessWithTimeout({"sh", "-c", "echo out"}, 0, "out.txt"), ChildOutcome::SUCCEEDED);
  // A redirection that cannot be made keeps the tool from running.
  EXPECT_EQ(runChildProcessWithTimeout({"sh", "-c", "touch ran"}, 5, "no-such-folder/out.txt"), ChildOutcome::FAILED);
  EXPECT_FALSE(std::filesystem::exists("ran"));

  // The tool and what it started end at the limit.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runChildProcessWithTimeout({"sh", "-c", "sleep 100 & echo $! > pid.txt; wait"}, 1), ChildOutcome::TIMED_OUT);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  pid_t grandchild = 0;
  std::ifstream("pid.txt") >> grandchild;
  // A failed read leaves 0, and kill(0, 0) would probe the caller's own process group.
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(processGone(grandchild));
}
} // namespace
