// The polled HTTP client against a loopback server of the test's own: answers, errors and every
// bound that protects the game from what a server sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>

#include "engine/Engine.h"
#include "engine/net/Http.h"
#include "tests/engine/test_http_server.h"

namespace {

using engine::HttpLimits;
using engine::HttpRequest;
using http_test::Answer;
using http_test::FramesUntil;
using http_test::LoopbackServer;

TEST(HttpAddress, OnlyHttpsAndLoopbackHttpAreFetched) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://cdn.example.org/more/list.json", true},
      {"HTTPS://cdn.example.org:8443/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.3.4.5/x", true},
      {"http://[::1]:9/x", true},
      {"http://cdn.example.org/x", false},
      {"http://localhost/x", false},  // a name may resolve anywhere
      {"http://128.0.0.1/x", false},
      {"ftp://cdn.example.org/x", false},
      {"file:///etc/passwd", false},
      {"https://user:secret@cdn.example.org/x", false},
      {"https://cdn.example.org/a b", false},
      {"", false},
      {"not an address", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(HttpRequest::IsAllowedUrl(c.url, &why), c.allowed) << c.url;
    EXPECT_EQ(why.empty(), c.allowed) << c.url;
  }
}

TEST(Http, ARefusedAddressIsDoneAtOnceWithoutAConnection) {
  LoopbackServer server;
  auto req = HttpRequest::Get("http://example.org/x");
  EXPECT_TRUE(req->done());
  EXPECT_FALSE(req->ok());
  EXPECT_NE(req->error().find("only https"), std::string::npos);
  EXPECT_EQ(HttpRequest::inFlight(), 0u);
}

TEST(Http, GetAndPostAnswerThroughFrames) {
  LoopbackServer server;
  server.Set("/doc", Answer{200, "{\"a\":1}"});
  server.Set("/form", Answer{200, "\"ok\""});
  auto get = HttpRequest::Get(server.Url("/doc"));
  auto post = HttpRequest::PostForm(server.Url("/form"), {{"gameid", "1047"}, {"note", "a b&c=d"}});
  EXPECT_FALSE(get->done()) << "nothing blocks: the answer comes with a later frame";
  ASSERT_TRUE(FramesUntil([&] { return get->done() && post->done(); }));
  EXPECT_TRUE(get->ok()) << get->error();
  EXPECT_EQ(get->body(), "{\"a\":1}");
  EXPECT_EQ(get->status(), 200);
  EXPECT_TRUE(post->ok()) << post->error();
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& s : seen)
    if (s.path == "/form") {
      EXPECT_EQ(s.method, "POST");
      EXPECT_EQ(s.body, "gameid=1047&note=a%20b%26c%3Dd");
    } else {
      EXPECT_EQ(s.method, "GET");
    }
}

TEST(Http, ErrorsAndBoundsEndTheRequestWithAReason) {
  LoopbackServer server;
  server.Set("/missing", Answer{404, "no"});
  server.Set("/big", Answer{200, std::string(5000, 'x')});
  server.Set("/silent", Answer{200, "", true});
  HttpLimits small;
  small.maxBytes = 1000;
  HttpLimits impatient;
  impatient.timeout = std::chrono::milliseconds(300);
  struct Case {
    std::shared_ptr<HttpRequest> req;
    const char* reason;
  };
  Case cases[] = {
      {HttpRequest::Get(server.Url("/missing")), "HTTP 404"},
      {HttpRequest::Get(server.Url("/big"), small), "larger than 1000 bytes"},
      {HttpRequest::Get(server.Url("/silent"), impatient), "imeout"},
  };
  ASSERT_TRUE(FramesUntil([&] {
    for (auto& c : cases)
      if (!c.req->done()) return false;
    return true;
  }));
  for (auto& c : cases) {
    EXPECT_FALSE(c.req->ok()) << c.req->url();
    EXPECT_NE(c.req->error().find(c.reason), std::string::npos) << c.req->url() << ": " << c.req->error();
    EXPECT_TRUE(c.req->body().empty()) << "a cut-off answer is not handed on";
  }
}

TEST(Http, ARequestDroppedInFlightLeavesNothingBehind) {
  LoopbackServer server;
  server.Set("/silent", Answer{200, "", true});
  {
    auto req = HttpRequest::Get(server.Url("/silent"));
    engine::Engine::Frame();
    EXPECT_EQ(HttpRequest::inFlight(), 1u);
  }
  EXPECT_EQ(HttpRequest::inFlight(), 0u);
  engine::Engine::Frame();
}

// libcurl and its TLS libraries are megabytes of memory: a play that fetches nothing never loads
// them. Run in a fresh process of its own, so no earlier test has loaded the library.
TEST(HttpLibrary, IsLoadedAtTheFirstRequestOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto loaded = [] { return dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
        if (loaded()) std::exit(2);
        for (int i = 0; i < 5; ++i) engine::Engine::Frame();
        if (loaded() || HttpRequest::inFlight() != 0) std::exit(3);
        LoopbackServer server;
        server.Set("/doc", Answer{200, "{}"});
        auto req = HttpRequest::Get(server.Url("/doc"));
        if (!loaded()) std::exit(4);
        std::exit(FramesUntil([&] { return req->done(); }) && req->ok() ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
