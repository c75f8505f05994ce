// Handing a file, web page or mail link to the desktop's program for it (the platform's "open" verb).
#pragma once

#include <functional>
#include <string>

// Opens the target: a web address (http:, https:), a mail link (mailto:) or a file path. FALSE when
// the file does not exist or the desktop could not open it. Nothing ever runs through a shell.
bool DesktopOpen(const std::string& target);

// Test seam: receives every target in place of the desktop; its answer is DesktopOpen's. Null: the
// desktop.
void SetDesktopOpenHandler(std::function<bool(const std::string& target)> handler);
