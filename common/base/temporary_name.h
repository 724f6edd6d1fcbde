#pragma once

// The names under which a file is written beside the one it will replace,
// then renamed over it: ".korvale-<process>-<count>.tmp". A leading dot and
// an extension no pattern of the programs names, so no command line matches
// one; a run that was killed may leave one behind, and restore removes it.

#include <string>
#include <string_view>

namespace korvale {

/// The temporary name for a process and a count of its own.
std::string temporary_name(unsigned long process, unsigned long count);

/// Whether a name is one that temporary_name() gives, for any process and count.
bool is_temporary_name(std::string_view name);

}  // namespace korvale
