// The encoder top's list of pictures: reference marking and list construction walk it from
// the front; the pictures are created and destroyed by the encoder top, not by the list.
#pragma once

#include <list>

class TComPic;

using TComPicList = std::list<TComPic*>;
