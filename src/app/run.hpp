#pragma once

namespace ostrel {

// The whole program: assembles the application, builds the configuration on a thread with an
// 8 MiB stack, builds the application and runs its event loop. Returns the exit status.
int run(int argc, char** argv);

}  // namespace ostrel
