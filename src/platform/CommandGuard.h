// The one boundary where a failure inside a command ends that command and reaches the user:
// Qt forbids exceptions leaving a slot or an event handler.
#pragma once

#include <QObject>

#include <functional>

#include "KeyDown.h"

// Runs command; whatever it throws is shown in the error box (the message of a
// std::exception, an empty message for anything else) and the program goes on.
void RunGuarded(const std::function<void()>& command) noexcept;

// Connects signal to receiver's handler(sender), run through RunGuarded.
template <class Sender, class Signal, class Receiver>
void ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                    void (Receiver::*handler)(QObject*)) {
    QObject::connect(sender, signal, receiver,
                     [=] { RunGuarded([=] { (receiver->*handler)(sender); }); });
}

// Routes control's key presses to receiver's handler, run through RunGuarded.
template <class Receiver>
void ConnectKeyDown(QObject* control, Receiver* receiver,
                    void (Receiver::*handler)(QObject*, quint16&, ShiftState)) {
    SetOnKeyDown(control, [=](QObject* sender, quint16& key, ShiftState shift) {
        RunGuarded([&] { (receiver->*handler)(sender, key, shift); });
    });
}
