// What the Qt back end's dialogs and boxes share.
#pragma once

class QWidget;

// The window a modal dialog or box belongs to: the active modal dialog or window. Some
// platforms activate the window under a closed dialog only later; then the visible main
// window.
QWidget* ActiveOwner();
