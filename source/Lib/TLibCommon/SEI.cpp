// SEI message list helpers, record copies and payload type names.
#include "TLibCommon/SEI.h"

#include "TLibCommon/TComAssert.h"

// The selection shares the message pointers, so it must not be used after the source's messages
// are deleted.
SEIMessageList selectSeisByType(const SEIMessageList& seiList, SEI::PayloadType payloadType)
{
  // The tag makes the list non-owning, so deleteSeiList on the result empties it without freeing
  // messages the source still holds.
  SEIMessageList selection{SEIMessageList::SelectionTag{}};
  for (SEI* message : seiList)
  {
    if (message->getPayloadType() == payloadType)
    {
      selection.push_back(message);
    }
  }
  return selection;
}

SEIMessageList takeSeisByType(SEIMessageList& seiList, SEI::PayloadType payloadType)
{
  SEIMessageList taken;
  // A new list owns by default. Without this copy, messages taken from a selection would be freed
  // here and again by their real owner.
  taken.m_ownsMessages = seiList.m_ownsMessages;
  for (auto it = seiList.begin(); it != seiList.end();)
  {
    if ((*it)->getPayloadType() == payloadType)
    {
      taken.push_back(*it);
      // erase unlinks the node without deleting the message, and returns the next position because
      // the old iterator is no longer valid.
      it = seiList.erase(it);
    }
    else
    {
      ++it;
    }
  }
  return taken;
}

void deleteSeiList(SEIMessageList& seiList)
{
  if (seiList.ownsMessages())
  {
    for (SEI* message : seiList)
    {
      // The virtual destructor frees the derived record; a scalable nesting message in turn
      // deletes its own nested list.
      delete message;
    }
  }
  // Runs for selections too, and leaves no dangling pointers, so a second call on the same list
  // does nothing.
  seiList.clear();
}

void SEIBufferingPeriod::copyInto(SEIBufferingPeriod& target) const
{
  target = *this;
}

// The two decoding-unit vectors are copied by value, so the records stay independent afterwards.
void SEIPictureTiming::copyInto(SEIPictureTiming& target) const
{
  target = *this;
}

SEIScalableNesting::~SEIScalableNesting()
{
  // Nested messages must not also sit in another owning list, or they would be deleted twice.
  deleteSeiList(m_nestedSEIs);
}

// Resizes both lists together, which keeps the equal length that getNumberOfTileRects asserts.
// Growing adds zero indices, shrinking drops the last rectangles, and number must not be negative.
void MctsTileSet::setNumberOfTileRects(int number)
{
  m_top_left_tile_index.resize(number);
  m_bottom_right_tile_index.resize(number);
}

int MctsTileSet::getNumberOfTileRects() const
{
  TCOM_ASSERT(m_top_left_tile_index.size() == m_bottom_right_tile_index.size());
  return static_cast<int>(m_top_left_tile_index.size());
}

const char* seiPayloadTypeName(SEI::PayloadType payloadType)
{
  // There is no default label, so compilers that check enum switches can report a newly added type
  // without a name. Numbers outside the enum fall through to the final return.
  switch (payloadType)
  {
  case SEI::BUFFERING_PERIOD: return "Buffering period";
  case SEI::PICTURE_TIMING: return "Picture timing";
  case SEI::PAN_SCAN_RECT: return "Pan-scan rectangle";
  case SEI::FILLER_PAYLOAD: return "Filler payload";
  case SEI::USER_DATA_REGISTERED_ITU_T_T35: return "User data registered";
  case SEI::USER_DATA_UNREGISTERED: return "User data unregistered";
  case SEI::RECOVERY_POINT: return "Recovery point";
  case SEI::SCENE_INFO: return "Scene information";
  case SEI::PICTURE_SNAPSHOT: return "Picture snapshot";
  case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_START: return "Progressive refinement segment start";
  case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_END: return "Progressive refinement segment end";
  case SEI::FILM_GRAIN_CHARACTERISTICS: return "Film grain characteristics";
  case SEI::POST_FILTER_HINT: return "Post filter hint";
  case SEI::TONE_MAPPING_INFO: return "Tone mapping information";
  case SEI::FRAME_PACKING: return "Frame packing arrangement";
  case SEI::DISPLAY_ORIENTATION: return "Display orientation";
  case SEI::SOP_DESCRIPTION: return "Structure of pictures information";
  case SEI::ACTIVE_PARAMETER_SETS: return "Active parameter sets";
  case SEI::DECODING_UNIT_INFO: return "Decoding unit information";
  case SEI::TEMPORAL_LEVEL0_INDEX: return "Temporal sub-layer zero index";
  case SEI::DECODED_PICTURE_HASH: return "Decoded picture hash";
  case SEI::SCALABLE_NESTING: return "Scalable nesting";
  case SEI::REGION_REFRESH_INFO: return "Region refresh information";
  case SEI::NO_DISPLAY: return "No display";
  case SEI::TIME_CODE: return "Time code";
  case SEI::MASTERING_DISPLAY_COLOUR_VOLUME: return "Mastering display colour volume";
  case SEI::SEGM_RECT_FRAME_PACKING: return "Segmented rectangular frame packing arrangement";
  case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS: return "Temporal motion constrained tile sets";
  case SEI::CHROMA_RESAMPLING_FILTER_HINT: return "Chroma sampling filter hint";
  case SEI::KNEE_FUNCTION_INFO: return "Knee function information";
  case SEI::COLOUR_REMAPPING_INFO: return "Colour remapping info";
  }
  return "Unknown";
}
