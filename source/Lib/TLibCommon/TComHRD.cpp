#include "TComHRD.h"

// Out of line so that the class has one home for its virtual table.
TComHRD::~TComHRD() = default;
