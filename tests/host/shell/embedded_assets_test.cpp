/*
 * Builds an in-memory bundle of zlib-compressed files and tests lookup by path, decompression, and
 * failure on damaged data. It also checks the content type chosen for a path from its extension.
 */
#include "shell/embedded_assets.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "shell/content_type.hpp"

namespace ostrel::assets {
namespace {

// A bundle as tools/embed_assets lays it out: deflated files back to back in one blob.
struct TestBundle {
  // Compressed files back to back; each entry locates its file in here by offset and size.
  std::string blob;
  // Owns the path strings, because an entry holds only a pointer, which bundle() fills in.
  std::vector<std::string> paths;
  std::vector<Entry> entries;

  void add(std::string path, const std::string& raw) {
    // compressBound gives the worst-case output size. compress2 then sets size to the bytes
    // actually written, and the resize trims the rest.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    z.resize(size);
    paths.push_back(std::move(path));
    // The path stays null until bundle(); the other values are this file's offset in blob, its
    // compressed size and its raw size.
    entries.push_back({nullptr, blob.size(), z.size(), raw.size()});
    blob += z;
  }
  Bundle bundle() {
    // Pointers are taken only here because growing paths can move short strings held inside each
    // std::string, which would leave earlier c_str() pointers dangling. The Bundle stays valid
    // only while the TestBundle is unchanged.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].path = paths[i].c_str();
    return Bundle{reinterpret_cast<const unsigned char*>(blob.data()), entries.data(), entries.size()};
  }
};

TEST(EmbeddedAssetsTest, FindsFilesByExactPathAndServesIndexForTheRoot) {
  TestBundle t;
  t.add("/index.html", "<!doctype html>");
  t.add("/assets/app.js", std::string(100000, 'x'));
  // An empty file still has a deflate stream, so load must return an empty string rather than
  // fail.
  t.add("/empty.txt", "");
  const Bundle b = t.bundle();

  // Both "/" and "" resolve to /index.html. Otherwise matching is exact and case-sensitive, with
  // no trailing-slash or dot-segment handling.
  ASSERT_NE(find(b, "/"), nullptr);
  EXPECT_STREQ(find(b, "/")->path, "/index.html");
  EXPECT_STREQ(find(b, "")->path, "/index.html");
  EXPECT_EQ(find(b, "/assets/App.js"), nullptr);
  EXPECT_EQ(find(b, "/assets/app.js/"), nullptr);
  EXPECT_EQ(find(b, "/../index.html"), nullptr);

  EXPECT_EQ(load(b, *find(b, "/index.html")).value(), "<!doctype html>");
  EXPECT_EQ(load(b, *find(b, "/assets/app.js")).value(), std::string(100000, 'x'));
  EXPECT_EQ(load(b, *find(b, "/empty.txt")).value(), "");
}

TEST(EmbeddedAssetsTest, DamagedDataIsAnErrorNotGarbage) {
  TestBundle t;
  t.add("/index.html", "<!doctype html><html></html>");
  // Flipping one byte in the middle of the deflated stream must make load fail instead of
  // returning altered text.
  t.blob[t.blob.size() / 2] ^= 0x55;
  const Bundle b = t.bundle();
  EXPECT_FALSE(load(b, b.entries[0]).ok());
}

TEST(ContentTypeTest, NamesTheTypesTheEngineInsistsOn) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Extensions match without case (.MJS). Only a dot in the last path segment counts, so
  // /dir.v1/file has no extension. Unknown or missing extensions give application/octet-stream.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-3f2a.js", "text/javascript"},
      {"/assets/worker.MJS", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/model/velmora.model3.json", "application/json"},
      {"/model/texture_00.png", "image/png"},
      {"/shaders/vertshadersrc.vert", "text/plain"},
      {"/model/velmora.moc3", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.v1/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace ostrel::assets
