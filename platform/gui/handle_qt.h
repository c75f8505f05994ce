// Private to the platform layer (may include Qt; never included by program code).
// A window handle is the address of the window's QWidget. Every part of the layer converts
// through these two functions and nowhere else.
#pragma once

#include "platform/sys/wintypes.h"

class QWidget;

inline QWidget* widgetFromHwnd(HWND hwnd) { return reinterpret_cast<QWidget*>(hwnd); }
inline HWND hwndFromWidget(QWidget* widget) { return reinterpret_cast<HWND>(widget); }
