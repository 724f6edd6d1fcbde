#include "daysetup/run.h"

#include <cctype>
#include <string>
#include <variant>
#include <vector>

#include "addon/paths.h"
#include "addon/skins.h"
#include "daysetup/dates.h"
#include "daysetup/installation.h"
#include "daysetup/sides.h"
#include "program/folder_check.h"
#include "program/program.h"

namespace korvale::daysetup {

namespace {

// The blank rows below the banner on the screens after the first, and before
// the sign-off on the closing screen.
constexpr int rows_below_banner = 3;
constexpr int rows_before_sign_off = 7;
// Fewer on a closing screen of failed lines, which must fit the window.
constexpr int failed_rows_before_sign_off = 1;

// What the user has answered. Every start and restart begins anew.
struct Answers {
  std::string date_text;
  const Day* day = nullptr;
  Side side = Side::german;
  bool random_skins = false;
  bool gladiator_replacement = false;
};

/// A pass that ends in a restart: an unlisted date, or A at a question.
struct Restart {};
/// A pass that ends in Q: nothing is installed.
struct Quit {};
/// How a pass of the questions ends.
using Pass = std::variant<Answers, Restart, Quit>;

void ask_date_and_side(Screen& screen, Answers& answers) {
  screen.banner(BannerForm::title_and_subtitle);
  screen.blank_lines(2);
  screen.print_line(" Enter the date in the format DD/MM/YY from 10/05/40 to 22/06/40");
  screen.blank_lines(1);
  answers.date_text = screen.line_input(" e.g type 10/05/40 for 10 May 1940 and press the Enter key ");
  screen.blank_lines(2);
  screen.print_line("     Do you want to fight on the : ");
  screen.blank_lines(1);
  screen.hot_key_line({"     German <", key("G"), ">, French <", key("F"), "> or British/Belgian/Dutch <",
                       key("B"), "> side ?"});
  screen.blank_lines(1);
  answers.side = side_of_key(screen.hot_key_wait("FGB"));
}

char confirm(Screen& screen, const Answers& answers) {
  screen.blank_lines(1);
  screen.set_colour(Colour::red);
  screen.print(" The Frontline on ");
  screen.print(answers.day->display_date);
  screen.print_line(" will be set up together with the main screen");
  screen.print(" for the ");
  screen.print(side_row(answers.side).phrase);
  screen.print_line(" skins and map files");
  screen.set_colour(Colour::light_grey);
  screen.blank_lines(3);
  screen.hot_key_line({" Quit <", key("Q"), ">, Abort <", key("A"), "> or continue <", key("C"), "> ? "});
  return screen.hot_key_wait("QAC");
}

/// The Dunkirk dialogue: 'Y' or 'N' for the Gladiator replacement, 'A' to abort.
char ask_gladiator_replacement(Screen& screen) {
  screen.banner(BannerForm::title_and_subtitle);
  screen.blank_lines(rows_below_banner);
  screen.print_line(" The single missions will occur during the Dunkirk evacuation and ");
  screen.print_line(" several airbases will be available in England");
  screen.print_line(" You may replace belgian Gladiator 1 with british Spitfire mk1. ");
  screen.blank_lines(4);
  screen.hot_key_line({" Replace Gladiator 1 with Spit 1 <", key("Y"), ">, or not <", key("N"), "> ? Press <",
                       key("A"), "> to abort "});
  return screen.hot_key_wait("YNA");
}

bool ask_random_skins(Screen& screen, Side side) {
  screen.banner(BannerForm::title_and_subtitle);
  screen.blank_lines(rows_below_banner);
  if (side == Side::german) {
    screen.print_line(" In the case where different skins are available for a ");
    screen.print_line(" french, british, belgian or dutch aircraft, do you want ");
    screen.print_line(" the program to randomize the skins ?");
    screen.print_line(" As well, the skins of the non-flyable german aircraft will be randomized.");
  } else {
    screen.print_line(" In the case where different skins are available for a ");
    screen.print_line(" german aircraft, do you want the program to randomize the skins ?");
    screen.print_line(" As well, the skins of the non-flyable allied aircraft will be randomized.");
  }
  screen.blank_lines(2);
  screen.hot_key_line({" Randomize the skins <", key("R"), "> or use the skins used as default in careers <",
                       key("D"), "> ? "});
  return screen.hot_key_wait("RD") == 'R';
}

// The count the pause makes; volatile so that the count is really made.
volatile int pause_count = 0;

void busy_pause() {
  for (int i = 1; i <= 90000; ++i) pause_count = i;
}

/// What can stop every run, checked before the first question: the lines
/// every run can build (any side, any day, random skins or not; the Dunkirk
/// variant only once chosen) must fit, and the simulator folder must take
/// new files.
void check_before_questions(System& system, const Started& started) {
  std::vector<Command> lines;
  for (const Side side : {Side::german, Side::french, Side::allied}) {
    // Every day code is two characters.
    const std::vector<Command> shape = every_line_shape({started.folders, side, "00", true, false});
    lines.insert(lines.end(), shape.begin(), shape.end());
  }
  CommandRunner::check_lengths(lines);
  check_simulator_writable(system, started);
}

/// One pass of the questions, on a clear screen.
Pass ask(Screen& screen, const Folders& folders) {
  Answers answers;
  ask_date_and_side(screen, answers);
  answers.day = find_day(answers.date_text);
  if (answers.day == nullptr) return Restart{};
  switch (confirm(screen, answers)) {
    case 'Q':
      return Quit{};
    case 'A':
      return Restart{};
    default:
      break;
  }
  if (in_dunkirk_window(answers.date_text)) {
    const char answer = ask_gladiator_replacement(screen);
    if (answer == 'A') return Restart{};
    answers.gladiator_replacement = answer == 'Y';
    if (answers.gladiator_replacement) {
      CommandRunner::check_lengths(
          every_line_shape({folders, answers.side, std::string(answers.day->day_code), true, true}));
    }
  }
  answers.random_skins = ask_random_skins(screen, answers.side);
  return answers;
}

/// What the answers set up, in the words of the screens.
std::string set_up_text(const Answers& answers) {
  std::string side(side_row(answers.side).phrase);
  if (!side.empty() && side.back() == ',') side.pop_back();
  // Each name of a side begins with a capital, as the question spells them:
  // "British/Belgian/Dutch side".
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (i == 0 || side[i - 1] == '/')
      side[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(side[i])));
  }
  std::string text = "Single missions on " + std::string(answers.day->display_date) + ", " + side;
  if (answers.day->dunkirk)
    text += answers.gladiator_replacement ? ", Spitfire 1 for Gladiator 1" : ", Gladiator 1 kept";
  return text + (answers.random_skins ? ", random skins" : ", default skins");
}

