// Posting from threads other than the gui thread. The window layer's PostMessage and its boxes
// belong to the gui thread; these functions hand the work to it and return at once.
#pragma once

#include "platform/sys/wintypes.h"

#include <string>

// Queues PostMessage(hwnd, message, wParam, lParam) on the gui thread (called from the gui thread it
// posts at once). FALSE when there is no application to take it. Messages keep the order posted.
BOOL PostMessageFromThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows a box with an OK button and no owner on the gui thread, without waiting for it.
void MessageBoxFromThread(std::string text, std::string caption);
