/*
 * Plays an ad network whose answers come from method calls. The SDK and its ads share one State:
 * each ad holds it weakly and registers itself in the live list, which the SDK searches for the ad
 * an instruction concerns. A load either waits for SetFill or is answered at once with the current
 * fill; in both cases the outcome goes through the event queue, and loaded is set when that event
 * runs. Showing and closing change the flags immediately, while the closed event follows through
 * the queue.
 */
#include "services/ScriptedAdSdk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Time.h"

namespace {

enum class Kind { Banner, Interstitial, Reward };

// The part every scripted ad shares: its life token, load state and the events the network raises.
class ScriptedAd {
 public:
  ScriptedAd(std::weak_ptr<ScriptedAdSdk::State> state, Kind kind);
  virtual ~ScriptedAd();
  ScriptedAd(const ScriptedAd&) = delete;
  ScriptedAd& operator=(const ScriptedAd&) = delete;

  virtual AdEvent& Loaded() = 0;
  virtual AdEvent& Failed() = 0;
  virtual AdEvent* Closed() { return nullptr; }
  virtual AdEvent* Rewarded() { return nullptr; }

  void RequestLoad();
  void MarkDestroyed();

  const Kind kind;
  std::shared_ptr<const void> token = std::make_shared<int>(0);  // reset on Destroy
  bool loaded = false;
  bool waiting = false;  // a load that the script has not answered yet
  bool shown = false;

 protected:
  std::weak_ptr<ScriptedAdSdk::State> state_;
};

}  // namespace

struct ScriptedAdSdk::State {
  AdEventQueue* queue = nullptr;  // the owning SDK's; null once it is gone
  Fill fill = Fill::Pending;
  Counts counts;
  std::vector<ScriptedAd*> live;  // creation order

  // The network's answer to one load, delivered on the next pump.
  void Answer(ScriptedAd& ad) {
    if (!queue) return;
    ScriptedAd* target = &ad;
    // The outcome is fixed when the answer is posted, so a later SetFill does not alter an event
    // already queued. The closure holds a raw pointer; the token posted with it stands for the
    // ad's life.
    const bool success = fill == Fill::Loaded;
    queue->Post(ad.token, engine::Time::realtimeSinceStartup(), [target, success] {
      target->loaded = success;
      if (success)
        target->Loaded().Invoke({});
      else
        target->Failed().Invoke(AdEventArgs{"No fill"});
    });
  }
  // The event is null for a kind that has no such event, as with Closed on a banner; nothing is
  // posted then.
  void Raise(ScriptedAd& ad, AdEvent* event) {
    if (!queue || !event) return;
    queue->Post(ad.token, engine::Time::realtimeSinceStartup(), [event] { event->Invoke({}); });
  }
  // Walks backwards because live is in creation order. A destroyed ad stays in the list until its
  // object is deleted, so callers that need a live one must check token.
  ScriptedAd* Newest(Kind kind) const {
    for (auto it = live.rbegin(); it != live.rend(); ++it)
      if ((*it)->kind == kind) return *it;
    return nullptr;
  }
  // Banners are skipped because they count as shown from construction. If an interstitial and the
  // rewarded video are both shown, the video is returned: the SDK's constructor makes it, so it
  // comes first in live.
  ScriptedAd* OnScreen() const {
    for (ScriptedAd* ad : live)
      if (ad->shown && ad->kind != Kind::Banner && ad->token) return ad;
    return nullptr;
  }
};

namespace {

ScriptedAd::ScriptedAd(std::weak_ptr<ScriptedAdSdk::State> state, Kind kind) : kind(kind), state_(std::move(state)) {
  if (auto s = state_.lock()) s->live.push_back(this);
}

// The state holds raw pointers, so an ad must leave the list before its memory goes. Once the SDK
// is gone the lock fails and there is nothing to leave.
ScriptedAd::~ScriptedAd() {
  if (auto s = state_.lock()) s->live.erase(std::remove(s->live.begin(), s->live.end(), this), s->live.end());
}

// Every accepted load is counted and clears loaded, so a ready ad is not ready again until the new
// answer arrives. Because waiting is a flag, two loads made under Pending count as two but get one
// answer from SetFill.
void ScriptedAd::RequestLoad() {
  auto s = state_.lock();
  if (!s || !token) return;
  ScriptedAdSdk::Counts& c = s->counts;
  (kind == Kind::Banner ? c.bannerLoads : kind == Kind::Interstitial ? c.interstitialLoads : c.rewardLoads)++;
  loaded = false;
  waiting = s->fill == ScriptedAdSdk::Fill::Pending;
  if (!waiting) s->Answer(*this);
}

// The token doubles as the destroyed mark: a second call finds it empty and is not counted again.
// The object itself lives on until its owner releases it.
void ScriptedAd::MarkDestroyed() {
  if (!token) return;
  token.reset();
  loaded = waiting = shown = false;
  if (auto s = state_.lock()) (kind == Kind::Banner ? s->counts.bannersDestroyed : s->counts.interstitialsDestroyed)++;
}

class ScriptedBanner final : public BannerView, public ScriptedAd {
 public:
  explicit ScriptedBanner(std::weak_ptr<ScriptedAdSdk::State> state, AdSize size)
      : ScriptedAd(std::move(state), Kind::Banner), size_(size) {
    shown = true;  // a banner goes on screen as soon as it loads unless it is hidden
  }
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }
  void LoadAd(const AdRequest&) override { RequestLoad(); }
  // Showing a destroyed banner leaves it hidden, since its token is empty.
  void Show() override { shown = static_cast<bool>(token); }
  void Hide() override { shown = false; }
  void Destroy() override { MarkDestroyed(); }
  float GetHeightInPixels() const override { return static_cast<float>(size_.height); }
  bool IsVisible() const override { return token && loaded && shown; }

