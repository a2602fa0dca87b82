/*
 * Parses, derives, checks and prints the settings in that fixed order; only failed parsing returns
 * false.
 */
#include "KestCfg.h"

bool KestCfg::parseConfiguration(int argc, const char* argv[])
{
  KestRawOptions raw;
  if (!parseOptions(argc, argv, raw))
  {
    return false;
  }
  deriveSettings(raw);
  checkParameters();
  deriveCuDepths();
  printParameters();
  return true;
}
