/*
 * Passes the command line to ostrel::run and returns its exit status.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return ostrel::run(argc, argv); }
