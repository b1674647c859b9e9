// tool.h - the commands of the w16 tool, each given its arguments after the
// command name; each returns the process's exit status and prints one clear
// line on standard error when it fails.
#pragma once

#include <string>
#include <vector>

namespace w16tool {

using Args = std::vector<std::string>;

int InitCommand(const Args& args);
int PathCommand(const Args& args);
int DirCommand(const Args& args);
int FreeCommand(const Args& args);
int ProfileCommand(const Args& args);

// Opens the machine of --machine (when given) or of the environment;
// prints the error and gives false when there is none.
bool OpenTheMachine(const std::string& machineOption);

// Prints "w16: TEXT" on standard error and gives the failure status.
int Fail(const std::string& text);

// True when ARGS ask for help.
bool WantsHelp(const Args& args);

}  // namespace w16tool
