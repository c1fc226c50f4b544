#pragma once
// The command handler: recognises the host's own commands, reads their arguments and calls
// their bodies. Calls under any other name go back to the shell.
#include <string>

#include "commands/command_table.hpp"
#include "common/app_handle.hpp"

namespace ostrel {

// Returns whether the call was one of the host's own commands. When it returns
// true the call has been answered (synchronous commands) or will be answered by the task it
// started (the log snapshot, the diagnostics export, the three that wait for the system opener and
// the three on the credential store); when false the reply channel is untouched.
bool invoke_handler(AppHandle& app, const std::string& name, const Json& args, ReplyChannel reply);

// The longest argument text (JSON) that the bridge reads for a call of this name.
std::size_t max_argument_bytes(const std::string& name);

// The table behind invoke_handler.
const command::Table& host_commands();

}  // namespace ostrel
