#pragma once
// Everything RunApplication does between parsing the command line and shutting SDL down.

// Parses the command line, starts SDL, builds the application object, loads settings and the
// TC, runs the loop and saves the settings; returns the exit code. Exceptions pass on.
int RunSession(int argc, char** argv);
