// The copy of the application configuration into the encoder configuration.
#pragma once

#include "KestCfg.h"

#include "TLibEncoder/TEncCfg.h"

// Fills the encoder configuration from the parsed, derived and checked application
// configuration, with the VPS it implies; ends the process on an impossible tile layout. The
// configuration must outlive the record, which points to its per-picture QP, tone-mapping and
// knee-point arrays.
void copyConfiguration(const KestCfg& cfg, TEncCfg& encCfg);
