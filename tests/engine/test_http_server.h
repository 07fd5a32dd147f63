#pragma once
// A small HTTP server on a loopback port for tests of everything that downloads: each path has a
// canned answer (status and body, or no answer at all), and every request is recorded. It runs on
// a thread of its own, one connection at a time; the game side is polled through frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"

namespace http_test {

struct Answer {
  int status = 200;
  std::string body;
  bool silent = false;  // keeps the connection open and never answers
};

struct Seen {
  std::string method, path, body;
};

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Set(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  int Count(const std::string& path) {
    int n = 0;
    for (const Seen& s : seen()) n += s.path == path;
    return n;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c >= 0) Handle(c);
    }
  }
  void Handle(int c) {
    std::string in;
    char buf[4096];
    size_t headerEnd = std::string::npos, want = 0;
    while (true) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
        const size_t cl = in.find("Content-Length: ");
        if (cl != std::string::npos && cl < headerEnd) want = std::stoul(in.substr(cl + 16));
      }
      if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + want) break;
    }
    Seen s;
    const size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
      s.method = in.substr(0, sp1);
      s.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    if (headerEnd != std::string::npos) s.body = in.substr(headerEnd + 4);
    Answer a{404, "not here", false};
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(s);
      if (auto it = routes_.find(s.path); it != routes_.end()) a = it->second;
    }
    if (a.silent) {
      held_.push_back(c);
      return;
    }
    const std::string out = "HTTP/1.1 " + std::to_string(a.status) +
                            " X\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" +
                            a.body;
    for (size_t sent = 0; sent < out.size();) {
      const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::close(c);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  std::vector<Seen> seen_;
  std::vector<int> held_;
};

// Runs frames until `done` holds, for at most a few seconds of real time (the server answers on
// its own thread); true when it held.
inline bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine::Engine::Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace http_test
