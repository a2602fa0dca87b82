// Names used by the configuration report.
#pragma once

#include <string>

// "none", "main", "main10", "main-still-picture", "main-RExt" or "high-throughput-RExt" for the
// profile values 0 to 5; any other value ends the process through a failed assertion.
std::string profileToString(int profile);
