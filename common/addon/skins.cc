/*
 * Turns the records of the skin plan into COPY commands. For each record the walk asks the
 * caller's rule for a set number, finds the type's folder in the table and hands the command to
 * the runner before reading the next record. Because reading and copying alternate, the check of
 * the plan belongs before the walk. SetPicker draws a number that such a rule can return.
 */
#include "addon/skins.h"

#include <algorithm>
#include <cstdint>

#include "addon/clock.h"
#include "base/fatal_error.h"
#include "files/byte_read.h"

namespace korvale {

std::optional<std::string_view> type_folder(int type_code) {
  for (const SkinFolder& entry : skin_folder_table) {
    if (entry.type_code == type_code) return entry.folder;
  }
  return std::nullopt;
}

// Byte positions are 1-based: record 2 starts at offset 32, so its type code is read at 33 and its
// set count at 35.
SkinPlanRecord read_skin_plan_record(ByteReader& files, const std::string& plan_file, int k) {
  const long record = static_cast<long>(skin_plan_record_size) * k;
  return {files.read_byte(plan_file, record + 1), files.read_byte(plan_file, record + 3)};
}

namespace {

// splitmix64: spreads the bits of the clock reading, so readings a few
// nanoseconds apart give unrelated draws.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

// With r below 1, the product truncates to 0 up to count - 1: for 9 sets, r = 0.5 gives 4.5, so
// set 5. A count of 0 or 1 gives set 1.
int SetPicker::pick_set(int set_count) {
  const int count = std::clamp(set_count, 0, max_set_count);
  const auto seed = static_cast<std::uint64_t>(clock_.time_of_day().count());
  const double r = static_cast<double>(mix(mix(seed)) >> 11) * 0x1.0p-53;  // uniform in [0, 1)
  return static_cast<int>(r * count) + 1;
}

// The set must be a single digit, 0 to 9, as it is added to the character '0'; 10 would give a
// colon.
Command install_command(const Folders& folders, std::string_view type_folder, int set) {
  std::string source =
      folders.addon + std::string(type_folder) + "\\" + static_cast<char>('0' + set) + "\\*.*";
  return copy_command(std::move(source), folder_operand(folders.simulator), "  ");
}

Command default_install_command(const Folders& folders, std::string_view type_folder) {
  return copy_command(folders.addon + std::string(type_folder) + "\\1\\*.*",
                      folder_operand(folders.simulator));
}

// Any folder of the table would do, as all their names have four characters and a set is one
// digit.
Command skin_line_stand_in(const Folders& folders) { return install_command(folders, "P38H", 1); }

void walk_skin_plan(ByteReader& files, const Folders& folders, std::span<const int> codes,
                    const SetRule& rule, CommandRunner& runner) {
  const std::string plan_file = folders.addon + skin_plan_name;
  for (int k = 0; k < skin_plan_records; ++k) {
    const SkinPlanRecord record = read_skin_plan_record(files, plan_file, k);
    // The rule is called for every record, even one whose type code is not in the list, so a rule
    // that draws does so there too.
    const std::optional<int> set = rule(record);
    if (!set || std::find(codes.begin(), codes.end(), record.type_code) == codes.end()) continue;
    if (const std::optional<std::string_view> folder = type_folder(record.type_code)) {
      runner.run(install_command(folders, *folder, *set));
    }
  }
}

void check_skin_plan(ByteReader& files, const Folders& folders) {
  const std::string plan_file = folders.addon + skin_plan_name;
  // A missing plan reads as thirty empty records; one that is there must be
  // readable, or the walk would stop after the first commands have run.
  try {
    // Only whether this read throws matters; the byte itself is dropped.
    files.read_byte(plan_file, 1);
  } catch (const FatalError& error) {
    throw FatalError(error.what(), "The skin plan " + plan_file + " cannot be read");
  }
}

}  // namespace korvale