/// The closing screen of a run whose lines ran (or a dry run's), and the
/// run's exit status.
int show_outcome(System& system, const Started& started, const CommandRunner& runner,
                 const Answers& answers) {
  const std::string_view date = answers.day->display_date;
  system.screen.banner(BannerForm::title_and_subtitle);
  system.screen.blank_lines(rows_below_banner);
  return close_run(system, {"daysetup",
                            [date](Screen& screen) {
                              screen.print(" A dry run of the set-up of single missions on ");
                              screen.print(date);
                              screen.print_line(":");
                              screen.blank_lines(1);
                            },
                            [&runner, date](Screen& screen) {
                              if (any_failed(runner)) {
                                screen.print(" The set-up of single missions on ");
                                screen.print(date);
                                screen.print_line(" is incomplete:");
                                screen.print_line(" some lines failed, see them below.");
                                screen.blank_lines(2);
                                // The screen fits the window with its headline: the
                                // banner (a blank row and four of stars), the blanks
                                // and the headline above the failed lines, the advice
                                // and the sign-off below them.
                                constexpr int rows_above = 5 + rows_below_banner + 2 + 2;
                                constexpr int rows_below = 1 + failed_rows_before_sign_off + 1;
                                return finish(screen, runner, failed_rows_before_sign_off, "daysetup",
                                              screen_rows - 1 - rows_above - rows_below);
                              }
                              screen.print(" Single missions on ");
                              screen.print(date);
                              screen.print_line(" can now be played");
                              screen.blank_lines(2);
                              return finish(screen, runner, rows_before_sign_off, "daysetup");
                            },
                            started.listing, answers.random_skins});
}

}  // namespace

int run(System& system) {
  Screen& screen = system.screen;
  ByteReader& files = system.files;
  const Started started = start_run(system, {.before_questions = [&system](const Started& start) {
                                      check_before_questions(system, start);
                                    }});
  const Folders& folders = started.folders;
  // An unlisted date, or A at a question, starts again with every answer forgotten.
  Pass pass = ask(screen, folders);
  while (std::holds_alternative<Restart>(pass)) {
    screen.clear();
    pass = ask(screen, folders);
  }
  if (std::holds_alternative<Quit>(pass)) return exit_ok;  // nothing installed, the screen left as it is
  const Answers& answers = std::get<Answers>(pass);

  screen.blank_lines(2);
  screen.print_line(" Please, wait a few seconds ... ");
  busy_pause();

  const Installation installation{folders, answers.side, std::string(answers.day->day_code),
                                  answers.random_skins, answers.gladiator_replacement};
  CommandRunner runner =
      begin_changes(system, started,
                    {"daysetup", [&answers] { return set_up_text(answers); },
                     [&] {
                       CommandRunner::check_lengths(every_line_shape(installation));
                       if (installation.random_skins) check_skin_plan(files, installation.folders);
                       screen.clear();
                     },
                     "The set-up was interrupted: the simulator folder is only partly set up.\n"
                     "Run daysetup again, or restore."});
  SetPicker picker(system.clock);
  install(installation, files, runner, picker);

  return show_outcome(system, started, runner, answers);
}

}  // namespace korvale::daysetup
