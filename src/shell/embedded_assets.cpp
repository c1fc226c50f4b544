/*
 * Looks up and inflates files from a compiled-in bundle. find scans the entry table by exact path,
 * with an empty path or "/" meaning "/index.html". load inflates an entry's bytes from the shared
 * blob into a string of its recorded size.
 */
#include "shell/embedded_assets.hpp"

#include <zlib.h>

namespace ostrel::assets {

const Entry* find(const Bundle& bundle, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (std::size_t i = 0; i < bundle.count; ++i) {
    if (path == bundle.entries[i].path) return &bundle.entries[i];
  }
  return nullptr;
}

Result<std::string> load(const Bundle& bundle, const Entry& entry) {
  std::string out(entry.size, '\0');
  uLongf size = static_cast<uLongf>(entry.size);
  // zlib wants a non-null destination even for an empty file.
  char empty = 0;
  Bytef* dest = entry.size == 0 ? reinterpret_cast<Bytef*>(&empty) : reinterpret_cast<Bytef*>(out.data());
  // For an empty file, zlib gets a one-byte buffer, and the later size check is skipped.
  if (entry.size == 0) size = 1;
  int rc = uncompress(dest, &size, bundle.blob + entry.offset, static_cast<uLong>(entry.compressed_size));
  if (rc != Z_OK || (entry.size != 0 && size != entry.size)) {
    return make_error(std::string("cannot inflate embedded file ") + entry.path + ": zlib error " + std::to_string(rc));
  }
  return out;
}

}  // namespace ostrel::assets
