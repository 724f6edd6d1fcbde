#pragma once

// Aircraft skin sets: the skin folder table, the skin plan of "RANDPLAN.fil",
// the random choice of a set and the walk over the plan that daysetup and
// campnext make.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "addon/paths.h"
#include "commands/commands.h"

namespace korvale {

class ByteReader;
class Clock;

struct SkinFolder {
  int type_code;
  std::string_view folder;
};

/// Every type code that names a folder, in table order; code 29 names the
/// folder of code 0 a second time.
inline constexpr std::array<SkinFolder, 27> skin_folder_table{{
    {0, "P38H"},  {1, "P38J"},  {2, "P47C"},  {3, "P47D"},  {4, "P51B"},  {5, "P51D"},  {8, "B26A"},
    {9, "HURR"},  {10, "SP2A"}, {11, "SP09"}, {12, "SP14"}, {13, "TYPH"}, {14, "TEMP"}, {15, "MOSQ"},
    {16, "109E"}, {17, "109G"}, {18, "109K"}, {19, "110C"}, {20, "110G"}, {21, "M410"}, {22, "190A"},
    {23, "190D"}, {25, "J88A"}, {26, "J88C"}, {27, "JU87"}, {28, "H111"}, {29, "P38H"},
}};

/// The type folder of a type code; std::nullopt for 6, 7, 24 and above 29.
std::optional<std::string_view> type_folder(int type_code);

inline constexpr const char* skin_plan_name = "RANDPLAN.fil";
inline constexpr int skin_plan_records = 30;
inline constexpr int skin_plan_record_size = 16;
/// Set counts above this are taken as this: a set is named by one digit.
inline constexpr int max_set_count = 9;

struct SkinPlanRecord {
  int type_code = 0;
  int set_count = 0;
};

/// Record k (0 to 29) of a skin plan file.
SkinPlanRecord read_skin_plan_record(ByteReader& files, const std::string& plan_file, int k);

/// The pick rule: a set number from 1 to the set count (1 for counts 0 and
/// 1), drawn after re-seeding from the time of day.
class SetPicker {
 public:
  explicit SetPicker(Clock& clock) : clock_(clock) {}
  int pick_set(int set_count);

 private:
  Clock& clock_;
};

/// "COPY " + add-on folder + folder + "\" + set + "\*.*  " + simulator folder operand.
Command install_command(const Folders& folders, std::string_view type_folder, int set);
/// "COPY " + add-on folder + folder + "\1\*.* " + simulator folder operand.
Command default_install_command(const Folders& folders, std::string_view type_folder);

/// One install command standing for every line of a skin plan walk: they
/// all have its length, so the length of one tells whether all can run.
Command skin_line_stand_in(const Folders& folders);

/// A program's rule for the set number of a record; std::nullopt when the
/// record installs nothing.
using SetRule = std::function<std::optional<int>(const SkinPlanRecord& record)>;

/// Walks the thirty records of the add-on folder's skin plan in order: reads
/// each record, chooses its set by the rule, and runs the install command of
/// its type folder when the record installs something and its type code is
/// in `codes`.
void walk_skin_plan(ByteReader& files, const Folders& folders, std::span<const int> codes,
                    const SetRule& rule, CommandRunner& runner);

/// Throws the fatal error of the byte read, with a line naming the skin
/// plan, when the plan exists and cannot be read; called before the first
/// command of a run that will read it, so that nothing is half done.
void check_skin_plan(ByteReader& files, const Folders& folders);

}  // namespace korvale
