// Corvalen: starts the one window and runs until it is closed; a form file named on the
// command line is read and decoded, two are read side by side. A failure on the way is shown in the
// error box; the program always ends with 0.
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandGuard.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    std::unique_ptr<TForm1> form;
    RunGuarded([&] {
        InitializeApplication(argc, argv);
        form = std::make_unique<TForm1>();
        form->Show();
        // Files named on the command line (by the desktop's "Open with", say): one is read and
        // decoded, two are read side by side. A failure shows the error box and the window
        // stays open.
        form->OpenFiles(ApplicationArguments());
        RunApplication();
    });
    form.reset();
    Form1 = nullptr;
    FinalizeApplication();
    return 0;
}
