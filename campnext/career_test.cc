/*
 * Checks the campaign field readers against bytes placed in files held in memory. The tests write
 * at 0-based offsets and read back through the paths that campaign_files builds, so a wrong offset
 * or a missed 1 shows up as a wrong value. Bytes left unwritten read as 0, which the tests of
 * missing files and of entry 0 rely on. The last test needs no files and checks only the choice of
 * set by name.
 */
#include "campnext/career.h"

#include <gtest/gtest.h>

#include "doubles/memory_files.h"

namespace korvale::campnext {
namespace {

class CareerFields : public ::testing::Test {
 protected:
  CareerFields() {
    files_.add_folder("C:\\SAV\\");
    files_.add_folder("C:\\ADD\\");
  }
  CampaignFiles campaign() const { return campaign_files({"C:\\SIM\\", "C:\\SAV\\", "C:\\ADD\\"}); }
  void write_at(const std::string& file, std::size_t offset, std::string_view bytes) {
    files_.write_at(file, offset, bytes);
  }
  const std::string campaign_file = "C:\\ADD\\CareerXX.fil";
  testing::MemoryFiles files_;
};

// The three folders differ, so a name built from the wrong one fails here.
TEST_F(CareerFields, FileNamesAreBuiltFromTheFolders) {
  const CampaignFiles names = campaign_files({"C:\\SIM\\", "C:\\SAV\\", "C:\\ADD\\"});
  EXPECT_EQ(names.simulator_save, "C:\\SAV\\CareerXX.sve");
  EXPECT_EQ(names.addon_list, "C:\\ADD\\LISTOR.fil");
  EXPECT_EQ(names.addon_save, "C:\\ADD\\CareerXX.sve");
  EXPECT_EQ(names.campaign_file, "C:\\ADD\\CareerXX.fil");
}

TEST_F(CareerFields, PlayerTypeAndPilotRankLieDeepInTheSaves) {
  // Both offsets are one less than the 1-based positions 5760 + 143287 = 149047 and 5760 + 144840
  // = 150600.
  write_at("C:\\SAV\\CareerXX.sve", 149046, "\x10");
  write_at("C:\\ADD\\CareerXX.sve", 150599, "\x03");
  EXPECT_EQ(read_player_type(files_, campaign()), 16);
  EXPECT_EQ(read_pilot_record(files_, campaign()).rank, 3);
}

TEST_F(CareerFields, PilotRecordOfEntryOne) {
  write_at("C:\\ADD\\CareerXX.sve", 5, std::string(27, 'N') + "X");  // no 0 byte: 27 characters
  write_at(campaign_file, 0, "\x02");
  // The explicit length, 16 + 1 + 4 = 21, carries the bytes past the 0, so the reader itself has
  // to stop there.
  write_at(campaign_file, 33, std::string("JG 26 Schlageter\0tail", 21));
  // Entry 1 begins at 128: its month and day lie at 131 and 132, its location at 144 and its
  // aircraft at 176.
  write_at(campaign_file, 96, "\x01");
  write_at(campaign_file, 131, "\x04\x0b");
  write_at(campaign_file, 144, std::string(32, 'L') + "Bf 109E-3\0x");  // the location fills its 32 bytes
  const PilotRecord pilot = read_pilot_record(files_, campaign());
  EXPECT_EQ(pilot.side, 2);
  EXPECT_EQ(pilot.pilot_name, std::string(27, 'N'));
  EXPECT_EQ(pilot.squadron, "JG 26 Schlageter");
  EXPECT_EQ(pilot.month, 4);
  EXPECT_EQ(pilot.day, 11);
  EXPECT_EQ(pilot.location, std::string(32, 'L'));
  EXPECT_EQ(pilot.aircraft, "Bf 109E-3");
}

TEST_F(CareerFields, EntryZeroOverlapsTheHeader) {
  write_at(campaign_file, 33, std::string(60, 'S'));  // offsets 33 to 92: month and day at 67, 68 are 'S'
  write_at(campaign_file, 93, "xyz");                 // location 80 to 95, then the entry index 0 ends it
  const PilotRecord pilot = read_pilot_record(files_, campaign());
  EXPECT_EQ(pilot.month, 'S');
  EXPECT_EQ(pilot.day, 'S');
  // Offsets 80 to 92 still belong to the squadron text, which gives the 13 letters.
  EXPECT_EQ(pilot.location, std::string(13, 'S') + "xyz");
  EXPECT_EQ(pilot.squadron, std::string(60, 'S'));
}

// The readers do not look for the files themselves: texts come back empty, but the template keeps
// its eight 0 characters.
TEST_F(CareerFields, MissingFilesReadAsZeros) {
  const PilotRecord pilot = read_pilot_record(files_, campaign());
  EXPECT_EQ(read_player_type(files_, campaign()), 0);
  EXPECT_EQ(read_career_template(files_, campaign()), std::string(8, '\0'));
  EXPECT_EQ(pilot.side + pilot.rank + pilot.month + pilot.day, 0);
  EXPECT_EQ(pilot.pilot_name + pilot.squadron + pilot.location + pilot.aircraft, "");
}

TEST_F(CareerFields, CareerTemplateIsEightBytesZerosIncluded) {
  write_at("C:\\ADD\\LISTOR.fil", 16, std::string("CareerG\0Z", 9));
  EXPECT_EQ(read_career_template(files_, campaign()), std::string("CareerG\0", 8));
}

TEST(OwnTypeSet, ByCareerTemplate) {
  struct Case {
    // A std::string, because a name with a 0 byte would be cut short as a plain C string.
    std::string name;
    int set;
  };
  const Case cases[] = {
      {"CareerGA", 2},           {"CareerFE", 2},  {"CareerFF", 3}, {"CareerGB", 1},
      {"CareerBE", 1},           {"careerga", 1},  {"CAREERFF", 1}, {std::string("CareerF\0", 8), 1},
      {std::string(8, '\0'), 1}, {"CareerFFx", 1}, {"CareerXY", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(own_type_set_number(c.name), c.set) << c.name;
}

}  // namespace
}  // namespace korvale::campnext
