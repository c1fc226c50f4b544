#include "shell/opener_plugin.hpp"

namespace ostrel::shell {

// Registered at document creation, so it runs after the page's own handlers on the link and
// sees their preventDefault. The window itself never opens a second window; instead the click
// becomes a navigation of the main frame, which the page refuses for other origins and hands to
// the opener (see WebPage::acceptNavigationRequest).
std::string OpenerPlugin::page_script() const {
  if (!page_links_) return {};
  return R"JS((() => {
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const target = event.target instanceof Element ? event.target : null;
    const link = target ? target.closest('a[href]') : null;
    if (!link) return;
    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!newWindow || !external.has(url.protocol)) return;
    event.preventDefault();
    window.location.assign(url.href);
  });
})();)JS";
}

}  // namespace ostrel::shell
