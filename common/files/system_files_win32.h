#pragma once

// The Windows backends of the files and names layers: the system finds names itself.

#include <memory>

#include "files/byte_read.h"
#include "files/store_files.h"
#include "names/name_lookup_win32.h"

namespace korvale {

/// The byte read. Given the count of the command lines run so far, it reads
/// a file once between two lines and answers the reads that follow from
/// memory; without it, every read reads the file.
std::unique_ptr<ByteReader> make_win32_byte_reader(const unsigned long* lines_run = nullptr);
/// The store's file work. It looks at a file's identity once, until it
/// changes a file itself, and until `names` (the names the run keeps of its
/// folders, which it tells of every entry it adds or removes) tells a change
/// of that file's name; without them, until the count of the command lines
/// run changes; without either, every look opens the file.
std::unique_ptr<StoreFiles> make_win32_store_files(const unsigned long* lines_run = nullptr,
                                                   Win32FolderNames* names = nullptr);

}  // namespace korvale
