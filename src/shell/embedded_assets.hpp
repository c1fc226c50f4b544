#pragma once
// The page's files compiled into the executable, each deflated with zlib (tools/embed_assets).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace ostrel::assets {

struct Entry {
  const char* path;  // "/index.html", "/assets/index-3f2a.js"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

struct Bundle {
  const unsigned char* blob;
  const Entry* entries;
  std::size_t count;
};

// The entry for a request path ("/" means "/index.html"); nullptr when the bundle has no such file.
const Entry* find(const Bundle& bundle, std::string_view path);

// The file's bytes, inflated; an error when the stored data is damaged.
Result<std::string> load(const Bundle& bundle, const Entry& entry);

}  // namespace ostrel::assets
