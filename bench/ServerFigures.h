#pragma once
// The server's figures: the schedule, ChangeTask and twenty copies adding
// hours to one task at once, each through our layer against the same work on
// bare libpq connections. They run on the server PELLORAN_SERVER names, in a
// schema of their own that they make and drop; without the variable each
// figure says it was skipped.
#include "bench/DataFigures.h"

namespace bench {

void runServerFigures(const BenchOptions& options);

// The child process of pg-contention (argv as main got it): connects, says
// "ready", waits for "go" on standard input, adds its hours and says "done".
int runContentionChild(int argc, char** argv);
inline constexpr const char* kContentionChildArgument = "--pg-contention-child";

} // namespace bench
