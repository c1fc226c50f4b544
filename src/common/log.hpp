#pragma once
// The process's logging facility: records with a level, a target and a message. The log plug-in
// installs the sink; until then records are dropped.
#include <functional>
#include <string>
#include <string_view>

namespace ostrel::log {

enum class Level { error, warn, info, debug, trace };

using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;

void set_sink(Sink sink);
bool enabled(Level level);  // true when a sink is installed and admits the level (Info and above)
void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }

}  // namespace ostrel::log
