#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Limits every transfer gets. The game's requests are one small JSON answer, the largest a kept
// game to watch (its replay of up to 64 KiB, in Base64), so a short body cap costs nothing; the
// timeouts are generous for a slow mobile link because nobody waits on the answer (the transfer
// runs beside the frame loop), they only bound how long a dead server keeps a socket and a runner
// object alive.
struct HttpLimits {
  long connectTimeoutMs = 10000;  // TCP (and TLS) handshake, name resolution included
  long totalTimeoutMs = 30000;    // whole transfer, a server that drips bytes included
  std::size_t maxBodyBytes = 128 * 1024;
};

enum class HttpState {
  Unknown,  // no such transfer (never started, or released)
  Pending,
  Done,     // a 2xx answer arrived; its body is in Body()
  Failed,   // refused, timed out, any other status (3xx too), body over the cap...; text in Error()
};

struct HttpTransferId {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(HttpTransferId a, HttpTransferId b) { return a.id == b.id; }
};

// One form field of a POST body (application/x-www-form-urlencoded).
using HttpField = std::pair<std::string, std::string>;

// The HTTP client: libcurl's multi interface, driven from the main thread by Poll(), which never
// waits on a socket. Name resolution must not block either: with libcurl's asynchronous resolver
// (threaded or c-ares) any host is accepted; without one only IP-address hosts are, and other
// hosts fail at once with an error line. Only http and https, no redirects, no proxy for loopback
// addresses. Main thread only.
class HttpClient {
 public:
  static HttpClient& Current();

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Start a transfer; the result is read after later polls. A transfer that cannot even start
  // (malformed address, unusable host) is Failed at once. Failures are not logged here: the
  // caller reads Error() and tells it once.
  HttpTransferId Get(std::string_view url);
  HttpTransferId PostForm(std::string_view url, std::span<const HttpField> fields);

  // A JSON request: `method` GET, POST or PUT, `body` sent as application/json unless empty, and
  // "Authorization: Bearer <bearer>" unless that is empty. A 4xx or 5xx answer is Failed with its
  // StatusCode, so a refusal can be told from a server that never answered (status 0).
  HttpTransferId SendJson(std::string_view method, std::string_view url, std::string_view body,
                          std::string_view bearer) {
    const std::string text(body);
    return Start(url, body.empty() && method == "GET" ? nullptr : &text, method, bearer, true);
  }

  HttpState State(HttpTransferId transfer) const;
  long StatusCode(HttpTransferId transfer) const;       // 0 until an answer's status line arrived
  const std::string& Body(HttpTransferId transfer) const;   // empty unless Done
  const std::string& Error(HttpTransferId transfer) const;  // empty unless Failed
  // Forgets the transfer, cancelling it if still pending. Every started transfer must be released.
  void Release(HttpTransferId transfer);

  // Advances every transfer without waiting. Once per frame: further calls in the same frame
  // (several callers) do nothing.
  void Poll();
  // Advances now, whatever the frame (use outside a frame loop).
  void PollNow();

  std::size_t Pending() const;  // transfers still in flight

  // A recorded session plays again with its answers where they came. The recording window
  // takes the transfers whose answers were delivered since the last call, in order; the replay
  // delivers answers only for the transfers it was told of (any answer before, once it is told of
  // none), at the first poll once each has come, and waits up to `seconds` for them to come.
  std::vector<uint64_t> TakeDelivered();
  bool DeliverOnly(std::span<const uint64_t> transfers, double seconds);
  std::size_t Count() const;    // transfers not yet released

  // Applies to transfers started afterwards.
  const HttpLimits& Limits() const { return limits_; }
  void SetLimits(const HttpLimits& limits) { limits_ = limits; }

  // libcurl resolves names without blocking the caller.
  bool AsynchronousResolver() const;

 private:
  struct Impl;
  HttpTransferId Start(std::string_view url, const std::string* formBody, std::string_view method = {},
                       std::string_view bearer = {}, bool json = false);

  std::unique_ptr<Impl> impl_;
  HttpLimits limits_;
  int64_t lastPolledFrame_ = -1;
};

}  // namespace engine
