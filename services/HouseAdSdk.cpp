#include "services/HouseAdSdk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "services/AdSettings.h"

namespace {

enum class Kind { Banner, Interstitial, Reward };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Banner: return "banner";
    case Kind::Interstitial: return "interstitial";
    case Kind::Reward: return "rewarded video";
  }
  return "ad";
}

// What every house ad shares: its life token, its load and its place on screen.
class HouseAd {
 public:
  HouseAd(std::weak_ptr<HouseAdSdk::State> state, Kind kind);
  virtual ~HouseAd();
  HouseAd(const HouseAd&) = delete;
  HouseAd& operator=(const HouseAd&) = delete;

  virtual AdEvent& Loaded() = 0;
  virtual AdEvent& Failed() = 0;
  // On screen right now (banners); a card is on screen while the network holds it up.
  virtual bool Visible() const { return false; }
  virtual int HeightPixels() const { return 0; }

  void RequestLoad(std::string_view unitId);
  // Destroyed: off the screen, and its queued events are dropped.
  void Kill();

  const Kind kind;
  std::shared_ptr<const void> token = std::make_shared<int>(0);  // reset on Destroy
  bool loaded = false;
  bool shown = false;
  int creative = 0;

 protected:
  void Answer(const std::string& unitId);
  std::weak_ptr<HouseAdSdk::State> state_;
};

}  // namespace

struct HouseAdSdk::State {
  AdEventQueue* queue = nullptr;  // the owning SDK's; null once it is gone
  std::vector<HouseAd*> live;     // creation order
  HouseAd* cardAd = nullptr;      // the interstitial on screen
  AdEvent* cardClosed = nullptr;  // its closed event
  Card card;
  Strip strip;  // filled by strip()
  int nextCard = 0, nextBanner = 0;
  bool creativesChosen = false;
  bool toldOff = false;

  void ChooseCreatives() {
    if (creativesChosen) return;
    creativesChosen = true;
    engine::DateTime now = engine::Time::Now();
    nextCard = nextBanner = now.hour * 60 + now.minute;
  }
  void TakeDown(const HouseAd* ad) {
    if (cardAd != ad) return;
    cardAd = nullptr;
    cardClosed = nullptr;
  }
  bool CanClose() const {
    return cardAd && engine::Time::realtimeSinceStartup() >= card.shownAt + HouseAdSdk::kCloseDelay;
  }
  // The player closes the card on screen; its closed event follows on the next pump.
  bool CloseCard();
};

namespace {

HouseAd::HouseAd(std::weak_ptr<HouseAdSdk::State> state, Kind kind) : kind(kind), state_(std::move(state)) {
  if (auto s = state_.lock()) s->live.push_back(this);
}

HouseAd::~HouseAd() {
  if (auto s = state_.lock()) {
    s->TakeDown(this);
    s->live.erase(std::remove(s->live.begin(), s->live.end(), this), s->live.end());
  }
}

void HouseAd::Kill() {
  if (auto s = state_.lock()) s->TakeDown(this);
  token.reset();
  loaded = shown = false;
}

void HouseAd::RequestLoad(std::string_view unitId) {
  auto s = state_.lock();
  if (!s || !s->queue || !token) return;
  loaded = false;
  HouseAd* self = this;  // the queue drops the answer once the token has gone with the ad
  const double now = engine::Time::realtimeSinceStartup();
  if (!AdSettings::adsEnabled) {
    if (!s->toldOff) {
      s->toldOff = true;
      engine::Log::Info("Ads: ads are off; every ad request fails at once");
    }
    s->queue->Post(token, now, [self] { self->Failed().Invoke(AdEventArgs{"Ads are off"}); });
    return;
  }
  std::string unit(unitId);
  s->queue->Post(token, now + HouseAdSdk::kLoadDelay, [self, unit] { self->Answer(unit); });
}

void HouseAd::Answer(const std::string& unitId) {
  // Reachability is asked when the answer would arrive: a request out while the network went
  // down comes back as a network error.
  std::string why;
  if (!engine::Device::ConnectedToInternet())
    why = "Network error: the device is offline";
  else if (kind == Kind::Reward)
    why = "No fill: the house network has no rewarded videos";
  if (!why.empty()) {
    engine::Log::Info(std::string("Ads: the ") + KindName(kind) + " request for unit " + unitId + " failed. " + why);
    Failed().Invoke(AdEventArgs{std::move(why)});
    return;
  }
  if (kind == Kind::Banner)
    if (auto s = state_.lock()) {
      s->ChooseCreatives();
      creative = s->nextBanner++;
    }
  loaded = true;
  Loaded().Invoke({});
}

class HouseBanner final : public BannerView, public HouseAd {
 public:
  HouseBanner(std::weak_ptr<HouseAdSdk::State> state, std::string_view unitId, AdSize size)
      : HouseAd(std::move(state), Kind::Banner), unitId_(unitId), size_(size) {
    shown = true;  // a banner goes on screen as soon as it loads unless it is hidden
  }
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }
  bool Visible() const override { return IsVisible(); }
  int HeightPixels() const override { return size_.height; }

