#pragma once
// The opener plug-in. With page-link handling on, a click in the page with the primary button,
// not handled by the page, without Meta or Alt, on a link with target "_blank" (or on any link
// while Ctrl or Shift is held) whose address is http:, https:, mailto: or tel: stays out of the
// web view: the address goes to the system's handler instead.
#include "shell/app.hpp"

namespace ostrel::shell {

class OpenerPlugin : public Plugin {
 public:
  explicit OpenerPlugin(bool page_links) : page_links_(page_links) {}

  std::string_view name() const override { return "opener"; }
  Status setup(App&) override { return ok_status(); }
  std::string page_script() const override;

 private:
  bool page_links_;
};

}  // namespace ostrel::shell
