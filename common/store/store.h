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

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "digest_cache.h"
#include "line_effects.h"
#include "manifest.h"
#include "run_log.h"
#include "name_lookup.h"
#include "store_files.h"

namespace korvale {

inline constexpr std::string_view store_folder_name = "Korvale originals";
inline constexpr std::string_view kept_folder_name = "files";
inline constexpr std::string_view manifest_name = "manifest.txt";
/// Beside the store: files that nothing proves to be the add-on's or the
/// simulator's, moved out of the way rather than erased or overwritten.
inline constexpr std::string_view set_aside_folder_name = "Korvale set aside";

/// The message of the fatal error when a file cannot be kept.
inline constexpr const char* cannot_keep = "The simulator's own files could not be kept";
/// The message of the fatal error when restore cannot use the store.
inline constexpr const char* cannot_use_store = "The store of the simulator's own files cannot be used";

class Store {
 public:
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

  struct Plan {
    /// Whether restore has anything to do.
    bool holds_anything = false;
    /// The simulator's own files the store keeps.
    int kept = 0;
    int put_back = 0;
    int erase = 0;
    /// Files under the add-on's names that nothing proves the add-on wrote
    /// (a list of an earlier version noted them without digests).
    int set_aside = 0;
    /// Why the list cannot be used ("line 3 ..."), when it cannot: restore
    /// then puts back the files the store holds and erases nothing.
    std::string damage;
    /// A line for every kept file that cannot be put back; restore drops
    /// their names.
    std::vector<std::string> lost;
    /// Files that restore leaves alone because nothing shows that the
    /// programs made them (as the screen shows them, from the simulator
    /// folder).
    std::vector<std::string> left_alone;
  };
  /// What restore() would do. Throws FatalError (cannot_use_store) when the
  /// store is refused or its list cannot be read.
  Plan plan();

  /// Whether the store may be used: there is none yet, or its folders are
  /// real folders of the programs' own (a damaged list counts as usable; the
  /// keep and restore say what they can do with it). The reason when not.
  Status usable();

  struct Outcome {
    int put_back = 0;
    int erased = 0;
    /// The files moved into "Korvale set aside", as the screen shows them.
    std::vector<std::string> set_aside;
    /// A name (as the screen shows it) and the reason, for every name that
    /// failed; their kept files and lines stay in the store.
    std::vector<std::pair<std::string, std::string>> failures;
  };
  /// Erases every file of a known name that is a version the add-on wrote
  /// and was not kept, then puts every kept file back, but for a name whose
  /// file is no version the add-on wrote (the newest of the simulator's own
  /// is there already): the folder as it would be without the add-on; then drops the names that succeeded,
  /// and those whose kept file is lost, from the store. Removes first what killed runs left. The store goes
  /// when empty. With a damaged list: only puts back.
  Outcome restore();

  /// When the store names nothing: removes what killed runs left, and the
  /// store folder.
  void tidy();

 private:
  /// What stands under a name of the simulator folder, by its bytes.
  enum class Standing {
    missing,
    /// The bytes of the kept file of that name: the simulator's own, back.
    original,
    /// A version the add-on wrote there.
    add_on,
    /// Only a note without digests fits it: nothing proves whose it is.
    unproven,
    /// Neither: the newest of the simulator's own (a patch), or the player's.
    other,
  };
  Standing standing_of(const std::string& name);

  /// Notes what stands under the names a list of version 1.0 knew.
  void note_what_version_one_left();
  /// A list of an earlier version: the digests of the kept files, and a kept
  /// file that shares its bytes with another name (as an earlier version's
  /// put back left it) made a file of its own.
  void upgrade_kept_files();
  /// The names of one key (letter case ignored), which restore puts back or
  /// erases together: the kept ones of every letter case.
  struct NameGroup {
    std::string key;
    std::vector<std::string> kept;
  };

  /// Reads the list, once; a failed status says why the store cannot be
  /// used at all (a damaged list is noted in damage_ instead).
  Status load();
  /// load(), throwing FatalError (`message`, with the reason) when it fails.
  void load_or_throw(const char* message);
  /// Adds the keys of the names to the names the store knows.
  void know(std::span<const ManifestEntry> entries);

