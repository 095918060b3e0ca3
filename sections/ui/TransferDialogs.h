#pragma once
// The dialogs that the copy, move and delete engine and the sort command of the file sections ask
// through: the copy-target browser, the overwrite question and the sort dialog. The program
// installs them once at start-up; without them nothing is chosen, overwritten or sorted.
namespace sections::ui {
void installTransferDialogs();
}
