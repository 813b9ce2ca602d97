#include "engine/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {
namespace {

const std::string kEmpty;

struct Transfer {
  uint64_t id = 0;
  HttpState state = HttpState::Pending;
  CURL* easy = nullptr;  // null once finished (the handle is freed at once)
  std::string body;
  std::string error;
  std::size_t cap = 0;
  bool overCap = false;
  long status = 0;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (n > t->cap - t->body.size()) {
    t->overCap = true;
    return 0;  // anything but n aborts the transfer with CURLE_WRITE_ERROR
  }
  t->body.append(data, n);
  return n;
}

bool IsAddressLiteral(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The host of `url`, or false when libcurl cannot parse it as an http(s) address.
bool HostOf(const std::string& url, std::string& host, std::string& why) {
  CURLU* u = curl_url();
  if (u == nullptr) {
    why = "out of memory";
    return false;
  }
  bool ok = false;
  if (CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    why = std::string("malformed address (") + curl_url_strerror(rc) + ")";
  } else {
    char* scheme = nullptr;
    char* name = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &name, 0);
    const std::string s = scheme ? scheme : "";
    if (s != "http" && s != "https") {
      why = "only http and https addresses are fetched";
    } else if (name == nullptr || *name == '\0') {
      why = "the address has no host";
    } else {
      host = name;
      ok = true;
    }
    curl_free(scheme);
    curl_free(name);
  }
  curl_url_cleanup(u);
  return ok;
}

}  // namespace

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  bool globalReady = false;
  bool asyncResolver = false;
  std::unordered_map<uint64_t, std::unique_ptr<Transfer>> transfers;
  std::size_t pending = 0;
  uint64_t nextId = 1;
  std::vector<uint64_t> delivered;  // finished since the recorder last took them
  // A replay's gate: answers that came for transfers not yet named wait here.
  bool gated = false;
  std::unordered_set<uint64_t> named;
  std::vector<std::pair<uint64_t, CURLcode>> held;

  Transfer* FindMutable(uint64_t id) {
    auto it = transfers.find(id);
    return it == transfers.end() ? nullptr : it->second.get();
  }

  void Deliver(uint64_t id, Transfer& t, CURLcode result) {
    Finish(t, result);
    if (delivered.size() < 4096) delivered.push_back(id);
  }

  // Reads what the sockets finished; `deliver`: named answers are delivered, else all wait.
  void Collect(bool deliver) {
    int running = 0;
    // Non-blocking: does what the sockets allow right now and returns.
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      const CURLcode result = msg->data.result;
      char* user = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &user);
      auto* t = reinterpret_cast<Transfer*>(user);
      if (t == nullptr || t->easy != msg->easy_handle) continue;
      if (gated) held.emplace_back(t->id, result);
      else Deliver(t->id, *t, result);
    }
    if (!deliver || !gated) return;
    for (size_t i = 0; i < held.size();) {
      Transfer* t = named.count(held[i].first) ? FindMutable(held[i].first) : nullptr;
      if (!t) {
        ++i;
        continue;
      }
      Deliver(held[i].first, *t, held[i].second);
      named.erase(held[i].first);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  const Transfer* Find(HttpTransferId id) const {
    auto it = transfers.find(id.id);
    return it == transfers.end() ? nullptr : it->second.get();
  }

  void Free(Transfer& t) {
    if (t.easy == nullptr) return;
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    --pending;
  }

  void Finish(Transfer& t, CURLcode result) {
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    if (result == CURLE_OK && t.status >= 200 && t.status <= 299) {
      t.state = HttpState::Done;
    } else if (result == CURLE_OK) {
      // curl takes a redirect it does not follow, or a 1xx with a body, as a finished transfer;
      // neither is the answer that was asked for.
      t.state = HttpState::Failed;
      t.body.clear();
      t.error = "HTTP status " + std::to_string(t.status) + " (only a 2xx answer is taken)";
    } else {
      t.state = HttpState::Failed;
      t.body.clear();
      if (t.overCap || result == CURLE_FILESIZE_EXCEEDED)
        t.error = "Response body over the " + std::to_string(t.cap) + "-byte limit";
      else
        t.error = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(result);
    }
    Free(t);
  }
};

HttpClient& HttpClient::Current() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  // Not thread-safe in libcurl; Current() is made once, on the main thread.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    Log::Error("HTTP: libcurl could not be initialised; every request will fail");
    return;
  }
  impl_->globalReady = true;
  impl_->multi = curl_multi_init();
  if (impl_->multi == nullptr) Log::Error("HTTP: libcurl could not be initialised; every request will fail");
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  impl_->asyncResolver = info != nullptr && (info->features & CURL_VERSION_ASYNCHDNS) != 0;
  if (!impl_->asyncResolver)
    Log::Error("HTTP: this libcurl resolves names synchronously; only IP-address hosts will be fetched");
}