  // The steps of keep().
  std::vector<ManifestEntry> unknown_entries(std::span<const std::string> written,
                                             std::span<const std::string> erased);
  /// The files of known names the line changes, by what they are.
  void sort_known(std::span<const std::string> written, std::span<const std::string> erased,
                  std::vector<std::string>* newer, std::vector<std::string>* unproven);
  /// The notes of the versions a line writes that the list lacks.
  std::vector<ManifestStamp> new_notes(std::span<const FileCopy> copies);
  /// Whether a note of the list without digests fits the file's size and
  /// time under the name (letter case ignored).
  bool noted_without_digest(const std::string& name, const FileStamp& stamp) const;
  /// Whether the list notes a version of these bytes under the name.
  bool noted(const std::string& name, const Digest& digest) const;
  /// The digest the list gives the kept file of that key, if any.
  std::vector<Digest> kept_digests(const std::string& key) const;
  void index_stamps();
  /// Makes the store's folders unless they are there; true when this call
  /// made them. Throws FatalError (cannot_keep, naming `first_name`) when it
  /// cannot, leaving no store.
  bool make_store(const std::string& first_name);
  /// Copies the files of the kept entries into the store and gives each its
  /// digest; throws FatalError (cannot_keep) when one cannot be copied, the
  /// keep undone.
  std::vector<std::string> keep_originals(std::span<ManifestEntry> fresh, bool made_store);
  /// Copies the unproven files into "Korvale set aside" before the line
  /// overwrites or erases them.
  void set_aside_copies(std::span<const std::string> unproven);
  /// Erases the copies of a failed keep, and the store's folders when the
  /// keep made them.
  void undo_keep(std::span<const std::string> copied, bool made_store);

  // The steps of restore().
  std::vector<NameGroup> name_groups() const;
  /// Whether the kept file of a name can be put back; else its line of lost
  /// (none when the folder holds its bytes already).
  bool usable(const std::string& name, std::vector<std::string>* lost);
  /// What restore does with the files of the simulator folder of the names
  /// the list knows.
  struct Sorted {
    std::vector<std::string> erase;
    std::vector<std::string> set_aside;
    /// Under a brought name, no version the add-on wrote.
    std::vector<std::string> left;
    /// Kept names to put back.
    std::vector<std::string> put_back;
    /// A line for every kept file that cannot be put back.
    std::vector<std::string> lost;
  };
  Sorted sort_for_restore(const std::vector<NameGroup>& groups,
                          const std::multimap<std::string, std::string>& present);
  /// The kept files restore puts back when the list is damaged.
  std::vector<std::string> held_files();
  Outcome restore_held();
  /// Moves a file of the simulator folder into "Korvale set aside" under a
  /// free name.
  Status move_aside(const std::string& name);
  /// Drops the names of the `done` keys from the list, then their kept files;
  /// false (the failure noted) when the list cannot be written.
  bool forget(const std::set<std::string>& done, Outcome& outcome);

  /// Sorts what is in the store and the simulator folder but not named by the
  /// list: what the programs certainly made (removed by remove_leftovers())
  /// and the rest (left alone).
  void sort_leftovers(std::vector<std::pair<std::string, std::string>>* ours,
                      std::vector<std::string>* theirs);
  void remove_leftovers();
  /// Whether a file of the kept folder holds the bytes of the simulator
  /// folder's file of that name.
  bool same_as_simulator_file(const std::string& name);
  /// Removes the list and the store's folders, once the list names nothing.
  void drop_store();
  std::set<std::string> kept_names() const;
  /// Every file of the simulator folder by key.
  std::multimap<std::string, std::string> present_files();
  /// Writes the list with `entries` as a new file, flushes it with what was
  /// written before, and renames it over the old list.
  Replaced commit(std::span<const ManifestEntry> entries, std::span<const ManifestStamp> stamps);

  NameLookup& names_;
  StoreFiles& files_;
  std::string folder_;
  std::string store_;
  std::string kept_;
  std::string aside_;
  DigestCache digests_;
  bool loaded_ = false;
  /// The list is of an earlier version: the next keep writes it anew.
  bool upgrade_ = false;
  /// Whether the list is on disk.
  bool store_made_ = false;
  std::string damage_;
  std::vector<ManifestEntry> entries_;
  std::vector<ManifestStamp> stamps_;
  /// The notes by key, for noted().
  std::multimap<std::string, const ManifestStamp*> stamp_index_;
  std::set<std::string> known_;
};

}  // namespace korvale
