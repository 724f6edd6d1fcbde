#include "program.h"
#include "run.h"

int main() { return korvale::run_program(korvale::restore::run); }
