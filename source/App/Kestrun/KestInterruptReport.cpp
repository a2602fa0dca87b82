#include "KestInterruptReport.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iterator>

namespace
{
constexpr int REPORTED_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int NUM_REPORTED_SIGNALS = int(std::size(REPORTED_SIGNALS));

// Built before the handler is installed: the handler only reads them.
std::string g_keptFiles;
struct sigaction g_previousActions[NUM_REPORTED_SIGNALS] = {};
volatile std::sig_atomic_t g_picturesWritten = 0;

void writeText(const char* text)
{
  size_t left = std::strlen(text);
  while (left > 0)
  {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0)
    {
      return;
    }
    text += written;
    left -= size_t(written);
  }
}

// Async-signal-safe calls only (write, sigaction, raise). The handler that was there before (the
// training folder's clean-up, or the default action) then takes the signal.
void reportInterrupt(int signal)
{
  const int pictures = g_picturesWritten;
  if (pictures == 0)
  {
    writeText("Interrupted before any picture was written\n");
  }
  else
  {
    char digits[16] = {};
    int at = int(sizeof(digits)) - 1;
    for (int value = pictures; value > 0 && at > 0; value /= 10)
    {
      digits[--at] = char('0' + value % 10);
    }
    writeText("Interrupted: kept the ");
    writeText(digits + at);
    writeText(pictures == 1 ? " picture written so far in " : " pictures written so far in ");
    writeText(g_keptFiles.c_str());
    writeText("\n");
  }
  for (int i = 0; i < NUM_REPORTED_SIGNALS; i++)
  {
    if (REPORTED_SIGNALS[i] == signal)
    {
      sigaction(signal, &g_previousActions[i], nullptr);
    }
  }
  raise(signal);
}
} // namespace

void installInterruptReport(const std::string& bitstream, const std::string& reconstruction)
{
  g_keptFiles = reconstruction.empty() ? bitstream : bitstream + " and " + reconstruction;
  g_picturesWritten = 0;
  for (int i = 0; i < NUM_REPORTED_SIGNALS; i++)
  {
    sigaction(REPORTED_SIGNALS[i], nullptr, &g_previousActions[i]);
    if (g_previousActions[i].sa_handler == SIG_IGN)
    {
      continue; // e.g. under nohup: the signal does not end the run
    }
    struct sigaction action = {};
    action.sa_handler = reportInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(REPORTED_SIGNALS[i], &action, nullptr);
  }
}

void notePicturesWritten(int pictures)
{
  g_picturesWritten = pictures;
}
