// Clearing of the SAO parameter records.
#include "TLibCommon/TComSaoParams.h"

void SaoComponentParam::clear()
{
  *this = SaoComponentParam();
}

void SaoCtuParams::clear()
{
  for (SaoComponentParam& component : components)
  {
    component.clear();
  }
}
