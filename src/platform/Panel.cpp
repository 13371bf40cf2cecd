/*
 * Creates the panel and its native widget under the parent's native control.
 */
#include "Panel.h"

TPanel::TPanel(TControl& parent, std::string name) : TControl(&parent, std::move(name)) {
    SetNative(CreateNativePanel(*this, parent.Native()));
}
