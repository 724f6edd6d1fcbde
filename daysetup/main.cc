/*
 * Starts daysetup by handing the command line, the help text with its options and commands, and
 * the function that does the set-up to program_main, whose result becomes the exit status.
 */
#include "daysetup/run.h"
#include "program/program.h"

namespace {

// The patterns and names listed here repeat what scenario_commands erases and copies, so a change
// there needs one here too.
constexpr korvale::ProgramUsage usage{
    .name = "daysetup",
    .description =
        "Sets up single missions of the Korvale add-on in EAW. It asks for a day from\n"
        "10/05/40 to 22/06/40 and a side, then installs that day's front line, the\n"
        "targets, the side's main-screen picture and the aircraft skins.\n"
        "\n"
        "In the EAW folder it erases P*.TPC, P*.3DZ, Hngr*.mpc, Vcg_*.dat, *.flt (every\n"
        "flight-model file, such as a realism patch's), Outsid*.mpc, *Dunk.* and the\n"
        "other two sides' Main?.pic; it overwrites Dnames.str, Tarnames.str,\n"
        "Targets.dat, Griddata.dat, Frntline.dat, Main2.pic, the files named as those\n"
        "in the add-on's Common folder, and the skins.\n"
        "\n"
        "Before it first replaces or erases a file there, it keeps the file in the\n"
        "folder \"Korvale originals\" of the EAW folder; restore puts it back.\n",
    .options = korvale::set_up_options,
    .commands = korvale::set_up_commands};

}  // namespace

int main(int argc, char** argv) { return korvale::program_main(usage, korvale::daysetup::run, argc, argv); }
