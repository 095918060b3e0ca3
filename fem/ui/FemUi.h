#pragma once
// The finite-element section's dialogs: the program installs them once at start-up.
namespace fem::ui {
void installFemDialogs();
}
