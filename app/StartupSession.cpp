#include "app/StartupSession.h"

#include "app/Startup.h"
#include "platform/System.h"

#include <stdexcept>

int RunSession(int argc, char** argv)
{
	CommandLine cmd = ParseCommandLine(argc, argv, std::string());
	if (!platform::InitSystem())
		throw std::runtime_error("Could not start SDL: " + platform::LastError());
	platform::QuitSystem();
	return 0;
}
