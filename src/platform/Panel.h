// A panel with a raised one-pixel bevel; its aligned children are placed inside the bevel.
#pragma once

#include "Control.h"

class TPanel : public TControl {
  public:
    TPanel(TControl& parent, std::string name);
    int BorderWidth() const override { return kBevelWidth; }

    static constexpr int kBevelWidth = 1;
};
