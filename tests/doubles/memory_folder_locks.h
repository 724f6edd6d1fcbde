#pragma once

// Folder locks in memory over the folders of a run: every folder this
// process locks, and folders that another program holds. A folder that is
// not among the folders cannot be locked, as a real one cannot.

#include <set>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "doubles/memory_folders.h"
#include "runs/folder_lock.h"

namespace korvale::testing {

class MemoryFolderLocks : public FolderLocks {
 public:
  explicit MemoryFolderLocks(const MemoryFolders& folders) : folders_(folders) {}

  bool lock(const std::string& folder) override {
    requests.push_back(folder);
    if (!folders_.folder_named(folder))
      throw FatalError("The folder " + folder + " could not be locked", "No such file or directory");
    return held_elsewhere.count(folder) == 0;
  }

  /// The folders asked for, in order.
  std::vector<std::string> requests;
  /// The folders another program holds: lock() answers false for them.
  std::set<std::string> held_elsewhere;

 private:
  const MemoryFolders& folders_;
};

}  // namespace korvale::testing
