#pragma once
#include "services/View.h"

// The blank screen the view manager starts on.
class EmptyView : public View {};
