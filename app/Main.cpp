/*
 * Hands the arguments to MainCallback, whose result becomes the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return MainCallback(argc, argv); }
