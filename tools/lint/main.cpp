// enazo-lint — checks configuration documents the way the game reads them (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "tools/lint/lint_program.h"

int main(int argc, char** argv) {
    return lint::runLintProgram(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
