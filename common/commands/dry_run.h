#pragma once

// A run that changes nothing: every line is resolved the way the built-in
// commands resolve it (line_effects.h), against the folders as they stand
// with what the earlier lines of the run would have added and erased, and
// only recorded.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/interpreter.h"
#include "names/name_lookup.h"

namespace korvale {

/// The names of the folders as a NameLookup finds them, with the files the
/// run has added and erased so far laid over them.
class ModelNames : public NameLookup {
 public:
  explicit ModelNames(NameLookup& names) : names_(names) {}

  FoundOperand find(std::string_view operand) override;
  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override;
  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override;
  std::string landing_name(const std::string& folder, const std::string& name) override;
  std::string key(std::string_view name) const override { return names_.key(name); }

  /// Whether a file of that name (in any letter case the platform ignores) is there now.
  bool has_file(const std::string& folder, const std::string& name);
  void add(const std::string& folder, const std::string& name);
  void erase(const std::string& folder, const std::string& name);

 private:
  struct Changes {
    std::map<std::string, std::string> added;  // key -> the name as written
    std::set<std::string> erased;              // keys of files that were there
  };
  /// Whether the model hides or replaces a name the folder holds.
  bool changed(const Changes& changes, const std::string& name) const;

  NameLookup& names_;
  std::map<std::string, Changes> folders_;
};

/// What one line would do: the names it would add, overwrite and erase in
/// the folder it changes (host names, as NameLookup gives them), or why the
/// built-in commands would refuse it.
struct DryRunLine {
  std::string line;
  std::vector<std::string> added;
  std::vector<std::string> overwritten;
  std::vector<std::string> erased;
  std::string refusal;
};

/// Stands in for the keep and the interpreter in a dry run: records what each
/// line would do and returns 0. The unsafe characters are those of the
/// interpreter it stands in for, so the folders are checked the same way.
class DryRunInterpreter : public Interpreter {
 public:
  DryRunInterpreter(NameLookup& names, std::string unsafe_characters)
      : model_(names), unsafe_(std::move(unsafe_characters)) {}

  int execute(const Command& command) override;
  std::string_view unsafe_characters() const override { return unsafe_; }

  /// Every line so far, in the order they came.
  const std::vector<DryRunLine>& lines() const { return lines_; }

 private:
  ModelNames model_;
  std::string unsafe_;
  std::vector<DryRunLine> lines_;
};

}  // namespace korvale
