// Key-down events in the terms the form's handlers use: a virtual-key code that the handler
// may set to 0 to swallow the key, and the shift state.
#pragma once

#include <QFlags>
#include <QObject>
#include <QtGlobal>

#include <functional>

enum ShiftFlag { ssShift = 1 << 0, ssAlt = 1 << 1, ssCtrl = 1 << 2 };
Q_DECLARE_FLAGS(ShiftState, ShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

// The virtual-key code of a Qt key: letters 65-90 (the upper-case code whatever the case),
// digits 48-57, keypad digits 96-105 (so the keypad's 1 is 97). 0 for every other key.
quint16 VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

using KeyDownHandler = std::function<void(QObject* sender, quint16& key, ShiftState shift)>;

// Routes the key presses of control through handler first; a key the handler sets to 0 goes
// no further. Keys without a virtual-key code pass untouched.
void SetOnKeyDown(QObject* control, KeyDownHandler handler);
