/*
 * Reads the campaign's fields out of its files at fixed byte positions. campaign_files builds the
 * four paths, require_campaign stops a run when one of the files is absent, and the readers then
 * fetch their fields through the ByteReader and keep no state of their own. read_byte takes
 * 1-based positions while read_text takes 0-based offsets, so an offset gains 1 only on its way to
 * read_byte.
 */
#include "campnext/career.h"

#include <array>

#include "base/fatal_error.h"
#include "files/byte_read.h"

namespace korvale::campnext {

namespace {

struct CareerTemplate {
  std::string_view name;
  int own_type_set;
};

// Only the entries with a set other than 1 affect a result, because own_type_set_number gives 1
// for a name that is not here.
constexpr std::array<CareerTemplate, 21> career_templates{{
    {"CareerGA", 2}, {"CareerGB", 1}, {"CareerGC", 1}, {"CareerGD", 1}, {"CareerGE", 1}, {"CareerGF", 1},
    {"CareerGG", 1}, {"CareerGH", 1}, {"CareerGI", 1}, {"CareerFA", 1}, {"CareerFB", 1}, {"CareerFC", 1},
    {"CareerFD", 1}, {"CareerFE", 2}, {"CareerFF", 3}, {"CareerFG", 1}, {"CareerBA", 1}, {"CareerBB", 1},
    {"CareerBC", 1}, {"CareerBD", 1}, {"CareerBE", 1},
}};

long entry_offset(int k) { return entry_size * k + entry_size; }

}  // namespace

CampaignFiles campaign_files(const Folders& folders) {
  // The order must follow CampaignFiles: all four members are strings, so a swapped pair would
  // still compile. The names are joined straight on, so each folder must end in its separator.
  return {folders.save + "CareerXX.sve", folders.addon + "LISTOR.fil", folders.addon + "CareerXX.sve",
          folders.addon + "CareerXX.fil"};
}

void require_campaign(ByteReader& files, const Folders& folders, const CampaignFiles& campaign) {
  if (!files.file_exists(campaign.simulator_save)) {
    throw FatalError("There is no campaign of the add-on in " + folders.save + ": start one in EAW first.",
                     "The save folder holds no " + campaign.simulator_save.substr(folders.save.size()) +
                         ". Nothing was changed.");
  }
  for (const std::string* file : {&campaign.addon_list, &campaign.addon_save, &campaign.campaign_file}) {
    if (files.file_exists(*file)) continue;
    throw FatalError("The add-on's campaign file " + file->substr(folders.addon.size()) +
                         " is missing from the add-on folder",
                     "  " + folders.addon + "\ncampnext reads the campaign there. Nothing was changed.");
  }
}

int read_player_type(ByteReader& files, const CampaignFiles& campaign) {
  // The sum, 5760 + 143287 = 149047, is already a 1-based position, so no 1 is added.
  return files.read_byte(campaign.simulator_save, save_base + player_type_field);
}

std::string read_career_template(ByteReader& files, const CampaignFiles& campaign) {
  std::string name;
  // read_text would end at a 0 byte, so the bytes are taken one by one.
  for (int i = 0; i < template_length; ++i) {
    name += static_cast<char>(files.read_byte(campaign.addon_list, template_offset + i + 1));
  }
  return name;
}

PilotRecord read_pilot_record(ByteReader& files, const CampaignFiles& campaign) {
  PilotRecord pilot;
  // The index comes first because four fields depend on it. Entry 1 begins at 64 * 1 + 64 = 128,
  // which puts its month at position 132 and its day at 133.
  const int k = files.read_byte(campaign.campaign_file, entry_index_offset + 1);
  const long entry = entry_offset(k);
  pilot.rank = files.read_byte(campaign.addon_save, save_base + pilot_rank_field);
  pilot.side = files.read_byte(campaign.campaign_file, side_offset + 1);
  pilot.pilot_name = read_text(files, campaign.addon_save, pilot_name_offset, pilot_name_length);
  pilot.squadron = read_text(files, campaign.campaign_file, squadron_offset, squadron_length);
  pilot.aircraft = read_text(files, campaign.campaign_file, entry + aircraft_in_entry, aircraft_length);
  pilot.location = read_text(files, campaign.campaign_file, entry + location_in_entry, location_length);
  pilot.month = files.read_byte(campaign.campaign_file, entry + month_in_entry + 1);
  pilot.day = files.read_byte(campaign.campaign_file, entry + day_in_entry + 1);
  return pilot;
}

int own_type_set_number(std::string_view career_template) {
  int set = 1;
  for (const CareerTemplate& entry : career_templates) {
    if (entry.name == career_template) set = entry.own_type_set;
  }
  return set;
}

}  // namespace korvale::campnext
