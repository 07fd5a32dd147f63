/*
 * Runs HTTP transfers through one shared curl multi handle that is stepped from the frame loop.
 * Get and PostForm build a request and hand it to Start, which checks the address, sets up an easy
 * handle and puts the request on the live list. PollAll then moves the transfers on, OnData
 * collects the bytes as they come, and Finish turns curl's result into a body or an error. The
 * multi handle, the live list and the curl function table sit in one Multi made on first use;
 * nothing locks them, so requests belong on the thread that polls.
 */
#include "engine/net/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Startup.h"

namespace engine {
namespace {

// libcurl and the TLS libraries under it cost several megabytes of memory once loaded, and most
// plays never fetch anything: the library is opened at the first request, not at start.
struct Curl {
  // The one sign that the pointers below may be called. It stays false when a single function is
  // missing, even though others were already filled in and point into a library that has been
  // closed again.
  bool ready = false;
  CURLcode (*global_init)(long);
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  char* (*easy_escape)(CURL*, const char*, int);
  const char* (*easy_strerror)(CURLcode);
  void (*free)(void*);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*url_cleanup)(CURLU*);
};

// F is deduced from the field passed in, so the untyped address from dlsym takes exactly the type
// declared in Curl.
template <typename F>
bool Resolve(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

Curl OpenCurl() {
  Curl c{};
  void* lib = nullptr;
  // The library's own name, then the build of it over GnuTLS: the same interface.
  for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
    if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
  if (!lib) {
    Debug::Log("HttpRequest: libcurl cannot be loaded; nothing is fetched");
    return c;
  }
  const bool all =
      Resolve(lib, "curl_global_init", c.global_init) && Resolve(lib, "curl_multi_init", c.multi_init) &&
      Resolve(lib, "curl_multi_add_handle", c.multi_add_handle) &&
      Resolve(lib, "curl_multi_remove_handle", c.multi_remove_handle) &&
      Resolve(lib, "curl_multi_perform", c.multi_perform) && Resolve(lib, "curl_multi_info_read", c.multi_info_read) &&
      Resolve(lib, "curl_easy_init", c.easy_init) && Resolve(lib, "curl_easy_setopt", c.easy_setopt) &&
      Resolve(lib, "curl_easy_getinfo", c.easy_getinfo) && Resolve(lib, "curl_easy_cleanup", c.easy_cleanup) &&
      Resolve(lib, "curl_easy_escape", c.easy_escape) && Resolve(lib, "curl_easy_strerror", c.easy_strerror) &&
      Resolve(lib, "curl_free", c.free) && Resolve(lib, "curl_url", c.url) && Resolve(lib, "curl_url_set", c.url_set) &&
      Resolve(lib, "curl_url_get", c.url_get) && Resolve(lib, "curl_url_cleanup", c.url_cleanup);
  if (!all) {
    Debug::Log("HttpRequest: the libcurl found is too old (it lacks a function the game uses); nothing is fetched");
    dlclose(lib);
    return c;
  }
  c.ready = true;
  return c;  // the library stays loaded for the rest of the run
}

// handle stays null when the library did not open, and Start tests for that. live holds plain
// pointers and owns nothing: a request takes itself off in Finish or in its destructor.
struct Multi {
  Curl api;
  CURLM* handle = nullptr;
  std::vector<HttpRequest*> live;
  Multi() : api(OpenCurl()) {
    if (!api.ready) return;
    api.global_init(CURL_GLOBAL_DEFAULT);
    handle = api.multi_init();
  }
};

Multi* g_multi = nullptr;

// Never destroyed: a request may outlive static destruction (held by a routine of a node that
// goes at exit), and its destructor still takes itself off the list.
Multi& M() {
  if (!g_multi) g_multi = new Multi;
  return *g_multi;
}

// The first call loads the library, which is why PollAll and inFlight look at g_multi before
// anything else.
const Curl& C() { return M().api; }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Only numeric hosts pass. After ntohl the first dotted number is the top byte, so the shift by 24
// leaves it alone and the whole 127 block is accepted; the name localhost is not numeric and is
// refused.
bool IsLoopbackHost(const std::string& host) {
  if (host == "[::1]") return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// A part the address does not have comes back as an empty string. The text belongs to curl, so it
// is copied and then released with curl's own free.
std::string UrlPart(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  if (C().url_get(u, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out = text;
  C().free(text);
  return out;
}

}  // namespace

bool HttpRequest::IsAllowedUrl(const std::string& url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!C().ready) return refuse("no HTTP library (libcurl) on this machine");
  if (url.empty()) return refuse("no address");
  if (url.find_first_of(" \t\r\n") != std::string::npos) return refuse("the address holds white space");
  CURLU* u = C().url();
  if (!u) return refuse("out of memory");
  // With no flags set the parser does not guess a scheme, so an address without one ends as "not
  // an address".
  const bool parsed = C().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  const std::string scheme = parsed ? Lower(UrlPart(u, CURLUPART_SCHEME)) : "";
  const std::string host = parsed ? Lower(UrlPart(u, CURLUPART_HOST)) : "";
  const bool user = parsed && (!UrlPart(u, CURLUPART_USER).empty() || !UrlPart(u, CURLUPART_PASSWORD).empty());
  // The parts were copied into strings above, so the handle can go before the checks and no return
  // below has to release it.
  C().url_cleanup(u);
  if (!parsed || host.empty()) return refuse("not an address");
  if (user) return refuse("the address carries a user name or password");
  if (scheme == "https") return true;
  if (scheme == "http" && IsLoopbackHost(host)) return true;
  return refuse("only https is fetched (plain http only on a loopback address)");
}

HttpRequest::HttpRequest(std::string url, HttpLimits limits) : url_(std::move(url)), limits_(limits) {}

// Dropping the last reference cancels a running transfer. The multi handle holds raw pointers to
// this object for its callbacks, so the transfer must leave it before the memory goes. After
// Finish easy_ is null and nothing is left to do.
HttpRequest::~HttpRequest() {
  if (!easy_) return;
  auto& live = M().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  C().multi_remove_handle(M().handle, static_cast<CURL*>(easy_));
  C().easy_cleanup(static_cast<CURL*>(easy_));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, HttpLimits limits) {
  std::shared_ptr<HttpRequest> r(new HttpRequest(url, limits));
  r->Start(nullptr);
  return r;
}

// Joins the pairs as name=value with & between them. Escaping keeps a value from breaking that
// form: a pair "q" and "a&b" becomes q=a%26b.
std::shared_ptr<HttpRequest> HttpRequest::PostForm(const std::string& url, const Fields& fields, HttpLimits limits) {
  std::shared_ptr<HttpRequest> r(new HttpRequest(url, limits));
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!C().ready) break;  // Start says why nothing is sent
    char* n = C().easy_escape(nullptr, name.c_str(), static_cast<int>(name.size()));
    char* v = C().easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += std::string(n ? n : "") + "=" + (v ? v : "");
    C().free(n);
    C().free(v);
  }
  r->Start(&body);
  return r;
}

// Drops what has arrived, so a failed request never shows part of an answer as its body.
void HttpRequest::Fail(std::string why) {
  error_ = std::move(why);
  body_.clear();
  done_ = true;
  Debug::Log("HttpRequest " + url_ + ": " + error_);
}

std::size_t HttpRequest::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* r = static_cast<HttpRequest*>(self);
  const std::size_t n = size * count;
  // An answer of exactly maxBytes still fits. With a limit of 1000 and 900 bytes held, a block of
  // 100 is taken and one of 101 stops the transfer.
  if (r->body_.size() + n > r->limits_.maxBytes) {
    r->tooBig_ = true;
    return 0;  // curl stops the transfer with a write error
  }
  r->body_.append(data, n);
  return n;
}

