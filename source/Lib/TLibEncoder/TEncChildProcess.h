// Runs an external tool as a child process without a shell: the arguments are passed as they
// are, standard input is /dev/null, and the parent's other files are not inherited.
#pragma once

#include <string>
#include <vector>

// argv[0] is the program: looked up on PATH unless it holds a '/'. stdoutFile and stderrFile,
// when not empty, receive the child's standard output and error (created or truncated; one file
// when both name the same). True only when the child ran and exited normally with status 0.
bool runChildProcess(const std::vector<std::string>& argv, const std::string& stdoutFile = "",
                     const std::string& stderrFile = "");

enum class ChildOutcome
{
  SUCCEEDED, // ran and exited with status 0
  FAILED,    // did not start, exited with another status or was ended by a signal
  TIMED_OUT, // still running after the time limit: it and its process group were killed
};

// runChildProcess with a time limit in seconds (0: none). The child runs in a process group of
// its own, so that tools it starts end with it.
ChildOutcome runChildProcessWithTimeout(const std::vector<std::string>& argv, int timeoutSeconds,
                                        const std::string& stdoutFile = "", const std::string& stderrFile = "");
