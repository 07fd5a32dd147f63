#include "engine/net/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Startup.h"

namespace engine {
namespace {

struct Multi {
  CURLM* handle = nullptr;
  std::vector<HttpRequest*> live;
  Multi() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    handle = curl_multi_init();
  }
};

// Never destroyed: a request may outlive static destruction (held by a routine of a node that
// goes at exit), and its destructor still takes itself off the list.
Multi& M() {
  static Multi* m = new Multi;
  return *m;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "[::1]") return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

std::string UrlPart(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(u, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

bool HttpRequest::IsAllowedUrl(const std::string& url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  (void)M();  // the library is set up before its first use
  if (url.empty()) return refuse("no address");
  if (url.find_first_of(" \t\r\n") != std::string::npos) return refuse("the address holds white space");
  CURLU* u = curl_url();
  if (!u) return refuse("out of memory");
  const bool parsed = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  const std::string scheme = parsed ? Lower(UrlPart(u, CURLUPART_SCHEME)) : "";
  const std::string host = parsed ? Lower(UrlPart(u, CURLUPART_HOST)) : "";
  const bool user = parsed && (!UrlPart(u, CURLUPART_USER).empty() || !UrlPart(u, CURLUPART_PASSWORD).empty());
  curl_url_cleanup(u);
  if (!parsed || host.empty()) return refuse("not an address");
  if (user) return refuse("the address carries a user name or password");
  if (scheme == "https") return true;
  if (scheme == "http" && IsLoopbackHost(host)) return true;
  return refuse("only https is fetched (plain http only on a loopback address)");
}

HttpRequest::HttpRequest(std::string url, HttpLimits limits) : url_(std::move(url)), limits_(limits) {}

HttpRequest::~HttpRequest() {
  if (!easy_) return;
  auto& live = M().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  curl_multi_remove_handle(M().handle, static_cast<CURL*>(easy_));
  curl_easy_cleanup(static_cast<CURL*>(easy_));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, HttpLimits limits) {
  std::shared_ptr<HttpRequest> r(new HttpRequest(url, limits));
  r->Start(nullptr);
  return r;
}

std::shared_ptr<HttpRequest> HttpRequest::PostForm(const std::string& url, const Fields& fields, HttpLimits limits) {
  std::shared_ptr<HttpRequest> r(new HttpRequest(url, limits));
  std::string body;
  for (const auto& [name, value] : fields) {
    char* n = curl_easy_escape(nullptr, name.c_str(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += std::string(n ? n : "") + "=" + (v ? v : "");
    curl_free(n);
    curl_free(v);
  }
  r->Start(&body);
  return r;
}

void HttpRequest::Fail(std::string why) {
  error_ = std::move(why);
  body_.clear();
  done_ = true;
  Debug::Log("HttpRequest " + url_ + ": " + error_);
}

std::size_t HttpRequest::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* r = static_cast<HttpRequest*>(self);
  const std::size_t n = size * count;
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
  CURL* e = curl_easy_init();
  if (!e || !M().handle) return Fail("cannot start a transfer");
  easy_ = e;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.timeout.count()));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  if (postBody) {
    postBody_ = *postBody;
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, postBody_.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
  }
  if (curl_multi_add_handle(M().handle, e) != CURLM_OK) return Fail("cannot queue the transfer");
  M().live.push_back(this);
}

void HttpRequest::Finish(int curlCode) {
  auto& live = M().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  CURL* e = static_cast<CURL*>(easy_);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status_);
  curl_multi_remove_handle(M().handle, e);
  curl_easy_cleanup(e);
  easy_ = nullptr;
  if (tooBig_ || curlCode == CURLE_FILESIZE_EXCEEDED)
    return Fail("the answer is larger than " + std::to_string(limits_.maxBytes) + " bytes");
  if (curlCode != CURLE_OK) return Fail(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
  if (status_ < 200 || status_ >= 300) return Fail("HTTP " + std::to_string(status_));
  done_ = true;
}

void HttpRequest::PollAll() {
  Multi& m = M();
  if (m.live.empty() || !m.handle) return;
  int running = 0;
  curl_multi_perform(m.handle, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpRequest* r = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
    const int code = msg->data.result;
    if (r) r->Finish(code);
  }
}

std::size_t HttpRequest::inFlight() { return M().live.size(); }

}  // namespace engine

CURBSIDE_STARTUP(HttpRequest, 5) {
  engine::Engine::AddSystem(
      engine::Engine::Phase::BeforeFrame, [] { engine::HttpRequest::PollAll(); }, 5);
}
