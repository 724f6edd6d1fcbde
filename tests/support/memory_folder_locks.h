#pragma once

// Folder locks in memory: every folder this process locks, and folders that
// another program holds.

#include <set>
#include <string>
#include <vector>

#include "folder_lock.h"

namespace korvale::testing {

class MemoryFolderLocks : public FolderLocks {
 public:
  bool lock(const std::string& folder) override {
    requests.push_back(folder);
    return held_elsewhere.count(folder) == 0;
  }

  /// The folders asked for, in order.
  std::vector<std::string> requests;
  /// The folders another program holds: lock() answers false for them.
  std::set<std::string> held_elsewhere;
};

}  // namespace korvale::testing
