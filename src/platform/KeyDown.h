// Key-down events in the terms the form's handlers use: a virtual-key code that the handler
// may set to 0 to swallow the key, and the shift state.
#pragma once

#include <cstdint>
#include <functional>

class TObject;

enum TShiftFlag : std::uint8_t { ssShift = 1 << 0, ssAlt = 1 << 1, ssCtrl = 1 << 2 };

class TShiftState {
  public:
    constexpr TShiftState() = default;
    constexpr TShiftState(TShiftFlag flag) : bits_(flag) {}  // NOLINT: a flag is a state
    constexpr bool Contains(TShiftFlag flag) const { return (bits_ & flag) != 0; }
    constexpr TShiftState operator|(TShiftState other) const {
        return TShiftState(static_cast<std::uint8_t>(bits_ | other.bits_));
    }
    constexpr bool operator==(const TShiftState&) const = default;

  private:
    constexpr explicit TShiftState(std::uint8_t bits) : bits_(bits) {}
    std::uint8_t bits_ = 0;
};

constexpr TShiftState operator|(TShiftFlag a, TShiftFlag b) {
    return TShiftState(a) | TShiftState(b);
}

// Virtual-key codes the window knows: letters 65-90 (the upper-case code whatever the case),
// the keypad's digits 96-105 (so the keypad's 1 is 97), the function keys from 112 (F1).
constexpr std::uint16_t kVirtualKeyA = 65;
constexpr std::uint16_t kVirtualKeyF = 70;
constexpr std::uint16_t kVirtualKeyJ = 74;
constexpr std::uint16_t kVirtualKeyNumpad1 = 97;
constexpr std::uint16_t kVirtualKeyZ = 90;
constexpr std::uint16_t kVirtualKeyF3 = 114;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, TShiftState shift)>;