  void LoadAd(const AdRequest&) override { RequestLoad(unitId_); }
  void Show() override { shown = static_cast<bool>(token); }
  void Hide() override { shown = false; }
  void Destroy() override { Kill(); }
  float GetHeightInPixels() const override { return static_cast<float>(size_.height); }
  bool IsVisible() const override { return token && loaded && shown && AdSettings::adsEnabled; }

 private:
  std::string unitId_;
  AdSize size_;
};

}  // namespace

bool HouseAdSdk::State::CloseCard() {
  if (!CanClose() || !queue) return false;
  HouseAd* ad = cardAd;
  AdEvent* closed = cardClosed;
  TakeDown(ad);
  ad->shown = false;
  queue->Post(ad->token, engine::Time::realtimeSinceStartup(), [closed] { closed->Invoke({}); });
  return true;
}

namespace {

class HouseInterstitial final : public InterstitialAd, public HouseAd {
 public:
  HouseInterstitial(std::weak_ptr<HouseAdSdk::State> state, std::string_view unitId)
      : HouseAd(std::move(state), Kind::Interstitial), unitId_(unitId) {}
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }

  void LoadAd(const AdRequest&) override { RequestLoad(unitId_); }
  bool IsLoaded() const override { return token && loaded && AdSettings::adsEnabled; }
  void Show() override {
    if (!IsLoaded()) {
      if (token) engine::Log::Info("Ads: the interstitial is not ready and is not shown");
      return;
    }
    auto s = state_.lock();
    if (!s) return;
    loaded = false;  // an interstitial is shown once
    shown = true;
    s->ChooseCreatives();
    s->cardAd = this;
    s->cardClosed = &OnAdClosed;
    s->card = HouseAdSdk::Card{s->nextCard++, engine::Time::realtimeSinceStartup()};
  }
  void Destroy() override { Kill(); }
  bool CloseByBack() override {
    auto s = state_.lock();
    return s && s->cardAd == this && s->CloseCard();
  }

 private:
  std::string unitId_;
};

class HouseRewardVideo final : public RewardBasedVideoAd, public HouseAd {
 public:
  explicit HouseRewardVideo(std::weak_ptr<HouseAdSdk::State> state) : HouseAd(std::move(state), Kind::Reward) {}
  AdEvent& Loaded() override { return OnAdLoaded; }
  AdEvent& Failed() override { return OnAdFailedToLoad; }

  void LoadAd(const AdRequest&, std::string_view unitId) override { RequestLoad(unitId); }
  bool IsLoaded() const override { return false; }
  void Show() override { engine::Log::Info("Ads: the rewarded video is not ready and is not shown"); }
};

}  // namespace

HouseAdSdk::HouseAdSdk() : state_(std::make_shared<State>()) {
  state_->queue = &events_;
  rewardVideo_ = std::make_unique<HouseRewardVideo>(state_);
}

HouseAdSdk::~HouseAdSdk() {
  rewardVideo_.reset();
  state_->queue = nullptr;
  state_->cardAd = nullptr;
  state_->cardClosed = nullptr;
  state_->live.clear();  // ads still held elsewhere find the state gone and stay quiet
}

const HouseAdSdk::Card* HouseAdSdk::card() const { return state_->cardAd ? &state_->card : nullptr; }

const HouseAdSdk::Strip* HouseAdSdk::strip() const {
  // The newest banner that is on screen; the game keeps one at a time.
  for (auto it = state_->live.rbegin(); it != state_->live.rend(); ++it) {
    if (!(*it)->Visible()) continue;
    state_->strip = Strip{(*it)->creative, (*it)->HeightPixels()};
    return &state_->strip;
  }
  return nullptr;
}

bool HouseAdSdk::CanClose() const { return state_->CanClose(); }

bool HouseAdSdk::CloseCard() { return state_->CloseCard(); }

void HouseAdSdk::NextCreatives(int card, int banner) {
  state_->creativesChosen = true;
  state_->nextCard = card;
  state_->nextBanner = banner;
}

std::unique_ptr<BannerView> HouseAdSdk::CreateBannerView(std::string_view unitId, AdSize size, AdPosition) {
  // The strip always runs along the bottom: the only place the game asks for a banner.
  return std::make_unique<HouseBanner>(state_, unitId, size);
}

std::unique_ptr<InterstitialAd> HouseAdSdk::CreateInterstitial(std::string_view unitId) {
  return std::make_unique<HouseInterstitial>(state_, unitId);
}

RewardBasedVideoAd& HouseAdSdk::RewardVideo() { return *rewardVideo_; }

HouseAdSdk* HouseAdSdk::InUse() { return dynamic_cast<HouseAdSdk*>(&AdSdk::Current()); }
