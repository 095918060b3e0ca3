#pragma once
// The calculation section's dialogs: the program installs them once at start-up.
namespace vt8::ui {
void installVt8Dialogs();
}
