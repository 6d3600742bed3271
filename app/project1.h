#pragma once

namespace lumetra {

class Application;
class TForm1;

// Start-up after the application object exists: own taskbar button, title
// "Lumetra", style "Silver", then the main window Form1 (its FormCreate runs
// here). Returns Form1, or null when the window could not be built (the
// error has been shown).
TForm1* StartProject1(Application& app);

// The whole program: start-up, the event loop until the main window closes,
// the window's destruction and the module's teardown. The program reads no
// command line; only its name is needed.
int RunProject1(const char* programName);

} // namespace lumetra
