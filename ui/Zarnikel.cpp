// Program entry: the application object, the main window, the info window
// (hidden), then the event loop, which shows the main window.
#include "ui/about.h"
#include "ui/application.h"
#include "ui/main.h"

int main(int argc, char** argv) {
    zarnikel::TZarnikelApplication application(argc, argv);
    zarnikel::BeendenBeiSignal();
    zarnikel::THauptForm hauptForm;
    zarnikel::HauptForm = &hauptForm;
    // Must exist before the main window's first activation reads its version.
    zarnikel::TAboutBox aboutBox;
    zarnikel::AboutBox = &aboutBox;
    hauptForm.show();
    const int result = application.exec();
    zarnikel::AboutBox = nullptr;
    zarnikel::HauptForm = nullptr;
    return result;
}
