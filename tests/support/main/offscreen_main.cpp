// Entry point of the test executables whose widgets need no display: everything runs
// on the offscreen platform.
#include "support/test_main.h"

int main(int argc, char **argv) { return zelqo_test::RunTestProgram(argc, argv, "offscreen"); }
