#pragma once

// The names under which a file is written before it is renamed over the one
// it replaces: ".korvale-<process>-<count>.tmp". A leading dot and an
// extension no pattern of the programs names, so no command line matches
// one. Where the simulator folder has its store of originals, a copy into
// it is written in the store's folder of temporary copies, where only the
// programs put files: what a killed run leaves there, the next run removes.
// Elsewhere it is written beside the file it replaces.

#include <string>
#include <string_view>

namespace korvale {

/// The store of originals inside a simulator folder (store.h).
inline constexpr std::string_view store_folder_name = "Korvale originals";
/// The folder of the store in which copies into the simulator folder are
/// written before they are renamed into place.
inline constexpr std::string_view temporary_copies_folder_name = "copying";

/// The temporary name for a process and a count of its own.
std::string temporary_name(unsigned long process, unsigned long count);

/// Whether a name is one that temporary_name() gives, for any process and count.
bool is_temporary_name(std::string_view name);

}  // namespace korvale
