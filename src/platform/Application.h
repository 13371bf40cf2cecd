// The program's application: the toolkit set up, the message loop, the program's own file.
#pragma once

#include <string>
#include <vector>

// Sets the toolkit up; argc and argv are the program's (a toolkit may take its own options).
void InitializeApplication(int& argc, char** argv);
// Ends what InitializeApplication set up, once every window is gone.
void FinalizeApplication();
// Runs the message loop until the last window is closed.
void RunApplication();
// Handles the events that are waiting, then returns (tests, benchmarks).
void ProcessMessages();
// The program's arguments after its own name (and after a toolkit's own options), as given.
std::vector<std::u16string> ApplicationArguments();
// Shows the busy cursor over the program's windows, or the normal one again.
void SetBusyCursor(bool busy);
// Drops the mouse and key input that arrived while a command ran, so that no click made
// during a long command runs after it.
void DiscardPendingInput();
// The full path of the program's file.
std::u16string ApplicationExePath();
// The application's title: the program's file name without its folder, cut before its first
// full stop, every character after the first in lower case.
std::u16string ApplicationTitle();
