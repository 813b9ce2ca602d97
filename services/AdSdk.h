#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The mobile advertising SDK as the game sees it: banner views, interstitials and the one shared
// rewarded-video object. Loads answer later through events, and every event reaches the game on
// the main thread: the SDK queues it and delivers it from Pump(), which AdsManager calls once a
// frame. An ad that was destroyed or freed delivers nothing more.

// The default request: no targeting, no extras. The only kind the game makes.
struct AdRequest {};

// What an event carries; the game's handlers ignore it, the logs use the message.
struct AdEventArgs {
  std::string message;
};

// A list of handlers, run in the order they were added. A handler may destroy, free or replace
// the ad that raised the event; the rest of the list still runs.
class AdEvent {
 public:
  using Handler = std::function<void(const AdEventArgs&)>;
  void operator+=(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  void Invoke(const AdEventArgs& args) const;
  bool empty() const { return handlers_.empty(); }

 private:
  std::vector<Handler> handlers_;
};

enum class AdPosition { Top, Bottom };

// A banner's size in screen pixels.
struct AdSize {
  static constexpr int FullWidth = -1;
  int width = 0;
  int height = 0;
  // The anchored adaptive banner for the current orientation: `width` in pixels, or FullWidth for
  // the whole screen width; the height follows from the width as the SDK chooses it.
  static AdSize CurrentOrientationAnchoredAdaptiveBanner(int width);
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  AdEvent OnAdLoaded;
  AdEvent OnAdFailedToLoad;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Takes the view off the screen for good; the object stays until its owner lets it go.
  virtual void Destroy() = 0;
  virtual float GetHeightInPixels() const = 0;
  // On screen: shown, loaded and not destroyed.
  virtual bool IsVisible() const = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  AdEvent OnAdLoaded;
  AdEvent OnAdFailedToLoad;
  AdEvent OnAdClosed;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Covers the screen until the player closes it; OnAdClosed follows. Not loaded: nothing happens.
  virtual void Show() = 0;
  virtual void Destroy() = 0;
  // The back key while it is on screen: closes it as its close button would, once that is
  // there (true); before, the key does nothing (false). A phone's ad takes its back key so.
  virtual bool CloseByBack() { return false; }
};

// There is one of these per SDK, shared by everyone; it is never destroyed.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  AdEvent OnAdLoaded;
  AdEvent OnAdFailedToLoad;
  AdEvent OnAdRewarded;
  AdEvent OnAdClosed;

  virtual void LoadAd(const AdRequest& request, std::string_view unitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

// Holds the SDK's events until the main thread takes them.
class AdEventQueue {
 public:
  // `target` is the ad that raises the event; once it has expired the event is dropped.
  void Post(std::weak_ptr<const void> target, double dueRealtime, std::function<void()> fire);
  // Runs the events that were due at `now`; those posted while running wait for the next call.
  void Pump(double now);
  bool empty() const { return pending_.empty(); }
  void Clear() { pending_.clear(); }

 private:
  struct Entry {
    std::weak_ptr<const void> target;
    double due;
    std::function<void()> fire;
  };
  std::vector<Entry> pending_;
  std::vector<Entry> running_;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;

  virtual std::unique_ptr<BannerView> CreateBannerView(std::string_view unitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) = 0;
  virtual RewardBasedVideoAd& RewardVideo() = 0;

  // Delivers the events that are due; on the main thread, once a frame.
  void Pump();

  // The SDK the game talks to: the house network (HouseAdSdk) unless another was set.
  static AdSdk& Current();
  // Not owned; must outlive its use. nullptr goes back to the house network.
  static void SetCurrent(AdSdk* sdk);

 protected:
  AdEventQueue events_;
};
