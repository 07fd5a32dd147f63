#pragma once
// HTTP for frame-stepped routines: a request is started at once and polled once per frame by the
// frame loop (libcurl's multi interface), so nothing blocks and no thread of ours runs.
//
//   auto req = engine::HttpRequest::Get(url);
//   while (!req->done()) co_await engine::NextFrame{};
//   if (req->ok()) Use(req->body());
//
// Everything it fetches is outside input, so every request is bounded: its answer in bytes
// (larger answers are cut off and reported as an error), its time in all and to connect, and its
// address: https only (TLS verified), plain http only to a loopback address (tests' own servers),
// no redirects, no other schemes, no user names or passwords in the address.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpLimits {
  std::size_t maxBytes = 1u << 20;
  std::chrono::milliseconds timeout{20000};
  std::chrono::milliseconds connectTimeout{8000};
};

class HttpRequest {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // Never null: a request that cannot start is done at once with its error.
  static std::shared_ptr<HttpRequest> Get(const std::string& url, HttpLimits limits = {});
  // A form POST (application/x-www-form-urlencoded), each name and value escaped.
  static std::shared_ptr<HttpRequest> PostForm(const std::string& url, const Fields& fields, HttpLimits limits = {});

  // True when `url` may be fetched; otherwise false with the reason.
  static bool IsAllowedUrl(const std::string& url, std::string* why = nullptr);

  // Answers and errors of every request in flight; the frame loop runs it before each frame.
  static void PollAll();
  static std::size_t inFlight();

  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool done() const { return done_; }
  // Done without an error: the server answered with a 2xx status and a whole body.
  bool ok() const { return done_ && error_.empty(); }
  const std::string& body() const { return body_; }
  // Empty unless the request failed: the transfer's reason, or "HTTP 404" for a status of 400 on.
  const std::string& error() const { return error_; }
  long status() const { return status_; }
  const std::string& url() const { return url_; }

 private:
  struct Private;
  HttpRequest(std::string url, HttpLimits limits);
  void Start(const std::string* postBody);
  void Fail(std::string why);
  void Finish(int curlCode);
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);

  std::string url_;
  HttpLimits limits_;
  std::string postBody_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  bool tooBig_ = false;
  void* easy_ = nullptr;
};

}  // namespace engine
