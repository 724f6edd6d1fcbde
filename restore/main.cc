/*
 * Hands the usage texts and restore's run function to the shared program_main, whose return value
 * becomes the exit status of the process; what restore does to the simulator folder happens in
 * korvale::restore::run.
 */
#include "program/program.h"
#include "restore/run.h"

namespace {

constexpr korvale::ProgramUsage usage{
    "restore",
    "Puts back the simulator's own files that the Korvale set-ups replaced or\n"
    "erased in EAW, as they were before the first set-up touched them, and erases\n"
    "the files the add-on brought. It shows how many first and asks Y or N.\n"
    "\n"
    "The set-ups keep those files in the folder \"Korvale originals\" in the EAW\n"
    "folder; restore empties it and removes it. It changes no other file.\n",
    "a file could not be put back (listed in red; run restore again)"};

}  // namespace

int main(int argc, char** argv) { return korvale::program_main(usage, korvale::restore::run, argc, argv); }
