#pragma once
// The body of a test executable's main(): the Qt platform named here is used whatever
// the environment says, so a test runs where its executable is meant to run.

namespace zelqo_test {

int RunTestProgram(int argc, char **argv, const char *aPlatform);

}  // namespace zelqo_test
