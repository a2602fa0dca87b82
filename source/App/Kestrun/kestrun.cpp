// Entry point of the encoder application.
#include "Kestrun/KestDebug.h"
#include "Kestrun/KestSvmStartup.h"
#include "Kestrun/KestTop.h"
#include "TLibEncoder/TEncSvmFeatures.h"
#include "TLibEncoder/TEncSvmTraining.h"

#include "ProgramOptions/ProgramOptionsLite.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace
{
constexpr const char* KEST_VERSION = "1.0";

#if defined(_WIN32)
constexpr const char* PLATFORM_TAG = "[Windows]";
#elif defined(__linux__)
constexpr const char* PLATFORM_TAG = "[Linux]";
#elif defined(__APPLE__)
constexpr const char* PLATFORM_TAG = "[Mac OS X]";
#else
constexpr const char* PLATFORM_TAG = "[Unknown]";
#endif

void printCompilerTag()
{
#if defined(__clang__)
  std::printf("[clang %d.%d.%d]", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  std::printf("[GCC %d.%d.%d]", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  std::printf("[Unknown compiler]");
#endif
}
} // namespace

int main(int argc, char* argv[])
{
  // Past a file-size limit a write fails (and the run ends with an error, removing its partial
  // outputs) instead of the signal ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  auto top = std::make_unique<KestTop>();

  std::printf("\n");
  std::printf("Ostrel software: Encoder Version [%s] (including RExt)", KEST_VERSION);
  std::printf("%s", PLATFORM_TAG);
  printCompilerTag();
  std::printf("[%d bit] ", static_cast<int>(sizeof(void*) * 8));
  std::printf("\n\n");

  try
  {
    if (!top->parseConfiguration(argc, const_cast<const char**>(argv)))
    {
      return 1;
    }
  }
  catch (const qon::program_options_lite::ParseFailure& e)
  {
    std::fprintf(stderr, "%s\n", parseFailureMessage(e.optionNames, e.argument).c_str());
    const std::string hint = parseFailureHint(e.optionNames);
    if (!hint.empty())
    {
      std::fprintf(stderr, "%s\n", hint.c_str());
    }
    std::fflush(stderr);
    return 1;
  }

  printCompileTimeSwitches();
  g_svmToolTimeoutSeconds = top->m_iSVMToolTimeout;
  top->refuseOutputsNamingTheInput();
  if (top->m_bSVMFastIntra && !startSvmFastIntra(top->m_strSVMModelDir))
  {
    releaseSvmFastIntra();
    return 1;
  }

  // Wall-clock time, so that the online training tools' child processes count too.
  const auto start = std::chrono::steady_clock::now();
  try
  {
    top->runEncoding();
  }
  catch (const std::bad_alloc&)
  {
    // Pictures within the size limits can still exceed the memory the process may use.
    std::fprintf(stderr, "Error: out of memory for pictures of %dx%d\n", top->m_iSourceWidth, top->m_iSourceHeight);
    releaseSvmFastIntra();
    return 1;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (top->m_bSVMFastIntra)
  {
    std::printf("\n");
    printSvmVerdictCounts();
  }
  std::printf("\n Total Time: %12.3f sec.\n", elapsed.count());

  releaseSvmFastIntra();
  return 0;
}
