#include "Panel.h"

#include <algorithm>

TPanel::TPanel(TControl& parent, std::string name) : TControl(&parent, std::move(name)) {
    SetNative(CreateNativePanel(*this, parent.Native()));
}

TRect TPanel::AlignArea() const {
    return {kBevelWidth, kBevelWidth, std::max(Width() - 2 * kBevelWidth, 0),
            std::max(Height() - 2 * kBevelWidth, 0)};
}
