#pragma once

// The store of originals: the folder "Korvale originals" inside a simulator
// folder. Before a command line overwrites or erases a file there for the
// first time, the file is kept in the store; a name the folder did not hold is
// noted as brought by the add-on. A name the store knows (letter case
// ignored) is never kept again, so the store holds what the folder held
// before the add-on first touched that name, whatever runs follow. restore
// puts every kept file back and erases every brought one.
//
// What the add-on wrote is told by its bytes: the list notes the digest of
// every version the add-on's lines write under a name, and of every kept
// file. A file counts as the add-on's only when its bytes are such a version;
// its size and times decide nothing (a copied folder, a touched file, a
// patch dated like the add-on's file). What a list of an earlier version
// noted without digests proves nothing: such a file is set aside in the
// folder "Korvale set aside" rather than overwritten or erased.
//
// Order on disk, so that a run killed at any moment (or a power cut) leaves a
// store that restore can use: the kept files are written and flushed, then
// the list is written as a new file, flushed and renamed over the old one;
// only then does the line run. restore erases what the add-on brought and
// renames the kept files back into place (no kept file is ever a second name
// of a file of the simulator folder, and no room on the disk is needed),
// flushes both folders, and only then drops their names from the list. A
// kept file that is gone from the store while the folder holds its bytes was
// put back by a run that was stopped before it dropped the name.
//
// Nothing is removed that the programs cannot be shown to have made: the
// kept files the list names, the store's own files (the new list, the
// temporary files of a copy or of a put back), and a kept copy that a killed
// keep left unnamed, while it is the same as the file it was kept from. With
// a list damaged or missing beside kept files, restore only puts the kept
// files back (and then drops their copies), and the keep refuses to go on. A "Korvale
// originals" that is no folder, or is a folder without the programs' list or
// run log, is refused and left alone.

#include <span>
#include <string>

#include "commands/line_effects.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "records/digest_cache.h"
#include "store/store_list.h"
#include "store/store_standing.h"
#include "store/store_restore.h"
#include "store/store_restore_plan.h"

namespace korvale {

/// The store's parts over its one list: the list itself (store_list.h),
/// what stands under a name (store_standing.h), the keep (store_keep.h),
/// restore and its plan (store_restore.h, store_restore_plan.h) and what
/// killed runs left (store_leftovers.h). Each call reads the list first.
class Store {
 public:
  using Plan = RestorePlan;
  using Outcome = RestoreOutcome;

  /// The store of a simulator folder (as NameLookup gives folders).
  Store(NameLookup& names, StoreFiles& files, std::string folder);

  /// Keeps what a command line is about to change in the simulator folder:
  /// `written`, the names a COPY writes (found there or not), and `erased`,
  /// the files an ERASE matches there. Writes nothing when the store knows
  /// every name. Throws FatalError (cannot_keep, with the name and the
  /// reason) when a file cannot be kept, the store is refused, its list is
  /// damaged or the list cannot be written; the line must not run then.
  /// Once the new list is in place the keep stands, even when the flush
  /// after it fails.
  ///
  /// `copies`, the files the line copies (empty when the built-in commands
  /// refuse it): the list notes each version of a file the add-on writes
  /// under a name. A file under a known name that is not such a version (a
  /// patch installed between runs, a file of the player's, a new spelling
  /// beside a known one) is kept as the newest version of the simulator's
  /// own, in place of the one kept before.
  void keep(std::span<const std::string> written, std::span<const std::string> erased,
            std::span<const FileCopy> copies = {});

  /// That the built-in commands have just carried out a line that copied
  /// `copies` whole, so the files now under their landing names are known
  /// by their bytes without a read.
  void wrote(std::span<const FileCopy> copies);

  /// At the end of a run: keeps what the run learnt of the files' bytes.
  void finish();

  /// From now on, a file of the simulator folder with the same size and
  /// bytes as a file of that name in the add-on's folders (host folders) its
  /// lines copy from is the add-on's: the keep never keeps it as the
  /// simulator's own, and plan() names those of a folder without a store.
  void recognise_add_on(AddOnFolders add_on_folders);
  void recognise_add_on(std::vector<std::string> add_on_folders);

  /// What restore() would do. Throws FatalError (cannot_use_store) when the
  /// store is refused or its list cannot be read. When the store names
  /// nothing, the files of the add-on in the folder (recognise_add_on()).
  Plan plan();

  /// Without a store: erases the files `names` of the simulator folder (as
  /// the file work names them; Plan::add_on_without_store), the add-on's.
  Outcome erase_add_on_files(std::span<const std::string> names);

  /// Whether the store may be used: there is none yet, or its folders are
  /// real folders of the programs' own (a damaged list, or one that cannot
  /// be read, counts as usable; the keep and restore say what they can do
  /// with it). The reason when not. The list is not read for it.
  Status usable();

  /// Erases every file of a known name that is a version the add-on wrote
  /// and was not kept, then puts every kept file back, but for a name whose
  /// file is no version the add-on wrote (the newest of the simulator's own
  /// is there already): the folder as it would be without the add-on; then
  /// drops the names that succeeded, and those whose kept file is lost, from
  /// the store. Removes first what killed runs left. The store goes when
  /// empty. With a damaged list: only puts back.
  Outcome restore();

  /// When the store names nothing: removes what killed runs left, and the
  /// store folder.
  void tidy();

  /// A store whose list is damaged renamed aside (StoreList::
  /// set_aside_damaged), so that the set-ups can run again; `name` gets its
  /// new name. Nothing is deleted.
  Status set_aside_damaged(std::string& name);

  /// What a run holding the lock does before it changes anything: removes
  /// the temporary files that killed runs left in the store
  /// (Leftovers::remove_temporary), in a folder of the programs' own, without
  /// reading the list.
  void clear_leftovers();

 private:
  StoreList list_;
  DigestCache digests_;
  AddOnFiles add_on_;
};

}  // namespace korvale
