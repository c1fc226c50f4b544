/*
 * E.g. code 2 gives "No such file or directory (os error 2)".
 */
#include "common/os_error.hpp"

#include <cstring>

namespace ostrel {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace ostrel