 private:
  AdSize size_;
};

class ScriptedInterstitial final : public InterstitialAd, public ScriptedAd {
 public:
  explicit ScriptedInterstitial(std::weak_ptr<ScriptedAdSdk::State> state)
      : ScriptedAd(std::move(state), Kind::Interstitial) {}
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }
  AdEvent* Closed() override { return &OnAdClosed; }
  void LoadAd(const AdRequest&) override { RequestLoad(); }
  bool IsLoaded() const override { return token && loaded; }
  void Show() override {
    if (!IsLoaded()) return;
    loaded = false;  // an interstitial is shown once
    shown = true;
    if (auto s = state_.lock()) ++s->counts.interstitialShows;
  }
  void Destroy() override { MarkDestroyed(); }
};

class ScriptedRewardVideo final : public RewardBasedVideoAd, public ScriptedAd {
 public:
  explicit ScriptedRewardVideo(std::weak_ptr<ScriptedAdSdk::State> state) : ScriptedAd(std::move(state), Kind::Reward) {}
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }
  AdEvent* Closed() override { return &OnAdClosed; }
  AdEvent* Rewarded() override { return &OnAdRewarded; }
  void LoadAd(const AdRequest&, std::string_view) override { RequestLoad(); }
  bool IsLoaded() const override { return loaded; }
  void Show() override {
    if (!loaded) return;
    loaded = false;
    shown = true;
    if (auto s = state_.lock()) ++s->counts.rewardShows;
  }
};

}  // namespace

ScriptedAdSdk::ScriptedAdSdk() : state_(std::make_shared<State>()) {
  state_->queue = &events_;
  // The state must exist first, because the video adds itself to the live list while it is being
  // constructed.
  rewardVideo_ = std::make_unique<ScriptedRewardVideo>(state_);
}

ScriptedAdSdk::~ScriptedAdSdk() {
  // The video goes while the state is still whole, so it can take itself off the list. Clearing
  // the queue pointer then stops further posts.
  rewardVideo_.reset();
  state_->queue = nullptr;
  state_->live.clear();  // ads still held elsewhere find the state gone and stay quiet
}

void ScriptedAdSdk::SetFill(Fill fill) {
  state_->fill = fill;
  // Going back to Pending answers nothing; it only makes later loads wait.
  if (fill == Fill::Pending) return;
  for (ScriptedAd* ad : state_->live) {
    if (!ad->waiting) continue;
    // Cleared before answering so that the next SetFill does not answer the same load twice.
    ad->waiting = false;
    state_->Answer(*ad);
  }
}

ScriptedAdSdk::Fill ScriptedAdSdk::fill() const { return state_->fill; }

bool ScriptedAdSdk::CloseShown() {
  ScriptedAd* ad = state_->OnScreen();
  if (!ad) return false;
  // Cleared at once, so a second call does not close the same ad again even if the first event is
  // still queued.
  ad->shown = false;
  state_->Raise(*ad, ad->Closed());
  return true;
}

// The video stays on screen after paying out, so CloseShown is still needed to end it.
bool ScriptedAdSdk::RewardShown() {
  ScriptedAd* ad = state_->OnScreen();
  if (!ad || ad->kind != Kind::Reward) return false;
  state_->Raise(*ad, ad->Rewarded());
  return true;
}

const ScriptedAdSdk::Counts& ScriptedAdSdk::counts() const { return state_->counts; }

BannerView* ScriptedAdSdk::NewestBanner() const {
  // The downcast holds because only ScriptedBanner passes Kind::Banner; a null result stays null.
  return static_cast<ScriptedBanner*>(state_->Newest(Kind::Banner));
}

InterstitialAd* ScriptedAdSdk::NewestInterstitial() const {
  return static_cast<ScriptedInterstitial*>(state_->Newest(Kind::Interstitial));
}

bool ScriptedAdSdk::RaiseBannerLoaded() {
  ScriptedAd* ad = state_->Newest(Kind::Banner);
  if (!ad || !ad->token) return false;
  // This counts as the answer to a waiting load, so SetFill will not answer it again. Unlike an
  // ordinary answer, loaded is set before the event is delivered.
  ad->waiting = false;
  ad->loaded = true;
  state_->Raise(*ad, &ad->Loaded());
  return true;
}

// The ad need not have been shown: the event is raised either way.
bool ScriptedAdSdk::RaiseInterstitialClosed() {
  ScriptedAd* ad = state_->Newest(Kind::Interstitial);
  if (!ad || !ad->token) return false;
  ad->shown = false;
  state_->Raise(*ad, ad->Closed());
  return true;
}

std::unique_ptr<BannerView> ScriptedAdSdk::CreateBannerView(std::string_view, AdSize size, AdPosition) {
  ++state_->counts.bannersCreated;
  return std::make_unique<ScriptedBanner>(state_, size);
}

std::unique_ptr<InterstitialAd> ScriptedAdSdk::CreateInterstitial(std::string_view) {
  ++state_->counts.interstitialsCreated;
  return std::make_unique<ScriptedInterstitial>(state_);
}

RewardBasedVideoAd& ScriptedAdSdk::RewardVideo() { return *rewardVideo_; }
