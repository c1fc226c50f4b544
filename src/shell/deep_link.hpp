#pragma once
// The deep-link plug-in: URLs of the application's own scheme that reach the program become the
// current link and are announced to the page as "deep-link://new-url" with [url].
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/guarded.hpp"
#include "shell/app.hpp"

namespace ostrel::shell {

inline constexpr char kDeepLinkNewUrlEvent[] = "deep-link://new-url";

// Whether text reads as an absolute URL whose scheme is one of schemes (compared without case,
// as URL parsing lower-cases the scheme).
bool is_deep_link(std::string_view text, const std::vector<std::string>& schemes);

// The link a command line carries: exactly one argument after the program's path, and a deep
// link. The text is returned as given, without surrounding blanks and with the scheme in lower case.
std::optional<std::string> deep_link_from_arguments(const std::vector<std::string>& args,
                                                    const std::vector<std::string>& schemes);

class DeepLinkPlugin : public Plugin {
 public:
  // Schemes from the configuration's "deep-link" settings when set up.
  DeepLinkPlugin() = default;
  explicit DeepLinkPlugin(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  std::string_view name() const override { return "deep-link"; }
  // Takes the configured schemes (unless given). A first start that was given a link keeps it as
  // the current link (the page asks for it).
  Status setup(App& app) override;

  // Arguments of a later start, handed over by the single-instance plug-in.
  void handle_cli_arguments(AppHandle& app, const std::vector<std::string>& args);

  std::optional<std::string> current();
  const std::vector<std::string>& schemes() const { return schemes_; }

 private:
  std::vector<std::string> schemes_;
  Guarded<std::optional<std::string>> current_;
};

}  // namespace ostrel::shell