HttpClient::~HttpClient() {
  for (auto& [id, t] : impl_->transfers) impl_->Free(*t);
  impl_->transfers.clear();
  if (impl_->multi != nullptr) curl_multi_cleanup(impl_->multi);
  if (impl_->globalReady) curl_global_cleanup();
}

bool HttpClient::AsynchronousResolver() const { return impl_->asyncResolver; }

HttpTransferId HttpClient::Get(std::string_view url) { return Start(url, nullptr); }

HttpTransferId HttpClient::PostForm(std::string_view url, std::span<const HttpField> fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    // Percent-encodes everything but the unreserved characters.
    char* n = curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (n) body += n;
    body += '=';
    if (v) body += v;
    curl_free(n);
    curl_free(v);
  }
  return Start(url, &body);
}

HttpTransferId HttpClient::Start(std::string_view urlView, const std::string* formBody, std::string_view method,
                                 std::string_view bearer, bool json) {
  const HttpTransferId id{impl_->nextId++};
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.id = id.id;
  t.cap = limits_.maxBodyBytes;
  impl_->transfers.emplace(id.id, std::move(owned));

  auto fail = [&t](std::string why) {
    t.state = HttpState::Failed;
    t.error = std::move(why);
  };
  const std::string url(urlView);
  std::string host;
  std::string why;
  if (impl_->multi == nullptr) {
    fail("HTTP client unavailable");
    return id;
  }
  // Failures are told by the caller, which logs one line for each failed request.
  if (!HostOf(url, host, why)) {
    fail("Bad address: " + why);
    return id;
  }
  if (!impl_->asyncResolver && !IsAddressLiteral(host)) {
    fail("Resolving " + host + " would stall the frame (this libcurl has no asynchronous resolver)");
    return id;
  }

  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    fail("HTTP client unavailable");
    return id;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Cancelling a transfer still resolving its host would otherwise join the resolver thread,
  // stalling the frame for as long as the lookup takes; let that thread finish on its own.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Requests are rare (one a start): a kept-alive socket would only tie up a server thread.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
  // A declared length over the cap is refused before any of the body arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
  // 4xx and 5xx answers are failures, not bodies to parse (and so is anything else not 2xx).
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Stackwell");
  if (formBody != nullptr) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, formBody->c_str());
  }
  if (!method.empty() && method != "GET" && method != "POST")
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, std::string(method).c_str());
  if (json) {
    t.headers = curl_slist_append(t.headers, "Content-Type: application/json");
    // The token goes in a header only, never in an address that a log could keep.
    if (!bearer.empty()) t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + std::string(bearer)).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
  }
  if (CURLMcode rc = curl_multi_add_handle(impl_->multi, easy); rc != CURLM_OK) {
    curl_easy_cleanup(easy);
    fail(curl_multi_strerror(rc));
    return id;
  }
  t.easy = easy;
  ++impl_->pending;
  return id;
}

HttpState HttpClient::State(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t ? t->state : HttpState::Unknown;
}

long HttpClient::StatusCode(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t ? t->status : 0;
}

const std::string& HttpClient::Body(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t && t->state == HttpState::Done ? t->body : kEmpty;
}

const std::string& HttpClient::Error(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t ? t->error : kEmpty;
}

void HttpClient::Release(HttpTransferId transfer) {
  auto it = impl_->transfers.find(transfer.id);
  if (it == impl_->transfers.end()) return;
  std::erase_if(impl_->held, [&](const auto& h) { return h.first == transfer.id; });
  impl_->Free(*it->second);
  impl_->transfers.erase(it);
}

void HttpClient::Poll() {
  if (Time::frameCount() == lastPolledFrame_) return;
  lastPolledFrame_ = Time::frameCount();
  PollNow();
}

void HttpClient::PollNow() {
  if (impl_->pending == 0) return;
  impl_->Collect(true);
}

std::vector<uint64_t> HttpClient::TakeDelivered() { return std::exchange(impl_->delivered, {}); }

bool HttpClient::DeliverOnly(std::span<const uint64_t> transfers, double seconds) {
  impl_->gated = true;
  for (uint64_t id : transfers) impl_->named.insert(id);
  // Each named answer has come (and waits for the next poll), or its transfer is gone.
  auto come = [&] {
    for (uint64_t id : transfers) {
      const Transfer* t = impl_->FindMutable(id);
      if (t && t->state == HttpState::Pending &&
          std::none_of(impl_->held.begin(), impl_->held.end(), [id](const auto& h) { return h.first == id; }))
        return false;
    }
    return true;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!come()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    if (impl_->pending > 0) {
      int ready = 0;
      curl_multi_wait(impl_->multi, nullptr, 0, 10, &ready);
    }
    impl_->Collect(false);
  }
  return true;
}

std::size_t HttpClient::Pending() const { return impl_->pending; }
std::size_t HttpClient::Count() const { return impl_->transfers.size(); }

}  // namespace engine
