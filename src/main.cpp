/*
 * Entry point: hands arguments to shell::Programmstart and returns its result.
 */
#include "shell/Programmstart.h"


int main(int argc, char** argv) { return shell::Programmstart(argc, argv); }
