#pragma once

// The fields campnext reads from the campaign files, byte by byte.

#include <string>
#include <string_view>

#include "addon/paths.h"

namespace korvale {
class ByteReader;
}

namespace korvale::campnext {

/// Two fields lie deep in a campaign save; their 1-based positions are the
/// save base plus a field constant.
inline constexpr long save_base = 5760;
inline constexpr long player_type_field = 143287;
inline constexpr long pilot_rank_field = 144840;

/// 0-based offsets of the other fields, and the longest texts they hold.
inline constexpr long pilot_name_offset = 5;
inline constexpr int pilot_name_length = 27;
inline constexpr long side_offset = 0;
inline constexpr long squadron_offset = 33;
inline constexpr int squadron_length = 60;
inline constexpr long entry_index_offset = 96;
inline constexpr long template_offset = 16;
inline constexpr int template_length = 8;

/// Entry k of the campaign file begins at 64 * k + 64; these are offsets in it.
inline constexpr long entry_size = 64;
inline constexpr long month_in_entry = 3;
inline constexpr long day_in_entry = 4;
inline constexpr long location_in_entry = 16;
inline constexpr int location_length = 32;
inline constexpr long aircraft_in_entry = 48;
inline constexpr int aircraft_length = 11;

/// The file names a run uses, built once from the folders.
struct CampaignFiles {
  std::string simulator_save;  // save folder + "CareerXX.sve"
  std::string addon_list;      // add-on folder + "LISTOR.fil"
  std::string addon_save;      // add-on folder + "CareerXX.sve"
  std::string campaign_file;   // add-on folder + "CareerXX.fil"
};

CampaignFiles campaign_files(const Folders& folders);

/// Throws FatalError "There is no campaign of the add-on in <save folder>:
/// start one in EAW first." when the campaign save is missing, and one that
/// names the add-on's file when one of its career files is missing, since a
/// run reads them all.
void require_campaign(ByteReader& files, const Folders& folders, const CampaignFiles& campaign);

/// The type code of the aircraft the player flies.
int read_player_type(ByteReader& files, const CampaignFiles& campaign);

/// Exactly eight characters, a 0 byte included where the file holds one.
std::string read_career_template(ByteReader& files, const CampaignFiles& campaign);

struct PilotRecord {
  int side = 0;
  int rank = 0;
  std::string pilot_name;
  std::string squadron;
  int month = 0;
  int day = 0;
  std::string location;
  std::string aircraft;
};

/// The entry index is used as it stands: entry 0 overlaps the header.
PilotRecord read_pilot_record(ByteReader& files, const CampaignFiles& campaign);

/// The set the player's own type gets: 2 for "CareerGA" and "CareerFE", 3 for
/// "CareerFF", 1 for every other name (compared byte for byte, case and all).
int own_type_set_number(std::string_view career_template);

}  // namespace korvale::campnext
