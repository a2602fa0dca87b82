// The NAL units of one access unit, in output order; the list owns them.
#pragma once

#include "NALwrite.h"

#include <list>
#include <memory>

using AccessUnitNalList = std::list<std::unique_ptr<NALUnitEBSP>>;
