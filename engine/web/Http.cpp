// The HTTP client of the browser build: the browser's fetch (emscripten's fetch API) in place of
// libcurl. Answers arrive between frames; they are published at the next Poll, as on the desktop.
#include "engine/Http.h"

#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {
namespace {

// Body and Error return references, so the empty result needs an object that outlives the call.
const std::string kEmpty;

// One request from Start to Release. Start leaves it Pending, OnAnswer records the outcome and
// sets arrived, and PollNow turns that into Done or Failed and closes the fetch. The entry then
// stays readable until it is released.
struct Transfer {
  HttpState state = HttpState::Pending;
  emscripten_fetch_t* fetch = nullptr;  // null once finished
  bool arrived = false;                 // the browser answered; published at the next poll
  bool ok = false;
  std::string body;
  std::string error;
  std::size_t cap = 0;
  long status = 0;
  std::string method;
  std::string requestBody;  // read by the browser after a preflight, so kept until the end
  std::string authorization;
  // Name and value pointers in turn, ended by a null: two pairs and the end mark fill all five.
  // One may point into authorization, so that string must not change while the request runs.
  const char* headers[5] = {};
};

// Fetch callbacks carry a token, never a pointer: a released transfer is simply not found.
uint64_t gNextToken = 1;
// The pointers don't own their transfers. An entry has to be erased before its Transfer is
// destroyed, which Free does.
std::unordered_map<uint64_t, Transfer*>& Tokens() {
  static std::unordered_map<uint64_t, Transfer*> tokens;
  return tokens;
}

// Percent-encodes everything but the unreserved characters.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: '/' is 0x2F and becomes "%2F". A blank becomes "%20", not '+'.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

// Only http(s) addresses with a host are fetched.
bool CheckAddress(const std::string& url, std::string& why) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::size_t rest = 0;
  if (lower.rfind("http://", 0) == 0)
    rest = 7;
  else if (lower.rfind("https://", 0) == 0)
    rest = 8;
  else {
    why = "only http and https addresses are fetched";
    return false;
  }
  const std::size_t end = url.find_first_of("/?#", rest);
  std::string host = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
  if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  if (host.empty() || host[0] == ':') {
    why = "the address has no host";
    return false;
  }
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ') {
      why = "malformed address (blank or control character)";
      return false;
    }
  return true;
}

}  // namespace

// Each Transfer sits behind a unique_ptr and so keeps one address for life; Tokens() and the
// request's header and body pointers rely on that.
struct HttpClient::Impl {
  std::unordered_map<uint64_t, std::unique_ptr<Transfer>> transfers;
  // Counts the transfers whose fetch is not null: raised at the end of Start, lowered only in
  // Free.
  std::size_t pending = 0;
  uint64_t nextId = 1;

  const Transfer* Find(HttpTransferId id) const {
    auto it = transfers.find(id.id);
    return it == transfers.end() ? nullptr : it->second.get();
  }
  // Safe to repeat, since a null fetch returns at once and pending drops once per request. The
  // token goes first, so a callback raised by the closing finds no transfer; userData must also be
  // read before the fetch is closed.
  void Free(Transfer& t) {
    if (t.fetch == nullptr) return;
    Tokens().erase(reinterpret_cast<uintptr_t>(t.fetch->userData));
    emscripten_fetch_close(t.fetch);  // aborts one still in flight
    t.fetch = nullptr;
    --pending;
  }
};

namespace {

// Records the outcome but leaves state alone, so callers see no change until PollNow publishes it.
void OnAnswer(emscripten_fetch_t* fetch, bool ok) {
  const uint64_t token = reinterpret_cast<uintptr_t>(fetch->userData);
  auto it = Tokens().find(token);
  if (it == Tokens().end()) return;  // released meanwhile; Free closes it
  Transfer* t = it->second;
  // While emscripten_fetch is still running inside Start, t->fetch is null, and an answer given
  // then is accepted.
  if (t->fetch != nullptr && t->fetch != fetch) return;  // may answer inside emscripten_fetch
  t->arrived = true;
  t->status = fetch->status;
  if (ok && (fetch->status < 200 || fetch->status > 299)) {
    t->ok = false;
    t->error = "HTTP status " + std::to_string(fetch->status) + " (only a 2xx answer is taken)";
  } else if (ok && fetch->numBytes > t->cap) {
    // A body of exactly cap bytes passes; one byte more fails the request, and nothing of the body
    // is kept.
    t->ok = false;
    t->error = "Response body over the " + std::to_string(t->cap) + "-byte limit";
  } else if (ok) {
    t->ok = true;
    // Copied because PollNow closes the fetch, and its data goes with it.
    t->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  } else {
    t->ok = false;
    if (fetch->status == 0)
      t->error = "No answer (network error, refused, or timed out)";
    else
      t->error = "The requested URL returned error: " + std::to_string(fetch->status);
  }
}

void OnSuccess(emscripten_fetch_t* fetch) { OnAnswer(fetch, true); }
void OnError(emscripten_fetch_t* fetch) { OnAnswer(fetch, false); }

}  // namespace

