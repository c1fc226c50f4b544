/*
 * Tests resolving the embedded CSP data against deployment placeholder values into production and
 * development policy strings. It also checks how single deployment values are reduced to an origin
 * or a bare domain, and how a policy is injected into HTML as a meta element. The embedded helper
 * parses the data strictly, resolves it, and reports any failure as a non-fatal expectation before
 * returning the policies.
 */
#include "shell/csp.hpp"

#include <gtest/gtest.h>

namespace ostrel::shell {
namespace {

// Gives every placeholder a value; the full origins appear as plain sources in kConnect, and the
// domain-only LIVEKIT_CLOUD_DOMAIN appears there as wildcard sources.
Placeholders configured() {
  return {
      {"COGNITO_ENDPOINT", "https://cognito-idp.eu-west-1.amazonaws.com"},
      {"COGNITO_DOMAIN", "https://auth.example"},
      {"COGNITO_DOMAIN_STAGING", "https://auth-staging.example"},
      {"BACKEND_API", "https://api.example"},
      {"BACKEND_API_STAGING", "https://api-staging.example"},
      {"LIVEKIT_CLOUD_DOMAIN", "rooms.example"},
  };
}

ContentSecurityPolicies embedded(const Placeholders& values) {
  auto data = parse_strict_json(embedded_csp_json());
  EXPECT_TRUE(data.ok()) << data.error();
  auto policies = resolve_policies(*data, values);
  EXPECT_TRUE(policies.ok()) << policies.error();
  return std::move(policies).value();
}

constexpr const char* kConnect =
    "connect-src 'self' ipc: https://cognito-idp.eu-west-1.amazonaws.com https://auth-staging.example "
    "https://auth.example https://api-staging.example https://api.example wss://*.rooms.example "
    "https://*.rooms.example";

TEST(ContentSecurityPolicy, ProductionAndDevelopmentTexts) {
  const auto policies = embedded(configured());
  // Directives are joined with "; " and come in alphabetical order by directive name.
  EXPECT_EQ(policies.production,
            std::string("base-uri 'none'; ") + kConnect +
                "; default-src 'self'; frame-src 'none'; img-src 'self' data: blob:; "
                "media-src 'self' blob: mediastream:; object-src 'none'; script-src 'self' 'wasm-unsafe-eval'; "
                "style-src 'self' 'unsafe-inline'; worker-src 'self' blob:");
  // Development differs only by local dev-server sources appended to connect-src and by
  // 'unsafe-inline' added to script-src.
  EXPECT_EQ(policies.development, std::string("base-uri 'none'; ") + kConnect +
                                      " http://localhost:3000 http://localhost:3001 ws://localhost:* http://localhost:*"
                                      "; default-src 'self'; frame-src 'none'; img-src 'self' data: blob:; "
                                      "media-src 'self' blob: mediastream:; object-src 'none'; "
                                      "script-src 'self' 'wasm-unsafe-eval' 'unsafe-inline'; "
                                      "style-src 'self' 'unsafe-inline'; worker-src 'self' blob:");
}

TEST(ContentSecurityPolicy, UnconfiguredPeersAreLeftOut) {
  Placeholders values = configured();
  // Clearing every value and then setting only BACKEND_API shows that empty placeholders drop
  // their sources instead of leaving empty entries.
  for (auto& [name, value] : values) value.clear();
  values["BACKEND_API"] = "http://127.0.0.1:8787";
  const auto policies = embedded(values);
  EXPECT_NE(policies.production.find("connect-src 'self' ipc: http://127.0.0.1:8787; default-src"), std::string::npos)
      << policies.production;
  // With the domain value empty, no wildcard source may remain anywhere in the text.
  EXPECT_EQ(policies.production.find("*."), std::string::npos);
}

// origin_of lower-cases the host and drops the path and trailing slash. An empty value is accepted
// and yields an empty origin, which is how unconfigured peers drop out. A value containing ';' or
// a quote, userinfo, no scheme, or an ftp scheme is refused.
TEST(ContentSecurityPolicy, DeploymentValuesCannotCarryPolicySyntax) {
  const struct {
    const char* value;
    bool ok;
    const char* origin;
  } cases[] = {
      {"https://API.example/v1/", true, "https://api.example"},
      {"http://127.0.0.1:8787", true, "http://127.0.0.1:8787"},
      {"", true, ""},
      {"https://api.example; script-src *", false, ""},
      {"https://a'b.example", false, ""},
      {"https://user@api.example", false, ""},
      {"api.example", false, ""},
      {"ftp://api.example", false, ""},
  };
  for (const auto& c : cases) {
    const auto origin = origin_of(c.value);
    // ASSERT stops at the first case whose acceptance differs, so the origin is read only from
    // results that succeeded.
    ASSERT_EQ(origin.ok(), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(*origin, c.origin) << c.value;
    }
  }
  // domain_of takes a bare host only: policy syntax and a port are both refused.
  EXPECT_FALSE(domain_of("rooms.example; img-src *").ok());
  EXPECT_FALSE(domain_of("rooms.example:443").ok());
}

// Uses the values this build was configured with instead of the fixed test ones, so only the fixed
// prefix is checked.
TEST(ContentSecurityPolicy, BuildsFromThisBuildsDeploymentValues) {
  const auto policies = load_policies();
  ASSERT_TRUE(policies.ok()) << policies.error();
  EXPECT_TRUE(policies->production.starts_with("base-uri 'none'; connect-src 'self' ipc:"));
}

// The meta goes right after the head start tag, or after a meta charset that is the first element
// in head. A meta charset is found whatever its case or quoting.
TEST(InjectCspMeta, PutsTheMetaFirstInHead) {
  const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'">)";
  // Also covered: a '>' inside a quoted attribute, a head inside a comment or an attribute value,
  // header versus head, and "<head >". Without head the meta follows the html tag, then the
  // doctype; otherwise it is prepended, even to empty input.
  const struct {
    const char* html;
    std::string expected;
  } cases[] = {
      {"<!doctype html><html><head><title>x</title></head></html>",
       "<!doctype html><html><head>" + meta + "<title>x</title></head></html>"},
      {"<!DOCTYPE html>\n<HTML lang=\"en\">\n<HEAD data-x=\"a>b\">\n<meta charset=\"utf-8\">",
       "<!DOCTYPE html>\n<HTML lang=\"en\">\n<HEAD data-x=\"a>b\">\n<meta charset=\"utf-8\">" + meta},
      {"<head>\n  <META CharSet=UTF-8 />\n  <script src=\"/a.js\"></script>",
       "<head>\n  <META CharSet=UTF-8 />" + meta + "\n  <script src=\"/a.js\"></script>"},
      {"<head><meta name=\"viewport\" content=\"width=device-width\"><meta charset=\"utf-8\">",
       "<head>" + meta + "<meta name=\"viewport\" content=\"width=device-width\"><meta charset=\"utf-8\">"},
      {"<html><!-- <head> --><header></header><head>", "<html><!-- <head> --><header></header><head>" + meta},
      {"<html data-note=\"<head>\"><head >", "<html data-note=\"<head>\"><head >" + meta},
      {"<!doctype html><html lang=ja><body>hi", "<!doctype html><html lang=ja>" + meta + "<body>hi"},
      {"<!doctype html><body>hi", "<!doctype html>" + meta + "<body>hi"},
      {"hello", meta + "hello"},
      {"", meta},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_csp_meta(c.html, "default-src 'self'"), c.expected) << c.html;
}

// The policy is attribute-escaped: quotes, angle brackets and ampersands become entities, so the
// policy text cannot end the content attribute early.
TEST(InjectCspMeta, EscapesThePolicyForTheAttribute) {
  EXPECT_EQ(inject_csp_meta("<head>", "a \"b\" <c> & d"),
            R"(<head><meta http-equiv="Content-Security-Policy" content="a &quot;b&quot; &lt;c&gt; &amp; d">)");
}

}  // namespace
}  // namespace ostrel::shell