void HttpRequest::Start(const std::string* postBody) {
  std::string why;
  if (!IsAllowedUrl(url_, &why)) return Fail("refused: " + why);
  CURL* e = C().easy_init();
  if (!e || !M().handle) return Fail("cannot start a transfer");
  easy_ = e;
  C().easy_setopt(e, CURLOPT_URL, url_.c_str());
  C().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay off because IsAllowedUrl has checked this one address, not where a server might
  // point next.
  C().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  C().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  C().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  C().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  C().easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.timeout.count()));
  C().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
  // This works from the size the server announces; OnData counts the real bytes for answers that
  // announce none.
  C().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  C().easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::OnData);
  C().easy_setopt(e, CURLOPT_WRITEDATA, this);
  // PollAll gets from curl's handle back to the request through this pointer.
  C().easy_setopt(e, CURLOPT_PRIVATE, this);
  if (postBody) {
    // Curl does not copy the data given to POSTFIELDS, so the body must live in the request until
    // the transfer ends; the caller's string is gone before that.
    postBody_ = *postBody;
    C().easy_setopt(e, CURLOPT_POST, 1L);
    C().easy_setopt(e, CURLOPT_POSTFIELDS, postBody_.c_str());
    C().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
  }
  if (C().multi_add_handle(M().handle, e) != CURLM_OK) return Fail("cannot queue the transfer");
  M().live.push_back(this);
}

void HttpRequest::Finish(int curlCode) {
  auto& live = M().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  CURL* e = static_cast<CURL*>(easy_);
  // The status is read first because it lives in the easy handle, which is released just below.
  C().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status_);
  C().multi_remove_handle(M().handle, e);
  C().easy_cleanup(e);
  easy_ = nullptr;
  // Tested before the general error: when OnData stops a transfer curl only reports a failed
  // write, and the size is the real reason.
  if (tooBig_ || curlCode == CURLE_FILESIZE_EXCEEDED)
    return Fail("the answer is larger than " + std::to_string(limits_.maxBytes) + " bytes");
  if (curlCode != CURLE_OK) return Fail(C().easy_strerror(static_cast<CURLcode>(curlCode)));
  // A redirect is an error too, since it is not followed: a 302 ends as "HTTP 302".
  if (status_ < 200 || status_ >= 300) return Fail("HTTP " + std::to_string(status_));
  done_ = true;
}

void HttpRequest::PollAll() {
  if (!g_multi) return;  // nothing was ever asked for: the library stays unloaded
  Multi& m = *g_multi;
  if (m.live.empty() || !m.handle) return;
  int running = 0;
  C().multi_perform(m.handle, &running);
  int left = 0;
  while (CURLMsg* msg = C().multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpRequest* r = nullptr;
    C().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
    // The code is copied out before Finish, which removes the handle and with it the memory msg
    // points to.
    const int code = msg->data.result;
    if (r) r->Finish(code);
  }
}

std::size_t HttpRequest::inFlight() { return g_multi ? g_multi->live.size() : 0; }

}  // namespace engine

CURBSIDE_STARTUP(HttpRequest, 5) {
  engine::Engine::AddSystem(
      engine::Engine::Phase::BeforeFrame, [] { engine::HttpRequest::PollAll(); }, 5);
}
