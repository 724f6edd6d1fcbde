#pragma once

// The POSIX backends of the files layer. They all look names up through one
// FolderNameCache, which the program's System owns for the whole run, so
// that the byte read, the interpreter and the store see the same files.

#include <memory>

#include "byte_read_posix.h"
#include "name_cache_posix.h"
#include "name_lookup.h"
#include "store_files.h"

namespace korvale {

std::unique_ptr<NameLookup> make_posix_name_lookup(FolderNameCache& names);
std::unique_ptr<StoreFiles> make_posix_store_files(FolderNameCache& names);

}  // namespace korvale
