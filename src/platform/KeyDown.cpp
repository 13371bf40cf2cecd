/*
 * Delivers Qt key presses to a handler as virtual-key codes and shift states. SetOnKeyDown
 * installs a KeyDownFilter whose Qt parent is the control, so Qt deletes the filter with the
 * control. The filter translates each press and calls the handler only when the key has a code.
 */
#include "KeyDown.h"

#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace {

class KeyDownFilter : public QObject {
  public:
    KeyDownFilter(QObject* parent, KeyDownHandler handler)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        quint16 key = VirtualKeyCode(press->key(), press->modifiers());
        // Keys without a code (any key but a letter or digit) go on to Qt untouched.
        if (key == 0) return false;
        handler_(watched, key, ShiftStateOf(press->modifiers()));
        // The press is consumed only when the handler set the key to 0.
        return key == 0;
    }

  private:
    KeyDownHandler handler_;
};

}  // namespace

quint16 VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<quint16>(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        const int digit = qtKey - Qt::Key_0;
        // Keypad digits map to 96-105 and the main row's to 48-57: the keypad's 1 is 97, the other
        // 1 is 49.
        return static_cast<quint16>((modifiers & Qt::KeypadModifier) ? 96 + digit : 48 + digit);
    }
    return 0;
}

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    ShiftState state;
    if (modifiers & Qt::ShiftModifier) state |= ssShift;
    if (modifiers & Qt::AltModifier) state |= ssAlt;
    if (modifiers & Qt::ControlModifier) state |= ssCtrl;
    return state;
}

void SetOnKeyDown(QObject* control, KeyDownHandler handler) {
    control->installEventFilter(new KeyDownFilter(control, std::move(handler)));
}
