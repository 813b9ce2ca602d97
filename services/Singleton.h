#pragma once

// Holder of a plain controller, made once on first use and kept for the whole run.
template <class T>
class Singleton {
 public:
  static T& instance() {
    static T singleton;
    return singleton;
  }
};