HttpClient& HttpClient::Current() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
  for (auto& [id, t] : impl_->transfers) impl_->Free(*t);
  impl_->transfers.clear();
}

// The browser resolves names itself, never blocking the page.
bool HttpClient::AsynchronousResolver() const { return true; }

HttpTransferId HttpClient::Get(std::string_view url) { return Start(url, nullptr); }

HttpTransferId HttpClient::PostForm(std::string_view url, std::span<const HttpField> fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Once a field is written, body holds at least its '=', so this test works even for an empty
    // name and value. The fields a="1 2" and b="" give "a=1%202&b=".
    if (!body.empty()) body += '&';
    AppendEscaped(body, name);
    body += '=';
    AppendEscaped(body, value);
  }
  return Start(url, &body);
}

HttpTransferId HttpClient::Start(std::string_view urlView, const std::string* formBody, std::string_view method,
                                 std::string_view bearer, bool json) {
  const HttpTransferId id{impl_->nextId++};
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.cap = limits_.maxBodyBytes;
  impl_->transfers.emplace(id.id, std::move(owned));

  const std::string url(urlView);
  std::string why;
  // Failures are told by the caller, which logs one line for each failed request.
  if (!CheckAddress(url, why)) {
    t.state = HttpState::Failed;
    t.error = "Bad address: " + why;
    return id;
  }

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  t.method = method.empty() ? (formBody ? "POST" : "GET") : std::string(method);
  std::strncpy(attr.requestMethod, t.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(limits_.totalTimeoutMs);
  attr.onsuccess = &OnSuccess;
  attr.onerror = &OnError;
  static const char* const kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  if (json) {
    int n = 0;
    // A read carries no body and so no type: a board read from another origin needs no preflight.
    if (formBody) {
      t.headers[n++] = "Content-Type";
      t.headers[n++] = "application/json";
    }
    if (!bearer.empty()) {
      t.authorization = "Bearer " + std::string(bearer);
      t.headers[n++] = "Authorization";
      t.headers[n++] = t.authorization.c_str();
    }
    t.headers[n] = nullptr;
    attr.requestHeaders = t.headers;
  }
  if (formBody) {
    if (!json) attr.requestHeaders = kFormHeaders;
    t.requestBody = *formBody;
    attr.requestData = t.requestBody.data();
    attr.requestDataSize = t.requestBody.size();
  }
  const uint64_t token = gNextToken++;
  Tokens()[token] = &t;
  attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(token));
  // The browser may read the body later (after a preflight): the transfer keeps its own copy.
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  if (fetch == nullptr) {
    Tokens().erase(token);
    t.state = HttpState::Failed;
    t.error = "HTTP client unavailable";
    return id;
  }
  t.fetch = fetch;
  ++impl_->pending;
  return id;
}

HttpState HttpClient::State(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t ? t->state : HttpState::Unknown;
}

// Zero while Pending, even if the answer has already arrived, and zero for an address that was
// refused.
long HttpClient::StatusCode(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t && t->state != HttpState::Pending ? t->status : 0;
}

// The reference holds until the transfer is released.
const std::string& HttpClient::Body(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t && t->state == HttpState::Done ? t->body : kEmpty;
}

const std::string& HttpClient::Error(HttpTransferId transfer) const {
  const Transfer* t = impl_->Find(transfer);
  return t ? t->error : kEmpty;
}

// Releasing a running transfer aborts it; an unknown or already released id is ignored.
void HttpClient::Release(HttpTransferId transfer) {
  auto it = impl_->transfers.find(transfer.id);
  if (it == impl_->transfers.end()) return;
  impl_->Free(*it->second);
  impl_->transfers.erase(it);
}

// Further calls within the same frame do nothing; PollNow skips that test.
void HttpClient::Poll() {
  if (Time::frameCount() == lastPolledFrame_) return;
  lastPolledFrame_ = Time::frameCount();
  PollNow();
}

void HttpClient::PollNow() {
  if (impl_->pending == 0) return;
  for (auto& [id, t] : impl_->transfers) {
    // A null fetch marks a transfer already published or one that never started, so each outcome
    // is published once.
    if (!t->arrived || t->fetch == nullptr) continue;
    t->state = t->ok ? HttpState::Done : HttpState::Failed;
    if (!t->ok) t->body.clear();
    // Closes the fetch but keeps the map entry, so the loop stays valid and the result can still
    // be read.
    impl_->Free(*t);
  }
}

std::size_t HttpClient::Pending() const { return impl_->pending; }

// The page replays no sessions, and its recordings leave answers to come as they come.
std::vector<uint64_t> HttpClient::TakeDelivered() { return {}; }
bool HttpClient::DeliverOnly(std::span<const uint64_t>, double) { return true; }
std::size_t HttpClient::Count() const { return impl_->transfers.size(); }

}  // namespace engine
