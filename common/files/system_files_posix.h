#pragma once

// The POSIX backends of the files and names layers. They all look names up through one
// FolderNameCache, which the program's System owns for the whole run, so
// that the byte read, the interpreter and the store see the same files.

#include <memory>

#include "files/byte_read_posix.h"
#include "files/store_files.h"
#include "names/name_lookup_posix.h"

namespace korvale {

std::unique_ptr<StoreFiles> make_posix_store_files(FolderNameCache& names);

}  // namespace korvale
