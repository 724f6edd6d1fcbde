/*
 * Starts campnext by handing its usage text and its run function to the shared program_main, whose
 * result becomes the exit status of the process.
 */
#include "campnext/run.h"
#include "program/program.h"

namespace {

// The adjacent literals join into one text, so each help line needs its own line end; without it
// two lines would run together.
constexpr korvale::ProgramUsage usage{
    .name = "campnext",
    .description =
        "Prepares the next mission of a Korvale campaign in EAW. Run it after every\n"
        "campaign mission: it installs a skin set for every aircraft type and shows\n"
        "your pilot's rank, squadron, aircraft, location and date. It asks nothing.\n"
        "\n"
        "In the EAW folder it erases P*.TPC and P*.3DZ, the skins, and copies the new\n"
        "skins in.\n"
        "\n"
        "Before it first replaces or erases a file there, it keeps the file in the\n"
        "folder \"Korvale originals\" of the EAW folder; restore puts it back.\n",
    .options = korvale::set_up_options,
    .commands = korvale::set_up_commands};

}  // namespace

int main(int argc, char** argv) { return korvale::program_main(usage, korvale::campnext::run, argc, argv); }
